#include "process_notes_viewer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <utility>

#include "run_error.h"

namespace updater {

namespace {

// The spawn settings of a detached viewer.
class SpawnSettings {
public:
    SpawnSettings()
    {
        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attributes_);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;
    ~SpawnSettings()
    {
        posix_spawnattr_destroy(&attributes_);
        posix_spawn_file_actions_destroy(&actions_);
    }

    // Returns 0 or an errno value.
    int prepare()
    {
        if (int error = posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0))
            return error;
        if (int error = posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0))
            return error;
        if (int error = posix_spawn_file_actions_adddup2(&actions_, 1, 2))
            return error;
        // A session of its own: the viewer outlives the updater and gets none
        // of its terminal's signals; every signal at its default, none blocked.
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        if (int error = posix_spawnattr_setsigmask(&attributes_, &none))
            return error;
        if (int error = posix_spawnattr_setsigdefault(&attributes_, &all))
            return error;
        return posix_spawnattr_setflags(&attributes_,
                                        POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }

    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attributes() const { return &attributes_; }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

// Reaps the viewer whenever it ends, without holding anything up: the
// updater may end first, and the viewer then passes to init.
void reapWhenEnded(pid_t viewer)
{
    std::thread([viewer] {
        while (waitpid(viewer, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

}  // namespace

ProcessNotesViewer::ProcessNotesViewer(std::string program) : program_(std::move(program)) {}

void ProcessNotesViewer::show(const std::string& path)
{
    // A relative path starting with "-" would read as an option.
    std::string argument = !path.empty() && path.front() == '-' ? "./" + path : path;
    std::string program = program_;
    char* const argv[] = {program.data(), argument.data(), nullptr};

    SpawnSettings settings;
    if (int error = settings.prepare())
        throw fileError(error, program_);

    // posix_spawn, not fork: the transfer thread may hold a lock at this
    // moment, and a forked copy of this process would keep it held. The C
    // library reports a program that cannot be run and reaps that child.
    pid_t viewer = 0;
    if (int error = posix_spawnp(&viewer, program.c_str(), settings.actions(), settings.attributes(), argv, environ))
        throw fileError(error, program_);
    reapWhenEnded(viewer);
}

}  // namespace updater
