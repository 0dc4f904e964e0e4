#pragma once

#include <string>

namespace updater {

// Where a GET stores its file. The command may arrive lower-cased while the
// folders on disk have capital letters: the part of the path that equals the
// program folder without regard to case becomes the program folder itself,
// and every further component is looked up without regard to case (an
// existing entry keeps its own name; a new file takes the name as given).
// Nothing is created. `programFolder` may be empty (no mapping of a prefix).
// Throws RunError naming the path when the folder of the file does not exist
// or is no folder, and when a component is "." or "..".
std::string mapLocalTarget(const std::string& localPath, const std::string& programFolder);

// The path itself, once it has passed the checks of mapLocalTarget: its
// folder exists and is a folder, and no component is "." or "..". Throws
// RunError naming the path otherwise.
std::string checkLocalTarget(const std::string& localPath);

}  // namespace updater
