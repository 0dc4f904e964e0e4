#include "process_setup.h"

namespace updater {

void setUpMkreleaseProcess() {}

}  // namespace updater
