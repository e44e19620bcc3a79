// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
// Reads arbitrary bytes as an MP3 file through both tag classes and encodes what was read, and
// reads its tags as the engine does (ID3v2, APE, ID3v1); and inflates each compressed frame of
// its leading tags as the readers take a value, which must cost what the frame states.
#include "fuzz/FuzzFile.h"
#include "components/engine/Mp3Tags.h"
#include "components/engine/PositionedFile.h"
#include "foundation/NumberedError.h"
#include "id3/Id3v2Frames.h"
#include "id3/Id3v2LeadingTags.h"
#include "id3/Id3v2To23.h"
#include "tags/lib/cMP3ID3v1.h"
#include "tags/lib/cMP3ID3v2.h"

#include <algorithm>
#include <variant>

namespace {

// A reader counts what it inflates against the most it inflates in all: taking a compressed 2.4
// frame's value inflates no more than the size the frame states and one byte, whatever its data
// holds (a frame stating 0 whose data inflates to a block once cost the block, uncounted).
void checkInflationIsWhatFramesState(const QByteArray& input)
{
    const id3v2::LeadingTags leading =
        id3v2::ReadLeadingTags([&](int64_t at, int64_t length) { return input.mid(qsizetype(at), qsizetype(length)); });
    for (const id3v2::LeadingTag& tag : leading.tags) {
        if (!tag.header.isReadable() || tag.header.version != 4)
            continue;
        const bool unsynchronised = tag.header.flags & id3v2::kTagUnsynchronised;
        const QByteArray body = input.mid(qsizetype(tag.at + 10), qsizetype(tag.header.size));
        id3v2::WalkTagFrames(body, 4, tag.header.flags, [&](const QByteArray&, uint16_t flags, const QByteArray& payload) {
            if (!(flags & id3v2::kFrame24Compressed))
                return;
            int64_t measureLeft = id3v2::kShownContentLimit;
            const auto read = id3v2::KeptFrameAs23(payload, flags, unsynchronised, measureLeft);
            fuzz::check(measureLeft >= -1);
            const id3v2::KeptFrame* kept = std::get_if<id3v2::KeptFrame>(&read);
            if (!kept)
                return;
            int64_t inflated = 0;
            const std::optional<QByteArray> content = id3v2::InflatedContent(*kept, id3v2::kShownContentLimit, &inflated);
            fuzz::check(inflated <= std::min(kept->length, id3v2::kShownContentLimit) + 1);
            fuzz::check(!content || content->size() == kept->length);
        });
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::scratchFile(QStringLiteral("input.mp3"));
    fuzz::writeFile(path, QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    try {
        cMP3ID3v2 tag;
        tag.MP3File(path);
        qsizetype total = tag.Title().size() + tag.Artist().size() + tag.Album().size() + tag.Comment().size() +
                          tag.Lyrics().size() + tag.LinkTo().size() + tag.OtherGenreName().size() + tag.Track().size();
        for (long i = 1; i <= tag.FrameCount(); ++i)
            total += tag.TagsInFrame(tag.Frame(i));
        const QByteArray rebuilt = tag.BuildTagBuffer();
        fuzz::check(rebuilt.size() >= 14 && total >= 0);
    } catch (const NumberedError&) {
        // Short frame ids refuse to be written; reading raises only open errors.
    }
    cMP3ID3v1 v1;
    v1.MP3File(path);
    fuzz::check(v1.Title().size() <= 30);
    engine::PositionedFile file;
    fuzz::check(file.open(path));
    // No text is longer than what its bytes can give: the input, or a value inflated up to the
    // most a tag's value is read to.
    const engine::FileTags read = engine::readMp3Tags(file, path);
    const engine::AudioTags& t = read.tags;
    for (const QString* text : {&t.title, &t.artist, &t.album, &t.year, &t.comment, &t.genre, &t.track})
        fuzz::check(text->size() <= std::max<qsizetype>(qsizetype(size), id3v2::kShownContentLimit));
    // A note for each of the seven fields' frames and items at most, however many frames ask.
    fuzz::check(read.notes.size() <= 8 + 7);
    checkInflationIsWhatFramesState(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    return 0;
}
