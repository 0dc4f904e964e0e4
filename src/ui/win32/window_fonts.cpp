/*
 * Chooses and creates the window's two fonts for a given dpi. messageFont takes the system's own
 * description for that dpi, while bannerFont walks a list of faces through bannerFace and
 * findFace, which has GDI enumerate each name and collects the answers in a FaceSearch passed
 * through the callback. A font that cannot be created is thrown as an error; a banner face that is
 * not installed is not one.
 */
#include "window_fonts.h"

#include <cwchar>
#include <stdexcept>
#include <string>

#include "twips.h"
#include "window_layout.h"

namespace updater::win32 {
namespace {

constexpr BYTE kCentralEuropean = EASTEUROPE_CHARSET;  // 238

struct FaceSearch {
    bool found = false;
    bool scalable = false;
};

int CALLBACK noteFace(const LOGFONTW*, const TEXTMETRICW*, DWORD type, LPARAM search)
{
    auto& result = *reinterpret_cast<FaceSearch*>(search);
    result.found = true;
    // GDI may report a face several times; one report that is not raster is enough, and later ones
    // cannot clear it.
    result.scalable = result.scalable || (type & RASTER_FONTTYPE) == 0;
    return 1;
}

FaceSearch findFace(const std::wstring& face)
{
    FaceSearch search;
    // LF_FACESIZE counts the terminator, so a longer name would be cut short below and could match
    // another family; an empty one would enumerate every family.
    if (face.empty() || face.size() >= LF_FACESIZE)
        return search;
    LOGFONTW wanted{};
    wanted.lfCharSet = kCentralEuropean;
    std::wcsncpy(wanted.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    const HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(screen, &wanted, &noteFace, reinterpret_cast<LPARAM>(&search), 0);
    ReleaseDC(nullptr, screen);
    return search;
}

}  // namespace

int fontHeight(int pointsX100, unsigned dpi)
{
    // 975 at 96 dpi gives 975 * 96 / 7200 = 13, returned as -13; the minus asks for character
    // height instead of cell height.
    return -MulDiv(pointsX100, static_cast<int>(dpi), 72 * 100);
}

FontHandle messageFont(unsigned dpi)
{
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi))
        throw std::runtime_error("SystemParametersInfoForDpi failed: error " + std::to_string(GetLastError()));
    FontHandle font(CreateFontIndirectW(&metrics.lfMessageFont));
    if (!font)
        throw std::runtime_error("CreateFontIndirectW failed for the message font");
    return font;
}

std::vector<std::wstring> bannerFaces()
{
    return {L"MS Sans Serif", L"Microsoft Sans Serif", L"Tahoma", L"Segoe UI",
            L"DejaVu Sans",   L"Liberation Sans",      L"Noto Sans", L"Arial"};
}

std::wstring bannerFace(const std::vector<std::wstring>& faces, unsigned dpi)
{
    for (const std::wstring& face : faces) {
        const FaceSearch search = findFace(face);
        if (search.found && (search.scalable || dpi == kDefaultDpi))
            return face;
    }
    return {};
}

FontHandle bannerFont(unsigned dpi, const std::vector<std::wstring>& faces)
{
    std::wstring face = bannerFace(faces, dpi);
    if (face.empty())
        face = L"MS Sans Serif";
    LOGFONTW wanted{};
    wanted.lfHeight = fontHeight(kBannerPointsX100, dpi);
    wanted.lfWeight = FW_BOLD;
    wanted.lfCharSet = kCentralEuropean;
    wanted.lfQuality = CLEARTYPE_QUALITY;
    std::wcsncpy(wanted.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    FontHandle font(CreateFontIndirectW(&wanted));
    if (!font)
        throw std::runtime_error("CreateFontIndirectW failed for the banner font");
    return font;
}

}  // namespace updater::win32
