// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

// WAV files whose header is sound and whose audio is not: block codecs (IMA and Microsoft ADPCM)
// over random bytes, MPEG format tags over PCM samples or random bytes, an extensible WAV whose
// sub-format is MPEG over PCM. Every one states about 4.5 s (the ADPCM ones through their "fact"
// chunk, the MPEG ones through their byte rate) and not one of their blocks or frames decodes.

#include "tests/components/WavFixtures.h"
#include "tests/support/WavBytes.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace undecodable {

struct File {
    QString name;
    QByteArray bytes;
};

inline QByteArray tonePcm()
{
    const fixtures::Pcm cd{44100, 2, 16};
    return fixtures::sine(cd, 198000);  // 4.49 s
}

// IMA ADPCM, 4 bits, 1024-byte blocks of 2041 samples a channel; `blockAlign` as the fmt chunk
// states it (0 from a careless writer), `fact` the sample count it claims.
inline QByteArray imaAdpcm(int channels, uint32_t blockAlign, int64_t fact, uint32_t seed)
{
    using wavbytes::le;
    const int block = 1024;
    const int perBlock = 1 + (block - 4 * channels) / (4 * channels) * 8;
    const int blocks = 198000 / perBlock;
    const QByteArray fmt = le(0x11, 2) + le(uint64_t(channels), 2) + le(44100, 4) + le(44100ull * block / perBlock, 4) +
                           le(blockAlign, 2) + le(4, 2) + le(2, 2) + le(uint64_t(perBlock), 2);
    const int64_t claimed = fact >= 0 ? fact : int64_t(blocks) * perBlock;
    return wavbytes::riff(wavbytes::chunk("fmt ", fmt) + wavbytes::chunk("fact", le(uint64_t(claimed), 4)) +
                          wavbytes::chunk("data", wavbytes::noise(int64_t(blocks) * block, seed)));
}

// Microsoft ADPCM, 4 bits, 1024-byte blocks, the seven standard coefficient pairs.
inline QByteArray msAdpcm(int channels, uint32_t seed)
{
    using wavbytes::le;
    const int block = 1024;
    const int perBlock = (block - 6 * channels) * 2 / channels + 2;
    const int blocks = 198000 / perBlock;
    const int coefficients[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
    QByteArray fmt = le(2, 2) + le(uint64_t(channels), 2) + le(44100, 4) + le(44100ull * block / perBlock, 4) +
                     le(block, 2) + le(4, 2) + le(32, 2) + le(uint64_t(perBlock), 2) + le(7, 2);
    for (const auto& c : coefficients)
        fmt += le(uint16_t(int16_t(c[0])), 2) + le(uint16_t(int16_t(c[1])), 2);
    return wavbytes::riff(wavbytes::chunk("fmt ", fmt) + wavbytes::chunk("fact", le(uint64_t(blocks) * perBlock, 4)) +
                          wavbytes::chunk("data", wavbytes::noise(int64_t(blocks) * block, seed)));
}

// Format tag 0x55 (MPEG layer III) or 0x50 (MPEG layers I and II), 44.1 kHz stereo at 16,000
// bytes a second, with their own extensions to the fmt chunk, over `data`.
inline QByteArray mpegTag(int tag, const QByteArray& data)
{
    using wavbytes::le;
    QByteArray fmt = le(uint64_t(tag), 2) + le(2, 2) + le(44100, 4) + le(16000, 4) + le(1, 2) + le(0, 2);
    if (tag == 0x55)
        fmt += le(12, 2) + le(1, 2) + le(2, 4) + le(418, 2) + le(1, 2) + le(1393, 2);
    else
        fmt += le(22, 2) + le(2, 2) + le(128000, 4) + le(1, 2) + le(0, 2) + le(1, 2) + le(0x1c, 2) + le(0, 4) + le(0, 4);
    return wavbytes::riff(wavbytes::chunk("fmt ", fmt) + wavbytes::chunk("data", data));
}

// WAVE_FORMAT_EXTENSIBLE whose sub-format GUID is that of MPEG layer III, over PCM samples.
inline QByteArray extensibleMpeg(const QByteArray& data)
{
    using wavbytes::le;
    const QByteArray guid = le(0x55, 4) + le(0, 2) + le(0x10, 2) + QByteArray("\x80\x00\x00\xaa\x00\x38\x9b\x71", 8);
    const QByteArray fmt = le(0xFFFE, 2) + le(2, 2) + le(44100, 4) + le(44100 * 4, 4) + le(4, 2) + le(16, 2) + le(22, 2) +
                           le(16, 2) + le(3, 4) + guid;
    return wavbytes::riff(wavbytes::chunk("fmt ", fmt) + wavbytes::chunk("data", data));
}

inline std::vector<File> elevenFiles()
{
    const QByteArray pcm = tonePcm();
    const QByteArray noise = wavbytes::noise(pcm.size() / 8, 11);
    return {
        {QStringLiteral("ima adpcm stereo.wav"), imaAdpcm(2, 1024, -1, 1)},
        {QStringLiteral("ima adpcm block align 0.wav"), imaAdpcm(2, 0, -1, 2)},
        {QStringLiteral("ima adpcm fact fffffff0.wav"), imaAdpcm(2, 1024, 0xFFFFFFF0, 3)},
        {QStringLiteral("ima adpcm block align 0 fact fffffff0.wav"), imaAdpcm(2, 0, 0xFFFFFFF0, 4)},
        {QStringLiteral("ms adpcm stereo.wav"), msAdpcm(2, 5)},
        {QStringLiteral("mpeg 55 over pcm.wav"), mpegTag(0x55, pcm)},
        {QStringLiteral("mpeg 55 over random.wav"), mpegTag(0x55, noise)},
        {QStringLiteral("mpeg 50 over pcm.wav"), mpegTag(0x50, pcm)},
        {QStringLiteral("mpeg 50 over random.wav"), mpegTag(0x50, noise)},
        {QStringLiteral("extensible mpeg over pcm.wav"), extensibleMpeg(pcm)},
        {QStringLiteral("extensible mpeg over random.wav"), extensibleMpeg(noise)},
    };
}

}  // namespace undecodable
