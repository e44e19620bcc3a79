// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "itemsgrid/BlockedCloseWatch.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

}  // namespace

BlockedCloseWatch::BlockedCloseWatch(QWidget* window, std::function<void()> onClose)
    : m_window(window), m_onClose(std::move(onClose))
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!m_window || !x11 || !x11->connection())
        return;
    m_protocols = atomNamed(x11->connection(), "WM_PROTOCOLS");
    m_deleteWindow = atomNamed(x11->connection(), "WM_DELETE_WINDOW");
    if (m_protocols == XCB_ATOM_NONE || m_deleteWindow == XCB_ATOM_NONE)
        return;
    app->installNativeEventFilter(this);
    m_installed = true;
}

BlockedCloseWatch::~BlockedCloseWatch()
{
    if (m_installed && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool BlockedCloseWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || !m_window)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* request = static_cast<const xcb_client_message_event_t*>(message);
    if (request->format != 32 || request->type != m_protocols || request->data.data32[0] != m_deleteWindow)
        return false;
    const QWindow* handle = m_window->window()->windowHandle();
    if (!handle || request->window != xcb_window_t(handle->winId()))
        return false;
    // With nothing modal up the toolkit hands the request to the window itself.
    if (!QGuiApplication::modalWindow() || QGuiApplication::modalWindow() == handle)
        return false;
    // Run at once rather than from a later turn of the event loop: heard in the pass's last
    // turn, a deferred close would run after the pass, inside whatever the pass's caller shows
    // next (the message naming refused files), before the added rows are saved.
    m_onClose();
    return true;
}
