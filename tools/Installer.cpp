// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "tools/Installer.h"

#include "foundation/IconResources.h"
#include "foundation/RegistryRoutines.h"
#include "foundation/mdlFileSystem.h"
#include "foundation/mdlModes.h"
#include "tools/InstallerDefaults.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QtEndian>

#include <cmath>

namespace {

// Creates any missing parent folders first, then writes the bytes atomically. The result of mkpath
// is ignored because a folder that could not be made shows up as a failed write.
bool writeNew(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return WriteFileAtomically(path, bytes);
}

// The settings of one root, written in turn. Once the store refuses a write (a settings file
// that is a pipe, a link that leads nowhere, a read-only folder), every later one would be
// refused for the same reason: it is told once, with the file and that reason, and the rest of
// the root is left alone.
class SettingsWriter {
public:
    // Keeps a reference to the report, so the report must outlive the writer. Each root gets its
    // own writer, so a refusal in one root does not stop the other.
    SettingsWriter(int32_t root, InstallReport& report) : m_root(root), m_report(report) {}

    // Does nothing once this writer has been refused. A key that already exists is neither
    // recorded nor changed.
    void ensureKey(const QString& path)
    {
        if (m_refused)
            return;
        RegistryRoutines reg;
        reg.hkey(m_root);
        reg.KeyRoot(path);
        if (reg.KeyExists())
            return;
        // CreateKey signals success by returning the string "0". Any other return counts as a
        // refusal.
        if (reg.CreateKey(QString()) == QLatin1String("0"))
            m_report.createdKeys.append(path);
        else
            refused(QStringLiteral("the key ") + path);
    }

    // A value that already reads back as valid is kept as it is, whatever its content. That is how
    // a rerun leaves the user's settings untouched.
    void ensureValue(const QString& key, const QString& section, const QString& name, const QString& value)
    {
        if (m_refused)
            return;
        RegistryRoutines reg;
        reg.hkey(m_root);
        reg.KeyRoot(key);
        reg.Subkey(section);
        if (reg.GetRegistryValue(name).isValid())
            return;
        // The value is always stored as a string, and the report records it as "section\name".
        if (reg.SetRegistryValue(name, value, platform::REG_SZ))
            m_report.writtenValues.append(section + QLatin1Char('\\') + name);
        else
            refused(section + QLatin1Char('\\') + name);
    }

private:
    // Builds one error from the hive's file location and its last error. If the hive has neither,
    // it falls back to the root's name and a generic reason.
    void refused(const QString& what)
    {
        m_refused = true;
        platform::RegistryHive* hive = platform::registryHive(m_root);
        const QString where = hive && !hive->location().isEmpty() ? hive->location() : platform::registryRootName(m_root);
        const QString why = hive && !hive->lastError().isEmpty() ? hive->lastError() : QStringLiteral("the store refused it");
        // A reason that names the file already says where.
        const QString file = why.contains(where) ? QStringLiteral("Cannot write the settings")
                                                 : QStringLiteral("Cannot write the settings file '") + where + QLatin1Char('\'');
        // For example: "Cannot write the settings file 'X' (at the key K): reason".
        m_report.errors.append(file + QStringLiteral(" (at ") + what + QStringLiteral("): ") + why);
    }

    int32_t m_root;
    InstallReport& m_report;
    bool m_refused = false;
};

}  // namespace

QByteArray MakeNotifySound()
{
    constexpr int rate = 22050;
    constexpr double seconds = 0.5;
    // At 22050 Hz, 0.5 s gives 11025 frames, and at two bytes each that makes 22050 bytes of PCM.
    const int frames = static_cast<int>(rate * seconds);
    QByteArray pcm(frames * 2, '\0');
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        // The first 0.2 s plays at 880 Hz and the rest at 1318.5 Hz. sinceNote restarts the decay
        // when the second note begins.
        const double f = t < 0.2 ? 880.0 : 1318.5;
        const double sinceNote = t < 0.2 ? t : t - 0.2;
        // The tone decays as exp(-6·s) and ramps up linearly over the first 200 frames. The peak
        // of 12000 stays below the 16-bit limit of 32767.
        const double env = std::exp(-6.0 * sinceNote) * std::min(1.0, i / 200.0);
        const auto s = static_cast<qint16>(std::lround(12000.0 * env * std::sin(2 * M_PI * f * t)));
        qToLittleEndian(s, pcm.data() + 2 * i);
    }
    QByteArray wav;
    auto u32 = [&](quint32 v) { char b[4]; qToLittleEndian(v, b); wav.append(b, 4); };
    auto u16 = [&](quint16 v) { char b[2]; qToLittleEndian(v, b); wav.append(b, 2); };
    wav += "RIFF";
    // The RIFF size counts everything after this field: "WAVE" (4) plus the fmt chunk (24) plus
    // the data header (8) is 36, plus the PCM. Here that is 36 + 22050 = 22086.
    u32(36 + pcm.size());
    wav += "WAVEfmt ";
    // The fmt chunk is 16 bytes: format 1 (PCM), one channel, the rate, a byte rate of 44100, a
    // block align of 2 and 16 bits per sample.
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    wav += "data";
    u32(pcm.size());
    return wav + pcm;
}

InstallReport RunInstaller(const QString& programFolder, const QString& resourcesFolder)
{
    InstallReport report;
    InitProductConfig();

    const QString root = SettingsKeyRoot();
    SettingsWriter machine(platform::HKEY_LOCAL_MACHINE, report);
    machine.ensureKey(root);
    for (const QString& section : InstallerSections())
        machine.ensureKey(root + QLatin1Char('\\') + section);
    SettingsWriter user(platform::HKEY_CURRENT_USER, report);
    user.ensureKey(QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"));

    // Values go in after the keys and through the same machine writer. If creating a key was
    // refused, every value is skipped.
    for (const InstallerValue& v : InstallerDefaultValues())
        machine.ensureValue(root, v.section, v.name, v.value);
    // A damaged settings file (an empty one among them) was set aside by the first write to it
    // and written anew with what could be read from it.
    for (const platform::SetAsideSettings& s : platform::setAsideDamagedSettings())
        if (!s.copy.isEmpty())
            report.setAside.append(s.file + QStringLiteral(" was damaged and was set aside as ") + s.copy);

    // Only this failure ends the run early. The settings results already gathered stay in the
    // report.
    if (!QDir().mkpath(programFolder)) {
        report.errors.append(QStringLiteral("Cannot create the program folder ") + programFolder);
        return report;
    }
    QDir().mkpath(programFolder + QStringLiteral("/Main"));
    QDir().mkpath(programFolder + QStringLiteral("/View"));

    // A missing or non-folder resources path skips copying without any error.
    if (!resourcesFolder.isEmpty() && QFileInfo(resourcesFolder).isDir()) {
        const QDir from(resourcesFolder);
        QDirIterator it(resourcesFolder, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString source = it.next();
            const QString rel = from.relativeFilePath(source);
            const QString target = programFolder + QLatin1Char('/') + rel;
            // Existing targets are skipped and not reported. A rerun therefore copies only what is
            // missing.
            if (QFileInfo::exists(target))
                continue;
            QDir().mkpath(QFileInfo(target).absolutePath());
            if (QFile::copy(source, target))
                report.copiedFiles.append(rel);
            else
                report.errors.append(QStringLiteral("Cannot copy ") + rel);
        }
    }

    const QString sound = QStringLiteral("sound/notify.wav");
    // Copying runs first, so a notify.wav supplied by the resources wins over the generated one.
    if (!QFileInfo::exists(programFolder + QLatin1Char('/') + sound)) {
        if (writeNew(programFolder + QLatin1Char('/') + sound, MakeNotifySound()))
            report.copiedFiles.append(sound);
        else
            report.errors.append(QStringLiteral("Cannot write ") + sound);
    }
    const QString trayIcon = QStringLiteral("SysIcon/systrayicon.ico");
    if (!QFileInfo::exists(programFolder + QLatin1Char('/') + trayIcon)) {
        QByteArray ico;
        QBuffer buffer(&ico);
        buffer.open(QIODevice::WriteOnly);
        // The 32-pixel icon is encoded as ICO into memory. A failure to encode and a failure to
        // write give the same error.
        if (IconResources::image(QStringLiteral("AAA"), 32).save(&buffer, "ICO")
            && writeNew(programFolder + QLatin1Char('/') + trayIcon, ico))
            report.copiedFiles.append(trayIcon);
        else
            report.errors.append(QStringLiteral("Cannot write ") + trayIcon);
    }
    return report;
}
