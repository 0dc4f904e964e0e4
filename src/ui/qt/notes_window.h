#pragma once

#include <QWidget>

#include <string>

class QPlainTextEdit;
class QPushButton;

namespace updater {

// The updater's own viewer of the release notes: a read-only text window
// titled "Informacje o wersji", shown maximised, with a Close button.
class NotesWindow : public QWidget {
    Q_OBJECT

public:
    // `text` is UTF-8, line ends as "\n".
    explicit NotesWindow(const std::string& text, QWidget* parent = nullptr);

    // The text as shown.
    QString text() const;

signals:
    // The window has been closed, by its button or its close box.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPlainTextEdit* view_ = nullptr;
    QPushButton* close_ = nullptr;
};

}  // namespace updater
