/*
 * Resolves links through the standard library: realPath needs the whole path to exist,
 * realPathOfNew only resolves the leading part that does.
 */
#include "real_path.h"

namespace updater {

std::filesystem::path realPath(const std::filesystem::path& path, std::error_code& error)
{
    return std::filesystem::canonical(path, error);
}

std::filesystem::path realPathOfNew(const std::filesystem::path& path, std::error_code& error)
{
    return std::filesystem::weakly_canonical(path, error);
}

}  // namespace updater
