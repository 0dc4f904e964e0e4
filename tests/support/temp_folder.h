#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

namespace updater::test {

// A UTF-8 path as the standard library takes it on every system (a plain
// string would be read in the ANSI code page on Windows).
inline std::filesystem::path fsPath(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// A path as UTF-8 with "/" between folders, as the updater writes paths.
inline std::string utf8Path(const std::filesystem::path& path)
{
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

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
            const std::filesystem::path candidate =
                base / fsPath(prefix + "-" + std::to_string(getpid()) + "-" + std::to_string(++made));
            std::error_code error;
            if (std::filesystem::create_directory(candidate, error)) {
                std::filesystem::permissions(candidate, std::filesystem::perms::owner_all, error);
                root_ = utf8Path(candidate);
                return;
            }
            // A folder left by an earlier process of the same id: take the next number.
            if (error)
                throw std::runtime_error("cannot make " + utf8Path(candidate) + ": " + error.message());
        }
        throw std::runtime_error("cannot make a temporary folder under " + utf8Path(base));
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder()
    {
#ifdef _WIN32
        // A file that is still open elsewhere (the file layer flushes
        // unpacked files on a thread of its own) is only marked for deletion
        // and keeps its folder until it is closed, and remove_all can spin
        // on such a name: the tree goes entry by entry, again for a while.
        for (int attempt = 0; attempt < 100 && !removeTree(fsPath(root_)); ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
#else
        std::error_code ignored;
        std::filesystem::remove_all(fsPath(root_), ignored);
#endif
    }

    const std::string& root() const { return root_; }
    std::string path(const std::string& relative) const { return root_ + "/" + relative; }

    void makeFolder(const std::string& relative) const { std::filesystem::create_directories(fsPath(path(relative))); }

    void write(const std::string& relative, const std::string& content, mode_t mode = 0644) const
    {
        std::ofstream out(fsPath(path(relative)), std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        if (!out.flush())
            throw std::runtime_error("cannot write " + path(relative));
        out.close();
        std::error_code ignored;
        std::filesystem::permissions(fsPath(path(relative)), static_cast<std::filesystem::perms>(mode), ignored);
    }

    std::string read(const std::string& relative) const
    {
        std::ifstream in(fsPath(path(relative)), std::ios::binary);
        if (!in)
            throw std::runtime_error("cannot read " + path(relative));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    bool has(const std::string& relative) const
    {
        std::error_code error;
        return std::filesystem::exists(std::filesystem::symlink_status(fsPath(path(relative)), error));
    }

    // Every entry below `relative` (folders end with "/"), for comparing what
    // an operation left behind.
    std::set<std::string> listing(const std::string& relative = "") const
    {
        std::set<std::string> entries;
        const std::filesystem::path base = fsPath(relative.empty() ? root_ : path(relative));
        for (const auto& entry : std::filesystem::recursive_directory_iterator(base)) {
            // Lexically: relative() would resolve a link to the name it points to.
            std::string name = utf8Path(entry.path().lexically_relative(base));
            if (entry.is_directory() && !entry.is_symlink())
                name += "/";
            entries.insert(name);
        }
        return entries;
    }

private:
#ifdef _WIN32
    // Removes what it can below `path` and `path` itself; tells whether it is gone.
    static bool removeTree(const std::filesystem::path& path)
    {
        std::error_code error;
        if (std::filesystem::is_directory(std::filesystem::symlink_status(path, error)))
            for (const auto& entry : std::filesystem::directory_iterator(path, error))
                removeTree(entry.path());
        std::filesystem::remove(path, error);
        return !std::filesystem::exists(std::filesystem::symlink_status(path, error));
    }
#endif

    std::string root_;
};

}  // namespace updater::test
