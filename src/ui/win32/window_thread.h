#pragma once

namespace updater {

// Prepares the calling thread to run the updater window, for as long as it
// lives: a single-threaded COM apartment (the logo is decoded with the
// system's imaging components) and the common controls the window and its
// boxes use (progress bar, tooltips, task dialogs). Make it before the window
// and let it outlive it.
class WindowThread {
public:
    WindowThread();
    ~WindowThread();

    WindowThread(const WindowThread&) = delete;
    WindowThread& operator=(const WindowThread&) = delete;

private:
    bool comEntered_ = false;
};

}  // namespace updater
