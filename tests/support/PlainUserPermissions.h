// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// The tests run as root, and root reads a folder of mode 000 all the same: a file inside it never
// shows the "Permission denied" a user gets. While one of these lives, the calling thread, and
// every thread it starts meanwhile, answers to file permissions as any user does: it drops the
// two capabilities that override them from its effective set (the permitted set keeps them, so
// the destructor takes them back). Files root owns stay readable through their owner bits.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class PlainUserPermissions {
public:
    PlainUserPermissions()
    {
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        m_header.pid = 0;
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            lowered[cap / 32].effective &= ~(1u << (cap % 32));
        m_lowered = ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~PlainUserPermissions()
    {
        if (m_lowered)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    PlainUserPermissions(const PlainUserPermissions&) = delete;
    PlainUserPermissions& operator=(const PlainUserPermissions&) = delete;

private:
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
    bool m_lowered = false;
};
