// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "id3/GenreTable.h"

#include <array>

namespace {

// Index = code; code 123 has no name.
constexpr std::array<const char*, 148> kGenres = {
    "Blues",
    "Classic Rock",
    "Country",
    "Dance",
    "Disco",
    "Funk",
    "Grunge",
    "Hip Hop",
    "Jazz",
    "Metal",
    "New Age",
    "Oldies",
    "Other",
    "Pop",
    "R&B",
    "Rap",
    "Reggae",
    "Rock",
    "Techno",
    "Industrial",
    "Alternative",
    "Ska",
    "Death Metal",
    "Pranks",
    "Soundtrack",
    "Euro - Techno",
    "Ambient",
    "Trip Hop",
    "Vocal",
    "Jazz - Funk",
    "Fusion",
    "Trance",
    "Classical",
    "Instrumental",
    "Acid",
    "House",
    "Game",
    "Sound Clip",
    "Gospel",
    "Noise",
    "Alt.Rock",
    "Bass",
    "Soul",
    "Punk",
    "Space",
    "Meditative",
    "Instrumental Pop",
    "Instrumental Rock",
    "Ethnic",
    "Gothic",
    "Darkwave",
    "Techno - Industrial",
    "Electronic",
    "Pop / Folk",
    "Eurodance",
    "Dream",
    "Southern Rock",
    "Comedy",
    "Cult",
    "Gangsta Rap",
    "Top 40",
    "Christian Rap",
    "Pop / Funk",
    "Jungle",
    "Native American",
    "Cabaret",
    "New Wave",
    "Psychedelic",
    "Rave",
    "Showtunes",
    "Trailer",
    "Lo - fi",
    "Tribal",
    "Acid Punk",
    "Acid Jazz",
    "Polka",
    "Retro",
    "Musical",
    "Rock 'n'Roll",
    "Hard Rock",
    "Folk",
    "Folk / Rock",
    "National Folk",
    "Swing",
    "Fast Fusion",
    "Bebob",
    "Latin",
    "Revival",
    "Celtic",
    "Blue Grass",
    "Avant Garde",
    "Gothic Rock",
    "Progressive Rock",
    "Psychedelic Rock",
    "Symphonic Rock",
    "Slow Rock",
    "Big Band",
    "Chorus",
    "Easy Listening",
    "Acoustic",
    "Humour",
    "Speech",
    "Chanson",
    "Opera",
    "Chamber Music",
    "Sonata",
    "Symphony",
    "Booty Bass",
    "Primus",
    "Pr0n Groove",
    "Satire",
    "Slow Jam",
    "Club",
    "Tango",
    "Samba",
    "Folklore",
    "Ballad",
    "Power Ballad",
    "Rhythmic Soul",
    "Freestyle",
    "Duet",
    "Punk Rock",
    "Drum Solo",
    "",
    "Euro - House",
    "Dance Hall",
    "Goa",
    "Drum & Bass",
    "Club - House",
    "Hardcore",
    "Terror",
    "Indie",
    "Brit Pop",
    "Negerpunk",
    "Polsk Punk",
    "Beat",
    "Christian Gangsta Rap",
    "Heavy Metal",
    "Black Metal",
    "Crossover",
    "Contemporary Christian",
    "Christian Rock",
    "Merengue",
    "Salsa",
    "Thrash Metal",
    "Anime",
    "JPop",
    "Synth Pop",
};

}  // namespace

// Returns an empty string for any code outside 0..147 and for code 123, whose entry is empty, so
// callers use an empty result to mean "not a listed genre"; for example, 200 gives an empty
// string.
QString Id3GenreName(int code)
{
    if (code < 0 || code >= static_cast<int>(kGenres.size()))
        return {};
    return QString::fromLatin1(kGenres[static_cast<size_t>(code)]);
}

// Only a text that is nothing but a number is taken, and only when that number names a listed
// genre. "300" parses, but its empty name rejects it, so the narrowing cast only ever sees 0..147.
std::optional<uint8_t> BareListGenre(const QString& text)
{
    const std::optional<int> code = id3v2::BareGenreNumber(text);
    if (!code || Id3GenreName(*code).isEmpty())
        return std::nullopt;
    return static_cast<uint8_t>(*code);
}

// The bare form wins; otherwise the text must open with '(' because ReadGenreReference would also
// find a reference later in the text. "(17)Rock" gives 17, while "Rock (17)" and "(123)" give
// nothing.
std::optional<uint8_t> NumberedListGenre(const QString& text)
{
    if (const std::optional<uint8_t> bare = BareListGenre(text))
        return bare;
    const std::optional<id3v2::GenreReference> reference = id3v2::ReadGenreReference(text);
    if (!text.startsWith(QLatin1Char('(')) || !reference || Id3GenreName(reference->code).isEmpty())
        return std::nullopt;
    return reference->code;
}

// Turns free text into a one-byte ID3v1 code after trimming. A numbered form wins, then a
// case-insensitive match against the names, else 255. For example, "  rock " gives 17.
uint8_t Id3v1GenreCode(const QString& text)
{
    const QString genre = text.trimmed();
    if (const std::optional<uint8_t> numbered = NumberedListGenre(genre))
        return *numbered;
    // The non-empty test on each entry skips code 123, so an empty genre never matches it and
    // still falls through to 255.
    for (size_t code = 0; code < kGenres.size(); ++code)
        if (*kGenres[code] && genre.compare(QLatin1String(kGenres[code]), Qt::CaseInsensitive) == 0)
            return static_cast<uint8_t>(code);
    return 255;
}

// A bare number gives its code and listed name. A reference gives its code and the words after
// ')', or the listed name when nothing follows: "(17)" gives {17, "Rock"} and "(17)Rock Music"
// gives {17, "Rock Music"}. Any other text keeps no code and passes through unchanged.
GenreOfText ReadGenreText(const QString& text)
{
    if (const std::optional<uint8_t> bare = BareListGenre(text))
        return {bare, Id3GenreName(*bare)};
    if (const std::optional<id3v2::GenreReference> reference = id3v2::ReadGenreReference(text))
        return {reference->code, reference->after.isEmpty() ? Id3GenreName(reference->code) : reference->after};
    return {std::nullopt, text};
}

// A listed name takes precedence over the given words; 255, 123 and codes above 147 fall back to
// the words.
QString ShownGenre(uint8_t code, const QString& words)
{
    const QString listed = Id3GenreName(code);
    return listed.isEmpty() ? words : listed;
}

QString ShownGenre(const GenreOfText& genre)
{
    // A missing code is mapped to 255, which has no name, so the stored words are shown.
    return ShownGenre(genre.code.value_or(255), genre.name);
}

namespace id3v2 {

QString GenreText(uint8_t code, const QString& name)
{
    // 255 stands for "no code": the name is written alone. Any other code is prefixed, so 17 with
    // "Rock" gives "(17)Rock".
    return code == 255 ? name : QLatin1Char('(') + QString::number(code) + QLatin1Char(')') + name;
}

std::optional<GenreReference> ReadGenreReference(const QString& text)
{
    // Only the first '(' and the first ')' count. In ")x(5)" the ')' comes before the '(', so no
    // reference is read.
    const qsizetype open = text.indexOf(QLatin1Char('('));
    const qsizetype close = text.indexOf(QLatin1Char(')'));
    bool ok = false;
    int code = -1;
    if (open >= 0 && close > open)
        code = text.mid(open + 1, close - open - 1).trimmed().toInt(&ok);
    // Anything outside one byte is refused, which keeps the cast below exact. Unlisted codes such
    // as 200 still pass here.
    if (!ok || code < 0 || code > 255)
        return std::nullopt;
    return GenreReference{static_cast<uint8_t>(code), text.mid(close + 1)};
}

std::optional<int> BareGenreNumber(const QString& text)
{
    bool bare = false;
    const int code = text.toInt(&bare);
    // The whole text must parse, and it must start with a digit, which refuses a leading sign or
    // space. The number is not range-checked here; callers decide whether it names a genre.
    if (!bare || text.isEmpty() || !text.at(0).isDigit())
        return std::nullopt;
    return code;
}

}  // namespace id3v2
