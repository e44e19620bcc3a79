// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// The suite runs as root, where every permission check passes: a test of what a user may not do
// proves nothing there. While one of these lives, the calling thread (and every thread it starts
// meanwhile) is the user "nobody" in the group "nogroup", with no supplementary groups: its real
// and effective ids are that user's, so access(), open() and rename() answer as they would for
// any user, and files it makes are that user's. The saved ids stay root's, which keeps root's
// capabilities permitted (not effective), so the destructor can become root again.
//
// The ids are changed with the raw system calls, not the C library's wrappers, which would change
// every thread of the process: threads started before (a thread pool's) stay root.
//
// Where the suite does not run as root there is no other user to become: `active()` is false and
// the test says so with GTEST_SKIP rather than passing as root would.
//
// Folders the test made as root (QTemporaryDir's are 0700) are not the user's: hand them over with
// `giveToUser(path)` before, or make them 0777, as the case needs.

#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDirIterator>
#include <QFile>
#include <QString>

class OrdinaryUser {
public:
    OrdinaryUser()
    {
        if (::geteuid() != 0 || ::getuid() != 0)
            return;
        const passwd* user = ::getpwnam("nobody");
        if (!user)
            return;
        m_uid = user->pw_uid;
        m_gid = user->pw_gid;
        m_groupCount = ::getgroups(kMaxGroups, m_groups);
        if (m_groupCount < 0)
            return;
        // Group first, while the thread still may change it; the user last.
        if (::syscall(SYS_setgroups, 0, nullptr) != 0)
            return;
        if (::syscall(SYS_setresgid, m_gid, m_gid, 0) != 0) {
            restoreGroups();
            return;
        }
        if (::syscall(SYS_setresuid, m_uid, m_uid, 0) != 0) {
            ::syscall(SYS_setresgid, 0, 0, 0);
            restoreGroups();
            return;
        }
        m_active = true;
    }
    ~OrdinaryUser()
    {
        if (!m_active)
            return;
        // The user first: becoming root again brings back the capabilities the rest needs.
        ::syscall(SYS_setresuid, 0, 0, 0);
        ::syscall(SYS_setresgid, 0, 0, 0);
        restoreGroups();
        // A change of ids makes the process undumpable, which hides /proc/self from root's tools.
        ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
    }
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;

    bool active() const { return m_active; }
    uid_t uid() const { return m_uid; }
    gid_t gid() const { return m_gid; }

    // Makes a file or folder root made the user's, before the switch.
    static bool giveToUser(const QString& path)
    {
        const passwd* user = ::getpwnam("nobody");
        return user && ::chown(QFile::encodeName(path).constData(), user->pw_uid, user->pw_gid) == 0;
    }
    // The same for a folder and everything in it (links themselves, not followed): a test's own
    // settings, lists and files become the user's, as a user's home is theirs.
    static bool giveTreeToUser(const QString& folder)
    {
        const passwd* user = ::getpwnam("nobody");
        if (!user || !giveToUser(folder))
            return false;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            if (::lchown(QFile::encodeName(it.next()).constData(), user->pw_uid, user->pw_gid) != 0)
                return false;
        return true;
    }

private:
    void restoreGroups() { ::syscall(SYS_setgroups, m_groupCount > 0 ? m_groupCount : 0, m_groups); }

    static constexpr int kMaxGroups = 64;
    gid_t m_groups[kMaxGroups]{};
    int m_groupCount = 0;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    bool m_active = false;
};
