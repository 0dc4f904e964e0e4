#pragma once

#include <ostream>

#include "unzipper.h"

namespace updater {

// Names a status in a failed check's message, instead of its bytes.
inline void PrintTo(UnzipStatus status, std::ostream* out)
{
    switch (status) {
    case UnzipStatus::Extracted: *out << "Extracted"; return;
    case UnzipStatus::CannotOpen: *out << "CannotOpen"; return;
    case UnzipStatus::NotOneMember: *out << "NotOneMember"; return;
    case UnzipStatus::UnsafeName: *out << "UnsafeName"; return;
    case UnzipStatus::NotRegularFile: *out << "NotRegularFile"; return;
    case UnzipStatus::BadData: *out << "BadData"; return;
    case UnzipStatus::WriteFailed: *out << "WriteFailed"; return;
    case UnzipStatus::NoSpace: *out << "NoSpace"; return;
    }
    *out << "UnzipStatus " << static_cast<int>(status);
}

}  // namespace updater
