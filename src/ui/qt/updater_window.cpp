#include "updater_window.h"

#include <exception>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include "banner_font.h"

namespace updater {

namespace {

// The layout is kept in twips, as drawn; at 96 dots per inch 15 twips make a
// pixel, and Qt scales logical pixels for high-DPI screens itself.
constexpr int kTwipsPerPixel = 15;

constexpr int pixels(int twips)
{
    return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel;
}

QRect fromTwips(int left, int top, int width, int height)
{
    return QRect(pixels(left), pixels(top), pixels(width), pixels(height));
}

constexpr int kClientWidthTwips = 5520;
constexpr int kClientHeightTwips = 3075;

const char* const kBannerText = "Quenvia aktualizacja programu";
const char* const kCancellingText = "Rozłączanie...";

QLabel* textLabel(QWidget* parent, const char* name, const QRect& rect)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(rect);
    // Server replies and file names are shown here: never as markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Long texts wrap at word boundaries; lines below the bottom edge are cut
    // off by the fixed geometry.
    label->setWordWrap(true);
    label->setFocusPolicy(Qt::NoFocus);
    return label;
}

QPushButton* commandButton(QWidget* parent, const char* name, const QString& text,
                           const QRect& rect)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(rect);
    button->setFocusPolicy(Qt::StrongFocus);
    // In a QDialog an auto-default button becomes the default while it has
    // the focus, so Enter presses the focused button.
    button->setAutoDefault(true);
    return button;
}

}  // namespace

UpdaterWindow::UpdaterWindow(TransferControl& control, TransferWait& wait,
                             MessageBoxService& boxes, QWidget* parent)
    : QDialog(parent), control_(control), wait_(wait), boxes_(boxes)
{
    setObjectName(QStringLiteral("frmSkarvel"));
    // A top-level window with a minimise and a close box, but no maximise box
    // and no resizing.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(pixels(kClientWidthTwips), pixels(kClientHeightTwips));
    setSizeGripEnabled(false);
    setWindowTitle(QString::fromUtf8(kAppTitle));
    setWindowIcon(QIcon(QStringLiteral(":/updater/updater.ico")));
    buildControls();
}

UpdaterWindow::~UpdaterWindow() = default;

void UpdaterWindow::buildControls()
{
    logo_ = new QLabel(this);
    logo_->setObjectName(QStringLiteral("Image1"));
    logo_->setGeometry(fromTwips(120, 120, 2130, 585));
    logo_->setPixmap(QPixmap(QStringLiteral(":/updater/logo.gif")));
    logo_->setScaledContents(true);
    logo_->setFocusPolicy(Qt::NoFocus);

    banner_ = textLabel(this, "Label1", fromTwips(120, 840, 5175, 375));
    banner_->setFont(bannerFont());
    statusLine_ = textLabel(this, "lbStatus", fromTwips(120, 1320, 5175, 855));
    lblInfo_ = textLabel(this, "lblInfo", fromTwips(120, 2160, 4815, 255));
    // The progress line holds one line; a long name is shortened instead.
    lblInfo_->setWordWrap(false);

    // Between the progress line and the buttons, where the layout leaves room.
    barTransfer_ = new QProgressBar(this);
    barTransfer_->setObjectName(QStringLiteral("barTransfer"));
    barTransfer_->setGeometry(QRect(pixels(120), pixels(2160 + 255) + 3, pixels(4815), 8));
    barTransfer_->setTextVisible(false);
    barTransfer_->setFocusPolicy(Qt::NoFocus);
    barTransfer_->hide();

    cmdOK_ = commandButton(this, "cmdOK", QStringLiteral("OK"), fromTwips(2400, 2640, 1455, 372));
    cmdAnuluj_ = commandButton(this, "cmdAnuluj", QStringLiteral("Anuluj"),
                               fromTwips(3960, 2640, 1455, 372));
    cmdOK_->setDefault(true);
    setTabOrder(cmdOK_, cmdAnuluj_);
    cmdOK_->setFocus();

    connect(cmdOK_, &QPushButton::clicked, this, &UpdaterWindow::okClicked);
    connect(cmdAnuluj_, &QPushButton::clicked, this, &UpdaterWindow::cancelClicked);
}

bool UpdaterWindow::load(const UpdaterVersion& version, const std::function<void()>& startupStep)
{
    try {
        banner_->setText(QString::fromUtf8(kBannerText));
        setWindowTitle(QStringLiteral("%1 %2.%3.%4")
                           .arg(windowTitle(), QString::number(version.major),
                                QString::number(version.minor),
                                QString::number(version.revision)));
        if (startupStep) {
            startupStep();
        }
        return true;
    } catch (const std::exception& error) {
        showBox(BoxKind::Error, error.what(), kErrorTitle, "");
        control_.cancel();
        closeWindow();
        return false;
    }
}

void UpdaterWindow::showCentred()
{
    const QScreen* where = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (where != nullptr) {
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                        where->availableGeometry()));
    }
    show();
    raise();
    activateWindow();
    cmdOK_->setFocus();
}

void UpdaterWindow::setStatusLine(const std::string& text)
{
    statusLine_->setText(QString::fromStdString(text));
}

void UpdaterWindow::disableOk()
{
    cmdOK_->setEnabled(false);
}

void UpdaterWindow::setProgressLine(const std::string& text)
{
    progressText_ = text;
    showProgressLine();
}

void UpdaterWindow::showProgressLine()
{
    const QString full = QString::fromStdString(progressText_);
    const QString shown = lblInfo_->fontMetrics().elidedText(full, Qt::ElideMiddle, lblInfo_->width());
    lblInfo_->setText(shown);
    QStringList tip;
    if (shown != full)
        tip.append(full);
    if (!fileOfFiles_.empty())
        tip.append(QString::fromStdString(fileOfFiles_));
    lblInfo_->setToolTip(tip.join(QStringLiteral(", ")));
}

void UpdaterWindow::fileStarted(const std::string&, int index, int count)
{
    fileOfFiles_ = "plik " + std::to_string(index) + " z " + std::to_string(count);
    barTransfer_->setToolTip(QString::fromStdString(fileOfFiles_));
    barTransfer_->setRange(0, 0);  // busy until the size is known
    barTransfer_->show();
    showProgressLine();
}

void UpdaterWindow::bytesReceived(std::int64_t received, std::int64_t total)
{
    if (fileOfFiles_.empty())
        return;  // the manifest and the probe have no bar
    if (total <= 0) {
        barTransfer_->setRange(0, 0);
        return;
    }
    // Per mille of the file: a bar's range is an int, files may be larger.
    barTransfer_->setRange(0, 1000);
    barTransfer_->setValue(static_cast<int>(std::min<std::int64_t>(received, total) * 1000 / total));
}

void UpdaterWindow::downloadsEnded()
{
    fileOfFiles_.clear();
    barTransfer_->hide();
    barTransfer_->setToolTip(QString());
    showProgressLine();
}

BoxAnswer UpdaterWindow::showBox(BoxKind kind, const std::string& text, const std::string& title,
                                 const std::string& detail)
{
    if (unloaded_) {
        throw WindowGone{};
    }
    // A box over a window that was never shown would be placed against an
    // invisible frame; the load's failure box stands on its own.
    const BoxAnswer answer = boxes_.show(kind, text, title, detail, isVisible() ? this : nullptr);
    if (unloaded_) {
        throw WindowGone{};
    }
    return answer;
}

void UpdaterWindow::processEvents()
{
    QCoreApplication::processEvents();
}

void UpdaterWindow::closeWindow()
{
    // Unload first: close() on a window that was never shown must still run
    // the unload steps, and the close event then finds them done.
    unload();
    close();
}

void UpdaterWindow::reject()
{
    cmdAnuluj_->click();
}

void UpdaterWindow::closeEvent(QCloseEvent* event)
{
    // QDialog would turn the close command into reject(), that is Anuluj with
    // its texts; the close command unloads directly instead.
    unload();
    event->accept();
}

void UpdaterWindow::cancelClicked()
{
    setProgressLine(kCancellingText);
    wait_.setTimerInterval(0);
    control_.cancel();
    // The state changes of the cancelled transfer may show before the window
    // goes; a second click handled here finds the window already unloaded.
    processEvents();
    closeWindow();
}

void UpdaterWindow::unload()
{
    if (unloaded_) {
        return;
    }
    unloaded_ = true;
    control_.cancel();
    // The poll timer belongs to the window and goes with it.
    wait_.setTimerEnabled(false);
    closeOpenBoxes();
    emit unloaded();
}

void UpdaterWindow::closeOpenBoxes()
{
    // A box still open over the window (the program was told to end while it
    // waited for an answer) goes with the window; showBox() then reports
    // WindowGone.
    for (const QPointer<QDialog> box : findChildren<QDialog*>()) {
        if (box && box->isVisible()) {
            box->reject();
        }
    }
}

}  // namespace updater
