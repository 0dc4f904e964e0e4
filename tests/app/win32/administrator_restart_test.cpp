// A program folder that this user may not write makes the window's start run
// the updater again with administrator rights, once. Wine shows no UAC
// prompt: the restart is a stand-in here, and the folder one that cannot be
// written.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "administrator_restart.h"
#include "command_line.h"
#include "temp_folder.h"
#include "wide_text.h"

namespace updater {
namespace {

using ::testing::ElementsAre;

// Records the restarts asked for and answers as the user would.
class FakeRestart : public AdministratorRestart {
public:
    explicit FakeRestart(std::optional<int> answer) : answer_(answer) {}
    std::optional<int> run(const std::vector<std::string>& arguments) override
    {
        calls.push_back(arguments);
        return answer_;
    }
    std::vector<std::vector<std::string>> calls;

private:
    std::optional<int> answer_;
};

struct DecisionCase {
    const char* name;
    RestartDecision situation;
    std::optional<int> answer;       // the restarted updater's status; nothing: declined
    bool restarts;
    std::optional<int> status;       // this start's: nothing goes on here
    bool declinedBox;
};

void PrintTo(const DecisionCase& c, std::ostream* out) { *out << c.name; }

class RestartDecisions : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(RestartDecisions, RestartOnceOnlyForAFolderThatNeedsTheRights)
{
    const DecisionCase& c = GetParam();
    FakeRestart restart(c.answer);
    std::vector<std::string> boxes;
    const std::optional<int> status = restartForFolderRights(
        c.situation, {"--jakis-argument"}, restart, [&](const std::string& text) { boxes.push_back(text); });

    EXPECT_EQ(status, c.status);
    if (c.restarts) {
        ASSERT_EQ(restart.calls.size(), 1u);
        EXPECT_THAT(restart.calls[0], ElementsAre("--jakis-argument", kRestartedAsAdministrator))
            << "the same arguments, and the mark that stops a second restart";
    } else {
        EXPECT_TRUE(restart.calls.empty()) << "a prompt where none is needed";
    }
    EXPECT_EQ(boxes, c.declinedBox ? std::vector<std::string>{kRightsDeclinedText} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Starts, RestartDecisions,
    ::testing::Values(
        DecisionCase{"WritableFolder", {true, false, false}, 0, false, std::nullopt, false},
        DecisionCase{"AdministratorAlready", {false, true, false}, 0, false, std::nullopt, false},
        DecisionCase{"RestartedOnceAlready", {false, false, true}, 0, false, std::nullopt, false},
        DecisionCase{"RestartedAndCompleted", {false, false, false}, 0, true, 0, false},
        DecisionCase{"RestartedAndFailed", {false, false, false}, 1, true, 1, false},
        DecisionCase{"PromptDeclined", {false, false, false}, std::nullopt, true, 1, true}),
    [](const ::testing::TestParamInfo<DecisionCase>& info) { return std::string(info.param.name); });

// Starts a Unix program (wine runs them) and gives it a moment: its exit
// status does not reach a Windows program.
void runUnixCommand(const std::string& command)
{
    std::wstring line = win32::toWide(command);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}

// The Unix path of a Windows one, where wine can tell.
std::optional<std::string> unixPath(const std::string& path)
{
    using Converter = char* (*)(const WCHAR*);
    const auto convert = reinterpret_cast<Converter>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (convert == nullptr)
        return std::nullopt;
    char* unix = convert(win32::toWide(path).c_str());
    if (unix == nullptr)
        return std::nullopt;
    std::string result = unix;
    HeapFree(GetProcessHeap(), 0, unix);
    return result;
}

TEST(FolderRights, AFolderThatCannotBeWrittenNeedsTheRights)
{
    test::TempFolder folder;
    EXPECT_TRUE(mayWriteFolder(folder.root()));
    EXPECT_TRUE(folder.listing("").empty()) << "the probe left a file";

    // The Linux side makes the folder immutable: not even root may write it.
    const auto unix = unixPath(folder.root());
    if (!unix)
        GTEST_SKIP() << "not under wine: no folder can be made read-only for this user here";
    runUnixCommand("/usr/bin/chattr +i \"" + *unix + "\"");
    // Whether the flag took: a file can no longer be made there by any means.
    const std::wstring probe = win32::toWide(folder.path("sonda.txt"));
    bool immutable = false;
    for (int i = 0; i < 50 && !immutable; ++i) {
        const HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        immutable = file == INVALID_HANDLE_VALUE;
        if (!immutable) {
            CloseHandle(file);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    const bool writable = mayWriteFolder(folder.root());
    runUnixCommand("/usr/bin/chattr -i \"" + *unix + "\"");
    for (int i = 0; i < 50 && !mayWriteFolder(folder.root()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!immutable)
        GTEST_SKIP() << "the folder could not be made read-only (chattr needs CAP_LINUX_IMMUTABLE)";
    EXPECT_FALSE(writable) << "a folder this user cannot write was taken for a writable one";
}

}  // namespace
}  // namespace updater
