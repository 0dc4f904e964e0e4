// Takes the pictures of the Windows window for the README (not a test; run
// by scripts/windows-screenshots): updater.exe under wine on the desktop
// that WINDOW_DESKTOP_STATE names, a real update against the test server.
//
//   window_pictures FOLDER
//
// writes FOLDER/windows-window.png, the window while a download runs (its
// progress line, its bar part way), and FOLDER/windows-error-details.png, the
// box of a refused login with its details open over the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "file_content.h"
#include "pe_fixture.h"
#include "window_fixture.h"

namespace updater::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string pictures;

class WindowPictures : public WindowsWindowTest {
protected:
    void SetUp() override
    {
        WindowsWindowTest::SetUp();
        // The pointer where it shows no tooltip over the window.
        xdotool({"mousemove", "0", "0"});
        // The program folder on drive C:, as a user has it ("C:\Program
        // Klienta" in the messages).
        program_ = winePrefix() + "/drive_c/Program Klienta";
        fs::remove_all(program_);
        fs::create_directories(program_);
        fs::copy_file(binary_, program_ + "/" + programName_);
    }

    void TearDown() override
    {
        WindowsWindowTest::TearDown();
        fs::remove_all(program_);
    }

    // The smallest rectangle around both.
    static ShownControl around(const ShownControl& a, const ShownControl& b)
    {
        ShownControl both = a;
        both.left = std::min(a.left, b.left);
        both.top = std::min(a.top, b.top);
        both.right = std::max(a.right, b.right);
        both.bottom = std::max(a.bottom, b.bottom);
        return both;
    }
};

// The client's new version is large and comes slowly: the picture is taken
// once some 40 % of it has come.
TEST_F(WindowPictures, ADownload)
{
    writeUsualFiles();
    test::PeSpec client;
    client.version = {6, 1, 0, 26};
    client.padding = 3 * 1024 * 1024;
    test::writePeFile(release_ + "/klient.exe", client);
    test::setFileTime(release_ + "/klient.exe", kNewTime);
    testing::FtpServerOptions slow;
    slow.throttleBytesPerSecond = 256 * 1024;
    startServer(slow);
    publishRelease();
    writeSettingsForServer();
    const auto archiveSize = fs::file_size(server_->home() + "/qv_1/klient.exe.zip");

    const auto process = startWindow();
    typeInto(kCaption, "Return");
    const auto receiving = waitForWindow(kCaption, 20s, [&](const ShownWindow& window) {
        if (window.withId(kProgressLine)->text != "Pobieram plik KLIENT.EXE" || !window.withId(kTransferBar)->visible)
            return false;
        for (const auto& file : fs::directory_iterator(program_ + "/upd"))
            if (file.path().filename().string().rfind(".klient.exe.zip.part", 0) == 0 &&
                file.file_size() * 10 >= archiveSize * 4)
                return true;
        return false;
    });
    ASSERT_TRUE(receiving) << "the download never showed";
    // The bar is drawn anew on its next step.
    std::this_thread::sleep_for(300ms);
    const auto window = waitForWindow(kCaption, 5s);
    ASSERT_TRUE(window);
    EXPECT_TRUE(savePicture(pictures + "/windows-window.png", window->frame()));
    typeInto(kCaption, "Escape");
    finishWindow(*process);
}

TEST_F(WindowPictures, AFailureWithItsDetails)
{
    writeProgramClient({6, 1, 0, 25});
    startServer();
    writeSettings("[connection]\nhost = 127.0.0.1\nport = " + std::to_string(server_->port()) +
                  "\npassword = Zle-Haslo-Uzytkownika-77\ntimeout = 5\n");

    const auto process = startWindow();
    typeInto(kCaption, "Return");
    const auto box = waitForWindow(kBoxTitle, 30s);
    ASSERT_TRUE(box);
    const ShownControl* expander = box->withText("Pokaż szczegóły…");
    ASSERT_NE(expander, nullptr) << box->describe();
    click(*expander);
    const auto open = waitForWindow(kBoxTitle, 5s, [](const ShownWindow& b) { return b.withText("Ukryj szczegóły…"); });
    ASSERT_TRUE(open);
    // The pointer away again, and the expander's focus drawn.
    xdotool({"mousemove", "0", "0"});
    std::this_thread::sleep_for(300ms);
    const auto window = waitForWindow(kCaption, 5s);
    ASSERT_TRUE(window);
    EXPECT_TRUE(savePicture(pictures + "/windows-error-details.png", around(window->frame(), open->frame())));
    typeInto(kBoxTitle, "Return");
    finishWindow(*process);
}

}  // namespace
}  // namespace updater::e2e

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_pictures FOLDER\n");
        return 2;
    }
    updater::e2e::pictures = argv[1];
    return RUN_ALL_TESTS();
}
