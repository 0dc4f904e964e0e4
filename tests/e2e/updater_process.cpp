/*
 * Runs a child program with its output on two pipes and turns its end into a ProcessOutcome. All
 * reading happens on the caller's thread, inside waitFor and finish, which both go through
 * readOnce; between those calls a child that writes a lot can block on a full pipe. A descriptor
 * of -1 marks a stream as closed, and a pid_ of -1 means there is no child left to signal or reap.
 * finish reaps the child and closes the pipes, so it comes after any waitFor or sendSignal.
 */
#include "updater_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace updater::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// The result points into `texts`, which must outlive it unchanged. The closing null is how
// posix_spawn finds the end of the argument and environment lists.
std::vector<char*> pointers(const std::vector<std::string>& texts)
{
    std::vector<char*> result;
    for (const std::string& text : texts)
        result.push_back(const_cast<char*>(text.c_str()));
    result.push_back(nullptr);
    return result;
}

// Stops at 0 because poll takes a negative time-out as "wait forever". Fractions are dropped: with
// 0.6 ms left it gives 0 and poll returns at once.
int millisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

UpdaterProcess::UpdaterProcess(const std::string& program, const std::vector<std::string>& arguments,
                               const std::vector<std::string>& environment)
{
    int outPipe[2];
    int errPipe[2];
    // O_CLOEXEC keeps these descriptors from staying open in the child. The dup2 actions below
    // make copies without the flag, so the child keeps just its descriptors 1 and 2.
    if (pipe2(outPipe, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);

    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const auto argvPointers = pointers(argv);
    const auto envPointers = pointers(environment);
    pid_t pid = -1;
    // posix_spawn returns its error number instead of setting errno, so the value is kept until
    // the clean-up is done.
    const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argvPointers.data(), envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held a write end, reading would not reach end of file even after the child
    // ended.
    close(outPipe[1]);
    close(errPipe[1]);
    outFd_ = outPipe[0];
    errFd_ = errPipe[0];
    if (error != 0) {
        close(outFd_);
        close(errFd_);
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(error));
    }
    pid_ = pid;
}

UpdaterProcess::~UpdaterProcess()
{
    // finish sets pid_ to -1 after reaping. The test matters: kill(-1, SIGKILL) would go to every
    // process this user may signal.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    for (const int fd : {outFd_, errFd_})
        if (fd >= 0)
            close(fd);
}

void UpdaterProcess::readOnce(int milliseconds)
{
    // poll ignores an entry with a negative descriptor and sets its revents to 0, so a stream
    // already closed needs no separate case.
    pollfd entries[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
    if (poll(entries, 2, milliseconds) <= 0)
        return;
    const auto drain = [](pollfd& entry, int& fd, std::string& text) {
        if (fd < 0 || entry.revents == 0)
            return;
        char buffer[4096];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            // End of file or a real error closes the stream for good; after EINTR it stays open
            // for the next call.
            close(fd);
            fd = -1;
        }
    };
    drain(entries[0], outFd_, out_);
    drain(entries[1], errFd_, err_);
}

bool UpdaterProcess::waitFor(const std::function<bool(const std::string&, const std::string&)>& condition,
                             std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (!condition(out_, err_) && streamsOpen() && Clock::now() < deadline)
        readOnce(millisecondsLeft(deadline));
    // The loop does not tell which of its tests ended it, so the condition is asked once more for
    // the answer.
    return condition(out_, err_);
}

void UpdaterProcess::sendSignal(int signal) const
{
    if (pid_ > 0)
        kill(pid_, signal);
}

void UpdaterProcess::closeOutputs()
{
    for (int* fd : {&outFd_, &errFd_}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

bool UpdaterProcess::exited() const
{
    // Asks without reaping: the status is collected by waitpid below.
    siginfo_t info{};
    // With WNOHANG, waitid also returns 0 when nothing has ended; si_pid, zeroed beforehand, tells
    // the two apart. WNOWAIT leaves the status for finish to collect.
    return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
}

ProcessOutcome UpdaterProcess::finish(std::chrono::milliseconds limit)
{
    ProcessOutcome outcome;
    const auto deadline = Clock::now() + limit;
    while (!exited() && Clock::now() < deadline) {
        // The wait is cut to 50 ms because a silent stream may stay open after the child's end;
        // without the cut, poll could sleep until the deadline before exited() is asked again.
        if (streamsOpen())
            readOnce(std::min(millisecondsLeft(deadline), 50));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    outcome.hung = !exited();
    if (outcome.hung)
        kill(pid_, SIGKILL);
    // What it wrote is read to its end. A program it started (or one that
    // wine started for it) may hold its outputs open long after it ended:
    // they are read for a few seconds at most.
    const auto drained = Clock::now() + std::chrono::seconds(outcome.hung ? 5 : 2);
    while (streamsOpen() && Clock::now() < drained)
        readOnce(millisecondsLeft(drained));
    closeOutputs();
    int status = 0;
    waitpid(pid_, &status, 0);
    // The system may give a reaped pid to another process, which sendSignal or the destructor must
    // not hit.
    pid_ = -1;
    // For a hung child the SIGKILL sent above is not reported as its signal, which stays 0.
    if (WIFEXITED(status))
        outcome.exitStatus = WEXITSTATUS(status);
    else if (WIFSIGNALED(status) && !outcome.hung)
        outcome.signal = WTERMSIG(status);
    outcome.out = out_;
    outcome.err = err_;
    return outcome;
}

std::vector<std::string> cleanEnvironment(const std::vector<std::string>& extra)
{
    // The machine's proxy variables would name a proxy to the updater too.
    const auto isProxyVariable = [](std::string name) {
        name = name.substr(0, name.find('='));
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return name == "http_proxy" || name == "https_proxy" || name == "ftp_proxy" || name == "all_proxy" ||
               name == "no_proxy";
    };
    std::vector<std::string> result;
    for (char** variable = environ; *variable != nullptr; ++variable)
        if (std::strncmp(*variable, "UPDATER_", 8) != 0 && !isProxyVariable(*variable))
            result.emplace_back(*variable);
    // Added after the filter, so a test can still set an UPDATER_ or proxy variable itself.
    result.insert(result.end(), extra.begin(), extra.end());
    return result;
}

}  // namespace updater::e2e
