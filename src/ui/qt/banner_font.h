#pragma once

#include <QFont>
#include <QStringList>

namespace updater {

// The families tried for the window's banner, in order: the classic dialog
// font first, then common sans fonts that carry the Polish letters.
QStringList bannerFontFamilies();

// The banner's font: bold, 9.75 points, in the first installed family of
// `families` whose own glyphs cover every Polish letter; the default sans
// serif font when none does. Needs a running QGuiApplication.
QFont bannerFont(const QStringList& families = bannerFontFamilies());

}  // namespace updater
