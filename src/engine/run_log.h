#pragma once

#include <string>

namespace updater {

// Where a run writes down what it did, for whoever looks into it later (the
// log file updater.log). Writing to it never fails and never stops a run.
class RunLog {
public:
    virtual ~RunLog() = default;
    // One line of the log; the log adds the time.
    virtual void note(const std::string& line) = 0;
};

// A log that keeps nothing.
class NoRunLog : public RunLog {
public:
    void note(const std::string&) override {}
};

}  // namespace updater
