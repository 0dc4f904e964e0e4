#include "administrator_restart.h"
#include "run_modes.h"
#include "settings.h"
#include "task_dialog_box_service.h"
#include "window_program.h"
#include "window_thread.h"

namespace updater {

int runWithWindow(int&, char**, const CommandLine& line, const std::string& programFolder)
{
    const WindowThread thread;
    TaskDialogBoxService boxes;
    // A program folder this user may not write (the program installed under
    // C:\Program Files) is found before the first change to it, the folder
    // lock: the updater then runs again with administrator rights, once.
    UacRestart uac;
    const RestartDecision situation{mayWriteFolder(programFolder), runsAsAdministrator(),
                                    line.restartedAsAdministrator};
    const auto refused = [&boxes](const std::string& text) {
        boxes.show(BoxKind::Error, text, kAppTitle, "", nullptr);
    };
    // The window takes no arguments of its own.
    if (const std::optional<int> status = restartForFolderRights(situation, {}, uac, refused))
        return *status;

    WindowProgram program(programFolder, processEnvironment(), boxes);
    if (!program.load())
        return program.exitStatus();
    return program.run();
}

}  // namespace updater
