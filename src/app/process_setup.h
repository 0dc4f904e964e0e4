#pragma once

namespace updater {

// Sets the process up before anything else runs: the password lives in its
// memory, so no core dump may carry it; on Windows, its console output is
// UTF-8 and a program started from a console writes to that console.
void setUpProcess();

}  // namespace updater
