/*
 * Decides what a box shows and what a pressed button means, without opening a box. boxAnswer
 * relies on the button ids that boxContent hands out.
 */
#include "box_content.h"

#include <windows.h>

#include "wide_text.h"

namespace updater::win32 {
namespace {

std::wstring shown(const std::string& text)
{
    std::wstring wide = toWide(text);
    // Erasing the "\r" leaves `at` on the "\n", where the search goes on: "a\r\nb" shrinks from
    // four characters to three. A lone "\r" stays.
    for (std::size_t at = wide.find(L"\r\n"); at != std::wstring::npos; at = wide.find(L"\r\n", at))
        wide.erase(at, 1);
    return wide;
}

}  // namespace

BoxContent boxContent(BoxKind kind, const std::string& text, const std::string& title, const std::string& detail)
{
    BoxContent content;
    content.title = toWide(title);
    content.text = shown(text);
    content.detail = shown(detail);
    switch (kind) {
    case BoxKind::Error:
    case BoxKind::Information:
        content.icon = kind == BoxKind::Error ? BoxIcon::Error : BoxIcon::Information;
        content.buttons = {{IDOK, L"OK"}};
        content.defaultButton = IDOK;
        break;
    case BoxKind::RetryCancel:
        content.icon = BoxIcon::Question;
        content.buttons = {{IDRETRY, L"Ponów próbę"}, {IDCANCEL, L"Anuluj"}};
        content.defaultButton = IDRETRY;
        break;
    }
    return content;
}

BoxAnswer boxAnswer(BoxKind kind, int pressedId)
{
    if (kind != BoxKind::RetryCancel)
        return BoxAnswer::Ok;
    // Any id but IDRETRY counts as Cancel, so an unexpected one never starts another try.
    return pressedId == IDRETRY ? BoxAnswer::Retry : BoxAnswer::Cancel;
}

}  // namespace updater::win32
