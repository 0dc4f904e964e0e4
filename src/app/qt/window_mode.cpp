/*
 * Runs the window under a Qt application: load, show, event loop, exit status. A failed load
 * returns before the event loop is entered.
 */
#include <QApplication>

#include "polish_qt_texts.h"
#include "qt_message_box_service.h"
#include "run_modes.h"
#include "window_program.h"

namespace updater {

int runWithWindow(int& argc, char** argv, const CommandLine&, const std::string& programFolder)
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);  // the program ends when the window unloads
    PolishQtTexts polish;
    QApplication::installTranslator(&polish);

    QtMessageBoxService boxes;
    WindowProgram program(programFolder, processEnvironment(), boxes);
    if (!program.load())
        return program.exitStatus();

    // This callback is what makes exec return, since closing the last window no longer does; it
    // has to be in place before the window can close.
    program.setOnEnd([&app] { app.quit(); });
    program.show();
    app.exec();
    return program.exitStatus();
}

}  // namespace updater
