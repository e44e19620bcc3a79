// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// The two makers of a data burn's image (libisofs, or the disc-mastering tool for UDF), and what
// the names on the disc become.
#include "components/cd/DataImageFeeds.h"

#include "components/cd/BurnParts.h"
#include "components/cd/LibburnSession.h"
#include "components/cd/MasteringTool.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <functional>
#include <mutex>

// libburn declares itself inside namespace burn for C++ callers; libisofs names the source it
// hands out at global scope. It is the same C struct.
using namespace burn;

namespace cd {

namespace {

constexpr int kJolietVolumeChars = 16;  // a Joliet volume id holds 16 UCS-2 characters

QString isoError(int code)
{
    const char* m = iso_error_to_msg(code);
    return m ? QString::fromLocal8Bit(m) : QStringLiteral("error %1").arg(code);
}

// The image libisofs makes of a prepared tree.
class LibraryFeed final : public ImageFeed {
public:
    LibraryFeed(IsoImage* image, IsoWriteOpts* opts) : m_image(image), m_opts(opts) {}
    burn::burn_source* open(QString* error) override
    {
        ::burn_source* source = nullptr;
        std::lock_guard<std::mutex> lock(g_libraryLock);
        const int r = iso_image_create_burn_source(m_image, m_opts, &source);
        if (r < 0 || !source) {
            *error = isoError(r);
            return nullptr;
        }
        return reinterpret_cast<burn::burn_source*>(source);
    }

private:
    IsoImage* m_image;
    IsoWriteOpts* m_opts;
};

// The image the disc-mastering tool writes into a pipe.
class ToolFeed final : public ImageFeed {
public:
    ToolFeed(const QStringList& args, const std::atomic<bool>& stop) : m_args(args), m_stop(stop) {}
    burn::burn_source* open(QString* error) override
    {
        const qint64 bytes = MasteringTool::ImageBytes(m_args, error);
        if (bytes < 0 || !m_tool.Start(m_args, error))
            return nullptr;
        m_bytes = bytes;
        auto* own = new OwnSource;
        // A stopped burn reads no further, so a tool that stalls cannot hold it up.
        own->read = [this](unsigned char* buffer, int size) {
            const int n = m_stop.load() ? -1 : m_tool.Read(buffer, size);
            if (n > 0)
                m_delivered += n;
            return n;
        };
        own->size = [bytes] { return off_t(bytes); };
        return makeSource(own);
    }
    bool endedWell(QString* error) override
    {
        if (!m_tool.Finish(error))
            return false;
        // The drive pads a short track; an image short of what the tool promised is no disc.
        if (m_delivered < m_bytes) {
            *error = QStringLiteral("the disc-mastering tool %1 wrote %2 of the image's %3 bytes.")
                         .arg(MasteringTool::Program()).arg(qint64(m_delivered)).arg(m_bytes);
            return false;
        }
        return true;
    }
    void drop() override { m_tool.Kill(); }

private:
    QStringList m_args;
    const std::atomic<bool>& m_stop;
    MasteringTool m_tool;
    qint64 m_bytes = 0;
    std::atomic<qint64> m_delivered{0};  // read on the drive's thread
};

// Says where the volume name could not be written as it stands. `eachTree`: every reader sees
// the names given (the mastering tool's); else readers of Joliet names see only the Joliet one.
void noteVolume(const DataImageSpec& spec, const QString& joliet, const QString& others, bool eachTree, const BurnCallbacks& cb)
{
    const bool jolietWhole = spec.joliet && joliet == spec.volumeName;
    const bool othersWhole = others == spec.volumeName;
    const bool say = eachTree ? !othersWhole || (spec.joliet && !jolietWhole) : !othersWhole && !jolietWhole;
    if (!cb.notice || !say)
        return;
    cb.notice(spec.joliet ? QStringLiteral("The volume name '%1' is longer than a disc's volume name can be: "
                                           "readers of Joliet names see '%2', others '%3'.")
                                .arg(spec.volumeName, joliet, others)
                          : QStringLiteral("The volume name '%1' is written as '%2'.").arg(spec.volumeName, others));
}

// The volume name the mastering tool writes into every tree: 32 bytes at most, whole
// characters, none it cannot encode.
QString toolVolumeName(const QString& volumeName)
{
    QString name;
    for (const QChar c : JolietCharacters(volumeName)) {
        if ((name + c).toUtf8().size() > 32)
            break;
        name += c;
    }
    return name;
}

// A graft point's half: "\" and "=" are the tool's own there.
QString graftEscaped(QString text)
{
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('='), QStringLiteral("\\="));
    return text;
}

// The mastering tool's arguments for an image of ISO 9660 (which it always writes), Joliet when
// asked, and UDF, every file at the root under its disc name.
QStringList toolArguments(const DataImageSpec& spec, const QString& volume, const QStringList& discNames)
{
    QStringList args{QStringLiteral("-input-charset"), QStringLiteral("utf-8"), QStringLiteral("-iso-level"), QStringLiteral("2"),
                     QStringLiteral("-follow-links"), QStringLiteral("-graft-points"), QStringLiteral("-udf"),
                     QStringLiteral("-V"), volume};
    if (spec.joliet)
        args << QStringLiteral("-R") << QStringLiteral("-J") << QStringLiteral("-joliet-long");
    if (!spec.applicationId.isEmpty())
        args << QStringLiteral("-A") << spec.applicationId.left(128);
    if (!spec.publisherId.isEmpty())
        args << QStringLiteral("-publisher") << spec.publisherId.left(128);
    for (int i = 0; i < spec.files.size(); ++i)
        args << QLatin1Char('/') + graftEscaped(discNames.at(i)) + QLatin1Char('=') +
                    graftEscaped(QFileInfo(spec.files.at(i)).absoluteFilePath());
    return args;
}

// The Joliet names of the files, in the order of the list, from the image's root folder; "" where
// one is not known. The files' data lie in the order of the list, so the n-th extent is the n-th
// file's.
QStringList namesInListOrder(const QStringList& files, const QList<DiscEntry>& root)
{
    QList<DiscEntry> entries;
    for (const DiscEntry& e : root)
        if (!e.folder)
            entries << e;
    std::stable_sort(entries.begin(), entries.end(), [](const DiscEntry& a, const DiscEntry& b) { return a.sector < b.sector; });
    QStringList out;
    bool inOrder = entries.size() == files.size();
    for (int i = 0; inOrder && i < files.size(); ++i)
        inOrder = entries.at(i).bytes == QFileInfo(files.at(i)).size();
    if (inOrder) {
        for (const DiscEntry& e : entries)
            out << e.name;
        return out;
    }
    // Empty files share their place: such a list is matched by the names files would have
    // alone on a disc, where the image holds them.
    QSet<QString> held;
    for (const DiscEntry& e : entries)
        held.insert(e.name);
    for (const QString& f : files) {
        const QString alone = JolietName(QFileInfo(f).fileName());
        out << (held.contains(alone) ? alone : QString());
    }
    return out;
}

// Puts every file of the list on the disc in turn: a stop ends the round, the caller hears of
// each file, and a file that cannot be read is refused before anything is written. `put` adds
// file i and answers a refusal, or nothing.
std::optional<BurnResult> putEachFile(const DataImageSpec& spec, const BurnCallbacks& cb, const std::atomic<bool>& stop,
                                      const std::function<std::optional<BurnResult>(int, const QFileInfo&)>& put)
{
    for (int i = 0; i < spec.files.size(); ++i) {
        const QString& f = spec.files.at(i);
        if (stop.load())
            return stopped();
        if (cb.adding)
            cb.adding(f);
        const QFileInfo fi(f);
        if (!fi.isFile() || !fi.isReadable())
            return failed(errInputUnreadable, QStringLiteral("The file cannot be read: ") + f);
        if (std::optional<BurnResult> refused = put(i, fi))
            return refused;
    }
    return std::nullopt;
}

}  // namespace

burn::burn_source* watchNames(burn::burn_source* inner, JolietRootReader* names)
{
    auto* own = new OwnSource;
    own->read = [inner, names](unsigned char* buffer, int size) {
        const int n = inner->read ? inner->read(inner, buffer, size) : inner->read_xt(inner, buffer, size);
        if (n > 0)
            names->feed(buffer, n);
        return n;
    };
    own->size = [inner] { return inner->get_size(inner); };
    own->cancel = [inner] {
        if (inner->version >= 1 && inner->cancel)
            inner->cancel(inner);
    };
    own->release = [inner] { burn_source_free(inner); };
    return makeSource(own);
}

std::optional<BurnResult> toolFeed(const DataImageSpec& spec, const QStringList& names, const BurnCallbacks& cb,
                                   const std::atomic<bool>& stop, QStringList* discNames, std::unique_ptr<ImageFeed>* feed)
{
    const QString volume = toolVolumeName(spec.volumeName);
    noteVolume(spec, volume.left(kJolietVolumeChars), volume, true, cb);
    QStringList seen;
    const std::optional<BurnResult> refused = putEachFile(spec, cb, stop, [&](int i, const QFileInfo&) -> std::optional<BurnResult> {
        if (seen.contains(names.at(i)))
            return failed(errInputUnreadable, QStringLiteral("The file ") + spec.files.at(i) +
                                                  QStringLiteral(" cannot be put on the disc: another file of that name is on it."));
        seen << names.at(i);
        return std::nullopt;
    });
    if (refused)
        return refused;
    *discNames = MasteringToolNames(names, spec.joliet);
    *feed = std::make_unique<ToolFeed>(toolArguments(spec, volume, *discNames), stop);
    return std::nullopt;
}

std::optional<BurnResult> libraryFeed(const DataImageSpec& spec, const QStringList& names, const BurnCallbacks& cb,
                                      const std::atomic<bool>& stop, Image& img, std::unique_ptr<ImageFeed>* feed)
{
    std::lock_guard<std::mutex> lock(g_libraryLock);
    const QByteArray volume = spec.volumeName.toUtf8();
    const int made = iso_image_new(volume.constData(), &img.image);
    if (made < 0)
        return failed(errCannotWrite, QStringLiteral("The disc image cannot be made: ") + isoError(made));
    iso_image_set_volume_id(img.image, volume.constData());
    noteVolume(spec, spec.volumeName.left(kJolietVolumeChars), IsoVolumeId(spec.volumeName), false, cb);
    iso_image_set_application_id(img.image, spec.applicationId.toUtf8().constData());
    iso_image_set_publisher_id(img.image, spec.publisherId.toUtf8().constData());
    iso_tree_set_follow_symlinks(img.image, 1);
    // The library cuts a long Joliet name a character later than the mastering tool can:
    // such a file gets a twin of the same data that only the Joliet tree shows, under the
    // name both engines give it.
    const QStringList joliet = spec.joliet ? MasteringToolNames(names, true) : QStringList();
    const std::optional<BurnResult> refused = putEachFile(spec, cb, stop, [&](int i, const QFileInfo& fi) -> std::optional<BurnResult> {
        IsoNode* node = nullptr;
        const int r = iso_tree_add_node(img.image, iso_image_get_root(img.image), QFile::encodeName(fi.absoluteFilePath()).constData(), &node);
        if (r < 0)
            return failed(errInputUnreadable, QStringLiteral("The file ") + spec.files.at(i) + QStringLiteral(" cannot be put on the disc: ") + isoError(r));
        // The files' data follow the order of the list, which tells the image's names apart
        // when it is read back.
        iso_node_set_sort_weight(node, int(spec.files.size() - i));
        if (!joliet.isEmpty() && joliet.at(i) != JolietCharacters(names.at(i))) {
            IsoNode* twin = nullptr;
            const int t = iso_tree_add_new_node(img.image, iso_image_get_root(img.image), joliet.at(i).toUtf8().constData(),
                                                QFile::encodeName(fi.absoluteFilePath()).constData(), &twin);
            if (t < 0)
                return failed(errInputUnreadable, QStringLiteral("The file ") + spec.files.at(i) + QStringLiteral(" cannot be put on the disc: ") + isoError(t));
            iso_node_set_hidden(node, LIBISO_HIDE_ON_JOLIET);
            iso_node_set_hidden(twin, LIBISO_HIDE_ON_RR | LIBISO_HIDE_ON_1999);
            iso_node_set_sort_weight(twin, int(spec.files.size() - i));
        }
        return std::nullopt;
    });
    if (refused)
        return refused;
    iso_write_opts_new(&img.opts, 0);
    iso_write_opts_set_iso_level(img.opts, 2);
    // Joliet names of up to 103 characters and Rock Ridge beside them: Linux readers take
    // the Rock Ridge names, which keep every name whole.
    iso_write_opts_set_rockridge(img.opts, spec.joliet ? 1 : 0);
    iso_write_opts_set_joliet(img.opts, spec.joliet ? 1 : 0);
    iso_write_opts_set_joliet_long_names(img.opts, 1);
    iso_write_opts_set_joliet_longer_paths(img.opts, 1);
    iso_write_opts_set_output_charset(img.opts, "UTF-8");
    iso_write_opts_set_sort_files(img.opts, 1);
    *feed = std::make_unique<LibraryFeed>(img.image, img.opts);
    return std::nullopt;
}

void noteDiscNames(const DataImageSpec& spec, const QStringList& names, QStringList discNames, const JolietRootReader& written,
                   const BurnCallbacks& cb)
{
    if (spec.udf) {
        // The tool writes the names it is given; where its Joliet tree holds a name cut
        // further, that is the name readers see.
        QList<DiscEntry> root;
        if (spec.joliet && written.entries(&root)) {
            for (QString& given : discNames) {
                QString held;
                for (const DiscEntry& e : root)
                    if (!e.folder && given.startsWith(e.name) && e.name.size() > held.size())
                        held = e.name;
                if (!held.isEmpty())
                    given = held;
            }
        }
        for (int i = 0; i < names.size(); ++i)
            if (discNames.at(i) != names.at(i))
                cb.notice(NameNotice(names.at(i), discNames.at(i), spec.joliet ? QStringLiteral("Joliet") : QStringLiteral("UDF"), false));
    } else if (spec.joliet) {
        QList<DiscEntry> root;
        written.entries(&root);
        const QStringList joliet = namesInListOrder(spec.files, root);
        for (int i = 0; i < names.size(); ++i)
            if (!joliet.at(i).isEmpty() && joliet.at(i) != names.at(i))
                cb.notice(NameNotice(names.at(i), joliet.at(i), QStringLiteral("Joliet"), true));
    }
}

QString JolietName(const QString& name) { return JolietCut(JolietCharacters(name)); }

QString IsoVolumeId(const QString& volumeName)
{
    // One character for each character of the name: a whole-string upper case would turn "ß"
    // into "SS", which the mastering library does not.
    QString id;
    for (const char32_t c : volumeName.toUcs4()) {
        if (id.size() == 32)
            break;
        const bool lower = c >= U'a' && c <= U'z';
        const bool kept = (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'_';
        id += lower ? QChar(char16_t(c - U'a' + U'A')) : kept ? QChar(char16_t(c)) : QChar(u'_');
    }
    return id;
}

}  // namespace cd
