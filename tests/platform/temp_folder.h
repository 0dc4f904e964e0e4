#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>

namespace updater::test {

// A fresh folder under the system's temporary folder, removed with all it
// holds when the object goes. Paths are given relative to it.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "platform-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a temporary folder");
        root_ = pattern;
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
