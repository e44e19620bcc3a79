// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/engine/codecs/AsfTags.h"


#include <QFile>

#include <cstring>
#include <optional>
#include <vector>

namespace engine {

namespace {

// Object identifiers as they are stored (the first three fields little-endian).
const uint8_t kHeaderGuid[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
const uint8_t kFilePropertiesGuid[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                         0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
const uint8_t kContentDescriptionGuid[16] = {0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                             0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
const uint8_t kExtendedContentGuid[16] = {0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11,
                                          0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50};

uint64_t le(const uint8_t* p, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

void putLe(uint8_t* p, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

// The names the content description object carries, in its order.
constexpr int kDescribedNames = 5;
const char* const kDescribed[kDescribedNames] = {"title", "author", "copyright", "description", "rating"};

// The file's header object whole; nullopt when the file does not start with one of a size the
// file holds. `declaredSize` is the size the header says it has.
std::optional<std::vector<uint8_t>> readHeader(QFile& file, uint64_t* declaredSize)
{
    const QByteArray head = file.read(30);
    if (head.size() < 30 || memcmp(head.constData(), kHeaderGuid, 16) != 0)
        return std::nullopt;
    const uint64_t headerSize = le(reinterpret_cast<const uint8_t*>(head.constData()) + 16, 8);
    if (headerSize < 30 || headerSize > uint64_t(file.size()) || headerSize > (64u << 20))
        return std::nullopt;
    file.seek(0);
    const QByteArray headerBytes = file.read(qint64(headerSize));
    *declaredSize = headerSize;
    return std::vector<uint8_t>(headerBytes.begin(), headerBytes.end());
}

// Where the header's objects this pass changes lie, and which names the content description
// carries (a name with an empty text is absent).
struct HeaderLayout {
    bool described[kDescribedNames] = {};
    size_t extendedAt = 0;  // 0: no extended content description
    size_t filePropertiesAt = 0;
};

// The layout of the header's objects; nullopt when they are not laid out as the muxer writes
// them.
std::optional<HeaderLayout> layoutOf(const std::vector<uint8_t>& header)
{
    HeaderLayout layout;
    for (size_t pos = 30; pos + 24 <= header.size();) {
        const uint64_t size = le(&header[pos + 16], 8);
        if (size < 24 || pos + size > header.size())
            return std::nullopt;
        if (memcmp(&header[pos], kContentDescriptionGuid, 16) == 0 && size >= 34)
            for (int i = 0; i < kDescribedNames; ++i)
                layout.described[i] = le(&header[pos + 24 + 2 * i], 2) > 2;  // more than the terminating zero
        else if (memcmp(&header[pos], kExtendedContentGuid, 16) == 0)
            layout.extendedAt = pos;
        else if (memcmp(&header[pos], kFilePropertiesGuid, 16) == 0)
            layout.filePropertiesAt = pos;
        pos += size_t(size);
    }
    return layout;
}

// The entries of the extended content description that the content description does not carry
// already, as they are stored.
struct KeptEntries {
    std::vector<uint8_t> bytes;
    int count = 0;
    int of = 0;  // the entries the object had
};

bool describedAlready(const HeaderLayout& layout, const QString& name)
{
    bool repeated = false;
    for (int k = 0; k < kDescribedNames; ++k)
        repeated = repeated || (layout.described[k] && name.compare(QLatin1String(kDescribed[k]), Qt::CaseInsensitive) == 0);
    return repeated;
}

// The extended content description's entries less the repeats; nullopt when an entry runs past
// the object's end.
std::optional<KeptEntries> entriesNotDescribed(const std::vector<uint8_t>& header, const HeaderLayout& layout)
{
    const size_t extendedAt = layout.extendedAt;
    const size_t end = extendedAt + size_t(le(&header[extendedAt + 16], 8));
    KeptEntries kept;
    kept.of = int(le(&header[extendedAt + 24], 2));
    size_t p = extendedAt + 26;
    for (int i = 0; i < kept.of; ++i) {
        if (p + 2 > end)
            return std::nullopt;
        const size_t nameBytes = size_t(le(&header[p], 2));
        if (p + 2 + nameBytes + 4 > end)
            return std::nullopt;
        const size_t valueBytes = size_t(le(&header[p + 2 + nameBytes + 2], 2));
        const size_t entry = 2 + nameBytes + 4 + valueBytes;
        if (p + entry > end)
            return std::nullopt;
        QString name = QString::fromUtf16(reinterpret_cast<const char16_t*>(&header[p + 2]), qsizetype(nameBytes / 2));
        while (name.endsWith(QChar(0)))
            name.chop(1);
        if (!describedAlready(layout, name)) {
            kept.bytes.insert(kept.bytes.end(), header.begin() + long(p), header.begin() + long(p + entry));
            ++kept.count;
        }
        p += entry;
    }
    return kept;
}

// The header with its extended content description holding only the kept entries (gone when it
// keeps none), and the size the whole file has then.
struct RebuiltHeader {
    std::vector<uint8_t> bytes;
    int64_t fileSize = 0;
};

// Rebuilds the header around the kept entries: the header's size and object count, and the file
// size the file properties object states, follow.
RebuiltHeader rebuiltHeader(const std::vector<uint8_t>& header, const HeaderLayout& layout, const KeptEntries& kept,
                            int64_t fileSize)
{
    const size_t extendedAt = layout.extendedAt, filePropertiesAt = layout.filePropertiesAt;
    const uint64_t oldSize = le(&header[extendedAt + 16], 8);
    const size_t end = extendedAt + size_t(oldSize);
    std::vector<uint8_t> object(26);
    memcpy(object.data(), kExtendedContentGuid, 16);
    object.insert(object.end(), kept.bytes.begin(), kept.bytes.end());
    putLe(&object[16], object.size(), 8);
    putLe(&object[24], uint64_t(kept.count), 2);
    int objects = int(le(&header[24], 4));
    if (kept.count == 0) {
        object.clear();
        --objects;
    }
    const int64_t shrink = int64_t(oldSize) - int64_t(object.size());
    RebuiltHeader rebuilt;
    std::vector<uint8_t>& bytes = rebuilt.bytes;
    bytes.assign(header.begin(), header.begin() + long(extendedAt));
    bytes.insert(bytes.end(), object.begin(), object.end());
    bytes.insert(bytes.end(), header.begin() + long(end), header.end());
    putLe(&bytes[16], bytes.size(), 8);
    putLe(&bytes[24], uint64_t(objects), 4);
    rebuilt.fileSize = fileSize - shrink;
    if (filePropertiesAt && filePropertiesAt < extendedAt && filePropertiesAt + 48 <= bytes.size())
        putLe(&bytes[filePropertiesAt + 40], uint64_t(rebuilt.fileSize), 8);
    else if (filePropertiesAt > extendedAt && filePropertiesAt - size_t(shrink) + 48 <= bytes.size())
        putLe(&bytes[filePropertiesAt - size_t(shrink) + 40], uint64_t(rebuilt.fileSize), 8);
    return rebuilt;
}

// Moves everything in the file from `from` on to `to`, an earlier offset, in place.
bool moveDataForward(QFile& file, int64_t from, int64_t to, QString* error)
{
    std::vector<char> buffer(1 << 20);
    for (;;) {
        if (!file.seek(from))
            return fail(error, file.errorString());
        const qint64 n = file.read(buffer.data(), qint64(buffer.size()));
        if (n < 0)
            return fail(error, file.errorString());
        if (n == 0)
            return true;
        if (!file.seek(to) || file.write(buffer.data(), n) != n)
            return fail(error, file.errorString());
        from += n;
        to += n;
    }
}

// Writes the rebuilt header at the file's start and cuts the file to its new size.
bool writeHeader(QFile& file, const RebuiltHeader& rebuilt, QString* error)
{
    const qint64 bytes = qint64(rebuilt.bytes.size());
    if (!file.seek(0) || file.write(reinterpret_cast<const char*>(rebuilt.bytes.data()), bytes) != bytes ||
        !file.flush() || !file.resize(rebuilt.fileSize))
        return fail(error, file.errorString());
    return true;
}

}  // namespace

bool RemoveRepeatedAsfTags(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return fail(error, file.errorString());
    uint64_t headerSize = 0;
    const std::optional<std::vector<uint8_t>> header = readHeader(file, &headerSize);
    if (!header)
        return true;  // not ASF: nothing to do
    // Not what the muxer writes, or nothing repeated: the file is left as it is.
    const std::optional<HeaderLayout> layout = layoutOf(*header);
    if (!layout || !layout->extendedAt)
        return true;
    const std::optional<KeptEntries> kept = entriesNotDescribed(*header, *layout);
    if (!kept || kept->count == kept->of)
        return true;

    const RebuiltHeader rebuilt = rebuiltHeader(*header, *layout, *kept, file.size());
    // The data after the header moves forward by what the header lost.
    if (!moveDataForward(file, int64_t(headerSize), int64_t(rebuilt.bytes.size()), error) ||
        !writeHeader(file, rebuilt, error))
        return false;
    file.close();
    return true;
}

}  // namespace engine
