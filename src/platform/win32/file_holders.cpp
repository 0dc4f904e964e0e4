/*
 * Asks the Restart Manager which processes use a file and turns the answer into one sentence for
 * an error message. A session is opened, the file is registered in it and the list is fetched. A
 * step that fails gives an empty list, and so an empty text.
 */
#include "file_holders.h"

#include <windows.h>
#include <restartmanager.h>

#include <vector>

#include "wide_text.h"
#include "win32_files.h"

namespace updater {
namespace {

// One Restart Manager session, ended when it goes.
class RestartManagerSession {
public:
    RestartManagerSession()
    {
        WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
        started_ = RmStartSession(&handle_, 0, key) == ERROR_SUCCESS;
    }
    ~RestartManagerSession()
    {
        if (started_)
            RmEndSession(handle_);
    }
    RestartManagerSession(const RestartManagerSession&) = delete;
    RestartManagerSession& operator=(const RestartManagerSession&) = delete;

    bool started() const { return started_; }
    DWORD handle() const { return handle_; }

private:
    DWORD handle_ = 0;
    bool started_ = false;
};

// The programs that hold the file; empty when none can be told.
std::vector<RM_PROCESS_INFO> holdersOf(const std::wstring& file)
{
    RestartManagerSession session;
    if (!session.started())
        return {};
    LPCWSTR files[] = {file.c_str()};
    if (RmRegisterResources(session.handle(), 1, files, 0, nullptr, 0, nullptr) != ERROR_SUCCESS)
        return {};
    // Room for four is a first guess. With six holders the call answers ERROR_MORE_DATA and sets
    // needed to 6; the vector grows to that and the next attempt fits, unless still more have
    // come.
    std::vector<RM_PROCESS_INFO> holders(4);
    for (int attempt = 0; attempt < 3; ++attempt) {
        UINT needed = 0;
        UINT count = static_cast<UINT>(holders.size());
        DWORD reasons = 0;
        const DWORD result = RmGetList(session.handle(), &needed, &count, holders.data(), &reasons);
        if (result == ERROR_SUCCESS) {
            // count comes back as the number of entries filled in, so the unused ones are cut off
            // and never printed.
            holders.resize(count);
            return holders;
        }
        // More programs came meanwhile: once more with room for them.
        if (result != ERROR_MORE_DATA)
            return {};
        holders.resize(needed);
    }
    return {};
}

}  // namespace

std::string fileHoldersText(const std::string& path)
{
    const std::vector<RM_PROCESS_INFO> holders = holdersOf(win32::longPath(path));
    std::string text;
    for (const RM_PROCESS_INFO& holder : holders) {
        // The empty text marks the first holder: it gets the introduction, later ones a comma.
        text += text.empty() ? "Plik jest używany przez: " : ", ";
        text += win32::fromWide(holder.strAppName) + " (proces " + std::to_string(holder.Process.dwProcessId) + ")";
    }
    return text;
}

}  // namespace updater
