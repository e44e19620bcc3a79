// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The genre names of ID3 tags, codes 0 to 147 without 123, spelled as the program shows them.
// Any other code (123, 148 to 255; 255 means "no genre") has the empty name.
QString Id3GenreName(int code);

// A genre frame's text as a reader takes it: the list's code it refers to by number ("17", as 2.4
// does; "(17)", as 2.3 does; 255 is no genre), and the writer's own words: what follows the
// reference ("(17)Own words"), the list's name where nothing does, or the whole text where it
// makes no reference. These are the tag editor's Genre and OtherGenreName.
struct GenreOfText {
    std::optional<uint8_t> code;
    QString name;
};
GenreOfText ReadGenreText(const QString& text);

// The genre a genre frame's text is shown as, in the tag editor and in the items grid alike: the
// list's name of the genre it refers to by number ("(17)", "17" and "(17)Own words" are all
// Rock), else the writer's words ("(255)Own words": Own words); a reference the list has no name
// for, with no words, shows nothing.
QString ShownGenre(uint8_t code, const QString& words);
QString ShownGenre(const GenreOfText& genre);

// The genre of the list a bare number names ("12", as 2.4 refers to the list); nothing for any
// other text, and for numbers the list has no genre for ("123", "1999").
std::optional<uint8_t> BareListGenre(const QString& text);
// The genre of the list a text refers to by its number, as a user may type it: bare ("12"), as
// 2.3 writes it ("(12)"), or with words of the user's after it ("(12)Own words"); nothing for any
// other text ("Top 40" holds digits, and names a genre of its own).
std::optional<uint8_t> NumberedListGenre(const QString& text);
// The code an ID3v1 record holds for a genre text, which is all it can hold of one: the genre of
// the list the text refers to by number (NumberedListGenre), else the genre of the list of that
// name, letter case and blanks around it aside; 255 (no genre) for any other text.
uint8_t Id3v1GenreCode(const QString& text);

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
