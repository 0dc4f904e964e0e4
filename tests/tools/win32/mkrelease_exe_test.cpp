// mkrelease.exe itself, started as a Windows program starts another: its
// command line in UTF-16, folders with Polish names, its output caught in
// files byte for byte.
#include <windows.h>

#include <gtest/gtest.h>

#include "release_files.h"
#include "release_fixture.h"

namespace updater::test {
namespace {

// A command-line word quoted as CommandLineToArgvW and the C runtime read
// it back: backslashes before a quotation mark doubled.
std::wstring quoted(const std::string& word)
{
    const std::wstring wide = win32::toWide(word);
    std::wstring out = L"\"";
    // Backslashes are held back until the next character shows what they mean: before a quotation
    // mark they are special, elsewhere literal.
    std::size_t backslashes = 0;
    for (const wchar_t c : wide) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // One backslash before a quotation mark comes out as three (1 * 2 + 1): a doubled pair
        // that reads back as one, and one that escapes the mark. Before any other character the
        // count is unchanged.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

// Runs the built program with `arguments`, its output caught in files.
RunResult runProgram(const fs::path& folder, const std::vector<std::string>& arguments)
{
    std::wstring command = quoted(shownPath(MKRELEASE_PROGRAM));
    for (const auto& argument : arguments)
        command += L" " + quoted(argument);
    // TRUE makes the two file handles inheritable; together with the TRUE passed to CreateProcessW
    // it lets the child write to them.
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    const auto createOutput = [&](const char* name) {
        // CREATE_ALWAYS empties what an earlier run left, so one test can run the program several
        // times in the same folder.
        return win32::Handle(CreateFileW(widePath(folder / name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    };
    win32::Handle out = createOutput("stdout");
    win32::Handle err = createOutput("stderr");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out.get();
    startup.hStdError = err.get();
    PROCESS_INFORMATION process{};
    RunResult result;
    // With no application name given, Windows takes the program from the first word of the
    // command, hence its quotes. The buffer must be writable, as CreateProcessW may change it.
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        ADD_FAILURE() << "cannot start " << MKRELEASE_PROGRAM;
        return result;
    }
    const win32::Handle thread(process.hThread);
    const win32::Handle child(process.hProcess);
    // The child has its own inherited handles, so closing these leaves none of ours open for
    // writing when the files are read below.
    out.close();
    err.close();
    // An expectation only: after a minute's timeout the run goes on, and the status read is
    // STILL_ACTIVE (259).
    EXPECT_EQ(WaitForSingleObject(child.get(), 60000), WAIT_OBJECT_0) << "mkrelease did not end";
    DWORD status = 0;
    GetExitCodeProcess(child.get(), &status);
    result.status = static_cast<int>(status);
    result.out = readBytes(folder / "stdout");
    result.err = readBytes(folder / "stderr");
    return result;
}

TEST_F(ReleaseFolders, ProgramTakesPolishNamesAndWritesItsOutputAsOnLinux)
{
    const fs::path polishSource = root_ / fsPath("Źródło wydania");
    const fs::path polishOut = root_ / fsPath("Serwer ąę");
    writeBytes(polishSource / fsPath("Dane/żółw.dat"), "abc");
    // Fixes the time that info.dat records below; otherwise the expected line would depend on when
    // the test ran.
    setModified(polishSource / fsPath("Dane/żółw.dat"), kOddSecond);

    const RunResult checksum = runProgram(root_, {"--checksum", utf8Path(polishSource / fsPath("Dane/żółw.dat"))});
    EXPECT_EQ(checksum.status, 0) << checksum.err;
    EXPECT_EQ(checksum.out, "6102\n") << "a line ends as on Linux, without \"\\r\"";

    const RunResult usage = runProgram(root_, {});
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.err, "mkrelease: expected SOURCE_DIR and OUT_DIR\nTry 'mkrelease --help'.\n");
    EXPECT_EQ(runProgram(root_, {"--help"}).status, 0);

    const RunResult published = runProgram(root_, {utf8Path(polishSource), utf8Path(polishOut)});
    EXPECT_EQ(published.status, 0) << published.err;
    EXPECT_EQ(published.err, "1/1 Dane\\żółw.dat\n");
    // The list keeps the name's capital D but has one byte for each Polish letter, where the
    // progress line above has UTF-8's two. Its lines end in "\r\n", unlike the program's own
    // output. The archive checked next has its folder in lower case.
    EXPECT_EQ(readBytes(polishOut / "qv_1" / "info.dat"), "Dane\\\xBF\xF3\xB3w.dat||2005-03-07 14:05:09|6102\r\n");
    EXPECT_TRUE(fs::is_regular_file(polishOut / "qv_1" / fsPath("dane/żółw.dat.zip")));

    const fs::path missing = root_ / fsPath("Brak źródła");
    const RunResult refused = runProgram(root_, {utf8Path(missing), utf8Path(root_ / "other")});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("the source folder " + shownPath(utf8Path(missing)) + " is not a folder"),
              std::string::npos)
        << refused.err;
}

}  // namespace
}  // namespace updater::test
