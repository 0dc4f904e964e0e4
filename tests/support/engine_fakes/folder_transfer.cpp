#include "folder_transfer.h"

#include <filesystem>

namespace updater::testing {

void FolderTransfer::execute(const std::string& url, const std::string& command)
{
    (void)url;
    commands.push_back(command);
    if (command.size() < 4 || (command.compare(0, 4, "GET ") != 0 && command.compare(0, 4, "get ") != 0))
        return;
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
    if (std::filesystem::is_regular_file(source, error))
        std::filesystem::copy_file(source, local, std::filesystem::copy_options::overwrite_existing, error);
}

}  // namespace updater::testing
