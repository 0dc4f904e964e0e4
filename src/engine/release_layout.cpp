/*
 * Builds an archive's release path by adding the suffix first, then lower-casing the whole and
 * unifying the separators.
 */
#include "release_layout.h"

#include <algorithm>

#include "name_rules.h"
#include "text_case.h"

namespace updater {

std::string archivePathInRelease(std::string_view selectedName)
{
    std::string path = toLower(archiveName(selectedName));
    std::replace_if(path.begin(), path.end(), isSeparator, '/');
    return path;
}

}  // namespace updater
