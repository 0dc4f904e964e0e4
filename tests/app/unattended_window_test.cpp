// The window of the unattended mode: boxes as JSON lines, the two text lines
// on the error stream, the answers to the access prompt, and its close.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "queue_event_loop.h"
#include "run_error.h"
#include "unattended_window.h"

namespace updater {
namespace {

using ::testing::ElementsAreArray;

// A FILE* writing into a temporary file, read back as text.
class MemoryFile {
public:
    // The temporary file is opened for reading and writing, which is what lets text() read back
    // what the window wrote.
    MemoryFile() : file_(std::tmpfile()) {}
    // Closing also deletes the file, as std::tmpfile removes it on close.
    ~MemoryFile() { std::fclose(file_); }
    // A copy would hold the same FILE* and close it a second time.
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    std::FILE* get() const { return file_; }
    // Returns all that was written so far and leaves the stream ready for more output, so a test
    // may call it between writes. The size comes from the write position, which stands at the end
    // because each call puts it back there.
    std::string text()
    {
        std::fflush(file_);
        const long end = std::ftell(file_);
        std::string content(static_cast<std::size_t>(end), '\0');
        std::rewind(file_);
        // Shrinks the string to the bytes really read, so a short read leaves no trailing zero
        // bytes.
        content.resize(std::fread(content.data(), 1, content.size(), file_));
        // A stream that was just read needs a repositioning before it may be written again, and
        // the next output must follow the old.
        std::fseek(file_, 0, SEEK_END);
        return content;
    }

private:
    std::FILE* file_;
};

// Each test builds its window as a local variable from these members, so the window is gone before
// the loop and the two files are destroyed.
class UnattendedWindowTest : public ::testing::Test {
protected:
    QueueEventLoop loop_;
    MemoryFile out_;
    MemoryFile err_;
};

struct BoxCase {
    const char* name;
    BoxKind kind;
    std::string title;
    std::string text;
    // The expected JSON without its final newline, which the test adds.
    std::string line;
    BoxAnswer answer;
};

// Lets a failing test print the case's name instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const BoxCase& c) { return out << c.name; }

class BoxLines : public UnattendedWindowTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(BoxLines, EachBoxIsOneJsonLineOnTheOutputOnly)
{
    const BoxCase& c = GetParam();
    // Zero retries make the question case answer Cancel on its first showing.
    UnattendedWindow window(loop_, 0, out_.get(), err_.get());

    // showBox takes the text before the title, the reverse of the field order in BoxCase.
    EXPECT_EQ(window.showBox(c.kind, c.text, c.title, ""), c.answer);
    EXPECT_EQ(out_.text(), c.line + "\n");
    EXPECT_EQ(err_.text(), "");
}

// The expected lines are raw strings, so \r\n in them is four visible characters, while the box
// text holds a real CR and LF. Likewise the one backslash before info.dat becomes two in the JSON.
// Polish letters and slashes are expected unescaped.
INSTANTIATE_TEST_SUITE_P(
    Kinds, BoxLines,
    ::testing::Values(
        BoxCase{"Information", BoxKind::Information, kAppTitle, "Aktualizacja zakończona",
                R"({"kind":"information","title":"Aktualizacja oprogramowania","text":"Aktualizacja zakończona"})",
                BoxAnswer::Ok},
        BoxCase{"ErrorTitledBlad", BoxKind::Error, kErrorTitle, "Brak połączenia: \"qv_1\\info.dat\"",
                R"({"kind":"error","title":"Błąd","text":"Brak połączenia: \"qv_1\\info.dat\""})", BoxAnswer::Ok},
        BoxCase{"ErrorWithCrLf", BoxKind::Error, kAppTitle, "Aktualizacja niemożliwa, brak pliku\r\n/tmp/P K/upd/info.dat",
                R"({"kind":"error","title":"Aktualizacja oprogramowania",)"
                R"("text":"Aktualizacja niemożliwa, brak pliku\r\n/tmp/P K/upd/info.dat"})",
                BoxAnswer::Ok},
        BoxCase{"QuestionWithoutRetries", BoxKind::RetryCancel, kAppTitle, "Uwaga: brak dostępu do pliku /tmp/P K/KLIENT.EXE",
                R"({"kind":"question","title":"Aktualizacja oprogramowania",)"
                R"("text":"Uwaga: brak dostępu do pliku /tmp/P K/KLIENT.EXE"})",
                BoxAnswer::Cancel}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

// Eight calls give five lines. A text is compared only with the last one of its own line: the
// second "Nawiązuje połączenie" is dropped although a progress line came between, and
// "Wyszukiwanie serwera..." is written again at the end because "Gotowy do pobrania plików." had
// replaced it.
TEST_F(UnattendedWindowTest, TextLinesGoToTheErrorStreamOnlyWhenTheyChange)
{
    UnattendedWindow window(loop_, 3, out_.get(), err_.get());
    window.setProgressLine("Wyszukiwanie serwera...");
    window.setProgressLine("Wyszukiwanie serwera...");
    window.setStatusLine("Szukam Hosta");
    window.setStatusLine("Szukam Hosta");
    window.setStatusLine("Nawiązuje połączenie");
    window.setProgressLine("Gotowy do pobrania plików.");
    // The other line in between does not count as a change of this one.
    window.setStatusLine("Nawiązuje połączenie");
    window.setProgressLine("Wyszukiwanie serwera...");

    EXPECT_EQ(err_.text(),
              "progress: Wyszukiwanie serwera...\n"
              "status: Szukam Hosta\n"
              "status: Nawiązuje połączenie\n"
              "progress: Gotowy do pobrania plików.\n"
              "progress: Wyszukiwanie serwera...\n");
    EXPECT_EQ(out_.text(), "");
}

struct RetryCase {
    const char* name;
    int retries;
    std::vector<std::string> prompts;  // the texts of the prompts, in the order shown
    // One answer for each entry of prompts, in the same order.
    std::vector<BoxAnswer> answers;
};

std::ostream& operator<<(std::ostream& out, const RetryCase& c) { return out << c.name; }

class RetryAnswers : public UnattendedWindowTest, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(RetryAnswers, RetryIsGivenUpToTheLimitForEachPromptThenCancel)
{
    const RetryCase& c = GetParam();
    // One window serves all the prompts of a case, since the count of retries has to last from one
    // showBox to the next.
    UnattendedWindow window(loop_, c.retries, out_.get(), err_.get());
    std::vector<BoxAnswer> answers;
    std::string lines;
    for (const std::string& prompt : c.prompts) {
        answers.push_back(window.showBox(BoxKind::RetryCancel, prompt, kAppTitle, ""));
        // The prompt is pasted in unescaped, so prompts in the table must hold no quotes,
        // backslashes or control characters.
        lines += R"({"kind":"question","title":"Aktualizacja oprogramowania","text":")" + prompt + "\"}\n";
    }
    EXPECT_THAT(answers, ElementsAreArray(c.answers));
    EXPECT_EQ(out_.text(), lines) << "every prompt shown is one line";
}

const std::string kPromptA = "Uwaga: brak dostępu do pliku /tmp/p/KLIENT.EXE";
const std::string kPromptB = "Uwaga: brak dostępu do pliku /tmp/p/POMOC.TXT";

// In EachPromptCountsItsOwn the limit is 1: A and B each get one Retry, then the second B and the
// second A are cancelled. A's count thus survives the prompts for B, and B does not use up A's
// retry.
INSTANTIATE_TEST_SUITE_P(
    Limits, RetryAnswers,
    ::testing::Values(
        RetryCase{"NoRetriesCancelsAtOnce", 0, {kPromptA}, {BoxAnswer::Cancel}},
        RetryCase{"OneRetryThenCancel", 1, {kPromptA, kPromptA}, {BoxAnswer::Retry, BoxAnswer::Cancel}},
        RetryCase{"EachPromptCountsItsOwn", 1, {kPromptA, kPromptB, kPromptB, kPromptA},
                  {BoxAnswer::Retry, BoxAnswer::Retry, BoxAnswer::Cancel, BoxAnswer::Cancel}}),
    [](const ::testing::TestParamInfo<RetryCase>& info) { return std::string(info.param.name); });

TEST_F(UnattendedWindowTest, CloseWindowRunsTheUnloadStepsOnce)
{
    UnattendedWindow window(loop_, 3, out_.get(), err_.get());
    int unloads = 0;
    window.setUnloadSteps([&] { ++unloads; });
    EXPECT_FALSE(window.closed());

    window.closeWindow();
    // The second close must neither run the steps again nor fail.
    window.closeWindow();

    EXPECT_EQ(unloads, 1);
    EXPECT_TRUE(window.closed());
    EXPECT_EQ(out_.text(), "");
    EXPECT_EQ(err_.text(), "");
}

// A signal that arrives while the answer waits closes the window: the pause
// handles events, and the prompt then ends with WindowGone instead of Retry.
TEST_F(UnattendedWindowTest, AWindowClosedDuringTheRetryPauseEndsThePrompt)
{
    UnattendedWindow window(loop_, 1, out_.get(), err_.get());
    int unloads = 0;
    window.setUnloadSteps([&] { ++unloads; });
    // Posted before the prompt, the close runs only once the loop handles events, which happens
    // inside showBox. The limit of 1 matters: this first prompt is due a Retry, so there is a
    // pause to interrupt.
    loop_.post([&] { window.closeWindow(); });

    EXPECT_THROW(window.showBox(BoxKind::RetryCancel, kPromptA, kAppTitle, ""), WindowGone);
    EXPECT_EQ(unloads, 1);
}

}  // namespace
}  // namespace updater
