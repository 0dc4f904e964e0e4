#pragma once

#include <string>
#include <vector>

#include "release_layout.h"
#include "release_name.h"

namespace updater {

// Pairs of release files that would land on the same name, one message each,
// for paths that each passed nameRefusal:
// - two names the updater reads as one, since it upper-cases them ("A.TXT"
//   and "a.txt"), or a file whose name the updater reads as another file's
//   folder ("DATA" beside "data\X");
// - two files whose archives would share one path below qv_1, or an archive
//   (or the manifest) whose path another file needs as a folder ("foo.zip"
//   for "foo" beside "foo.zip/bar").
// Messages come in the order of `paths`.
std::vector<std::string> nameClashes(const std::vector<RelativePath>& paths);

}  // namespace updater
