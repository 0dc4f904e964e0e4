#pragma once

#include <memory>
#include <string>

#include "input_stream.h"

namespace updater {

// What the update run asks of the local file system, without changing it.
// Paths are UTF-8, "/"-separated and absolute. Every name in them is found
// without regard to case: the exact entry when it exists, otherwise the one
// whose name matches it when both are folded (the first in byte order if
// several do).
class FileFacts {
public:
    virtual ~FileFacts() = default;

    // The path as it stands on disk: each existing component replaced by the
    // entry it resolves to; components from the first missing one on are kept
    // as given. Never creates anything.
    virtual std::string resolve(const std::string& path) const = 0;

    // Whether a regular file exists at `path`. The name is taken exactly as
    // given ("*" and "?" are ordinary characters), apart from case. Throws
    // RunError when it cannot be told for another reason than the file or
    // its folder not existing.
    virtual bool exists(const std::string& path) const = 0;
    // Whether a regular file exists at `path` spelt exactly as given: for a
    // path resolve() gave, whose file the run may have removed since. Where
    // the file system tells case apart, an entry whose name differs only in
    // case is another file and does not count; elsewhere as exists().
    virtual bool existsAsSpelt(const std::string& path) const = 0;

    // Whether the folder holds any regular file ("*.*": hidden ones and names
    // without a period included; sub-folders never count). A missing folder
    // holds none. Throws RunError when the folder cannot be read.
    virtual bool hasAnyFile(const std::string& folder) const = 0;

    // The file's version text ("6.1.0.25"), empty when it has none. Throws
    // RunError when the file cannot be opened or read.
    virtual std::string versionText(const std::string& path) const = 0;

    // The file's last modification in local time as "yyyy-MM-dd hh:mm:ss".
    // Throws RunError when the file cannot be examined.
    virtual std::string modificationTime(const std::string& path) const = 0;

    // Opens an existing file for reading; never creates it. Throws RunError.
    virtual std::unique_ptr<InputStream> openForReading(const std::string& path) const = 0;
};

}  // namespace updater
