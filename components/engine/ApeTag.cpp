// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/engine/ApeTag.h"

#include "components/engine/PositionedFile.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace engine {

namespace {

constexpr int64_t kFooter = 32;
constexpr int64_t kItemHead = 8;      // the value's size and the item's flags
constexpr int64_t kLongestKey = 255;  // what the format allows a key, its zero not counted
constexpr uint32_t kHasHeader = 0x80000000u;

uint32_t le32(const char* p)
{
    return uint32_t(uint8_t(p[0])) | uint32_t(uint8_t(p[1])) << 8 | uint32_t(uint8_t(p[2])) << 16 |
           uint32_t(uint8_t(p[3])) << 24;
}

// The tag's footer, found at the end of the file or before an ID3v1 record there.
struct ApeLayout {
    int64_t start = -1;       // the header where there is one, else the first item
    int64_t itemsStart = -1;
    int64_t itemsEnd = -1;    // the footer
    uint32_t version = 0;
    uint32_t items = 0;
};

std::optional<ApeLayout> apeLayout(const PositionedFile& file)
{
    const int64_t size = file.size();
    for (const int64_t end : {size, size - 128}) {
        char footer[kFooter] = {};
        if (end < kFooter || file.readAt(end - kFooter, footer, kFooter) < kFooter || memcmp(footer, "APETAGEX", 8) != 0)
            continue;
        ApeLayout layout;
        layout.version = le32(footer + 8);
        layout.itemsEnd = end - kFooter;
        // The size counts the items and the footer, not the header.
        layout.itemsStart = end - int64_t(le32(footer + 12));
        layout.start = layout.itemsStart - ((le32(footer + 20) & kHasHeader) ? kFooter : 0);
        layout.items = le32(footer + 16);
        if (layout.start < 0)
            return std::nullopt;
        return layout;
    }
    return std::nullopt;
}

QString AudioTags::*fieldOf(const QByteArray& key)
{
    static const struct {
        const char* key;
        QString AudioTags::*field;
    } fields[] = {{"title", &AudioTags::title}, {"artist", &AudioTags::artist}, {"album", &AudioTags::album},
                  {"year", &AudioTags::year},   {"comment", &AudioTags::comment}, {"genre", &AudioTags::genre},
                  {"track", &AudioTags::track}};
    const QByteArray lower = key.toLower();
    for (const auto& f : fields)
        if (lower == f.key)
            return f.field;
    return nullptr;
}

// A text item's values, each of them UTF-8, between zeros.
QString itemText(const QByteArray& value)
{
    QStringList values;
    for (const QByteArray& part : value.split('\0'))
        if (const QString text = QString::fromUtf8(part).trimmed(); !text.isEmpty())
            values << text;
    return values.join(QLatin1Char('/'));
}

}  // namespace

int64_t apeTagStart(const PositionedFile& file)
{
    const std::optional<ApeLayout> layout = apeLayout(file);
    return layout ? layout->start : -1;
}

AudioTags readApeTag(const PositionedFile& file, QStringList* skipped)
{
    AudioTags tags;
    const std::optional<ApeLayout> layout = apeLayout(file);
    if (!layout)
        return tags;
    int64_t pos = layout->itemsStart;
    const int64_t end = layout->itemsEnd;
    const uint32_t count = std::min<uint32_t>(layout->items, kMaxApeItems);
    for (uint32_t n = 0; n < count && pos + kItemHead < end; ++n) {
        const QByteArray head = file.readAt(pos, kItemHead + kLongestKey + 1);
        if (head.size() <= kItemHead)
            break;
        const int64_t valueSize = le32(head.constData());
        const uint32_t flags = le32(head.constData() + 4);
        const qsizetype keyEnd = head.indexOf('\0', kItemHead);
        if (keyEnd < 0)
            break;  // no key the format allows: the items cannot be followed
        const QByteArray key = head.mid(kItemHead, keyEnd - kItemHead);
        const int64_t valueAt = pos + keyEnd + 1;
        if (valueSize > end - valueAt)
            break;
        pos = valueAt + valueSize;
        // Version 1 items are all text; in version 2 the flags say (binary data and links are not).
        const bool text = layout->version < 2000 || ((flags >> 1) & 3) == 0;
        QString AudioTags::*field = fieldOf(key);
        if (!text || !field || !(tags.*field).isEmpty())
            continue;
        if (valueSize > kMaxApeValue) {
            if (skipped && !skipped->contains(QString::fromLatin1(key), Qt::CaseInsensitive))
                *skipped << QString::fromLatin1(key);
            continue;
        }
        tags.*field = itemText(file.readAt(valueAt, valueSize));
    }
    return tags;
}

}  // namespace engine
