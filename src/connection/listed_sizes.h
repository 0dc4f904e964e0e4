#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace updater {

// The sizes of the regular files in an FTP folder listing (LIST), by name:
// the lines in the usual Unix form ("-rw-r--r-- 1 owner group 4239 Jun 01
// 12:00 name", the group may be missing). A line of any other form, a folder,
// a link, a size of 0 (a size the server does not know) and a size that does
// not fit are left out: the listing is only a hint, and a file it does not
// name is fetched as if there were no listing.
std::map<std::string, std::int64_t> listedFileSizes(std::string_view listing);

}  // namespace updater
