#pragma once

namespace updater {

// Sets mkrelease's process up before it runs: on Windows its output is
// UTF-8, byte for byte as on Linux (no "\r" added to a line), and a console
// shows it as UTF-8. Nothing to do on POSIX.
void setUpMkreleaseProcess();

}  // namespace updater
