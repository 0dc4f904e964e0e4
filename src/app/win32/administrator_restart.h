#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace updater {

// Starts this program again with administrator rights: on Windows the UAC
// prompt asks the user first.
class AdministratorRestart {
public:
    virtual ~AdministratorRestart() = default;

    // Starts the program with `arguments` and administrator rights and waits
    // for it; its exit status, or nothing when the user declined (or the
    // system could not start it).
    virtual std::optional<int> run(const std::vector<std::string>& arguments) = 0;
};

// The real one: ShellExecuteExW with the verb "runas".
class UacRestart : public AdministratorRestart {
public:
    std::optional<int> run(const std::vector<std::string>& arguments) override;
};

// Whether this user may make and remove a file in `folder` (tried with a
// temporary file). Only a refusal for want of rights counts as no; any
// other failure is left for the program's own checks to report.
bool mayWriteFolder(const std::string& folder);

// Whether this process runs with administrator rights (an elevated token).
bool runsAsAdministrator();

// What the window's start does before its first change to the program
// folder: when this user may not write it (the program installed under
// C:\Program Files), the updater is started again, once, with administrator
// rights and the same arguments (plus the marker that it was restarted), and
// its exit status is this one's; a declined prompt is told through
// `tellDeclined` and ends the start with status 1. Nothing when the start
// goes on here: the folder can be written, or this start has the rights or
// was restarted already.
struct RestartDecision {
    bool folderWritable = true;
    bool administrator = false;
    bool restartedAlready = false;
};
std::optional<int> restartForFolderRights(const RestartDecision& situation, std::vector<std::string> arguments,
                                          AdministratorRestart& restart,
                                          const std::function<void(const std::string& text)>& tellDeclined);

// The box text when the user declined the prompt.
inline constexpr const char* kRightsDeclinedText =
    "Aktualizacja niemożliwa bez uprawnień administratora: katalog programu może zmienić tylko administrator.";

}  // namespace updater
