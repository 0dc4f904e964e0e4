#pragma once

#include <string>

namespace updater {

// The first failure of a start, kept so that every box that reports a
// failure can show the cause behind it rather than its follow-on: a refused
// login, not the missing info.dat it leads to.
class FailureCause {
public:
    // Keeps `cause` unless one was kept already; an empty text is passed over.
    void note(const std::string& cause)
    {
        if (first_.empty())
            first_ = cause;
    }

    // The first cause kept; "" when there was none.
    const std::string& first() const { return first_; }

    // The detail for a box that reports `text`: the first cause, unless the
    // box says just that already.
    std::string detailFor(const std::string& text) const { return first_ == text ? std::string() : first_; }

private:
    std::string first_;
};

}  // namespace updater
