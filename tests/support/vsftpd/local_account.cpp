/*
 * Creates a temporary system account by running the account tools as child processes, and deletes
 * it when the object goes. The constructor adds the user, looks up its id and sets the password;
 * the destructor uses that id to end leftover processes before it deletes the user.
 */
#include "local_account.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace updater::testing {

namespace {

// useradd and userdel refuse while another program holds the account files'
// lock (parallel tests make accounts too): they are tried again for a while.
constexpr int kAttempts = 50;
// With 50 tries, the pauses of one retry loop add up to about five seconds before it gives up.
constexpr std::chrono::milliseconds kPause{100};

std::string freshName()
{
    std::random_device seed;
    std::mt19937 random(seed());
    const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = "updtest";
    for (int i = 0; i < 8; ++i)
        name += letters[random() % (sizeof letters - 1)];
    return name;
}

// Ends every process that runs under the account (sessions of a server that
// outlived their client).
void killProcessesOf(uid_t uid)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        struct stat facts {};
        if (stat(entry.path().c_str(), &facts) == 0 && facts.st_uid == uid)
            kill(std::stoi(pid), SIGKILL);
    }
}

}  // namespace

// Gives the exit code, or -1 when the pipe or the start fails or a signal ends the program.
// `program` must be a path, since posix_spawn does not search PATH.
int runTool(const std::string& program, const std::vector<std::string>& arguments, const std::string& input)
{
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int ends[2];
    // Close-on-exec keeps the child from inheriting the write end, which would stop it from seeing
    // the end of its input. The copy made on standard input stays open.
    if (pipe2(ends, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[0]);
    if (error == 0 && !input.empty())
        [[maybe_unused]] const auto written = write(ends[1], input.data(), input.size());
    // Must come before the wait: a tool that reads its input to the end would not finish while
    // this end is open.
    close(ends[1]);
    if (error != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

LocalAccount::LocalAccount(const std::string& home, const std::string& password)
{
    // name_ stays empty until useradd succeeds. Each try takes a new name, so one that is already
    // in use does not block the rest.
    for (int attempt = 0; attempt < kAttempts && name_.empty(); ++attempt) {
        const std::string name = freshName();
        if (runTool("/usr/sbin/useradd", {"-M", "-N", "-d", home, "-s", "/bin/sh", "-c", "updater test", name}) == 0)
            name_ = name;
        else
            std::this_thread::sleep_for(kPause);
    }
    if (name_.empty())
        throw std::runtime_error("useradd failed");
    const passwd* entry = getpwnam(name_.c_str());
    // 0 marks an id that was not found. It is also root's id, so the destructor kills no processes
    // for it.
    uid_ = entry != nullptr ? entry->pw_uid : 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (runTool("/usr/sbin/chpasswd", {}, name_ + ":" + password + "\n") == 0)
            return;
        std::this_thread::sleep_for(kPause);
    }
    // The destructor does not run when the constructor throws, so userdel is called here.
    runTool("/usr/sbin/userdel", {name_});
    throw std::runtime_error("chpasswd failed for " + name_);
}

LocalAccount::~LocalAccount()
{
    // userdel refuses a user with running processes, so they are killed again before each try.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (uid_ != 0)
            killProcessesOf(uid_);
        if (runTool("/usr/sbin/userdel", {name_}) == 0)
            return;
        std::this_thread::sleep_for(kPause);
    }
}

}  // namespace updater::testing
