#pragma once

namespace updater {

// Sets the process up before anything else runs: the password lives in its
// memory, so no core dump may carry it; on Windows, its console output is
// UTF-8 and a program started from a console writes to that console.
void setUpProcess();

// Sets the unattended mode up: a reader that goes away (a script's pipe
// closed early) must not end the program half-way through an installation;
// the writes then fail and are passed over.
void keepRunningWithoutReader();

}  // namespace updater
