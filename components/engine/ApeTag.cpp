// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/engine/ApeTag.h"

#include "components/engine/PositionedFile.h"

#include <algorithm>
#include <cstring>
#include <functional>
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
    uint32_t size = 0;        // what the footer says the items and the footer take
    // The tag stands where the footer's size puts it; otherwise only the footer is known.
    bool whole = false;
};

// One item: its key and flags, and where its value lies.
struct ApeItem {
    QByteArray key;
    uint32_t flags = 0;
    int64_t valueAt = 0;
    int64_t valueSize = 0;
};

// Walks the items from where the footer's size puts them, no more than it counts and at most
// kMaxApeItems, handing each to `take`: whether they run right up to the footer, each a key
// ended by its zero and a value inside the tag.
bool walkApeItems(const PositionedFile& file, const ApeLayout& layout, const std::function<void(const ApeItem&)>& take)
{
    int64_t pos = layout.itemsStart;
    const int64_t end = layout.itemsEnd;
    if (pos < 0 || pos > end)
        return false;
    const uint32_t count = std::min<uint32_t>(layout.items, kMaxApeItems);
    for (uint32_t n = 0; n < count && pos + kItemHead < end; ++n) {
        const QByteArray head = file.readAt(pos, kItemHead + kLongestKey + 1);
        if (head.size() <= kItemHead)
            return false;
        ApeItem item;
        item.valueSize = le32(head.constData());
        item.flags = le32(head.constData() + 4);
        const qsizetype keyEnd = head.indexOf('\0', kItemHead);
        if (keyEnd < 0)
            return false;  // no key the format allows: the items cannot be followed
        item.key = head.mid(kItemHead, keyEnd - kItemHead);
        item.valueAt = pos + keyEnd + 1;
        if (item.valueSize > end - item.valueAt)
            return false;
        pos = item.valueAt + item.valueSize;
        take(item);
    }
    return pos == end;
}

// Whether the tag stands where its footer's size puts its start: its header is there, stating
// the same size and count, or its items run from there to the footer. A size that reaches back
// into the audio (a tagger's slip, damage) finds neither.
bool standsWhereItsSizeSays(const PositionedFile& file, const ApeLayout& layout)
{
    if (layout.size < kFooter)
        return false;
    char header[kFooter] = {};
    if (layout.start >= 0 && layout.start < layout.itemsStart &&
        file.readAt(layout.start, header, kFooter) == kFooter && memcmp(header, "APETAGEX", 8) == 0 &&
        le32(header + 12) == layout.size && le32(header + 16) == layout.items)
        return true;
    return walkApeItems(file, layout, [](const ApeItem&) {});
}

std::optional<ApeLayout> apeLayout(const PositionedFile& file)
{
    const int64_t size = file.size();
    for (const int64_t end : {size, size - 128}) {
        char footer[kFooter] = {};
        if (end < kFooter || file.readAt(end - kFooter, footer, kFooter) < kFooter || memcmp(footer, "APETAGEX", 8) != 0)
            continue;
        ApeLayout layout;
        layout.version = le32(footer + 8);
        layout.size = le32(footer + 12);
        layout.items = le32(footer + 16);
        layout.itemsEnd = end - kFooter;
        // The size counts the items and the footer, not the header.
        layout.itemsStart = end - int64_t(layout.size);
        layout.start = layout.itemsStart - ((le32(footer + 20) & kHasHeader) ? kFooter : 0);
        layout.whole = standsWhereItsSizeSays(file, layout);
        if (!layout.whole)
            layout.start = layout.itemsStart = layout.itemsEnd;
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
    if (!layout || !layout->whole)
        return tags;
    walkApeItems(file, *layout, [&](const ApeItem& item) {
        // Version 1 items are all text; in version 2 the flags say (binary data and links are not).
        const bool text = layout->version < 2000 || ((item.flags >> 1) & 3) == 0;
        QString AudioTags::*field = fieldOf(item.key);
        if (!text || !field || !(tags.*field).isEmpty())
            return;
        if (item.valueSize > kMaxApeValue) {
            if (skipped && !skipped->contains(QString::fromLatin1(item.key), Qt::CaseInsensitive))
                *skipped << QString::fromLatin1(item.key);
            return;
        }
        tags.*field = itemText(file.readAt(item.valueAt, item.valueSize));
    });
    return tags;
}

}  // namespace engine
