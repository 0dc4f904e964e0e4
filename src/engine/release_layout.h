#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace updater {

// How a release lies on the update server, as the publisher writes it and
// the updater reads it. Everything lies in one folder below the account's
// login folder: the manifest, the signed statement of a signed release, and
// one archive per file, named after the file.

// The remote update folder.
inline constexpr std::string_view kReleaseFolder = "qv_1";
// The manifest: one line per file of the release.
inline constexpr std::string_view kManifestFileName = "info.dat";
// The signed release statement, beside the manifest.
inline constexpr std::string_view kStatementFileName = "info.sig";
// A file's archive is named as the file, then this.
inline constexpr std::string_view kArchiveSuffix = ".zip";
// The folder of the staging folder where downloads broken by the network
// keep what arrived (emptying the staging folder leaves sub-folders alone).
inline constexpr std::string_view kPartFolderName = ".partial";
// The most files one update can replace: a client that lacks more cannot
// take the release.
inline constexpr std::size_t kMaxUpdateEntries = 101;

// A path below the update folder as the server knows it ("qv_1/info.dat").
inline std::string releasePath(std::string_view name)
{
    return std::string(kReleaseFolder) + "/" + std::string(name);
}

// The update folder itself, as a folder to list ("qv_1/").
inline std::string releaseFolderPath()
{
    return std::string(kReleaseFolder) + "/";
}

// The archive of a file, by the file's name ("A.DLL" gives "A.DLL.zip").
inline std::string archiveName(std::string_view fileName)
{
    return std::string(fileName) + std::string(kArchiveSuffix);
}

// The archive of a selected file below the release folder, the path by which
// the run fetches it and the statement names it: the name lower-cased, "\"
// as "/", plus ".zip" ("DATA\X.DAT" gives "data/x.dat.zip").
std::string archivePathInRelease(std::string_view selectedName);

}  // namespace updater
