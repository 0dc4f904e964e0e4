#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace updater {

// What stands in the way of writing `files` ("/"-separated paths below
// `root`) without following a symbolic link: a folder on the way that is a
// link or no folder, or a file's place held by a folder, link or special file.
// One message per obstacle; none when `root` does not exist yet. Only looks.
std::vector<std::string> outputObstacles(const std::filesystem::path& root,
                                         const std::vector<std::string>& files);

// The folder a release is written into. Every folder below it is made and
// opened through file descriptors that never follow a symbolic link, so
// nothing is written outside it, whatever links appear inside meanwhile.
class OutputFolder {
public:
    // Makes `root` (and its parents) when missing and opens it. Throws
    // PublishError.
    explicit OutputFolder(const std::filesystem::path& root);
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    // A path by which a library that takes file names can create the file
    // `relative` ("qv_1/data/x.dat.zip"): its folder is made when missing,
    // held open, and named through /proc/self/fd, so the path cannot lead
    // elsewhere later. Valid until the next call. Throws PublishError.
    std::string pinnedPath(const std::string& relative);

    // Writes `bytes` as the file `relative`, replacing it in one step (a
    // temporary file beside it, renamed over it). Throws PublishError.
    void writeFile(const std::string& relative, std::string_view bytes);

private:
    // Closes the folders held open, when so many are that the process might
    // run out of descriptors.
    void limitOpenFolders();
    // The open folder `relative` ("" for the root), made when missing.
    int folder(const std::string& relative);

    std::filesystem::path root_;
    int rootFd_ = -1;
    std::map<std::string, int> folders_;
};

}  // namespace updater
