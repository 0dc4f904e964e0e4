#pragma once

// What mkrelease's tests do with files that each system does its own way:
// POSIX's forms (win32/release_files.h has Windows' under the same names).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace updater::test {

// Central European time with its summer time, as a client in Poland keeps it.
inline const char* const kPolishZone = "CET-1CEST,M3.5.0,M10.5.0/3";

// The folder the tests' own folders are made in.
inline std::filesystem::path testFolderBase()
{
    return "/tmp";
}

// Keeps the process in Poland's zone (TZ) while it lives.
class PolishZone {
public:
    PolishZone()
    {
        if (const char* zone = std::getenv("TZ"))
            saved_ = zone;
        ::setenv("TZ", kPolishZone, 1);
        ::tzset();
    }
    ~PolishZone()
    {
        if (saved_)
            ::setenv("TZ", saved_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    PolishZone(const PolishZone&) = delete;
    PolishZone& operator=(const PolishZone&) = delete;

private:
    std::optional<std::string> saved_;
};

// Sets the file's last modification (seconds since 1970, UTC), a link itself.
inline void setModified(const std::filesystem::path& path, std::time_t moment)
{
    const struct timespec times[2] = {{moment, 0}, {moment, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// The file's last modification in whole seconds since 1970 (UTC).
inline std::time_t modifiedAt(const std::filesystem::path& path)
{
    struct stat facts {};
    EXPECT_EQ(::lstat(path.c_str(), &facts), 0) << path;
    return facts.st_mtime;
}

// Gives the file exactly these permission bits.
inline void setPermissions(const std::filesystem::path& path, mode_t mode)
{
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// The permission bits an archive records for a release file given `mode`:
// the file's own.
inline mode_t recordedPermissions(mode_t mode)
{
    return mode;
}

// Checks that an unpacked file carries the permission bits `mode`.
inline void expectPermissions(const std::filesystem::path& path, mode_t mode)
{
    struct stat facts {};
    ASSERT_EQ(::lstat(path.c_str(), &facts), 0) << path;
    EXPECT_EQ(facts.st_mode & 07777, mode) << path;
}

// Who besides its owner may reach the file: its permission bits for the
// group and others, when it has any.
inline std::vector<std::string> othersWithAccess(const std::filesystem::path& path)
{
    struct stat facts {};
    EXPECT_EQ(::lstat(path.c_str(), &facts), 0) << path;
    if ((facts.st_mode & 077) == 0)
        return {};
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(facts.st_mode & 07777));
    return {std::string("group or others, mode ") + mode};
}

// Lets every user read the file.
inline void letEveryoneRead(const std::filesystem::path& path)
{
    setPermissions(path, 0644);
}

// Runs `action` while new files in `folder` get all the access the system
// lets others have: with umask 0.
inline void withFolderOpenToAll(const std::filesystem::path&, const std::function<void()>& action)
{
    const mode_t saved = ::umask(0);
    action();
    ::umask(saved);
}

// Makes `link` a symbolic link to `target`; false where the system cannot.
inline bool makeSymbolicLink(const std::filesystem::path& target, const std::filesystem::path& link)
{
    std::error_code error;
    std::filesystem::create_symlink(target, link, error);
    return !error;
}

}  // namespace updater::test
