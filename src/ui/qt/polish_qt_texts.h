#pragma once

#include <QTranslator>

namespace updater {

// The few texts of Qt's own widgets that the updater's boxes show, in
// Polish: the button that opens a failure box's details. Installed on the
// application once; every other text is the updater's own.
class PolishQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
};

}  // namespace updater
