#pragma once

#include <memory>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "fake_message_boxes.h"
#include "qt_printers.h"
#include "fake_transfer.h"
#include "updater_window.h"

namespace updater::test {

// One updater window over recording fakes. Its unload is written to the same
// log as the fakes' calls.
class WindowTest : public ::testing::Test {
protected:
    WindowTest()
    {
        window = std::make_unique<UpdaterWindow>(control, wait, boxes);
        QObject::connect(window.get(), &UpdaterWindow::unloaded,
                         [this] { log.push_back("unloaded"); });
    }

    // Loads the window as the release 1.3.10 does and shows it, active.
    void showLoaded()
    {
        ASSERT_TRUE(window->load({1, 3, 10}));
        window->showCentred();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    template <typename Widget = QWidget>
    Widget* child(const char* name) const
    {
        auto* found = window->findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << "no control " << name;
        return found;
    }

    QLabel* label(const char* name) const { return child<QLabel>(name); }
    QPushButton* button(const char* name) const { return child<QPushButton>(name); }

    static QString focusName()
    {
        QWidget* focus = QApplication::focusWidget();
        return focus != nullptr ? focus->objectName() : QStringLiteral("(none)");
    }

    CallLog log;
    FakeTransferControl control{log};
    FakeTransferWait wait{log};
    FakeMessageBoxService boxes{log};
    std::unique_ptr<UpdaterWindow> window;
};

}  // namespace updater::test
