// The updater's own release notes window, on the offscreen platform.
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "notes_window.h"
#include "run_error.h"
#include "temp_folder.h"
#include "window_notes_viewer.h"

namespace updater {
namespace {

namespace fs = std::filesystem;

// The order of the members matters: path_ is built from folder_, and viewer_, declared last, is
// destroyed before the folder it read from.
class WindowNotesViewerTest : public ::testing::Test {
protected:
    // The temporary stream closes at the end of the statement, so the bytes are on disk before
    // show() reads them. Binary mode keeps \r\n as given, and each call replaces the former
    // content.
    void writeNotes(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }

    test::TempFolder folder_{"notes-viewer"};
    fs::path path_ = folder_.path("wersje.txt");
    WindowNotesViewer viewer_;
};

TEST_F(WindowNotesViewerTest, ShowsTheNotesMaximisedDecodedFromEitherCodePage)
{
    // Both files must give the same text: B3, EA and F3 are ł, ę and ó in Windows-1250. The
    // literal is split after \xEA because the d that follows would be read as another hex digit.
    const std::pair<const char*, std::string> files[] = {
        {"Windows-1250", "Wersja 6.1.0.26\r\n- eksport do pliku, poprawki b\xB3\xEA" "d\xF3w\r\n"},
        {"UTF-8", "Wersja 6.1.0.26\r\n- eksport do pliku, poprawki błędów\r\n"},
    };
    for (const auto& [codePage, bytes] : files) {
        SCOPED_TRACE(codePage);
        writeNotes(bytes);
        viewer_.show(path_.string());
        NotesWindow* window = viewer_.window();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Informacje o wersji"));
        // The window's text has plain \n where the file has \r\n.
        EXPECT_EQ(window->text().toStdString(), "Wersja 6.1.0.26\n- eksport do pliku, poprawki błędów\n");
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
        window->close();
    }
}

TEST_F(WindowNotesViewerTest, TheProgramWaitsForTheNotesWindowToClose)
{
    // Both callbacks add to this counter: the first at once, the second on closing. A final 2 also
    // shows that the first was not called again.
    int ended = 0;
    viewer_.whenClosed([&] { ++ended; });
    EXPECT_EQ(ended, 1) << "no notes window: the end comes at once";

    writeNotes("Wersja 6.1.0.26\r\n");
    viewer_.show(path_.string());
    viewer_.whenClosed([&] { ++ended; });
    EXPECT_EQ(ended, 1) << "the end came while the notes were open";

    auto* close = viewer_.window()->findChild<QPushButton*>(QStringLiteral("cmdZamknij"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QStringLiteral("Zamknij"));
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(ended, 2);
    EXPECT_FALSE(viewer_.window()->isVisible());
}

TEST_F(WindowNotesViewerTest, NotesThatCannotBeReadAreARunError)
{
    EXPECT_THROW(viewer_.show(folder_.path("brak-wersje.txt")), RunError);
    // A folder exists but has no content to read as a file, unlike the missing path above.
    EXPECT_THROW(viewer_.show(folder_.root()), RunError);
}

}  // namespace
}  // namespace updater
