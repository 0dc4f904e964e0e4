#pragma once

#include <string>
#include <vector>
#include <sys/types.h>

namespace updater::testing {

// A throw-away local account for a test server: a fresh name, a login shell,
// the given home folder (not created) and password. Removed, together with
// any process still running under it, when the object goes. Needs root.
class LocalAccount {
public:
    // Throws std::runtime_error naming the tool that failed.
    LocalAccount(const std::string& home, const std::string& password);
    ~LocalAccount();

    LocalAccount(const LocalAccount&) = delete;
    LocalAccount& operator=(const LocalAccount&) = delete;

    const std::string& name() const { return name_; }

private:
    std::string name_;
    uid_t uid_ = 0;
};

// Runs a program (by absolute path) with the arguments and `input` on its
// standard input; returns its exit status (-1 when it did not exit).
int runTool(const std::string& program, const std::vector<std::string>& arguments, const std::string& input = "");

}  // namespace updater::testing
