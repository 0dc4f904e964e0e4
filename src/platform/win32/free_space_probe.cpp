#include <windows.h>

#include "free_space.h"
#include "win32_files.h"

namespace updater {

std::optional<std::uint64_t> freeBytesIn(const std::string& folder)
{
    std::wstring path = win32::longPath(folder.empty() ? std::string(".") : folder);
    // The long form names a folder only with its closing "\".
    if (path.empty() || path.back() != L'\\')
        path += L'\\';
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExW(path.c_str(), &available, nullptr, nullptr))
        return std::nullopt;
    return static_cast<std::uint64_t>(available.QuadPart);
}

}  // namespace updater
