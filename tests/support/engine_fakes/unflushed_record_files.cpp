#include "unflushed_record_files.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "run_error.h"

namespace updater::testing {

namespace {

// The UTF-8 path as the standard library takes it on every system.
std::filesystem::path fsPath(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace

std::optional<std::string> UnflushedRecordFiles::read(const std::string& path, std::size_t limit) const
{
    std::ifstream in(fsPath(path), std::ios::binary);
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
    std::ofstream(fsPath(temporary), std::ios::binary | std::ios::trunc) << content;
    // The file system's rename replaces an existing record on every system
    // (the C library's refuses to on Windows).
    std::error_code error;
    std::filesystem::rename(fsPath(temporary), fsPath(path), error);
    if (error)
        throw fileError(error.default_error_condition().value(), path);
}

void UnflushedRecordFiles::remove(const std::string& path)
{
    std::error_code error;
    std::filesystem::remove(fsPath(path), error);
    if (error)
        throw fileError(error.default_error_condition().value(), path);
}

}  // namespace updater::testing
