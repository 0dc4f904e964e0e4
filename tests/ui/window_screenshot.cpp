// Shows the updater window during a download, and a failure box with its
// details open, and saves their pictures:
// `window_screenshot WINDOW.png DETAILS.png`. Used by scripts/screenshot.
#include <cstdio>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QTimer>

#include "fake_transfer.h"
#include "polish_qt_texts.h"
#include "qt_message_box_service.h"
#include "updater_version.h"
#include "updater_window.h"

namespace {

// Saves the widget's picture; false when the file cannot be written.
bool save(QWidget& widget, const char* path)
{
    if (widget.grab().save(QString::fromLocal8Bit(path), "PNG"))
        return true;
    std::fprintf(stderr, "window_screenshot: cannot write %s\n", path);
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: window_screenshot WINDOW.png DETAILS.png\n");
        return 2;
    }
    updater::PolishQtTexts polish;
    QApplication::installTranslator(&polish);

    updater::test::CallLog log;
    updater::test::FakeTransferControl control(log);
    updater::test::FakeTransferWait wait(log);
    updater::QtMessageBoxService boxes;
    updater::UpdaterWindow window(control, wait, boxes);
    if (!window.load({updater::version::kMajor, updater::version::kMinor, updater::version::kRevision}))
        return 1;
    window.setStatusLine("Otrzymuję odpowiedz");
    window.setProgressLine("Pobieram plik KLIENT.EXE");
    window.fileStarted("KLIENT.EXE", 2, 3);
    window.bytesReceived(1'200'000, 3'000'000);
    window.disableOk();
    window.showCentred();

    int status = 0;
    // Let the window paint before it is grabbed; then the failure box, whose
    // details are opened before its picture is taken.
    QTimer::singleShot(300, &window, [&] {
        if (!save(window, argv[1]))
            status = 1;
        window.downloadsEnded();
        window.setStatusLine("Błąd - 530:Login incorrect.");
        QTimer* finder = new QTimer(&window);
        QObject::connect(finder, &QTimer::timeout, [&, finder] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible())
                return;
            finder->stop();
            for (QAbstractButton* button : box->buttons())
                if (box->buttonRole(button) == QMessageBox::ActionRole)
                    button->click();
            QTimer::singleShot(300, box, [&, box] {
                if (!save(*box, argv[2]))
                    status = 1;
                box->accept();
            });
        });
        finder->start(20);
        window.showBox(updater::BoxKind::Error,
                       "Aktualizacja niemożliwa, brak pliku\r\n/home/ala/Program Klienta/upd/info.dat",
                       "Aktualizacja oprogramowania",
                       "Serwer odrzucił logowanie (530). Sprawdź użytkownika i hasło w updater.ini. "
                       "Odpowiedź serwera: 530 Login incorrect.");
        app.quit();
    });
    app.exec();
    return status;
}
