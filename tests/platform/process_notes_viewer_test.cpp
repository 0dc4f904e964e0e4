#include "process_notes_viewer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "run_error.h"
#include "temp_folder.h"

namespace updater {
namespace {

using ::testing::HasSubstr;

// A viewer that reports through a FIFO how it was started: its argument
// count, its first argument, where its standard streams lead, and whether it
// leads a session of its own.
class ProcessNotesViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(mkfifo(folder_.path("report").c_str(), 0600), 0);
        folder_.write("viewer",
                      "#!/bin/sh\n"
                      "in=$(readlink /proc/$$/fd/0)\n"
                      "out=$(readlink /proc/$$/fd/1)\n"
                      "err=$(readlink /proc/$$/fd/2)\n"
                      "session=$(cut -d' ' -f6 /proc/$$/stat)\n"
                      "[ \"$session\" = \"$$\" ] && leader=own-session || leader=shared-session\n"
                      "printf '%s|%s|%s|%s|%s|%s' \"$#\" \"$1\" \"$in\" \"$out\" \"$err\" \"$leader\" > \"$(dirname \"$0\")/report\"\n",
                      0755);
    }

    // What the viewer wrote, read until it closes the FIFO; empty when it
    // does not write within a generous time (it was not started).
    std::string viewerReport() const
    {
        const int fd = open(folder_.path("report").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        std::string report;
        for (;;) {
            pollfd waiting{fd, POLLIN, 0};
            if (poll(&waiting, 1, 30000) <= 0)
                break;
            char buffer[512];
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got > 0)
                report.append(buffer, static_cast<std::size_t>(got));
            else if (got == 0 || errno != EAGAIN)
                break;
        }
        close(fd);
        return report;
    }

    // Whether this process has a child left, running or a zombie.
    static bool hasChildren()
    {
        siginfo_t info{};
        return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0 || errno != ECHILD;
    }

    // Whether every child is gone within a generous time: a viewer that has
    // ended is reaped, not left as a zombie.
    static bool childrenReaped()
    {
        for (int i = 0; i < 3000 && hasChildren(); ++i)
            usleep(1000);
        return !hasChildren();
    }

    test::TempFolder folder_;
};

TEST_F(ProcessNotesViewerTest, StartsTheViewerDetachedWithThePathAsOneArgument)
{
    const std::string paths[] = {
        folder_.path("wersje.txt"),
        folder_.path("notes with spaces; $(touch injected) `id` *.txt"),
    };
    ProcessNotesViewer viewer(folder_.path("viewer"));
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        viewer.show(path);
        EXPECT_EQ(viewerReport(), "1|" + path + "|/dev/null|/dev/null|/dev/null|own-session");
        EXPECT_TRUE(childrenReaped()) << "the viewer has ended: no zombie stays";
    }
    EXPECT_FALSE(folder_.has("injected"));
}

TEST_F(ProcessNotesViewerTest, PassesARelativePathThatLooksLikeAnOptionAsAPath)
{
    ProcessNotesViewer(folder_.path("viewer")).show("-notes.txt");
    EXPECT_EQ(viewerReport(), "1|./-notes.txt|/dev/null|/dev/null|/dev/null|own-session");
}

TEST_F(ProcessNotesViewerTest, FindsTheViewerInPath)
{
    const std::string previous = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (folder_.root() + ":" + previous).c_str(), 1);
    ProcessNotesViewer("viewer").show(folder_.path("wersje.txt"));
    setenv("PATH", previous.c_str(), 1);
    EXPECT_EQ(viewerReport(), "1|" + folder_.path("wersje.txt") + "|/dev/null|/dev/null|/dev/null|own-session");
}

TEST_F(ProcessNotesViewerTest, ThrowsWhenTheViewerCannotBeStarted)
{
    folder_.write("not-executable", "#!/bin/sh\n", 0644);
    const std::pair<std::string, ErrorNumber> cases[] = {
        {"no-such-viewer-program", ErrorNumber::FileNotFound},
        {folder_.path("brak"), ErrorNumber::FileNotFound},
        {folder_.path("not-executable"), ErrorNumber::AccessDenied},
    };
    for (const auto& [program, number] : cases) {
        SCOPED_TRACE(program);
        try {
            ProcessNotesViewer(program).show(folder_.path("wersje.txt"));
            ADD_FAILURE() << "expected RunError";
        } catch (const RunError& error) {
            EXPECT_EQ(error.number(), number) << error.description();
            EXPECT_THAT(error.description(), HasSubstr(program));
        }
        EXPECT_FALSE(hasChildren());
    }
}

TEST(ProcessNotesViewerDefaultTest, UsesXdgOpenByDefault)
{
    EXPECT_EQ(ProcessNotesViewer().program(), "xdg-open");
}

}  // namespace
}  // namespace updater
