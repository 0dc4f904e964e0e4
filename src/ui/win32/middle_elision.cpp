#include "middle_elision.h"

#include <vector>

namespace updater::win32 {
namespace {

bool isLowSurrogate(wchar_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Where each character begins (a surrogate pair is one character), and the
// text's end last.
std::vector<std::size_t> characterStarts(std::wstring_view text)
{
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (i == 0 || !isLowSurrogate(text[i]) || isLowSurrogate(text[i - 1]))
            starts.push_back(i);
    starts.push_back(text.size());
    return starts;
}

}  // namespace

std::wstring elideMiddle(std::wstring_view text, int width, const TextWidth& measure)
{
    if (measure(text) <= width)
        return std::wstring(text);
    const std::vector<std::size_t> starts = characterStarts(text);
    const std::size_t characters = starts.size() - 1;
    // `kept` characters of the text around the ellipsis.
    const auto shortened = [&](std::size_t kept) {
        const std::size_t head = (kept + 1) / 2;
        const std::size_t tail = kept / 2;
        std::wstring shown(text.substr(0, starts[head]));
        shown += kEllipsis;
        shown += text.substr(starts[characters - tail]);
        return shown;
    };
    // The most characters that still fit: widths grow with them.
    std::size_t fits = 0;
    std::size_t tooMany = characters;
    while (tooMany - fits > 1) {
        const std::size_t middle = fits + (tooMany - fits) / 2;
        if (measure(shortened(middle)) <= width)
            fits = middle;
        else
            tooMany = middle;
    }
    return shortened(fits);
}

}  // namespace updater::win32
