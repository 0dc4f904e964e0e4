#pragma once

#include <vector>

#include "win32_message_box_service.h"

namespace updater {

// The message boxes as the system's task dialogs (common controls 6, which
// the program's manifest asks for): the icon and buttons of win32::boxContent,
// the detail behind the expander "Pokaż szczegóły…", Esc and the close box
// answering as Cancel does (OK for a box that has only OK). Texts are shown as
// they are, never read as markup or links.
class TaskDialogBoxService : public Win32MessageBoxService {
public:
    // Throws std::runtime_error when the system cannot show the box.
    BoxAnswer show(BoxKind kind, const std::string& text, const std::string& title, const std::string& detail,
                   HWND owner) override;
    void closeOpenBoxes() override;

private:
    static HRESULT CALLBACK notified(HWND box, UINT notification, WPARAM wParam, LPARAM lParam,
                                     LONG_PTR self);

    std::vector<HWND> open_;
};

}  // namespace updater
