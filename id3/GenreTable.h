// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The genre names of ID3 tags, codes 0 to 147 without 123, spelled as the program shows them.
// Any other code (123, 148 to 255; 255 means "no genre") has the empty name.
QString Id3GenreName(int code);

// The genre a genre frame's text names, as the tag editor shows it: a genre of the list referred
// to by its number ("17", as 2.4 does; "(17)", as 2.3 does) by the list's name, unless a name of
// the writer's follows the reference ("(17)Own words"); a number the list has no genre for
// (255: none) by no name; any other text as it stands. `code` is the list's code it refers to.
struct GenreOfText {
    std::optional<uint8_t> code;
    QString name;
};
GenreOfText ReadGenreText(const QString& text);

// The genre of the list a bare number names ("12", as 2.4 refers to the list); nothing for any
// other text, and for numbers the list has no genre for ("123", "1999").
std::optional<uint8_t> BareListGenre(const QString& text);
// The genre of the list a text names by its number alone: bare ("12") or as 2.3 writes it
// ("(12)"), as a user may type it; nothing otherwise ("(12)Rock" names a genre of its own).
std::optional<uint8_t> NumberedListGenre(const QString& text);

namespace id3v2 {

// Genre texts. Version 2.3 refers to a genre of the list as "(code)", followed by its name or
// by a name of the user's; 255 means "no genre" and is written as the name alone.
QString GenreText(uint8_t code, const QString& name);
struct GenreReference {
    uint8_t code = 0;
    QString after;  // what follows "(code)"; empty when nothing does
};
// The reference of a 2.3 genre text, or nothing for a text that makes none.
std::optional<GenreReference> ReadGenreReference(const QString& text);
// The number of a text that is a bare number ("12"), as 2.4 refers to the list; nothing for any
// other text. Whether the list has such a genre is the caller's question.
std::optional<int> BareGenreNumber(const QString& text);

}  // namespace id3v2
