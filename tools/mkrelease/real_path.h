#pragma once

#include <filesystem>
#include <system_error>

// Folders by their real place, for telling whether two overlap. Each system
// has its own (posix/ and win32/real_path.cpp).
namespace updater {

// The absolute path of the existing `path` with every link resolved and no
// "." or ".." left: fs::canonical on POSIX; on Windows the final path of the
// opened file (junctions and symbolic links resolved, names spelt as on
// disk), which fs::canonical does not give there. Sets `error` when `path`
// cannot be examined.
std::filesystem::path realPath(const std::filesystem::path& path, std::error_code& error);

// realPath for a path that need not exist yet: its longest existing part
// resolved, the rest appended without "." or "..". Sets `error`.
std::filesystem::path realPathOfNew(const std::filesystem::path& path, std::error_code& error);

}  // namespace updater
