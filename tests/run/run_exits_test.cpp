/*
 * Runs a whole update once per table row and checks how it ends: the text, title and kind of the
 * last message box, the returned outcome and whether the window was closed. A row first arranges
 * the program folder, the server and any injected faults on the fixture; the single test body then
 * calls the update and compares. Expected texts hold a placeholder for the program folder, filled
 * in just before the comparison because the folder is known only at run time. Each row arranges
 * its own fixture, so the rows don't depend on each other.
 */
#include <algorithm>

#include "file_times.h"
#include "run_fixture.h"
#include "shown_path.h"
#include "zip_fixture.h"

namespace updater::testing {
namespace {

using Op = FaultyFileSystem::Operation;

struct ExitCase {
    const char* label;
    // Sets up the program folder and the server for the case.
    void (*arrange)(RunFixture&);
    // The text of the last box; "{P}" stands for the program folder (see
    // withProgramFolder).
    const char* text;
    // Goes with the outcome in this table: "Błąd" for StoppedOnError, "Aktualizacja
    // oprogramowania" for Refused.
    const char* title;
    RunOutcome outcome;
    // GoogleTest finds this through the argument's type and prints the label for a failing row;
    // without it the struct would be shown as raw bytes.
    friend void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.label; }
};

// Sets only the installed version; the server stays as it was. The overflow row passes 40000,
// which is above 32767, the highest signed 16-bit value, though still below 65535.
void client(RunFixture& f, const std::string& version)
{
    f.writeLocal("klient.exe", RunFixture::peBytes(version));
}

// The text with "{P}" and the path that follows it, up to a blank, a line
// end or the end of the text, given as messages show a path below `program`.
std::string withProgramFolder(std::string text, const std::string& program)
{
    for (auto at = text.find("{P}"); at != std::string::npos; at = text.find("{P}")) {
        // With no blank or line end after the placeholder, find_first_of gives npos, and min turns
        // that into the text's length.
        const auto end = std::min(text.find_first_of(" \r", at), text.size());
        // For "{P}/upd (injected)" the replaced span is 7 characters, "{P}/upd", and the 4 after
        // the placeholder, "/upd", are appended to the program folder. The whole path goes through
        // shownPath at once, so a separator is shown as in the real message.
        text.replace(at, end - at, test::shownPath(program + text.substr(at + 3, end - at - 3)));
    }
    return text;
}

class RunExitTest : public RunFixture, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(RunExitTest, ReportsWithTheExactTextAndClosesOrKeepsTheWindow)
{
    const ExitCase& c = GetParam();
    c.arrange(*this);
    const RunOutcome outcome = runUpdate();

    // Stops the test here, since back() on an empty list is undefined.
    ASSERT_FALSE(window_.boxes.empty());
    const auto& box = window_.boxes.back();
    EXPECT_EQ(box.text, withProgramFolder(c.text, program_));
    EXPECT_EQ(box.title, c.title);
    EXPECT_EQ(box.kind, BoxKind::Error);
    EXPECT_EQ(outcome, c.outcome);
    // A refusal closes the window; a stop on an error leaves it open.
    EXPECT_EQ(window_.closed, c.outcome == RunOutcome::Refused);
}

const ExitCase kExits[] = {
    {"client program missing",
     [](RunFixture&) {},
     "Aktualizacja niemożliwa, program musi być uruchomiony w katalogu roboczym programu uaktualnianego",
     "Aktualizacja oprogramowania", RunOutcome::Refused},
    {"client program without a version",
     [](RunFixture& f) { f.writeLocal("klient.exe", "not a program"); },
     "Aktualizacja niemożliwa, brak możliwości odczytania wersji programu\r\n{P}/klient.exe",
     "Aktualizacja oprogramowania", RunOutcome::Refused},
    {"client major version beyond 16 bits",
     [](RunFixture& f) { client(f, "40000.1.0.0"); },
     "Przepełnienie", "Błąd", RunOutcome::StoppedOnError},
    {"staging file that cannot be deleted",
     [](RunFixture& f) {
         RunFixture& t = f;
         client(f, "6.1.0.25");
         t.writeLocal("upd/stuck.zip", "x");
         t.files_.failNext(Op::Delete, "/upd");
     },
     "Brak uprawnień: {P}/upd (injected)", "Błąd", RunOutcome::StoppedOnError},
    {"manifest missing on the server",
     [](RunFixture& f) { client(f, "6.1.0.25"); },
     "Aktualizacja niemożliwa, brak pliku\r\n{P}/upd/info.dat", "Aktualizacja oprogramowania", RunOutcome::Refused},
    {"major version change",
     [](RunFixture& f) {
         RunFixture& t = f;
         client(f, "6.1.0.25");
         // Major version 7 against the installed 6. The message shows just the first three parts,
         // 7.2.0.
         t.publish("klient.exe", RunFixture::peBytes("7.2.0.5"), RunFixture::kNewTime, "7.2.0.5");
         t.writeManifest();
     },
     "Aktualizacja niemożliwa, zbyt duża zmiana wersji programu.\r\n"
     "Aktualizacja do wersji 7.2.0 możliwa tylko programem instalacyjnym",
     "Aktualizacja oprogramowania", RunOutcome::Refused},
    {"inconsistent client version text",
     [](RunFixture& f) {
         RunFixture& t = f;
         client(f, "6.1.0.25");
         t.addManifestLine("klient.exe|6.1|2005-03-07 14:05:09|123456");
         t.writeManifest();
     },
     "Aktualizacja niemożliwa: niespójne dane otrzymane", "Aktualizacja oprogramowania", RunOutcome::Refused},
    {"archive missing on the server",
     [](RunFixture& f) {
         RunFixture& t = f;
         client(f, "6.1.0.25");
         t.addManifestLine("a.dll|||5808");
         t.writeManifest();
     },
     "Błąd pobrania pliku A.DLL", "Aktualizacja oprogramowania", RunOutcome::Refused},
    {"archive missing on the server, an older one left in a sub-folder of the staging folder",
     [](RunFixture& f) {
         RunFixture& t = f;
         client(f, "6.1.0.25");
         // Lies at the same relative path as the archive the manifest asks for and begins like a
         // zip, so a run that took it for the download would not end in the download error
         // expected here.
         t.writeLocal("upd/dane/a.dll.zip", "PK\x03\x04 left by an earlier run");
         t.addManifestLine("dane\\a.dll|||5808");
         t.writeManifest();
     },
     "Błąd pobrania pliku DANE\\A.DLL", "Aktualizacja oprogramowania", RunOutcome::Refused},
    {"damaged archive",
     [](RunFixture& f) {
         RunFixture& t = f;
         client(f, "6.1.0.25");
         t.publish("a.dll", "new");
         // Must follow publish, which puts the good archive there. The blank after \x04 also ends
         // the escape; otherwise the "da" of "damaged" would be read as hex digits.
         test::writeBytes(t.server_ + "/qv_1/a.dll.zip", "PK\x03\x04 damaged");
         t.writeManifest();
     },
     "Błąd rozkompresowania pliku A.DLL", "Aktualizacja oprogramowania", RunOutcome::Refused},
    {"checksum differs",
     [](RunFixture& f) {
         RunFixture& t = f;
         client(f, "6.1.0.25");
         t.publish("a.dll", "new");
         // Lengthens the checksum ending the last manifest line, as 5808 would become 58081, while
         // the archive stays intact. It has to happen before the manifest is written.
         t.manifest_.back() += "1";
         t.writeManifest();
     },
     "Zła suma kontrolna otrzymanego pliku A.DLL", "Aktualizacja oprogramowania", RunOutcome::Refused},
    {"102 files selected",
     [](RunFixture& f) {
         RunFixture& t = f;
         client(f, "6.1.0.25");
         // Names f0.dat to f101.dat, one more than the 101 allowed.
         for (int i = 0; i < 102; ++i)
             t.addManifestLine("f" + std::to_string(i) + ".dat|||1");
         t.writeManifest();
     },
     "Indeks poza zakresem: więcej niż 101 plików do aktualizacji", "Błąd", RunOutcome::StoppedOnError},
    {"access prompt answered Cancel",
     [](RunFixture& f) {
         RunFixture& t = f;
         client(f, "6.1.0.25");
         t.writeLocal("a.dll", "old");
         t.publish("a.dll", "new");
         t.writeManifest();
         // No answer is queued, so the prompt counts as cancelled; the box checked is the one
         // after it.
         t.files_.failNext(Op::Delete, "/a.dll", 100);
     },
     "Aktualizacja nieudana", "Aktualizacja oprogramowania", RunOutcome::Refused},
};

// Rows are named by their index, so inserting one in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Exits, RunExitTest, ::testing::ValuesIn(kExits));

}  // namespace
}  // namespace updater::testing
