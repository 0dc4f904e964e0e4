#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The output folder, written without ever following a link. Each system has
// its own (posix/ and win32/output_folder.cpp). Paths below the folder are
// UTF-8 with "/" between folders.
namespace updater {

// What stands in the way of writing `files` ("/"-separated paths below
// `root`) without following a symbolic link: a folder on the way that is a
// link (on Windows any reparse point, junctions included) or no folder, or a
// file's place held by a folder, link or special file. One message per
// obstacle; none when `root` does not exist yet. Only looks.
std::vector<std::string> outputObstacles(const std::filesystem::path& root,
                                         const std::vector<std::string>& files);

// The folder a release is written into. Every folder below it is made and
// opened without following a link, and held open, so nothing is written
// outside it, whatever links appear inside meanwhile: on POSIX every file is
// reached through the descriptors of its folders; on Windows a folder held
// open cannot be renamed or deleted, nor can any folder above it.
class OutputFolder {
public:
    // Makes `root` (and its parents) when missing and opens it. Throws
    // PublishError.
    explicit OutputFolder(const std::filesystem::path& root);
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    // A path (UTF-8) by which a library that takes file names can create the
    // file `relative` ("qv_1/data/x.dat.zip"): its folder is made when
    // missing and held open, so the path cannot lead elsewhere later (POSIX:
    // named through /proc/self/fd; Windows: the folder's final path). Valid
    // until the next call. Throws PublishError.
    std::string pinnedPath(const std::string& relative);

    // Writes `bytes` as the file `relative`, replacing it in one step (a
    // temporary file beside it, renamed over it). Throws PublishError.
    void writeFile(const std::string& relative, std::string_view bytes);

private:
    // The folders held open, as the system holds them.
    class OpenFolders;
    std::unique_ptr<OpenFolders> folders_;
};

}  // namespace updater
