#include "run_modes.h"
#include "settings.h"
#include "task_dialog_box_service.h"
#include "window_program.h"
#include "window_thread.h"

namespace updater {

int runWithWindow(int&, char**, const std::string& programFolder)
{
    const WindowThread thread;
    TaskDialogBoxService boxes;
    WindowProgram program(programFolder, processEnvironment(), boxes);
    if (!program.load())
        return program.exitStatus();
    return program.run();
}

}  // namespace updater
