// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "id3/Id3v2LeadingTags.h"

namespace id3v2 {

LeadingTags ReadLeadingTags(const ReadBytes& read, int most)
{
    LeadingTags found;
    bool readSoFar = true;
    // Each header is read where the previous tag ends, so a wrong size moves the walk to the wrong
    // place.
    for (int64_t at = 0; int(found.tags.size()) < most;) {
        const QByteArray bytes = read(at, 10);
        // Fewer than 10 bytes means the file ended.
        const std::optional<TagHeader> header = bytes.size() == 10 ? ReadTagHeader(bytes.constData()) : std::nullopt;
        if (!header || !header->sizeSyncsafe)
            break;
        found.tags.push_back(LeadingTag{at, *header});
        at = found.tags.back().end();
        // An unreadable tag stops end from advancing even though the walk goes on. For example, if
        // a readable tag ends at 1034 and a version-5 tag follows, end stays 1034.
        readSoFar = readSoFar && header->isReadable();
        if (readSoFar)
            found.end = at;
    }
    return found;
}

}  // namespace id3v2
