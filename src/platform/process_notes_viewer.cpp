#include "process_notes_viewer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "file_descriptor.h"
#include "run_error.h"

namespace updater {

namespace {

// The spawn settings of a detached viewer, made before forking so that the
// forked child needs no allocation.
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

RunError cannotStart(const std::string& program, int error)
{
    return fileError(error, program);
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
        throw cannotStart(program_, error);

    int channel[2];
    if (pipe2(channel, O_CLOEXEC) != 0)
        throw cannotStart(program_, errno);
    FileDescriptor reportReader(channel[0]);
    FileDescriptor reportWriter(channel[1]);

    // The viewer is started by a short-lived middle process, which is reaped
    // here at once; the viewer itself is then adopted by init, which reaps it.
    const pid_t middle = fork();
    if (middle < 0)
        throw cannotStart(program_, errno);
    if (middle == 0) {
        pid_t viewer = 0;
        const int result = posix_spawnp(&viewer, program.c_str(), settings.actions(), settings.attributes(), argv,
                                        environ);
        [[maybe_unused]] const ssize_t written = write(reportWriter.get(), &result, sizeof result);
        _exit(0);
    }
    reportWriter.close();

    int result = 0;
    ssize_t got = 0;
    do {
        got = read(reportReader.get(), &result, sizeof result);
    } while (got < 0 && errno == EINTR);
    const int readError = errno;
    while (waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
    }
    if (got != static_cast<ssize_t>(sizeof result))
        throw cannotStart(program_, got < 0 ? readError : ECHILD);
    if (result != 0)
        throw cannotStart(program_, result);
}

}  // namespace updater
