#pragma once

#include <optional>
#include <string>
#include <vector>

namespace updater {

// A release file's path below the source folder: its folder names, then its
// file name, as the file system gives them (bytes, UTF-8 expected).
using RelativePath = std::vector<std::string>;

// The name info.dat lists: the components joined with "\" ("Data\X.dat"),
// each as the file system spells it.
std::string manifestName(const RelativePath& path);

// The name of the archive's one member: the components joined with "/", as
// zip requires.
std::string memberName(const RelativePath& path);

// Where the file's archive lies below qv_1, "/"-separated: the updater
// upper-cases the manifest name when it reads it and lower-cases the whole
// fetch path, so this is memberName upper-cased, then lower-cased, plus ".zip"
// ("data/x.dat.zip").
std::string archivePath(const RelativePath& path);

// Why the updater could not take a file published under this path, or
// nothing when it can: a name that is not UTF-8 or has no Windows-1250 form,
// one holding a control character (line breaks included), "|", a double
// quotation mark, "\", "*" or "?", one that begins or ends with a space, one the
// manifest reader would skip as unsafe, or one whose archive name would be too
// long for the file system. Assumes at least one component.
std::optional<std::string> nameRefusal(const RelativePath& path);

// The manifest name with every byte that could upset a terminal (control
// characters, bytes that are not UTF-8) shown as \xNN, in double quotation
// marks: for messages.
std::string printableName(const RelativePath& path);

}  // namespace updater
