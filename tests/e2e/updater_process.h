#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace updater::e2e {

// How a child process ended and what it wrote.
struct ProcessOutcome {
    int exitStatus = -1;  // its exit status, when it exited
    int signal = 0;       // the signal that ended it, when one did
    bool hung = false;    // it outlived its time and was killed
    std::string out;      // standard output
    std::string err;      // standard error
};

// A program run as a child process, its standard input on /dev/null, its
// standard output and error read into memory while it runs. Killed and
// reaped when the object goes, if still running.
class UpdaterProcess {
public:
    // `environment` is the child's whole environment ("NAME=value"). Throws
    // std::runtime_error when the program cannot be started.
    UpdaterProcess(const std::string& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment);
    ~UpdaterProcess();

    UpdaterProcess(const UpdaterProcess&) = delete;
    UpdaterProcess& operator=(const UpdaterProcess&) = delete;

    // Reads the child's output until `condition(out, err)` holds, the child
    // closes both streams, or `limit` has passed. Returns whether it holds.
    bool waitFor(const std::function<bool(const std::string& out, const std::string& err)>& condition,
                 std::chrono::milliseconds limit);

    void sendSignal(int signal) const;

    // Stops reading: the child's output then goes to pipes nobody reads
    // (writes fail with EPIPE, or raise SIGPIPE).
    void closeOutputs();

    // Reads until the child ends and reaps it; after `limit` it is killed and
    // the outcome says it hung.
    ProcessOutcome finish(std::chrono::milliseconds limit);

    const std::string& out() const { return out_; }
    const std::string& err() const { return err_; }

private:
    // Waits up to `milliseconds` for output and reads what has come.
    void readOnce(int milliseconds);
    bool exited() const;
    bool streamsOpen() const { return outFd_ >= 0 || errFd_ >= 0; }

    int pid_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    std::string out_;
    std::string err_;
};

// This process's environment without any UPDATER_* variable nor the proxy
// variables (https_proxy and the like), so that only what a test sets
// reaches the updater, plus `extra` ("NAME=value").
std::vector<std::string> cleanEnvironment(const std::vector<std::string>& extra = {});

}  // namespace updater::e2e
