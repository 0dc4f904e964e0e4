// The updater with its window, put together as the program does it, on the
// offscreen platform: a failing load, and Anuluj while the OK action waits on
// a real server.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

#include "file_content.h"
#include "ftp_server_fixture.h"
#include "message_box_service.h"
#include "pe_fixture.h"
#include "publisher.h"
#include "temp_folder.h"
#include "throttled_release.h"
#include "window_program.h"

namespace updater {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testing::FtpServerFixture;
using testing::FtpServerOptions;
using test::readFile;
using test::writeFile;

constexpr const char* kSecret = "Tajne-Hasło-93x";

struct ShownBox {
    BoxKind kind;
    std::string text;
    std::string title;
    std::string detail;
};

// Answers every box with OK (Cancel for the question) without opening one.
class FakeBoxes : public MessageBoxService {
public:
    BoxAnswer show(BoxKind kind, const std::string& text, const std::string& title, const std::string& detail,
                   QWidget*) override
    {
        shown.push_back({kind, text, title, detail});
        return kind == BoxKind::RetryCancel ? BoxAnswer::Cancel : BoxAnswer::Ok;
    }

    std::vector<ShownBox> shown;
};

class WindowProgramTest : public ::testing::Test {
protected:
    WindowProgramTest() { fs::create_directories(folder_); }

    // The program goes before its folder.
    ~WindowProgramTest() override { program_.reset(); }

    void writeSettings(const std::string& text) const { writeFile(folder_ + "/updater.ini", text); }

    // The server's account, the time-out, and `more` lines after them.
    void writeSettingsFor(const FtpServerFixture& server, int timeoutSeconds, const std::string& more = "") const
    {
        writeSettings("[connection]\nhost = " + server.host() + "\nport = " + std::to_string(server.port()) +
                      "\nuser = " + server.user() + "\npassword = " + server.password() +
                      "\ntimeout = " + std::to_string(timeoutSeconds) + "\n" + more);
    }

    // The program as the updater builds it, with an empty environment.
    WindowProgram& makeProgram()
    {
        program_ = std::make_unique<WindowProgram>(folder_, std::map<std::string, std::string>{}, boxes_);
        program_->setOnEnd([this] { ++ends_; });
        return *program_;
    }

    QPushButton* button(const char* name) const
    {
        return program_->window().findChild<QPushButton*>(QString::fromLatin1(name));
    }
    std::string labelText(const char* name) const
    {
        return program_->window().findChild<QLabel*>(QString::fromLatin1(name))->text().toStdString();
    }

    // Loads and shows the program, then presses OK; `whenState` runs on every
    // state the transfer control reports, after the status line has shown it.
    // Returns once the OK action has ended.
    void loadShowAndPressOk(const std::function<void(int)>& whenState)
    {
        ASSERT_TRUE(program_->load());
        stateWatch_ = program_->control().onStateChanged(whenState);
        program_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&program_->window()));
        QTest::mouseClick(button("cmdOK"), Qt::LeftButton);
    }

    FtpTransferControl::StateListeners::Subscription stateWatch_;
    test::TempFolder temp_{"window-program"};
    std::string root_ = temp_.root();
    std::string folder_ = root_ + "/Program Klienta";
    FakeBoxes boxes_;
    int ends_ = 0;
    std::unique_ptr<WindowProgram> program_;
};

struct BadSettingsCase {
    const char* name;
    const char* ini;  // nullptr: no updater.ini
    const char* key;  // what the message names besides the file
};

std::ostream& operator<<(std::ostream& out, const BadSettingsCase& c) { return out << c.name; }

class BadSettings : public WindowProgramTest, public ::testing::WithParamInterface<BadSettingsCase> {};

TEST_P(BadSettings, FailTheLoadWithTheBladBoxAndNoWindow)
{
    if (GetParam().ini != nullptr)
        writeSettings(std::string("[connection]\npassword = ") + kSecret + "\n" + GetParam().ini);
    WindowProgram& program = makeProgram();

    EXPECT_FALSE(program.load());

    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].kind, BoxKind::Error);
    EXPECT_EQ(boxes_.shown[0].title, "Błąd");
    EXPECT_THAT(boxes_.shown[0].text, HasSubstr(folder_ + "/updater.ini"));
    EXPECT_THAT(boxes_.shown[0].text, HasSubstr(GetParam().key));
    EXPECT_THAT(boxes_.shown[0].text, Not(HasSubstr(kSecret)));
    EXPECT_FALSE(program.window().isVisible());
    EXPECT_TRUE(program.window().isUnloaded());
    EXPECT_EQ(ends_, 1) << "the program is told to end";
    EXPECT_EQ(program.exitStatus(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadSettings,
    ::testing::Values(BadSettingsCase{"NoHost", "port = 21\n", "host"},
                      BadSettingsCase{"PortOutOfRange", "host = 127.0.0.1\nport = 99999\n", "port"},
                      BadSettingsCase{"NoFile", nullptr, "UPDATER_HOST"}),
    [](const ::testing::TestParamInfo<BadSettingsCase>& info) { return std::string(info.param.name); });

// OK runs the whole update through the window: the completion box, the
// window closed by the run, and the exit status of a completed update.
TEST_F(WindowProgramTest, AnUpdateThroughTheWindowEndsWithStatusZero)
{
    const FtpServerFixture server;
    const std::string release = root_ + "/release";
    fs::create_directories(release);
    test::writePeFile(release + "/klient.exe", {{6, 1, 0, 26}});
    writeFile(release + "/wersje.txt", "Wersja 6.1.0.26\r\n", 1262347509);
    std::ostringstream log;
    publishRelease(release, server.home(), log);
    test::writePeFile(folder_ + "/klient.exe", {{6, 1, 0, 25}});
    writeSettingsFor(server, 5, "[run]\nnotes_viewer = /bin/true\n");
    makeProgram();

    loadShowAndPressOk([](int) {});

    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].kind, BoxKind::Information);
    EXPECT_EQ(boxes_.shown[0].text, "Aktualizacja zakończona");
    EXPECT_EQ(boxes_.shown[0].title, "Aktualizacja oprogramowania");
    EXPECT_TRUE(readFile(folder_ + "/klient.exe") == readFile(release + "/klient.exe")) << "the client was not replaced";
    EXPECT_TRUE(program_->window().isUnloaded());
    EXPECT_EQ(ends_, 1);
    EXPECT_EQ(program_->exitStatus(), 0);
}

// Without a notes_viewer setting the release notes open in the updater's own
// window, and the program ends only once that window is closed.
TEST_F(WindowProgramTest, TheReleaseNotesOpenInTheUpdatersOwnWindowAndTheProgramWaitsForIt)
{
    const FtpServerFixture server;
    const std::string release = root_ + "/release";
    fs::create_directories(release);
    test::writePeFile(release + "/klient.exe", {{6, 1, 0, 26}});
    writeFile(release + "/wersje.txt", "Wersja 6.1.0.26\r\n- poprawki b\xB3\xEA" "d\xF3w\r\n", 1262347509);
    std::ostringstream log;
    publishRelease(release, server.home(), log);
    test::writePeFile(folder_ + "/klient.exe", {{6, 1, 0, 25}});
    writeSettingsFor(server, 5);
    makeProgram();

    loadShowAndPressOk([](int) {});

    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].text, "Aktualizacja zakończona");
    EXPECT_TRUE(program_->window().isUnloaded());
    EXPECT_EQ(ends_, 0) << "the program ended with the release notes still open";
    QWidget* notes = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowTitle() == QStringLiteral("Informacje o wersji"))
            notes = widget;
    ASSERT_NE(notes, nullptr) << "no release notes window";
    EXPECT_TRUE(notes->windowState() & Qt::WindowMaximized);
    notes->close();
    EXPECT_EQ(ends_, 1);
    EXPECT_EQ(program_->exitStatus(), 0);
}

// The server takes the connection and never greets: Anuluj pressed while the
// status line shows the connection attempt ends the OK action at once; the
// update run never starts and no box is shown.
TEST_F(WindowProgramTest, AnulujWhileConnectingToASilentServerEndsTheProgram)
{
    FtpServerOptions options;
    options.silent = true;
    const FtpServerFixture server(options);
    writeSettingsFor(server, 1);
    makeProgram();

    bool pressed = false;
    loadShowAndPressOk([&](int) {
        if (!pressed && labelText("lbStatus") == "Nawiązuje połączenie") {
            pressed = true;
            QTest::mouseClick(button("cmdAnuluj"), Qt::LeftButton);
        }
    });

    ASSERT_TRUE(pressed) << "the status line never showed the connection attempt";
    EXPECT_TRUE(program_->window().isUnloaded());
    EXPECT_FALSE(program_->window().isVisible());
    EXPECT_EQ(ends_, 1);
    EXPECT_EQ(labelText("lblInfo"), "Rozłączanie...");
    EXPECT_THAT(boxes_.shown, IsEmpty()) << "first: " << boxes_.shown.front().text;
    EXPECT_FALSE(fs::exists(folder_ + "/upd")) << "the update run started";
    EXPECT_EQ(program_->exitStatus(), 1);
}

// Counts the paint events of one widget.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

// The server takes the connection and never greets, with a minute's time-out:
// while OK waits for the login the window stays live (timers tick, the status
// line repaints with each new state) and Anuluj ends the program at once.
TEST_F(WindowProgramTest, AnulujEndsAMinuteLongConnectAtOnceWhileTheWindowRepaints)
{
    FtpServerOptions options;
    options.silent = true;
    const FtpServerFixture server(options);
    writeSettingsFor(server, 60);
    makeProgram();
    ASSERT_TRUE(program_->load());
    PaintCounter statusPaints;
    program_->window().findChild<QLabel*>(QStringLiteral("lbStatus"))->installEventFilter(&statusPaints);
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });

    bool scheduled = false;
    int paintsAtAnuluj = -1;
    int ticksAtAnuluj = -1;
    std::string statusAtAnuluj;
    const auto stateWatch = program_->control().onStateChanged([&](int state) {
        if (state != 3 || scheduled)
            return;
        scheduled = true;
        QTimer::singleShot(200, &program_->window(), [&] {
            paintsAtAnuluj = statusPaints.paints;
            ticksAtAnuluj = ticks;
            statusAtAnuluj = labelText("lbStatus");
            QTest::mouseClick(button("cmdAnuluj"), Qt::LeftButton);
        });
    });
    program_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&program_->window()));
    const int paintsBeforeOk = statusPaints.paints;
    ticker.start(20);
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(button("cmdOK"), Qt::LeftButton);
    const qint64 elapsed = clock.elapsed();

    EXPECT_LT(elapsed, 2000) << "the OK action took " << elapsed << " ms after Anuluj was due";
    ASSERT_TRUE(scheduled) << "the connection attempt was never shown";
    EXPECT_EQ(statusAtAnuluj, "Nawiązuje połączenie");
    EXPECT_GT(paintsAtAnuluj, paintsBeforeOk) << "the status line was not repainted while connecting";
    EXPECT_GT(ticksAtAnuluj, 0) << "no timer ticked while connecting";
    EXPECT_TRUE(program_->window().isUnloaded());
    EXPECT_EQ(ends_, 1);
    EXPECT_EQ(labelText("lblInfo"), "Rozłączanie...");
    EXPECT_THAT(boxes_.shown, IsEmpty()) << "first: " << boxes_.shown.front().text;
    EXPECT_FALSE(fs::exists(folder_ + "/upd")) << "the update run started";
    EXPECT_EQ(program_->exitStatus(), 1);
}

// A real archive download, slowed down by the server: Anuluj in the middle
// stops it, leaves the program's files as they were and no partial archive.
TEST_F(WindowProgramTest, AnulujDuringAnArchiveDownloadLeavesTheProgramFilesAsTheyWere)
{
    const test::ThrottledBigFile big{512 * 1024, 7, 32 * 1024};
    const FtpServerFixture server(big.serverOptions());
    const std::string release = root_ + "/release";
    fs::create_directories(release);
    test::writePeFile(release + "/klient.exe", {{6, 1, 0, 26}});
    big.writeNew(release);
    std::ostringstream log;
    publishRelease(release, server.home(), log);

    test::writePeFile(folder_ + "/klient.exe", {{6, 1, 0, 25}});
    big.writeOld(folder_);
    const std::string client = readFile(folder_ + "/klient.exe");
    writeSettingsFor(server, 5);
    makeProgram();

    bool pressed = false;
    loadShowAndPressOk([&](int state) {
        if (!pressed && state == 7 && labelText("lblInfo") == "Pobieram plik DUZY.BIN") {
            pressed = true;
            QTest::mouseClick(button("cmdAnuluj"), Qt::LeftButton);
        }
    });

    ASSERT_TRUE(pressed) << "no data of DUZY.BIN arrived; progress line: " << labelText("lblInfo");
    EXPECT_TRUE(program_->window().isUnloaded());
    EXPECT_EQ(ends_, 1);
    EXPECT_THAT(boxes_.shown, IsEmpty()) << "first: " << boxes_.shown.front().text;
    EXPECT_EQ(readFile(folder_ + "/duzy.bin"), "stara wersja");
    EXPECT_EQ(readFile(folder_ + "/klient.exe"), client);
    std::vector<std::string> staged;
    for (const auto& entry : fs::directory_iterator(folder_ + "/upd"))
        staged.push_back(entry.path().filename().string());
    EXPECT_THAT(staged, ::testing::ElementsAre("info.dat")) << "a partial archive was left";
    EXPECT_EQ(program_->exitStatus(), 1);
}

// The bar under the progress line follows a real, slowed-down download of
// an archive, then goes away.
TEST_F(WindowProgramTest, TheTransferBarMovesWithADownloadAndIsHiddenAtTheEnd)
{
    const test::ThrottledBigFile big{384 * 1024, 11, 128 * 1024};
    const FtpServerFixture server(big.serverOptions());
    const std::string release = root_ + "/release";
    fs::create_directories(release);
    // The client stays as it is; only the large file is new.
    test::writePeFile(folder_ + "/klient.exe", {{6, 1, 0, 25}});
    writeFile(release + "/klient.exe", readFile(folder_ + "/klient.exe"), 1110200709);
    writeFile(folder_ + "/klient.exe", readFile(folder_ + "/klient.exe"), 1110200709);
    big.writeNew(release);
    std::ostringstream log;
    publishRelease(release, server.home(), log);
    writeSettingsFor(server, 5, "[run]\nnotes_viewer = /bin/true\n");
    makeProgram();
    ASSERT_TRUE(program_->load());
    auto* bar = program_->window().findChild<QProgressBar*>(QStringLiteral("barTransfer"));
    ASSERT_NE(bar, nullptr);
    std::set<int> values;
    bool shownWhileDownloading = false;
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
        values.insert(value);
        shownWhileDownloading = shownWhileDownloading || bar->isVisible();
    });
    program_->show();
    QTest::mouseClick(button("cmdOK"), Qt::LeftButton);

    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].text, "Aktualizacja zakończona");
    EXPECT_GE(std::count_if(values.begin(), values.end(), [](int v) { return v > 0; }), 2)
        << "the bar moved fewer than two times";
    EXPECT_TRUE(shownWhileDownloading);
    EXPECT_FALSE(bar->isVisible()) << "the bar stayed after the downloads";
}

}  // namespace
}  // namespace updater
