#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

namespace updater::test {

// The bytes of the file at `path`. Throws std::runtime_error when it cannot
// be opened.
inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Sets the file's access and modification times. Throws std::runtime_error.
inline void setFileTime(const std::filesystem::path& path, std::time_t mtime)
{
    const timespec times[2] = {{mtime, 0}, {mtime, 0}};
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        throw std::runtime_error("cannot set the time of " + path.string());
}

// Writes `data` as the whole file at `path`, making its folders as needed,
// and with `mtime` sets its times. Throws std::runtime_error.
inline void writeFile(const std::filesystem::path& path, const std::string& data,
                      std::optional<std::time_t> mtime = std::nullopt)
{
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path());
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << data;
        if (!out.flush())
            throw std::runtime_error("cannot write " + path.string());
    }
    if (mtime)
        setFileTime(path, *mtime);
}

}  // namespace updater::test
