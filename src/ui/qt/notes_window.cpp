/*
 * Builds a top-level window around a read-only text view and one button. The button and the close
 * box both lead to closeEvent, which accepts the event and emits closed().
 */
#include "notes_window.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace updater {

NotesWindow::NotesWindow(const std::string& text, QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmNotes"));
    setWindowTitle(QStringLiteral("Informacje o wersji"));
    // Closing only hides the window, so text() still works afterwards and the object lives until
    // its parent or owner deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);

    view_ = new QPlainTextEdit(this);
    view_->setObjectName(QStringLiteral("txtNotes"));
    view_->setReadOnly(true);
    // Release notes are laid out by hand, often in columns.
    view_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    view_->setPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));

    close_ = new QPushButton(QStringLiteral("Zamknij"), this);
    close_->setObjectName(QStringLiteral("cmdZamknij"));
    close_->setDefault(true);
    connect(close_, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_);
    layout->addLayout(buttons);
    // Outside a QDialog, Enter reaches the default button only while it has the focus, which the
    // text view could otherwise take first.
    close_->setFocus();
}

QString NotesWindow::text() const
{
    return view_->toPlainText();
}

void NotesWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    emit closed();
}

}  // namespace updater
