#include "unflushed_record_files.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "run_error.h"

namespace updater::testing {

std::optional<std::string> UnflushedRecordFiles::read(const std::string& path, std::size_t limit) const
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (content.size() > limit)
        throw RunError(ErrorNumber::PathFileAccess, path + " (plik jest zbyt duży)");
    return content;
}

void UnflushedRecordFiles::write(const std::string& path, const std::string& content)
{
    const std::string temporary = path + ".tmp";
    std::ofstream(temporary, std::ios::binary | std::ios::trunc) << content;
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
        throw fileError(errno, path);
}

void UnflushedRecordFiles::remove(const std::string& path)
{
    if (std::remove(path.c_str()) != 0 && errno != ENOENT)
        throw fileError(errno, path);
}

}  // namespace updater::testing
