#include "folder_transfer.h"

#include <filesystem>
#include <utility>

namespace updater::testing {

void FolderTransfer::execute(const std::string& url, const std::string& command)
{
    (void)url;
    commands.push_back(command);
    overLimit_ = false;
    const std::int64_t limit = std::exchange(limit_, -1);
    if (command.size() < 4 || (command.compare(0, 4, "GET ") != 0 && command.compare(0, 4, "get ") != 0))
        return;
    limits.push_back(limit);
    const auto quote = command.find('"');
    std::string remote = command.substr(4, quote - 5);
    for (char& c : remote)
        if (c == '\\')
            c = '/';
    std::string local = command.substr(quote + 1, command.rfind('"') - quote - 1);
    if (resolveLocal)
        local = resolveLocal(local);
    const std::filesystem::path source = std::filesystem::path(serverRoot_) / remote;
    std::error_code error;
    if (!std::filesystem::is_regular_file(source, error))
        return;
    if (limit >= 0 && static_cast<std::int64_t>(std::filesystem::file_size(source, error)) > limit) {
        overLimit_ = true;
        return;
    }
    std::filesystem::copy_file(source, local, std::filesystem::copy_options::overwrite_existing, error);
}

}  // namespace updater::testing
