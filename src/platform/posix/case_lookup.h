#pragma once

#include <optional>
#include <string>

#include "path_names.h"

namespace updater {

// The POSIX lookup behind resolveIgnoringCase (path_names.h): the exact
// entry when it exists, otherwise the one entry whose name equals it when both
// are upper-cased character by character (toUpper), the first in byte order
// when several do.

// The name of the entry of the open folder `folderFd` that `name` (one
// component, no separator) resolves to, or nothing when none does. Symbolic
// links are not followed when testing for the exact name.
std::optional<std::string> findEntryIgnoringCase(int folderFd, const std::string& name);

}  // namespace updater
