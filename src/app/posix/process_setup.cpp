#include "process_setup.h"

#include <sys/prctl.h>

namespace updater {

void setUpProcess()
{
    ::prctl(PR_SET_DUMPABLE, 0);
}

}  // namespace updater
