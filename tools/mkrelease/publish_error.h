#pragma once

#include <stdexcept>
#include <string>

namespace updater {

// The release cannot be published as it stands: a refused name, a file that
// cannot be read, an archive that cannot be written. The message says what
// and why, one problem per line. mkrelease ends with exit status 1.
class PublishError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The command line cannot be carried out as given: wrong arguments, a source
// folder that is missing, an output folder that overlaps the source. mkrelease
// ends with exit status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace updater
