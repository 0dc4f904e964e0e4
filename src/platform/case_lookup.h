#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace updater {

// Local names are found without regard to case: the exact entry when it
// exists, otherwise the one entry whose name equals it when both are
// upper-cased character by character (toUpper), the first in byte order when
// several do. "/" and "\" both separate folders, since a name given by the
// manifest may lie in a sub-folder ("DATA\X.DAT").

// The path as it stands on disk: each component replaced by the entry it
// resolves to; from the first component that does not resolve on, the rest is
// kept as given. Separators come back as "/", empty components dropped, a
// trailing separator kept. Never creates anything and never throws; a folder
// that cannot be read resolves no further.
std::string resolveIgnoringCase(const std::string& path);

// The name of the entry of the open folder `folderFd` that `name` (one
// component, no separator) resolves to, or nothing when none does. Symbolic
// links are not followed when testing for the exact name.
std::optional<std::string> findEntryIgnoringCase(int folderFd, const std::string& name);

// Splits a path at its last separator ("/" or "\"): the folder part (empty
// for a bare name, "/" for a name in the root) and the last component.
std::pair<std::string, std::string> splitLastComponent(const std::string& path);

}  // namespace updater
