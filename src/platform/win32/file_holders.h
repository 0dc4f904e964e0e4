#pragma once

#include <string>

namespace updater {

// Who holds a file open, as Windows' Restart Manager tells it, for the cause
// behind the access prompt: "Plik jest używany przez: Klient (proces 1234)",
// the programs one after another. Empty when Windows cannot tell (no program
// holds it, the Restart Manager is not there or refuses, as under wine).
// Never throws.
std::string fileHoldersText(const std::string& path);

}  // namespace updater
