/*
 * Creates a key file that only the current user is given access to, and reads one back with a
 * warning when its access list lets others in. Both directions start from the current user's SID:
 * writing puts it into the descriptor the file is created with, reading compares it with the
 * entries of the file's own list. Reading does all its checks on one open handle, so the type,
 * size, access list and bytes belong to the same file. Failures of either end in an exception, but
 * a too open access list does not stop the read.
 */
#include "key_file_access.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <vector>

#include "key_file_acl.h"
#include "utf8_paths.h"
#include "wide_text.h"
#include "win32_error.h"
#include "win32_files.h"

namespace updater {

namespace win32 {
namespace {

// Memory that a Win32 call allocated with LocalAlloc.
struct LocalDeleter {
    void operator()(void* memory) const { LocalFree(memory); }
};
template <typename T>
using LocalMemory = std::unique_ptr<T, LocalDeleter>;

// The SID of a well-known account or group.
bool isWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type)
{
    return IsWellKnownSid(sid, type) != FALSE;
}

// The access rights that let a holder read the file's data, at once or by
// first giving themselves the right.
constexpr ACCESS_MASK kReadingRights = FILE_READ_DATA | GENERIC_READ | GENERIC_ALL | WRITE_DAC | WRITE_OWNER;

}  // namespace

std::wstring currentUserSid()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        throw PublishError("cannot read this process's user: " + win32Message(GetLastError()));
    const Handle owned(token);
    DWORD size = 0;
    // Called without a buffer, this is expected to fail; it only reports the size needed, and a
    // size still 0 is treated as an error below.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    wchar_t* text = nullptr;
    // The SID points into the buffer, so it is converted to text while the buffer is still alive.
    if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size) ||
        !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text))
        throw PublishError("cannot read this process's user: " + win32Message(GetLastError()));
    const LocalMemory<wchar_t> held(text);
    return text;
}

std::wstring ownerOnlyDescriptor(const std::wstring& userSid)
{
    // FA: every right on a file; P: the folder's inheritable entries stay out.
    return L"O:" + userSid + L"D:P(A;;FA;;;" + userSid + L")";
}

// Answers from the allowing entries alone and leans towards yes: a list or entry that cannot be
// examined counts as readable. Denying entries are not weighed, so the answer can be yes even
// where one of them would block the reader.
bool othersMayRead(PSECURITY_DESCRIPTOR descriptor, PSID user)
{
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL list = nullptr;
    // On Windows a missing or null access list grants everyone full access, unlike an empty one,
    // which grants nothing and falls through to false.
    if (!GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted) || !present || list == nullptr)
        return true;
    PSID owner = nullptr;
    if (!GetSecurityDescriptorOwner(descriptor, &owner, &defaulted))
        owner = nullptr;
    for (DWORD i = 0; i < list->AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(list, i, &entry))
            return true;
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        // Such an entry is only passed on to children and gives no access to this object.
        if (header->AceFlags & INHERIT_ONLY_ACE)
            continue;
        // An allowing entry of either kind (plain or conditional) has the
        // same layout up to its SID.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE && header->AceType != ACCESS_ALLOWED_CALLBACK_ACE_TYPE)
            continue;
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        // Write-only access, for example, is passed over; the right to change the access list is
        // not, since its holder could add reading.
        if ((allowed->Mask & kReadingRights) == 0)
            continue;
        // The SID is stored inline and begins at this member, so its address is the SID itself.
        PSID sid = const_cast<DWORD*>(&allowed->SidStart);
        // The owner, the given user, the system account, administrators and the owner-rights SID
        // do not count as others. A missing owner or user simply matches nothing.
        const bool trusted = (owner != nullptr && EqualSid(sid, owner)) || (user != nullptr && EqualSid(sid, user)) ||
                             isWellKnown(sid, WinLocalSystemSid) || isWellKnown(sid, WinBuiltinAdministratorsSid) ||
                             isWellKnown(sid, WinCreatorOwnerRightsSid);
        if (!trusted)
            return true;
    }
    return false;
}

}  // namespace win32

void writeOwnerOnlyFile(const std::filesystem::path& file, std::string_view bytes)
{
    const std::wstring descriptorText = win32::ownerOnlyDescriptor(win32::currentUserSid());
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(descriptorText.c_str(), SDDL_REVISION_1, &descriptor,
                                                              nullptr))
        throw keyFileError(file, "cannot be made: " + win32Message(GetLastError()));
    // Has to outlive the CreateFileW call below, which reads the descriptor through the security
    // attributes.
    const win32::LocalMemory<void> heldDescriptor(descriptor);
    SECURITY_ATTRIBUTES security{sizeof security, descriptor, FALSE};

    // CREATE_NEW fails on any entry at the name, a link among them: nothing
    // is replaced and no link is followed. The access list is the file's
    // from its first moment, so nobody else can open it in between.
    const std::wstring path = win32::longPath(pathToUtf8(file));
    win32::Handle written(CreateFileW(path.c_str(), GENERIC_WRITE, 0, &security, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!written.valid()) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
            throw keyFileError(file, "exists already; a key file is never replaced");
        throw keyFileError(file, "cannot be made: " + win32Message(error));
    }
    // The cause comes in as an argument because closing and deleting may overwrite the thread's
    // last error. The handle is closed first, since the file was opened without sharing and could
    // not be deleted while open.
    const auto fail = [&](DWORD cause) {
        written.close();
        DeleteFileW(path.c_str());
        return keyFileError(file, "cannot be written: " + win32Message(cause));
    };
    std::string_view rest = bytes;
    while (!rest.empty()) {
        DWORD count = 0;
        if (!WriteFile(written.get(), rest.data(), static_cast<DWORD>(rest.size()), &count, nullptr))
            throw fail(GetLastError());
        // A write that succeeds with no bytes would otherwise repeat forever.
        if (count == 0)
            throw fail(ERROR_WRITE_FAULT);
        // A write may take only part of the data; the loop goes on with what is left.
        rest.remove_prefix(count);
    }
    // Flushing makes a late write error show up here, while the incomplete file can still be
    // removed.
    if (!FlushFileBuffers(written.get()) || !written.close())
        throw fail(GetLastError());
}

std::string readKeyFile(const std::filesystem::path& file, std::ostream& log)
{
    // A folder opens too, to be told apart from a file that cannot be read.
    const win32::Handle read(CreateFileW(win32::longPath(pathToUtf8(file)).c_str(), GENERIC_READ | READ_CONTROL,
                                         FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                         nullptr));
    if (!read.valid())
        throw keyFileError(file, "cannot be read: " + win32Message(GetLastError()));
    BY_HANDLE_FILE_INFORMATION facts{};
    if (!GetFileInformationByHandle(read.get(), &facts))
        throw keyFileError(file, "cannot be read: " + win32Message(GetLastError()));
    if ((facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || GetFileType(read.get()) != FILE_TYPE_DISK)
        throw keyFileError(file, "is not a regular file");
    // Joins the two 32-bit halves, so a file of 4 GiB or more is not mistaken for a small one.
    const unsigned long long size = (static_cast<unsigned long long>(facts.nFileSizeHigh) << 32) | facts.nFileSizeLow;
    if (size > kMaxKeyFileSize)
        throw keyFileError(file, "is too large to be a key file");

    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // Returns its error code directly, so the code is taken from the result and not from
    // GetLastError. The descriptor it allocates is freed with LocalFree.
    const DWORD asked = GetSecurityInfo(read.get(), SE_FILE_OBJECT,
                                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                        nullptr, nullptr, &descriptor);
    if (asked != ERROR_SUCCESS)
        throw keyFileError(file, "cannot be read: " + win32Message(asked));
    const win32::LocalMemory<void> heldDescriptor(descriptor);
    const std::wstring userText = win32::currentUserSid();
    PSID user = nullptr;
    if (!ConvertStringSidToSidW(userText.c_str(), &user))
        throw keyFileError(file, "cannot be read: " + win32Message(GetLastError()));
    const win32::LocalMemory<void> heldUser(user);
    if (win32::othersMayRead(descriptor, user))
        log << "mkrelease: warning: the key file " << pathInMessages(file)
            << " can be read by other users; keep it private (give only its owner access to it)\n";

    // The extra byte tells a file of exactly the largest size from a longer one, whatever size was
    // reported earlier.
    std::string pem(kMaxKeyFileSize + 1, '\0');
    std::size_t got = 0;
    for (;;) {
        DWORD count = 0;
        if (!ReadFile(read.get(), pem.data() + got, static_cast<DWORD>(pem.size() - got), &count, nullptr))
            throw keyFileError(file, "cannot be read: " + win32Message(GetLastError()));
        // Stops at the end of the file or when the buffer is full. The total grows only when bytes
        // came in, and a full buffer means the file is over the limit.
        if (count == 0 || (got += count) == pem.size())
            break;
    }
    if (got > kMaxKeyFileSize)
        throw keyFileError(file, "is too large to be a key file");
    // Cuts off the unused zero bytes, so the text ends where the file does.
    pem.resize(got);
    return pem;
}

}  // namespace updater
