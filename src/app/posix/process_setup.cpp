#include "process_setup.h"

#include <sys/prctl.h>

#include <csignal>

namespace updater {

void setUpProcess()
{
    ::prctl(PR_SET_DUMPABLE, 0);
}

void useStartingConsole() {}

void keepRunningWithoutReader()
{
    // No other program is started in this mode to inherit this.
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace updater
