// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// The ID3v2 tags in a row at the start of a file, as every reader that looks past them walks
// them: the MP3 tags reader reads their frames, and the MPEG stream, WAV and FLAC readers start
// behind them. Bounded: a file of millions of empty tags costs a few reads. No state;
// thread-safe as far as `read` is.

#include "id3/Id3v2Headers.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <vector>

namespace id3v2 {

// Tags in a row at the start of a file that a reader looks at; more than a few is damage, and
// a walk over each of millions of them would hold up the open.
constexpr int kMaxLeadingTags = 16;

// Up to `length` bytes of the file at `offset`; fewer where the file ends.
using ReadBytes = std::function<QByteArray(int64_t offset, int64_t length)>;

struct LeadingTag {
    int64_t at = 0;  // where its header starts
    TagHeader header;
    int64_t end() const { return at + header.length(); }
};

struct LeadingTags {
    // In file order, those of a version or revision that is not read (TagHeader::isReadable)
    // too: a reader of frames passes over them to the tags behind.
    std::vector<LeadingTag> tags;
    // Where what the tags stand in front of starts: behind those in a row from the start whose
    // version is read; 0 when the file does not start with one.
    int64_t end = 0;
};

// The walk starts at the file's start and finds each tag where the one before it ends (by its
// syncsafe size, footer included). It ends at bytes that are no tag header, at a header whose
// size is not syncsafe, at the end of the file, and after `most` tags.
LeadingTags ReadLeadingTags(const ReadBytes& read, int most = kMaxLeadingTags);

}  // namespace id3v2
