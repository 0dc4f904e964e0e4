#pragma once

#include <string>

namespace updater::test {

// A path as the updater's messages show it: as given on POSIX, with "\"
// between folders on Windows, where users read paths that way.
inline std::string shownPath(std::string path)
{
#ifdef _WIN32
    for (char& c : path)
        if (c == '/')
            c = '\\';
#endif
    return path;
}

}  // namespace updater::test
