#pragma once

#include <vector>

#include "pe_fixture.h"

namespace updater::test {

// Offsets of the parts of a VS_VERSIONINFO block, from its start.
constexpr std::size_t kVersionKeyOffset = 6;
constexpr std::size_t kFixedFileInfoOffset = 40;

// A complete VS_VERSIONINFO block as a resource compiler writes it: the fixed
// file information with `version` as file and product version, a
// StringFileInfo table (Polish, Windows-1250) with FileVersion and
// ProductVersion texts, and a VarFileInfo translation.
std::vector<unsigned char> versionInfoBlock(const FileVersion& version);

}  // namespace updater::test
