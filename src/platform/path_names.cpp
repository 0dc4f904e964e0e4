/*
 * Cuts a path at its last separator of either kind, dropping that separator.
 */
#include "path_names.h"

namespace updater {

std::pair<std::string, std::string> splitLastComponent(const std::string& path)
{
    const std::size_t at = path.find_last_of("/\\");
    if (at == std::string::npos)
        return {std::string(), path};
    // At index 0 substr would give an empty folder, the mark of a bare name; "/a" gives "/" and
    // "a".
    return {at == 0 ? std::string("/") : path.substr(0, at), path.substr(at + 1)};
}

}  // namespace updater
