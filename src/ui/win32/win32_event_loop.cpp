#include "win32_event_loop.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

#include "callback_guard.h"

namespace updater {
namespace {

constexpr const wchar_t* kWindowClass = L"UpdaterEventLoop";
// wParam: the wake-up's serial.
constexpr UINT kWakeMessage = WM_APP + 1;
constexpr UINT kNoopMessage = WM_APP + 2;

DWORD milliseconds(std::chrono::milliseconds span)
{
    constexpr auto longest = std::chrono::milliseconds(INFINITE - 1);
    return static_cast<DWORD>(std::clamp(span, std::chrono::milliseconds(0), longest).count());
}

void registerWindowClass(WNDPROC procedure)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kWindowClass;
    if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw std::runtime_error("RegisterClassExW failed: error " + std::to_string(GetLastError()));
}

}  // namespace

class Win32EventLoop::LoopTimer : public EventLoop::Timer {
public:
    LoopTimer(Win32EventLoop& loop, UINT_PTR id, std::function<void()> tick)
        : loop_(loop), id_(id), tick_(std::move(tick))
    {
        loop_.timers_[id_] = this;
    }
    ~LoopTimer() override
    {
        stop();
        loop_.timers_.erase(id_);
    }

    void start(std::chrono::milliseconds period) override { schedule(period, true); }
    void startOnce(std::chrono::milliseconds delay) override { schedule(delay, false); }
    void stop() override
    {
        if (running_)
            KillTimer(loop_.window_, id_);
        running_ = false;
    }
    bool active() const override { return running_; }

    // A tick of the system's timer. A one-shot timer has stopped before its
    // tick runs, so that the tick may start it again; the tick may also
    // destroy the timer: it runs from a copy, and nothing of the timer is
    // used after it.
    void tick()
    {
        if (!running_)
            return;  // stopped, its WM_TIMER already on its way
        if (!repeating_)
            stop();
        const std::function<void()> tick = tick_;
        tick();
    }

private:
    void schedule(std::chrono::milliseconds period, bool repeating)
    {
        // SetTimer on a running id restarts its period.
        const UINT elapse = std::max<UINT>(USER_TIMER_MINIMUM, milliseconds(period));
        if (SetTimer(loop_.window_, id_, elapse, nullptr) == 0)
            throw std::runtime_error("SetTimer failed: error " + std::to_string(GetLastError()));
        repeating_ = repeating;
        running_ = true;
    }

    Win32EventLoop& loop_;
    const UINT_PTR id_;
    std::function<void()> tick_;
    bool running_ = false;
    bool repeating_ = false;
};

Win32EventLoop::Win32EventLoop()
{
    registerWindowClass(&Win32EventLoop::windowProcedure);
    window_ = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleW(nullptr), this);
    if (window_ == nullptr)
        throw std::runtime_error("CreateWindowExW(HWND_MESSAGE) failed: error " + std::to_string(GetLastError()));
}

Win32EventLoop::~Win32EventLoop()
{
    DestroyWindow(window_);
}

LRESULT CALLBACK Win32EventLoop::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    auto* loop = reinterpret_cast<Win32EventLoop*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (loop != nullptr) {
        switch (message) {
        case kWakeMessage:
            win32::guardCallback([loop] { loop->runPosted(); });
            return 0;
        case kNoopMessage:
            return 0;
        case WM_TIMER:
            win32::guardCallback([loop, wParam] { loop->tick(wParam); });
            return 0;
        default:
            break;
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void Win32EventLoop::post(std::function<void()> task)
{
    const std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    postWakeLocked();
}

void Win32EventLoop::postWakeLocked()
{
    if (wakePending_)
        return;
    ++wakeSerial_;
    // A queue too full to take the message leaves the flag clear, so that
    // the next post or round tries again.
    wakePending_ = PostMessageW(window_, kWakeMessage, static_cast<WPARAM>(wakeSerial_), 0) != 0;
}

unsigned long long Win32EventLoop::wakeSerial()
{
    const std::lock_guard lock(mutex_);
    return wakeSerial_;
}

void Win32EventLoop::runPosted()
{
    std::size_t queued = 0;
    {
        const std::lock_guard lock(mutex_);
        wakePending_ = false;
        queued = tasks_.size();
    }
    // Whatever ends this batch (a task that throws included), tasks left in
    // the queue get a wake-up of their own.
    struct Rewake {
        Win32EventLoop& loop;
        ~Rewake()
        {
            const std::lock_guard lock(loop.mutex_);
            if (!loop.tasks_.empty())
                loop.postWakeLocked();
        }
    } rewake{*this};
    // One task at a time from the front: a task that handles events itself
    // (nested) runs the next ones there, still in order. The tasks queued now
    // bound the batch, so a task that posts again cannot keep it going.
    for (; queued > 0; --queued) {
        std::function<void()> task;
        {
            const std::lock_guard lock(mutex_);
            if (tasks_.empty())
                break;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

void Win32EventLoop::tick(UINT_PTR id)
{
    const auto found = timers_.find(id);
    if (found == timers_.end()) {
        KillTimer(window_, id);  // its timer is gone
        return;
    }
    found->second->tick();
}

void Win32EventLoop::wakeUp()
{
    PostMessageW(window_, kNoopMessage, 0, 0);
}

std::unique_ptr<EventLoop::Timer> Win32EventLoop::makeTimer(std::function<void()> tick)
{
    return std::make_unique<LoopTimer>(*this, nextTimerId_++, std::move(tick));
}

void Win32EventLoop::processEvents(std::chrono::milliseconds maxWait)
{
    {
        const std::lock_guard lock(mutex_);
        if (!tasks_.empty())
            postWakeLocked();
    }
    // MWMO_INPUTAVAILABLE: messages that an earlier peek has seen count too.
    MsgWaitForMultipleObjectsEx(0, nullptr, milliseconds(maxWait), QS_ALLINPUT, MWMO_INPUTAVAILABLE);

    const unsigned long long roundSerial = wakeSerial();
    std::vector<UINT_PTR> ticked;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Not this loop's to end: whoever runs the outer loop sees it.
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        if (!handle(message, roundSerial, ticked))
            break;
        win32::rethrowEscaped();
    }
    win32::rethrowEscaped();
}

bool Win32EventLoop::handle(MSG& message, unsigned long long roundSerial, std::vector<UINT_PTR>& ticked)
{
    if (message.hwnd == window_) {
        if (message.message == kWakeMessage && message.wParam > roundSerial) {
            // Posted by this round's tasks: the next round runs them.
            PostMessageW(window_, kWakeMessage, message.wParam, 0);
            return false;
        }
        if (message.message == WM_TIMER) {
            if (std::find(ticked.begin(), ticked.end(), message.wParam) != ticked.end())
                return false;  // a timer faster than its ticks: its next period comes
            ticked.push_back(message.wParam);
        }
    }
    if (dialog_ != nullptr && IsDialogMessageW(dialog_, &message))
        return true;
    TranslateMessage(&message);
    DispatchMessageW(&message);
    return true;
}

}  // namespace updater
