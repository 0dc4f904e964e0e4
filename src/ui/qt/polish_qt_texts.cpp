/*
 * Answers two QMessageBox texts in Polish and returns a null string for everything else, which Qt
 * takes as "no translation here".
 */
#include "polish_qt_texts.h"

#include <cstring>

namespace updater {

QString PolishQtTexts::translate(const char* context, const char* sourceText, const char*, int) const
{
    if (context == nullptr || sourceText == nullptr || std::strcmp(context, "QMessageBox") != 0)
        return {};
    if (std::strcmp(sourceText, "Show Details...") == 0)
        return QStringLiteral("Pokaż szczegóły…");
    if (std::strcmp(sourceText, "Hide Details...") == 0)
        return QStringLiteral("Ukryj szczegóły…");
    return {};
}

}  // namespace updater
