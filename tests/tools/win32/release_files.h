#pragma once

// What mkrelease's tests do with files that each system does its own way:
// Windows' forms (posix/release_files.h has POSIX's under the same names).
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "temp_folder.h"
#include "wide_text.h"
#include "win32_files.h"

namespace updater::test {

// The folder the tests' own folders are made in.
inline std::filesystem::path testFolderBase()
{
    return std::filesystem::temp_directory_path();
}

// The zone is the system's: wine takes Poland's from TZ=Europe/Warsaw when
// it starts (CMakeLists.txt sets it), and the C library's TZ plays no part
// in the local times mkrelease writes.
class PolishZone {
public:
    PolishZone() = default;
    PolishZone(const PolishZone&) = delete;
    PolishZone& operator=(const PolishZone&) = delete;
};

// The path for a ...W call.
inline std::wstring widePath(const std::filesystem::path& path)
{
    return win32::longPath(utf8Path(path));
}

// Sets the file's last modification (seconds since 1970, UTC).
inline void setModified(const std::filesystem::path& path, std::time_t moment)
{
    const win32::Handle file(CreateFileW(widePath(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                         nullptr));
    const auto time = win32::fileTimeOf(moment);
    ASSERT_TRUE(file.valid() && time && SetFileTime(file.get(), nullptr, nullptr, &*time)) << utf8Path(path);
}

// The file's last modification in whole seconds since 1970 (UTC).
inline std::time_t modifiedAt(const std::filesystem::path& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    EXPECT_TRUE(GetFileAttributesExW(widePath(path).c_str(), GetFileExInfoStandard, &data)) << utf8Path(path);
    const FILETIME& time = data.ftLastWriteTime;
    const unsigned long long ticks = (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return static_cast<std::time_t>(ticks / 10000000ULL) - 11644473600LL;
}

// Windows files have no permission bits: nothing to give.
inline void setPermissions(const std::filesystem::path&, mode_t) {}

// The permission bits an archive records for a release file given `mode`:
// Windows has none to give, so those of an ordinary file of a Linux
// publisher, whatever the mode.
inline mode_t recordedPermissions(mode_t)
{
    return 0644;
}

// Windows files have no permission bits: nothing to check.
inline void expectPermissions(const std::filesystem::path&, mode_t) {}

// Memory that a Win32 call allocated with LocalAlloc.
struct LocalFreeing {
    void operator()(void* memory) const { LocalFree(memory); }
};

// The current user's security identifier as text.
inline std::wstring currentUser()
{
    HANDLE token = nullptr;
    EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    const win32::Handle owned(token);
    unsigned char buffer[256];
    DWORD size = 0;
    wchar_t* text = nullptr;
    if (!GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size) ||
        !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text)) {
        ADD_FAILURE() << "cannot read this process's user";
        return L"";
    }
    const std::unique_ptr<wchar_t, LocalFreeing> held(text);
    return text;
}

// Who besides the current user may reach the file: every account or group
// (as its SID) that an allowing entry of its access list grants any right to
// the data, SYSTEM apart (wine lists it in every access list); "everyone"
// when it has no access list.
inline std::vector<std::string> othersWithAccess(const std::filesystem::path& path)
{
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD result = GetNamedSecurityInfoW(widePath(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                               nullptr, nullptr, &list, nullptr, &descriptor);
    EXPECT_EQ(result, static_cast<DWORD>(ERROR_SUCCESS)) << utf8Path(path);
    const std::unique_ptr<void, LocalFreeing> held(descriptor);
    if (result != ERROR_SUCCESS)
        return {};
    if (list == nullptr)
        return {"everyone (no access list)"};
    const std::wstring user = currentUser();
    std::vector<std::string> others;
    for (DWORD i = 0; i < list->AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(list, i, &entry) || static_cast<ACE_HEADER*>(entry)->AceType != ACCESS_ALLOWED_ACE_TYPE)
            continue;
        const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        if ((allowed->Mask & (FILE_READ_DATA | FILE_WRITE_DATA | GENERIC_ALL | GENERIC_READ)) == 0)
            continue;
        PSID sid = const_cast<DWORD*>(&allowed->SidStart);
        wchar_t* text = nullptr;
        if (!ConvertSidToStringSidW(sid, &text))
            continue;
        const std::unique_ptr<wchar_t, LocalFreeing> heldText(text);
        if (text != user && !IsWellKnownSid(sid, WinLocalSystemSid))
            others.push_back(win32::fromWide(text));
    }
    return others;
}

// Gives the file or folder the access list written in SDDL.
inline void setAccessList(const std::filesystem::path& path, const std::wstring& sddl)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor,
                                                                     nullptr));
    const std::unique_ptr<void, LocalFreeing> held(descriptor);
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL list = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted));
    std::wstring name = widePath(path);
    ASSERT_EQ(SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, list,
                                    nullptr),
              static_cast<DWORD>(ERROR_SUCCESS))
        << utf8Path(path);
}

// Lets every user read the file.
inline void letEveryoneRead(const std::filesystem::path& path)
{
    setAccessList(path, L"D:(A;;FA;;;" + currentUser() + L")(A;;FR;;;WD)");
}

// Runs `action` while new files in `folder` get all the access the system
// lets others have: the folder passes full access for everyone on to
// everything made in it.
inline void withFolderOpenToAll(const std::filesystem::path& folder, const std::function<void()>& action)
{
    setAccessList(folder, L"D:(A;OICI;FA;;;WD)");
    action();
}

// Makes `link` a symbolic link to `target`; false where the system cannot
// (without the privilege or developer mode, or under wine, which reports
// success and makes nothing Windows can see).
inline bool makeSymbolicLink(const std::filesystem::path& target, const std::filesystem::path& link)
{
    const DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE |
                        (std::filesystem::is_directory(target) ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0);
    if (!CreateSymbolicLinkW(widePath(link).c_str(), widePath(target).c_str(), flags))
        return false;
    const auto attributes = win32::attributesOf(utf8Path(link));
    return attributes && (*attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace updater::test
