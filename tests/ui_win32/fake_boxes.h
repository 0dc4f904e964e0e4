#pragma once

#include <functional>
#include <string>
#include <vector>

#include "../ui/fake_transfer.h"
#include "win32_message_box_service.h"

namespace updater::test {

// A box the window asked for.
struct ShownBox {
    BoxKind kind;
    std::string text;
    std::string title;
    std::string detail;
    HWND owner;
};

// Answers every box with `answer` without opening anything; runs `whileOpen`
// (when set) as if it happened while the box was up.
class FakeMessageBoxService : public Win32MessageBoxService {
public:
    explicit FakeMessageBoxService(CallLog& log) : log_(log) {}

    BoxAnswer show(BoxKind kind, const std::string& text, const std::string& title, const std::string& detail,
                   HWND owner) override
    {
        log_.push_back("box " + title);
        shown.push_back({kind, text, title, detail, owner});
        if (whileOpen)
            whileOpen();
        return answer;
    }

    void closeOpenBoxes() override { askedToClose = true; }

    std::vector<ShownBox> shown;
    BoxAnswer answer = BoxAnswer::Ok;
    std::function<void()> whileOpen;
    bool askedToClose = false;

private:
    CallLog& log_;
};

}  // namespace updater::test
