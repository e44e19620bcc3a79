// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>

// Hears the window manager's close request (the title bar's close box, a taskbar's "Close") for
// a window while a modal window of this program blocks it. The toolkit drops such a request
// before the window sees it, so without this a close during the adding pass would do nothing at
// all. While the watch lives, such a request runs `onClose` at once, inside the window system's
// dispatch, instead of being dropped: `onClose` only takes note (it opens no window and runs no
// event loop). Requests that reach the window anyway (nothing modal up) are left alone.
// Only the X window system delivers them where they can be heard; elsewhere the watch hears
// nothing. GUI thread.
class BlockedCloseWatch final : public QAbstractNativeEventFilter {
public:
    BlockedCloseWatch(QWidget* window, std::function<void()> onClose);
    ~BlockedCloseWatch() override;
    BlockedCloseWatch(const BlockedCloseWatch&) = delete;
    BlockedCloseWatch& operator=(const BlockedCloseWatch&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    QPointer<QWidget> m_window;
    std::function<void()> m_onClose;
    uint32_t m_protocols = 0;
    uint32_t m_deleteWindow = 0;
    bool m_installed = false;
};
