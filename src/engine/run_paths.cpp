#include "run_paths.h"

namespace updater {

RunPaths::RunPaths(std::string programFolder)
    : program(std::move(programFolder)),
      staging(program + "/upd"),
      backup(program + "/backup"),
      scratch(program + "/temp"),
      manifest(staging + "/info.dat"),
      journal(journalPath(program))
{
}

std::string journalPath(std::string_view programFolder)
{
    return std::string(programFolder) + "/updater.journal";
}

std::string RunPaths::join(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    path += '/';
    for (const char c : name)
        path += c == '\\' ? '/' : c;
    return path;
}

std::string underscoreCopyPath(std::string_view path)
{
    std::string result(path);
    const auto slash = result.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    if (result.size() == nameStart) {
        result.push_back('_');
        return result;
    }
    // Step back over UTF-8 continuation bytes so a whole character is replaced.
    std::size_t last = result.size() - 1;
    while (last > nameStart && (static_cast<unsigned char>(result[last]) & 0xC0) == 0x80)
        --last;
    result.resize(last);
    result.push_back('_');
    return result;
}

std::string relativeTo(std::string_view folder, std::string_view path)
{
    if (path.size() > folder.size() && path.substr(0, folder.size()) == folder && path[folder.size()] == '/')
        return std::string(path.substr(folder.size() + 1));
    return std::string(path);
}

}  // namespace updater
