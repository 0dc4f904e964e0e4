/*
 * Builds a QMessageBox on the stack, runs it modally and turns the button pressed into a
 * BoxAnswer. Icon, texts and details are set first; then the kind decides between a lone OK button
 * and the Retry and Cancel pair. The captions are set here, so they do not depend on Qt's
 * translations.
 */
#include "qt_message_box_service.h"

#include <QMessageBox>
#include <QPushButton>
#include <QString>

namespace updater {

namespace {

// Texts come with Windows line ends; a label would show the "\r" as a glyph.
QString displayText(const std::string& text)
{
    QString shown = QString::fromStdString(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

QMessageBox::Icon iconOf(BoxKind kind)
{
    switch (kind) {
    case BoxKind::Error:
        return QMessageBox::Critical;
    case BoxKind::Information:
        return QMessageBox::Information;
    case BoxKind::RetryCancel:
        return QMessageBox::Question;
    }
    // Reached only by a value outside the cases above.
    return QMessageBox::NoIcon;
}

}  // namespace

BoxAnswer QtMessageBoxService::show(BoxKind kind, const std::string& text, const std::string& title,
                                    const std::string& detail, QWidget* parent)
{
    QMessageBox box(parent);
    box.setIcon(iconOf(kind));
    box.setWindowTitle(QString::fromStdString(title));
    // Names of files and server replies end up in these texts: never markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(displayText(text));
    if (!detail.empty())
        box.setDetailedText(displayText(detail));

    if (kind != BoxKind::RetryCancel) {
        QPushButton* ok = box.addButton(QMessageBox::Ok);
        ok->setText(QStringLiteral("OK"));
        box.setDefaultButton(ok);
        // Esc and the close box count as pressing OK.
        box.setEscapeButton(ok);
        box.exec();
        return BoxAnswer::Ok;
    }

    QPushButton* retry = box.addButton(QMessageBox::Retry);
    retry->setText(QStringLiteral("Ponów próbę"));
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    cancel->setText(QStringLiteral("Anuluj"));
    box.setDefaultButton(retry);
    box.setEscapeButton(cancel);
    box.exec();
    // Whatever is not the Retry button gives Cancel, also a null clickedButton() when the box was
    // ended without a press.
    return box.clickedButton() == retry ? BoxAnswer::Retry : BoxAnswer::Cancel;
}

}  // namespace updater
