#pragma once

#include <windows.h>

#include <string>

// Who may read a key file on Windows: its access list.
namespace updater::win32 {

// The current user's security identifier as text ("S-1-5-21-..."). Throws
// PublishError when the process's token cannot be read.
std::wstring currentUserSid();

// The security descriptor a new key file is made with, in SDDL: owned by
// the user `userSid`, with a protected access list (nothing inherited from
// the folder) that grants that user alone full access.
std::wstring ownerOnlyDescriptor(const std::wstring& userSid);

// Whether `descriptor` lets anybody read the file but its owner, the user
// `user`, SYSTEM, the administrators or OWNER RIGHTS: an allowing entry for
// anyone else that grants reading the data (or everything, or the right to
// change the access list or the owner, which lead to it), or no access list
// at all (anyone may do anything). Entries that only pass on to new files
// (inherit-only) do not count.
bool othersMayRead(PSECURITY_DESCRIPTOR descriptor, PSID user);

}  // namespace updater::win32
