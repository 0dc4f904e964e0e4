#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>

namespace updater::test {

// A fresh folder for one test, removed with all it holds when the object
// goes. Its name is `prefix`, the process id and a number
// ("<base>/run-1234-1"): no capital letter comes in that the prefix and the
// base do not bring, so a test can compare a path that the code under test
// lower-cases. Paths are given relative to it.
class TempFolder {
public:
    // Makes the folder under `base` (the system's temporary folder unless
    // given). Throws std::runtime_error when it cannot be made.
    explicit TempFolder(const std::string& prefix = "updater-test",
                        const std::filesystem::path& base = std::filesystem::temp_directory_path())
    {
        static int made = 0;
        for (int attempt = 0; attempt < 1000; ++attempt) {
            const std::string candidate =
                (base / (prefix + "-" + std::to_string(getpid()) + "-" + std::to_string(++made))).string();
            if (mkdir(candidate.c_str(), 0700) == 0) {
                root_ = candidate;
                return;
            }
            // A folder left by an earlier process of the same id: take the next number.
            if (errno != EEXIST)
                throw std::runtime_error("cannot make " + candidate + ": " + std::strerror(errno));
        }
        throw std::runtime_error("cannot make a temporary folder under " + base.string());
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    const std::string& root() const { return root_; }
    std::string path(const std::string& relative) const { return root_ + "/" + relative; }

    void makeFolder(const std::string& relative) const { std::filesystem::create_directories(path(relative)); }

    void write(const std::string& relative, const std::string& content, mode_t mode = 0644) const
    {
        std::ofstream out(path(relative), std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        if (!out.flush())
            throw std::runtime_error("cannot write " + path(relative));
        out.close();
        chmod(path(relative).c_str(), mode);
    }

    std::string read(const std::string& relative) const
    {
        std::ifstream in(path(relative), std::ios::binary);
        if (!in)
            throw std::runtime_error("cannot read " + path(relative));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    bool has(const std::string& relative) const
    {
        struct stat info {};
        return lstat(path(relative).c_str(), &info) == 0;
    }

    // Every entry below `relative` (folders end with "/"), for comparing what
    // an operation left behind.
    std::set<std::string> listing(const std::string& relative = "") const
    {
        std::set<std::string> entries;
        const std::filesystem::path base = relative.empty() ? root_ : path(relative);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(base)) {
            // Lexically: relative() would resolve a link to the name it points to.
            std::string name = entry.path().lexically_relative(base).string();
            if (entry.is_directory() && !entry.is_symlink())
                name += "/";
            entries.insert(name);
        }
        return entries;
    }

private:
    std::string root_;
};

}  // namespace updater::test
