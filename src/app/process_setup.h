#pragma once

namespace updater {

// Sets the process up before anything else runs: the password lives in its
// memory, so no core dump may carry it; on Windows, DLLs come from the
// system's folder only, and what it writes is UTF-8 byte for byte.
void setUpProcess();

// For everything but the window: the program talks to the terminal or the
// script that started it. On Windows a window program has no console of its
// own: it attaches to the console it was started from, so that its output
// shows there (unless redirected) and Ctrl+C, Ctrl+Break and a closed
// console reach it. Nothing to do on Linux.
void useStartingConsole();

// Sets the unattended mode up: a reader that goes away (a script's pipe
// closed early) must not end the program half-way through an installation;
// the writes then fail and are passed over.
void keepRunningWithoutReader();

}  // namespace updater
