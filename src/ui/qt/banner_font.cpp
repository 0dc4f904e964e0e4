#include "banner_font.h"

#include <QFontDatabase>
#include <QRawFont>
#include <QString>

namespace updater {

namespace {

constexpr double kBannerPointSize = 9.75;

QFont styled(QFont font)
{
    font.setPointSizeF(kBannerPointSize);
    font.setBold(true);
    return font;
}

// Checks the family's own glyphs: QFontMetrics would also count glyphs that
// font fallback borrows from another family, drawn in another style.
bool coversPolish(const QFont& font)
{
    static const QString letters = QStringLiteral("ĄĆĘŁŃÓŚŹŻąćęłńóśźż");
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid()) {
        return false;
    }
    for (const QChar letter : letters) {
        if (!raw.supportsCharacter(letter)) {
            return false;
        }
    }
    return true;
}

}  // namespace

QStringList bannerFontFamilies()
{
    return {QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans"),
            QStringLiteral("Liberation Sans"), QStringLiteral("Noto Sans"),
            QStringLiteral("FreeSans"), QStringLiteral("Arial")};
}

QFont bannerFont(const QStringList& families)
{
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : families) {
        // Without this check fontconfig would hand back a substitute under the
        // asked-for name.
        if (!installed.contains(family, Qt::CaseInsensitive)) {
            continue;
        }
        QFont candidate = styled(QFont(family));
        if (coversPolish(candidate)) {
            return candidate;
        }
    }
    QFont fallback = styled(QFont());
    fallback.setStyleHint(QFont::SansSerif);
    return fallback;
}

}  // namespace updater
