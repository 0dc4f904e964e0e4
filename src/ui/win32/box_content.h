#pragma once

#include <string>
#include <vector>

#include "window_services.h"

namespace updater::win32 {

// The icon a box shows.
enum class BoxIcon { Error, Information, Question };

// One button of a box: the id the system reports when it is pressed, and
// its text.
struct BoxButton {
    int id = 0;
    std::wstring text;

    friend bool operator==(const BoxButton&, const BoxButton&) = default;
};

// What a box shows, in the system's UTF-16, decided apart from showing it.
struct BoxContent {
    std::wstring title;
    std::wstring text;
    // Behind "Pokaż szczegóły…" ("Ukryj szczegóły…" once shown); empty for
    // none.
    std::wstring detail;
    BoxIcon icon = BoxIcon::Error;
    // In the order shown; the buttons carry Polish texts of their own, since
    // the system's would follow its language.
    std::vector<BoxButton> buttons;
    int defaultButton = 0;
};

// The texts of the details' expander.
inline constexpr const wchar_t* kShowDetails = L"Pokaż szczegóły…";
inline constexpr const wchar_t* kHideDetails = L"Ukryj szczegóły…";

// The box of `kind`: a stop icon and "OK" for an error, an information icon
// and "OK" for information, a question icon with "Ponów próbę" (Retry, the
// default) and "Anuluj" (Cancel) for the question. Line ends "\r\n" become
// "\n".
BoxContent boxContent(BoxKind kind, const std::string& text, const std::string& title, const std::string& detail);

// The answer that the button `pressedId` (IDCANCEL when the box was closed
// otherwise) gives to a box of `kind`.
BoxAnswer boxAnswer(BoxKind kind, int pressedId);

}  // namespace updater::win32
