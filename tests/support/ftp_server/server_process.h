#pragma once

#include <string>
#include <vector>

// How each system starts, reaches and stops the test server's process
// (posix/ and win32/ hold the two forms behind these calls).
namespace updater::testing {

// A running test server: its Unix process id and the port it listens on.
struct ServerProcess {
    int pid = -1;
    int port = 0;
};

// The path under which the server, a Unix program, finds the fixture's file
// or folder `path` (a UTF-8 path with "/"; it need not exist yet).
std::string serverSidePath(const std::string& path);

// Runs the server script with `arguments` and returns once the server
// listens. `scratch` is a folder of the fixture's where the start may keep
// files of its own. Throws std::runtime_error when the server has not
// started within 30 seconds.
ServerProcess startServerProcess(const std::vector<std::string>& arguments, const std::string& scratch);

// Runs the script's --make-cert into the two files (the fixture's paths)
// and returns once both are written. Throws std::runtime_error.
void makeCertificate(const std::string& certificate, const std::string& key);

// Kills the server and returns once its process has gone.
void stopServerProcess(int pid);

}  // namespace updater::testing
