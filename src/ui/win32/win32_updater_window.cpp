#include "win32_updater_window.h"

#include <commctrl.h>

#include <exception>
#include <stdexcept>

#include "callback_guard.h"
#include "logo_image.h"
#include "progress_display.h"
#include "run_error.h"
#include "wide_text.h"
#include "window_fonts.h"
#include "window_layout.h"
#include "window_resources.h"

namespace updater {
namespace {

using namespace win32;

constexpr const wchar_t* kWindowClass = L"frmSkarvel";
// A fixed border with a minimise and a close box: no maximise box, no sizing.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kWindowExStyle = WS_EX_APPWINDOW;

const char* const kBannerText = "Quenvia aktualizacja programu";
const char* const kCancellingText = "Rozłączanie...";

// Where each control lies, in twips.
struct Placement {
    int id;
    TwipRect rect;
};
constexpr Placement kPlacements[] = {
    {control_id::Image1, kImage1},           {control_id::Label1, kLabel1},
    {control_id::lbStatus, kLbStatus},       {control_id::lblInfo, kLblInfo},
    {control_id::barTransfer, kBarTransfer}, {control_id::cmdOK, kCmdOK},
    {control_id::cmdAnuluj, kCmdAnuluj},
};

void registerWindowClass(WNDPROC procedure)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    // The dialog manager keeps its state in these bytes: the window is a
    // dialog of a class of its own.
    windowClass.cbWndExtra = DLGWINDOWEXTRA;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = kWindowClass;
    if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw std::runtime_error("RegisterClassExW failed: error " + std::to_string(GetLastError()));
}

HWND makeControl(HWND parent, int id, const wchar_t* windowClass, const wchar_t* text, DWORD style)
{
    const HWND control = CreateWindowExW(0, windowClass, text, WS_CHILD | style, 0, 0, 0, 0, parent,
                                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                         GetModuleHandleW(nullptr), nullptr);
    if (control == nullptr)
        throw std::runtime_error("CreateWindowExW failed for control " + std::to_string(id) + ": error " +
                                 std::to_string(GetLastError()));
    return control;
}

std::wstring windowText(HWND window)
{
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The colour under the logo, 0xRRGGBB: the dialog's background.
std::uint32_t backgroundColour()
{
    const COLORREF colour = GetSysColor(COLOR_BTNFACE);
    return (static_cast<std::uint32_t>(GetRValue(colour)) << 16) |
           (static_cast<std::uint32_t>(GetGValue(colour)) << 8) | GetBValue(colour);
}

}  // namespace

Win32UpdaterWindow::Win32UpdaterWindow(TransferControl& control, TransferWait& wait,
                                       Win32MessageBoxService& boxes, Win32EventLoop& loop)
    : control_(control), wait_(wait), boxes_(boxes), loop_(loop)
{
    registerWindowClass(&Win32UpdaterWindow::procedure);
    window_ = CreateWindowExW(kWindowExStyle, kWindowClass, toWide(kAppTitle).c_str(), kWindowStyle, 0, 0, 0, 0,
                              nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (window_ == nullptr)
        throw std::runtime_error("CreateWindowExW failed for the updater window: error " +
                                 std::to_string(GetLastError()));
    try {
        logo_ = logoImage();
    } catch (const std::runtime_error&) {
        // The window does its work without its picture.
    }
    try {
        createControls();
        layOut(GetDpiForWindow(window_));
    } catch (...) {
        // No destructor runs for a window half made: it goes here.
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
        throw;
    }
    const SIZE size = windowSize(dpi_);
    SetWindowPos(window_, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    loop_.setDialogWindow(window_);
}

Win32UpdaterWindow::~Win32UpdaterWindow()
{
    loop_.setDialogWindow(nullptr);
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
}

void Win32UpdaterWindow::createControls()
{
    // Created in tab order; only the buttons are tab stops.
    makeControl(window_, control_id::Image1, L"STATIC", L"", WS_VISIBLE | SS_BITMAP | SS_REALSIZECONTROL);
    // Server replies and file names are shown here: never read "&" as a
    // mnemonic.
    makeControl(window_, control_id::Label1, L"STATIC", L"", WS_VISIBLE | SS_LEFT | SS_NOPREFIX);
    makeControl(window_, control_id::lbStatus, L"STATIC", L"", WS_VISIBLE | SS_LEFT | SS_NOPREFIX);
    // SS_NOTIFY: the tooltip sees the mouse over it.
    makeControl(window_, control_id::lblInfo, L"STATIC", L"",
                WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_NOTIFY);
    makeControl(window_, control_id::barTransfer, PROGRESS_CLASSW, L"", PBS_SMOOTH);
    makeControl(window_, control_id::cmdOK, L"BUTTON", L"OK", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON);
    makeControl(window_, control_id::cmdAnuluj, L"BUTTON", L"Anuluj", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON);
    SendMessageW(window_, DM_SETDEFID, control_id::cmdOK, 0);
    progress_ = std::make_unique<ProgressDisplay>(window_, item(control_id::lblInfo), item(control_id::barTransfer));
}

LRESULT CALLBACK Win32UpdaterWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* self = static_cast<Win32UpdaterWindow*>(creation->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Win32UpdaterWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    LRESULT result = 0;
    // Until its controls are made, the window is the dialog manager's alone.
    if (self != nullptr && self->progress_ && self->handle(message, wParam, lParam, result))
        return result;
    return DefDlgProcW(window, message, wParam, lParam);
}

bool Win32UpdaterWindow::handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    switch (message) {
    case WM_COMMAND:
        if (HIWORD(wParam) != BN_CLICKED)
            return false;
        if (LOWORD(wParam) == control_id::cmdOK) {
            if (onOk_ && IsWindowEnabled(item(control_id::cmdOK)))
                guardCallback(onOk_);
            return true;
        }
        if (LOWORD(wParam) == control_id::cmdAnuluj) {
            // Esc comes here too, wherever the focus is.
            guardCallback([this] { cancelClicked(); });
            return true;
        }
        return false;
    case WM_CLOSE:
        // The close command (close box, system menu, Alt+F4): the unload
        // steps, directly, with no text. The dialog manager would press
        // Anuluj instead.
        guardCallback([this] { closeWindow(); });
        return true;
    case WM_ENDSESSION:
        if (wParam != FALSE)
            guardCallback([this] { unload(); });
        return true;
    case WM_ACTIVATE:
        // The dialog manager gives the focus back to the control that had
        // it; a disabled OK hands it on to Anuluj.
        result = DefDlgProcW(window_, message, wParam, lParam);
        if (LOWORD(wParam) != WA_INACTIVE && GetFocus() == item(control_id::cmdOK) &&
            !IsWindowEnabled(item(control_id::cmdOK)))
            SendMessageW(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(item(control_id::cmdAnuluj)), TRUE);
        return true;
    case WM_GETDPISCALEDSIZE: {
        // The window's size at another scale is its client area in twips, not
        // its present size scaled.
        *reinterpret_cast<SIZE*>(lParam) = windowSize(static_cast<unsigned>(wParam));
        result = TRUE;
        return true;
    }
    case WM_DPICHANGED: {
        const RECT suggested = *reinterpret_cast<const RECT*>(lParam);
        guardCallback([&] {
            layOut(LOWORD(wParam));
            const SIZE size = windowSize(dpi_);
            SetWindowPos(window_, nullptr, suggested.left, suggested.top, size.cx, size.cy,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        });
        return true;
    }
    case WM_SETTINGCHANGE:
    case WM_SYSCOLORCHANGE:
    case WM_THEMECHANGED:
        // The message font or the background under the logo may have changed.
        guardCallback([this] { layOut(dpi_); });
        result = DefDlgProcW(window_, message, wParam, lParam);
        return true;
    default:
        return false;
    }
}

SIZE Win32UpdaterWindow::windowSize(unsigned dpi) const
{
    const PixelRect client = pixelsFromTwips(kClientArea, dpi);
    RECT frame{0, 0, client.width, client.height};
    AdjustWindowRectExForDpi(&frame, kWindowStyle, FALSE, kWindowExStyle, dpi);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

void Win32UpdaterWindow::layOut(unsigned dpi)
{
    dpi_ = dpi;
    FontHandle font = messageFont(dpi);
    FontHandle banner = bannerFont(dpi);
    for (const Placement& placement : kPlacements) {
        const PixelRect rect = pixelsFromTwips(placement.rect, dpi);
        const HWND control = item(placement.id);
        MoveWindow(control, rect.left, rect.top, rect.width, rect.height, FALSE);
        const HFONT shown = placement.id == control_id::Label1 ? banner.get() : font.get();
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(shown), FALSE);
    }
    // The controls hold the new fonts before the old ones go.
    font_ = std::move(font);
    bannerFont_ = std::move(banner);
    showLogo();
    showIcons();
    progress_->redraw(font_.get());
    InvalidateRect(window_, nullptr, TRUE);
}

void Win32UpdaterWindow::showLogo()
{
    if (logo_.pixels.empty())
        return;
    const PixelRect rect = pixelsFromTwips(kImage1, dpi_);
    BitmapHandle bitmap = opaqueBitmap(overBackground(scaled(logo_, rect.width, rect.height), backgroundColour()));
    SendMessageW(item(control_id::Image1), STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap.get()));
    logoBitmap_ = std::move(bitmap);
}

void Win32UpdaterWindow::showIcons()
{
    const HINSTANCE program = GetModuleHandleW(nullptr);
    const auto icon = [&](int width, int height) {
        return IconHandle(static_cast<HICON>(LoadImageW(program, MAKEINTRESOURCEW(UPDATER_ICON), IMAGE_ICON,
                                                        GetSystemMetricsForDpi(width, dpi_),
                                                        GetSystemMetricsForDpi(height, dpi_), LR_DEFAULTCOLOR)));
    };
    IconHandle big = icon(SM_CXICON, SM_CYICON);
    IconHandle small = icon(SM_CXSMICON, SM_CYSMICON);
    SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big.get()));
    SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small.get()));
    bigIcon_ = std::move(big);
    smallIcon_ = std::move(small);
}

bool Win32UpdaterWindow::load(const UpdaterVersion& version, const std::function<void()>& startupStep)
{
    try {
        SetWindowTextW(item(control_id::Label1), toWide(kBannerText).c_str());
        const std::string caption = fromWide(windowText(window_)) + " " + std::to_string(version.major) + "." +
                                    std::to_string(version.minor) + "." + std::to_string(version.revision);
        SetWindowTextW(window_, toWide(caption).c_str());
        if (startupStep)
            startupStep();
        return true;
    } catch (const std::exception& error) {
        showBox(BoxKind::Error, error.what(), kErrorTitle, "");
        control_.cancel();
        closeWindow();
        return false;
    }
}

void Win32UpdaterWindow::showCentred()
{
    // Centred on the main monitor's work area; a move onto a monitor of
    // another scale resizes the window on the way, so it is centred again
    // with the size it then has.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& area = monitor.rcWork;
    for (int pass = 0; pass < 2; ++pass) {
        RECT frame{};
        GetWindowRect(window_, &frame);
        const int width = frame.right - frame.left;
        const int height = frame.bottom - frame.top;
        SetWindowPos(window_, nullptr, area.left + (area.right - area.left - width) / 2,
                     area.top + (area.bottom - area.top - height) / 2, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ShowWindow(window_, SW_SHOWNORMAL);
    SetForegroundWindow(window_);
    const HWND ok = item(control_id::cmdOK);
    const HWND focus = IsWindowEnabled(ok) ? ok : item(control_id::cmdAnuluj);
    SendMessageW(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(focus), TRUE);
}

std::wstring Win32UpdaterWindow::toolTipText(int controlId) const
{
    return progress_->toolTipText(item(controlId));
}

void Win32UpdaterWindow::setStatusLine(const std::string& text)
{
    SetWindowTextW(item(control_id::lbStatus), toWide(text).c_str());
}

void Win32UpdaterWindow::disableOk()
{
    const HWND ok = item(control_id::cmdOK);
    const bool hadFocus = GetFocus() == ok;
    EnableWindow(ok, FALSE);
    if (hadFocus)
        SendMessageW(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(item(control_id::cmdAnuluj)), TRUE);
}

void Win32UpdaterWindow::setProgressLine(const std::string& text)
{
    progress_->setText(text);
}

void Win32UpdaterWindow::fileStarted(const std::string&, int index, int count)
{
    progress_->fileStarted(index, count);
}

void Win32UpdaterWindow::bytesReceived(std::int64_t received, std::int64_t total)
{
    progress_->bytesReceived(received, total);
}

void Win32UpdaterWindow::downloadsEnded()
{
    progress_->downloadsEnded();
}

BoxAnswer Win32UpdaterWindow::showBox(BoxKind kind, const std::string& text, const std::string& title,
                                      const std::string& detail)
{
    if (unloaded_)
        throw WindowGone{};
    // A box over a window that was never shown would be placed against an
    // invisible frame; the load's failure box stands on its own.
    const BoxAnswer answer = boxes_.show(kind, text, title, detail, IsWindowVisible(window_) ? window_ : nullptr);
    if (unloaded_)
        throw WindowGone{};
    return answer;
}

void Win32UpdaterWindow::processEvents()
{
    loop_.processEvents(std::chrono::milliseconds(0));
}

void Win32UpdaterWindow::closeWindow()
{
    unload();
    ShowWindow(window_, SW_HIDE);
}

void Win32UpdaterWindow::cancelClicked()
{
    setProgressLine(kCancellingText);
    wait_.setTimerInterval(0);
    control_.cancel();
    // The state changes of the cancelled transfer may show before the window
    // goes; a second click handled here finds the window already unloaded.
    processEvents();
    closeWindow();
}

void Win32UpdaterWindow::unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    control_.cancel();
    // The poll timer belongs to the window and goes with it.
    wait_.setTimerEnabled(false);
    // A box still open over the window (the program was told to end while it
    // waited for an answer) goes with the window; showBox() then reports
    // WindowGone.
    boxes_.closeOpenBoxes();
    if (onUnloaded_)
        onUnloaded_();
}

}  // namespace updater
