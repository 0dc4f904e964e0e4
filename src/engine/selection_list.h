#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "release_layout.h"

namespace updater {

// One file to update: its name as the manifest gives it (upper-cased,
// trimmed) and the checksum its new version must have; and, for whoever
// reports the selection, why it was selected and the two versions.
struct SelectedFile {
    std::string name;
    float checksum = 0;
    bool missing = false;        // no local file: selected for that alone
    std::string localVersion;    // the local file's version text ("" when none)
    std::string newVersion;      // the manifest's version field
};

// The files of one update, in manifest order: 101 slots, indices 0 to 100.
class SelectionList {
public:
    static constexpr int kSlots = static_cast<int>(kMaxUpdateEntries);

    // Appends at index count. Throws RunError(IndexOutOfRange) when all 101
    // slots are taken.
    void append(SelectedFile file);

    std::int16_t count() const { return count_; }
    const SelectedFile& operator[](int index) const { return slots_.at(static_cast<std::size_t>(index)); }

private:
    std::array<SelectedFile, kSlots> slots_;
    std::int16_t count_ = 0;
};

}  // namespace updater
