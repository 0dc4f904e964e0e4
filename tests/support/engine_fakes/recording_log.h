#pragma once

#include <string>
#include <vector>

#include "run_log.h"

namespace updater::testing {

// A run log that keeps its lines for the test to read.
class RecordingLog : public RunLog {
public:
    void note(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

}  // namespace updater::testing
