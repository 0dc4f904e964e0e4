#pragma once

#include <string>
#include <utility>

namespace updater {

// Local names are found without regard to case. On POSIX the platform layer
// looks each name up itself (posix/case_lookup.h: the exact entry when it
// exists, otherwise the one whose upper-cased name equals it, the first in
// byte order when several do); on Windows the file system does, and gives
// the name as it is spelt on disk. "/" and "\" both separate folders, since
// a name given by the manifest may lie in a sub-folder ("DATA\X.DAT").

// The path as it stands on disk: each component replaced by the entry it
// resolves to; from the first component that does not resolve on, the rest is
// kept as given. Separators come back as "/", empty components dropped, a
// trailing separator kept. Never creates anything and never throws; a folder
// that cannot be read resolves no further.
std::string resolveIgnoringCase(const std::string& path);

// Whether the path names its place from a root rather than from the
// current folder: "/..." on POSIX; "C:\...", "\..." (the current drive's
// root) or "\\server\share" on Windows, with either separator.
bool isAbsolutePath(const std::string& path);

// Splits a path at its last separator ("/" or "\"): the folder part (empty
// for a bare name, "/" for a name in the root) and the last component.
std::pair<std::string, std::string> splitLastComponent(const std::string& path);

}  // namespace updater
