// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "platform/RegistryHive.h"

#include "platform/LinkedWrite.h"
#include "platform/OwnSaveFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>
#include <map>
#include <sys/stat.h>
#include <utility>

namespace platform {

namespace {

// The first line toText writes and the first non-blank line fromText expects; any other first line
// counts as one damaged line, though fromText still reads it.
const QByteArray kHeader = "Windows Registry Editor Version 5.00";

// Escapes only backslash and double quote, each with a backslash, over the UTF-8 bytes: a"b
// becomes "a\"b". readQuoted undoes it by taking the byte after any backslash as it stands.
QByteArray quoted(const QString& text)
{
    QByteArray out = "\"";
    for (const char c : text.toUtf8()) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out + '"';
}

// Two lowercase hex digits per byte, joined by commas: bytes 0x0A 0xFF give "0a,ff". Three bytes
// per input byte is enough room for the output.
QByteArray hexList(const QByteArray& bytes)
{
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i)
            out += ',';
        out += QByteArray::number(static_cast<uchar>(bytes[i]), 16).rightJustified(2, '0');
    }
    return out;
}

// A REG_SZ that round-trips through the quoted form: one trailing NUL, no other NUL, no line
// breaks, valid UTF-8.
bool printableAsString(const RegData& d)
{
    // An empty REG_SZ, or one without its terminating NUL, falls through in toText to the
    // hex(type) form.
    if (d.type != REG_SZ || d.bytes.isEmpty() || !d.bytes.endsWith('\0'))
        return false;
    const QByteArray body = d.bytes.left(d.bytes.size() - 1);
    if (body.contains('\0') || body.contains('\n') || body.contains('\r'))
        return false;
    // Decoding replaces invalid UTF-8 sequences, so re-encoding differs from the body exactly when
    // the body is not valid UTF-8.
    return QString::fromUtf8(body).toUtf8() == body;
}

// Reads a quoted text starting at `pos` (on the opening quote); advances past the closing quote.
std::optional<QByteArray> readQuoted(const QByteArray& line, qsizetype& pos)
{
    // A backslash takes the next byte literally, whatever it is, so \n reads as n. A backslash at
    // the very end of the line is a cut line.
    if (pos >= line.size() || line[pos] != '"')
        return std::nullopt;
    QByteArray out;
    for (++pos; pos < line.size(); ++pos) {
        const char c = line[pos];
        if (c == '\\') {
            if (++pos >= line.size())
                return std::nullopt;
            out += line[pos];
        } else if (c == '"') {
            ++pos;
            return out;
        } else {
            out += c;
        }
    }
    return std::nullopt;  // no closing quote: a cut line
}

// A blank list is valid and gives no bytes, as in "hex:". Each comma-separated part must be one or
// two hex digits: "100" fails the size check, and an empty part, as in "0a,,ff", fails the
// conversion.
std::optional<QByteArray> parseHex(const QByteArray& list)
{
    QByteArray out;
    const QByteArray trimmed = list.trimmed();
    if (trimmed.isEmpty())
        return out;
    for (const QByteArray& part : trimmed.split(',')) {
        bool ok = false;
        const QByteArray p = part.trimmed();
        const uint v = p.toUInt(&ok, 16);
        if (!ok || p.size() > 2)
            return std::nullopt;
        out += static_cast<char>(v);
    }
    return out;
}

// Reads the part after '='. A quoted text becomes REG_SZ with a NUL appended, and only blanks may
// follow its closing quote. "dword:" takes up to eight hex digits and stores them little-endian:
// "dword:00000102" gives bytes 02 01 00 00. "hex:" is REG_BINARY, and "hex(7):61,00" is type 7
// with bytes 61 00.
std::optional<RegData> parseData(const QByteArray& text)
{
    if (text.startsWith('"')) {
        qsizetype pos = 0;
        auto s = readQuoted(text, pos);
        if (!s || !text.mid(pos).trimmed().isEmpty())
            return std::nullopt;
        return RegData{REG_SZ, *s + '\0'};
    }
    if (text.startsWith("dword:")) {
        bool ok = false;
        const QByteArray digits = text.mid(6).trimmed();
        const uint v = digits.toUInt(&ok, 16);
        if (!ok || digits.size() > 8)
            return std::nullopt;
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i)
            b[i] = static_cast<char>((v >> (8 * i)) & 0xff);
        return RegData{REG_DWORD, b};
    }
    uint32_t type = REG_BINARY;
    qsizetype colon = -1;
    if (text.startsWith("hex:")) {
        colon = 3;
    } else if (text.startsWith("hex(")) {
        // For "hex(7):", close is 5, so the type is the text between index 4 and 5, and the list
        // starts at colon + 1, index 7. "hex():" has no digits, so the conversion fails.
        const qsizetype close = text.indexOf("):");
        bool ok = false;
        if (close < 0)
            return std::nullopt;
        type = text.mid(4, close - 4).toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        colon = close + 1;
    } else {
        return std::nullopt;
    }
    auto bytes = parseHex(text.mid(colon + 1));
    if (!bytes)
        return std::nullopt;
    return RegData{type, *bytes};
}

}  // namespace

// Forward slashes become backslashes, and leading and trailing ones are dropped; inner doubles
// stay and case is kept: "/A//B/" gives A\\B. An empty result stands for the root.
QString HiveData::normalise(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (p.startsWith(QLatin1Char('\\')))
        p.remove(0, 1);
    while (p.endsWith(QLatin1Char('\\')))
        p.chop(1);
    return p;
}

// The root always exists. Keys are looked up by their lowercased path, so the lookup ignores case.
bool HiveData::keyExists(const QString& path) const
{
    const QString p = normalise(path);
    return p.isEmpty() || m_keys.contains(p.toLower());
}

// Makes every missing ancestor too, in order, so each ancestor precedes the key in m_order, which
// toText writes in. A key keeps the spelling it was first made with: making "Soft\App" when "soft"
// exists adds only "Soft\App".
void HiveData::createKey(const QString& path)
{
    const QString p = normalise(path);
    if (p.isEmpty())
        return;
    const QStringList parts = p.split(QLatin1Char('\\'));
    QString walk;
    for (const QString& part : parts) {
        walk = walk.isEmpty() ? part : walk + QLatin1Char('\\') + part;
        const QString lower = walk.toLower();
        if (!m_keys.contains(lower)) {
            m_keys.insert(lower, Key{walk, {}});
            m_order.append(lower);
        }
    }
}

// Refuses the root, an unknown key and a key with subkeys, so no key is ever left without its
// parent. The key's values go with it.
bool HiveData::deleteKey(const QString& path)
{
    const QString lower = normalise(path).toLower();
    if (lower.isEmpty() || !m_keys.contains(lower) || !subkeys(path).isEmpty())
        return false;
    m_keys.remove(lower);
    m_order.removeOne(lower);
    return true;
}

// The value name is compared ignoring case. The empty name is the default value, written as @.
std::optional<RegData> HiveData::value(const QString& path, const QString& name) const
{
    const auto it = m_keys.constFind(normalise(path).toLower());
    if (it == m_keys.cend())
        return std::nullopt;
    for (const auto& [n, d] : it->values)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return d;
    return std::nullopt;
}

// The key must already exist; none is made here. A value of the same name, in any case, is
// replaced in its place and keeps its first spelling; otherwise the value is appended.
bool HiveData::setValue(const QString& path, const QString& name, const RegData& data)
{
    const QString p = normalise(path);
    if (p.isEmpty())
        return false;  // the root of a hive holds keys only
    auto it = m_keys.find(p.toLower());
    if (it == m_keys.end())
        return false;
    for (auto& entry : it->values) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            entry.second = data;
            return true;
        }
    }
    it->values.append({name, data});
    return true;
}

// Answers with the Windows error codes the registry callers expect; an unknown key and an unknown
// value both give ERROR_FILE_NOT_FOUND.
int32_t HiveData::deleteValue(const QString& path, const QString& name)
{
    auto it = m_keys.find(normalise(path).toLower());
    if (it == m_keys.end())
        return ERROR_FILE_NOT_FOUND;
    for (qsizetype i = 0; i < it->values.size(); ++i) {
        if (it->values[i].first.compare(name, Qt::CaseInsensitive) == 0) {
            it->values.removeAt(i);
            return ERROR_SUCCESS;
        }
    }
    return ERROR_FILE_NOT_FOUND;
}

// Direct children only, in creation order, each as the last part of its stored spelling. With keys
// a, a\b and a\b\c, subkeys("A") gives b. For the root the prefix is empty, so the keys without a
// backslash match.
QStringList HiveData::subkeys(const QString& path) const
{
    const QString lower = normalise(path).toLower();
    const QString prefix = lower.isEmpty() ? QString() : lower + QLatin1Char('\\');
    QStringList out;
    for (const QString& k : m_order) {
        if (!k.startsWith(prefix) || k.size() == prefix.size())
            continue;
        const QString rest = k.mid(prefix.size());
        if (!rest.contains(QLatin1Char('\\')))
            out.append(m_keys.value(k).path.section(QLatin1Char('\\'), -1));
    }
    return out;
}

// An unknown key gives the empty values list of a default Key.
QList<QPair<QString, RegData>> HiveData::values(const QString& path) const
{
    return m_keys.value(normalise(path).toLower()).values;
}

QStringList HiveData::keys() const
{
    QStringList out;
    for (const QString& k : m_order)
        out.append(m_keys.value(k).path);
    return out;
}

// Writes the header, then one block per key in creation order, as [root\path]. The root itself
// holds no values and gets no block. Each value takes the first form that fits: a quoted text,
// dword (only exactly four bytes), hex:, or hex(type) with the type unpadded. Bytes 02 01 00 00 of
// a REG_DWORD give dword:00000102.
QByteArray HiveData::toText(const QString& rootName) const
{
    QByteArray out = kHeader + "\n";
    const QByteArray root = rootName.toUtf8();
    for (const QString& lower : m_order) {
        const Key& key = m_keys[lower];
        out += "\n[" + root + '\\' + key.path.toUtf8() + "]\n";
        for (const auto& [name, d] : key.values) {
            out += name.isEmpty() ? QByteArray("@") : quoted(name);
            out += '=';
            if (printableAsString(d)) {
                out += quoted(QString::fromUtf8(d.bytes.left(d.bytes.size() - 1)));
            } else if (d.type == REG_DWORD && d.bytes.size() == 4) {
                uint v = 0;
                for (int i = 3; i >= 0; --i)
                    v = (v << 8) | static_cast<uchar>(d.bytes[i]);
                out += "dword:" + QByteArray::number(v, 16).rightJustified(8, '0');
            } else if (d.type == REG_BINARY) {
                out += "hex:" + hexList(d.bytes);
            } else {
                out += "hex(" + QByteArray::number(d.type, 16) + "):" + hexList(d.bytes);
            }
            out += '\n';
        }
    }
    return out;
}

// Reads what it can and counts each line it cannot take in damagedLines. A caller tells a clean
// file from a damaged one by that count alone.
HiveData HiveData::fromText(const QByteArray& text, const QString& rootName, int* damagedLines)
{
    HiveData data;
    int damaged = 0;
    const QByteArray rootPrefix = rootName.toUtf8().toLower() + '\\';
    QString current;        // key of the block being read; empty before the first
    bool inForeign = false;  // a block of another root or an unreadable key line

    // Join continuation lines (a hex list may wrap with a trailing backslash).
    QList<QByteArray> lines;
    QByteArray pending;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!pending.isEmpty())
            line = pending + line.trimmed();
        pending.clear();
        if (line.endsWith('\\') && line.contains("=hex")) {
            pending = line.left(line.size() - 1);
            continue;
        }
        lines.append(line);
    }
    if (!pending.isEmpty())
        lines.append(pending);

    bool first = true;
    for (const QByteArray& raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (first) {
            first = false;
            // Without the header the first line counts damaged but is still read below as an
            // ordinary line.
            if (line == kHeader)
                continue;
            ++damaged;  // no header: read on, but the file is not what we wrote
        }
        if (line.startsWith(';'))
            continue;
        if (line.startsWith('[')) {
            inForeign = true;
            // Deletion blocks ([-...]) and unclosed key lines are not taken. inForeign stays set,
            // so every value line up to the next good key line counts as damaged.
            if (!line.endsWith(']') || line.startsWith("[-")) {
                ++damaged;
                continue;
            }
            const QByteArray inner = line.mid(1, line.size() - 2);
            // The key must lie under this hive's root, with any case. [root] alone lacks the
            // backslash of the prefix and counts as damaged.
            if (!inner.toLower().startsWith(rootPrefix) || inner.contains('\0')) {
                ++damaged;
                continue;
            }
            const QByteArray pathBytes = inner.mid(rootPrefix.size());
            const QString path = QString::fromUtf8(pathBytes);
            // A key path that is not valid UTF-8, or that normalises to nothing, is refused.
            if (path.toUtf8() != pathBytes || normalise(path).isEmpty()) {
                ++damaged;
                continue;
            }
            current = normalise(path);
            data.createKey(current);
            inForeign = false;
            continue;
        }
        // A value line before any key, or inside a refused block, is damaged.
        if (inForeign || current.isEmpty()) {
            ++damaged;
            continue;
        }
        QString name;
        qsizetype pos = 0;
        // @ names the default value, whose name is empty.
        if (line.startsWith('@')) {
            pos = 1;
        } else {
            auto n = readQuoted(line, pos);
            if (!n || QString::fromUtf8(*n).toUtf8() != *n) {
                ++damaged;
                continue;
            }
            name = QString::fromUtf8(*n);
        }
        if (pos >= line.size() || line[pos] != '=') {
            ++damaged;
            continue;
        }
        auto d = parseData(line.mid(pos + 1).trimmed());
        if (!d) {
            ++damaged;
            continue;
        }
        // The key exists, since createKey ran for its header. A later line with the same name, in
        // any case, replaces the earlier one.
        data.setValue(current, name, *d);
    }
    // Not even the header: an empty file (or one of blanks) is no file this class wrote. It is
    // set aside and written anew like any other damage, so nobody mistakes it for settings
    // that were simply never made.
    if (first)
        ++damaged;
    if (damagedLines)
        *damagedLines = damaged;
    return data;
}

// ---------------------------------------------------------------------------------------------

FileHive::FileHive(QString filePath, QString rootName)
    : m_file(std::move(filePath)), m_rootName(std::move(rootName))
{
}

// Missing empties `out`; Unreadable leaves it as it was; Damaged still fills it with what could be
// read.
FileHive::LoadResult FileHive::load(HiveData& out) const
{
    QFile f(m_file);
    if (!f.exists()) {
        out = HiveData();
        return LoadResult::Missing;
    }
    // A pipe or device here would hold the program at its start: only a file is read.
    if (!QFileInfo(m_file).isFile())
        return LoadResult::Unreadable;
    if (!f.open(QIODevice::ReadOnly))
        return LoadResult::Unreadable;
    int damaged = 0;
    out = HiveData::fromText(f.readAll(), m_rootName, &damaged);
    return damaged ? LoadResult::Damaged : LoadResult::Ok;
}

// Gives an empty string when the key exists; otherwise a phrase that follows the file's name. The
// file is read afresh, not from the cache. Checks run in order: nothing at the name, a link that
// leads nowhere, a folder, a pipe, another non-regular file, an unreadable file, an empty or blank
// file, then damage.
QString FileHive::missingKeyReason(const QString& path)
{
    const NameLead lead = LeadOf(m_file);
    if (!lead.present)
        return QStringLiteral("does not exist");
    if (!lead.leads)
        return QStringLiteral("is a symbolic link that leads nowhere");
    if (S_ISDIR(lead.led.st_mode))
        return QStringLiteral("is a folder, not a file");
    if (S_ISFIFO(lead.led.st_mode))
        return QStringLiteral("is a named pipe, not a regular file");
    if (!S_ISREG(lead.led.st_mode))
        return QStringLiteral("is not a regular file");
    QFile f(m_file);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot be read: ") + f.errorString();
    const QByteArray text = f.readAll();
    if (text.trimmed().isEmpty())
        return text.isEmpty() ? QStringLiteral("is empty") : QStringLiteral("holds nothing but blanks");
    int damaged = 0;
    const HiveData data = HiveData::fromText(text, m_rootName, &damaged);
    if (data.keyExists(path))
        return {};
    const QString key = m_rootName + QLatin1Char('\\') + path;
    if (damaged)
        return QStringLiteral("is damaged, and the key '") + key + QStringLiteral("' is not among what could be read from it");
    return QStringLiteral("holds no key '") + key + QLatin1Char('\'');
}

// The file is read again only when its size or modification time, in milliseconds, differs from
// the recorded ones. A missing file records -1 for both.
const HiveData& FileHive::snapshot()
{
    const QFileInfo info(m_file);
    const qint64 size = info.exists() ? info.size() : -1;
    const qint64 time = info.exists() ? info.lastModified().toMSecsSinceEpoch() : -1;
    if (size != m_cacheSize || time != m_cacheTime) {
        HiveData fresh;
        // An unreadable file reads as empty keys; writes refuse it (see modify).
        if (load(fresh) == LoadResult::Unreadable)
            fresh = HiveData();
        m_cache = std::move(fresh);
        m_cacheSize = size;
        m_cacheTime = time;
    }
    return m_cache;
}

namespace {
// Copies of damaged files made since start-up asked last (setAsideDamagedSettings).
QList<SetAsideSettings>& setAside()
{
    // Filled by modify when it copies a damaged file aside, and emptied by
    // setAsideDamagedSettings.
    static QList<SetAsideSettings> list;
    return list;
}
}  // namespace

// Records the reason for lastError and gives false, so each failure returns in one line.
bool FileHive::fail(const QString& reason)
{
    m_lastError = reason;
    return false;
}

// The one path by which a FileHive writes. It checks the link, makes the folder and takes the lock
// file. Then it rereads the file under the lock rather than using the cache, so a write made
// meanwhile by another process is kept. It applies `change`, copies a damaged file aside, writes
// the whole hive through OwnSaveFile and refreshes the cache.
template <class Change>
bool FileHive::modify(Change&& change)
{
    m_lastError.clear();
    // Nobody was asked about a link at the settings file that leads elsewhere: it stays, and
    // nothing is written where it points. A link to a file is written through.
    if (LinkAtPath(m_file) == LinkAt::Elsewhere)
        return fail(LinkRefusal(m_file));
    const QFileInfo info(m_file);
    // Cleared so that a failure which sets no errno reports EACCES rather than a stale number.
    errno = 0;
    if (!QDir().mkpath(info.absolutePath()))
        return fail(info.absolutePath() + QStringLiteral(": ") + qt_error_string(errno ? errno : EACCES));
    QLockFile lock(m_file + QStringLiteral(".lock"));
    // A lock older than ten seconds counts as stale and is taken over; otherwise tryLock waits up
    // to five seconds. LockFailedError means someone holds it.
    lock.setStaleLockTime(10000);
    errno = 0;
    if (!lock.tryLock(5000)) {
        const int err = errno;
        if (lock.error() == QLockFile::LockFailedError)
            return fail(QStringLiteral("another program holds its lock file '") + m_file + QStringLiteral(".lock'"));
        return fail(QStringLiteral("the lock file '") + m_file + QStringLiteral(".lock' cannot be made: ") +
                    qt_error_string(err ? err : EACCES));
    }
    HiveData data;
    const LoadResult loaded = load(data);
    // An unreadable file is never replaced. Opening the probe serves only to get the system's
    // reason for the message.
    if (loaded == LoadResult::Unreadable) {
        if (!QFileInfo(m_file).isFile())
            return fail(QStringLiteral("it is not a regular file"));
        QFile probe(m_file);
        probe.open(QIODevice::ReadOnly);
        return fail(QStringLiteral("it cannot be read: ") + probe.errorString());  // never replace what we could not read
    }
    // A change that declines writes nothing, and lastError stays empty because it was cleared
    // above: deleteKey of an unknown key ends here.
    if (!change(data))
        return false;
    if (loaded == LoadResult::Damaged) {
        const QString aside = m_file + QStringLiteral(".damaged-")
            + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
        QFile source(m_file);
        if (!source.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("no copy of it could be made: ") + source.errorString());
        const QByteArray bytes = source.readAll();
        QFile copy(aside);
        if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            return fail(QStringLiteral("no copy of it could be made as '") + aside + QStringLiteral("': ") + copy.errorString());
        if (copy.write(bytes) != bytes.size()) {
            const QString why = copy.errorString();
            copy.remove();
            return fail(QStringLiteral("no copy of it could be made as '") + aside + QStringLiteral("': ") + why);
        }
        copy.close();
        setAside().append(SetAsideSettings{m_file, aside, {}});
    }
    // Written straight to the file: a write a full disk refuses fails here, before the rename,
    // and the settings stay whole.
    OwnSaveFile out(m_file);
    // The reason of whichever of the three steps failed; the target stays as it was.
    if (!out.open() || !out.write(data.toText(m_rootName)) || !out.commit())
        return fail(out.errorString());
    // The cache takes what was just written, with the file's new size and time, so the next
    // snapshot does not read it again.
    m_cache = std::move(data);
    const QFileInfo written(m_file);
    m_cacheSize = written.size();
    m_cacheTime = written.lastModified().toMSecsSinceEpoch();
    return true;
}

// Does nothing unless the file loads as Damaged. Then an empty change rewrites it, which copies it
// aside first and keeps what could be read. Gives the copy's path, or an empty string with
// lastError set when no copy was recorded.
QString FileHive::setAsideIfDamaged()
{
    m_lastError.clear();
    HiveData data;
    if (load(data) != LoadResult::Damaged)
        return {};
    const qsizetype before = setAside().size();
    // Writing the values that survive sets the damaged file aside first.
    modify([](HiveData&) { return true; });
    // modify says nothing of the copy, so a longer list tells whether this call made one.
    return setAside().size() > before ? setAside().last().copy : QString();
}

bool FileHive::keyExists(const QString& path) { return snapshot().keyExists(path); }

// Skips the write only when the cached key exists and the file does too. A missing file is written
// even for an existing key, and for the root that means a file of just the header.
bool FileHive::createKey(const QString& path)
{
    if (snapshot().keyExists(path) && QFileInfo::exists(m_file))
        return true;
    return modify([&](HiveData& d) { d.createKey(path); return true; });
}

// False both when the key may not be deleted (lastError empty) and when the write fails (lastError
// set).
bool FileHive::deleteKey(const QString& path)
{
    return modify([&](HiveData& d) { return d.deleteKey(path); });
}

std::optional<RegData> FileHive::value(const QString& path, const QString& name)
{
    return snapshot().value(path, name);
}

bool FileHive::setValue(const QString& path, const QString& name, const RegData& data)
{
    return modify([&](HiveData& d) { return d.setValue(path, name, data); });
}

int32_t FileHive::deleteValue(const QString& path, const QString& name)
{
    // A missing value gives ERROR_FILE_NOT_FOUND and nothing is written. A found value whose write
    // fails gives ERROR_WRITE_FAULT. So does a failure before the change runs, since status then
    // keeps its first value.
    int32_t status = ERROR_SUCCESS;
    const bool written = modify([&](HiveData& d) {
        status = d.deleteValue(path, name);
        return status == ERROR_SUCCESS;
    });
    if (status == ERROR_SUCCESS && !written)
        return ERROR_WRITE_FAULT;
    return status;
}

QStringList FileHive::subkeys(const QString& path) { return snapshot().subkeys(path); }

QList<QPair<QString, RegData>> FileHive::values(const QString& path) { return snapshot().values(path); }

// ---------------------------------------------------------------------------------------------

namespace {
// Owns one hive per root handle, for as long as the process runs or until resetRegistryHives.
struct Roots {
    std::map<int32_t, std::unique_ptr<RegistryHive>> hives;
};
Roots& roots()
{
    static Roots r;
    return r;
}
}  // namespace

QString settingsFolder()
{
    // The user's generic configuration location as QStandardPaths reports it, with a folder of the
    // program's own.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Quillmere");
}

QString registryRootName(int32_t hkey)
{
    switch (hkey) {
    case HKEY_CLASSES_ROOT: return QStringLiteral("HKEY_CLASSES_ROOT");
    case HKEY_CURRENT_USER: return QStringLiteral("HKEY_CURRENT_USER");
    case HKEY_LOCAL_MACHINE: return QStringLiteral("HKEY_LOCAL_MACHINE");
    case HKEY_USERS: return QStringLiteral("HKEY_USERS");
    default: return {};
    }
}

RegistryHive* registryHive(int32_t hkey)
{
    // Only these two roots have a hive; any other gets null. The FileHive is made on first use, as
    // <settings folder>/HKEY_CURRENT_USER.reg with that root name.
    if (hkey != HKEY_CURRENT_USER && hkey != HKEY_LOCAL_MACHINE)
        return nullptr;
    auto& slot = roots().hives[hkey];
    if (!slot) {
        const QString name = registryRootName(hkey);
        slot = std::make_unique<FileHive>(settingsFolder() + QLatin1Char('/') + name + QStringLiteral(".reg"), name);
    }
    return slot.get();
}

// Destroys the hives, so any pointer registryHive or useMemoryRegistry handed out must not be used
// afterwards.
void resetRegistryHives() { roots().hives.clear(); }

QList<SetAsideSettings> setAsideDamagedSettings()
{
    QList<SetAsideSettings> kept;
    // The dynamic_cast is null for memory hives, which are skipped. Only a root that made no copy
    // and has an error is reported as a failure.
    for (const int32_t hkey : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        auto* file = dynamic_cast<FileHive*>(registryHive(hkey));
        if (file && file->setAsideIfDamaged().isEmpty() && !file->lastError().isEmpty())
            kept.append(SetAsideSettings{file->filePath(), {}, file->lastError()});
    }
    // Copies made by any write since the last call come first, followed by the failures; the
    // shared list is emptied.
    return std::exchange(setAside(), {}) + kept;
}

QPair<MemoryHive*, MemoryHive*> useMemoryRegistry()
{
    auto lm = std::make_unique<MemoryHive>();
    auto cu = std::make_unique<MemoryHive>();
    QPair<MemoryHive*, MemoryHive*> out{lm.get(), cu.get()};
    // Replaces and destroys any hives in place; the raw pointers returned stay owned by roots().
    roots().hives[HKEY_LOCAL_MACHINE] = std::move(lm);
    roots().hives[HKEY_CURRENT_USER] = std::move(cu);
    return out;
}

}  // namespace platform
