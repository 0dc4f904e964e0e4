// Shows the updater window with the texts of a running update and saves its
// picture: `window_screenshot OUTPUT.png`. Used by scripts/screenshot.
#include <cstdio>

#include <QApplication>
#include <QPixmap>
#include <QTimer>

#include "fake_transfer.h"
#include "qt_message_box_service.h"
#include "updater_version.h"
#include "updater_window.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_screenshot OUTPUT.png\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);

    updater::test::CallLog log;
    updater::test::FakeTransferControl control(log);
    updater::test::FakeTransferWait wait(log);
    updater::QtMessageBoxService boxes;
    updater::UpdaterWindow window(control, wait, boxes);
    if (!window.load({updater::version::kMajor, updater::version::kMinor,
                      updater::version::kRevision})) {
        return 1;
    }
    window.statusLine().setStatusLine("Odpowiedz kompletna");
    window.setProgressLine("Pobieram plik KLIENT.EXE");
    window.okButton().disable();
    window.showCentred();

    int status = 0;
    // Let the window paint before it is grabbed.
    QTimer::singleShot(300, &window, [&] {
        if (!window.grab().save(output, "PNG")) {
            std::fprintf(stderr, "window_screenshot: cannot write %s\n", argv[1]);
            status = 1;
        }
        app.quit();
    });
    app.exec();
    return status;
}
