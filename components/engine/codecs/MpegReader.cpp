// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/engine/shared/MpegStream.h"

#include "components/engine/codecs/PendingFrames.h"
#include "components/engine/codecs/SampleConverter.h"
#include "components/engine/shared/SourceFile.h"
#include "foundation/ControlCharacters.h"

#include <mpg123.h>

extern "C" {
#include <libavutil/samplefmt.h>
}

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include <unistd.h>

namespace engine {

namespace {

class MpegReader final : public AudioReader {
public:
    MpegReader(const QString& path, const MpegRange& range, const MpegFacts& facts, const FileTags& tags)
        : m_path(path), m_range(range), m_facts(facts), m_info(sourceInfoOf(facts)), m_out(m_info.format)
    {
        m_info.tags = tags.tags;
        m_info.notes = tags.notes;
    }

    bool open(QString* error)
    {
        if (m_handle.open(m_path, m_range, error, !m_facts.uncut) != MpegOpen::Opened) {
            if (error && error->isEmpty())
                *error = QStringLiteral("The file '%1' is not an audio file that can be read.").arg(fileText(m_path));
            return false;
        }
        return seekToFrame(0, error) && configure(error);
    }

    const SourceInfo& info() const override { return m_info; }

    bool setOutputFormat(const PcmFormat& format, QString* error) override
    {
        if (!deliverableOrRefused(m_path, format, error))
            return false;
        m_out = format;
        return configure(error) && seekToFrame(0, error);
    }

    bool seekToFrame(int64_t frame, QString* error) override
    {
        const int rate = m_info.format.sampleRate;
        const int64_t target = std::max<int64_t>(
            0, rate == m_out.sampleRate ? frame : int64_t((__int128)frame * rate / m_out.sampleRate));
        m_outPos = frame;
        if (m_decoded && rate == m_out.sampleRate && !m_flushed) {
            // Ahead of what was delivered: decode on and drop up to the target.
            const int bpf = m_out.bytesPerFrame();
            const int64_t pendingFrames = int64_t(m_pending.size() - m_pendingPos) / bpf;
            const int64_t delivered = m_srcPos - pendingFrames;
            if (m_skip == 0 && target >= delivered) {
                if (target <= m_srcPos) {
                    m_pendingPos += size_t((target - delivered) * bpf);
                } else {
                    m_pending.clear();
                    m_pendingPos = 0;
                    m_skip = target - m_srcPos;
                }
                return true;
            }
        }
        // Otherwise from the start with a new decoder: the library's own seeks give other
        // samples than a straight decode after damage, and in the half-size frames of MPEG-2
        // and 2.5, and its decoder keeps its state over a seek back to the start.
        if (m_decoded && m_handle.open(m_path, m_range, error, !m_facts.uncut) != MpegOpen::Opened)
            return false;
        m_decoded = false;
        m_frames = {};
        m_pending.clear();
        m_pendingPos = 0;
        m_flushed = false;
        m_converter.reset();
        m_srcPos = -m_facts.startSkip;
        m_skip = target + m_facts.startSkip;
        return true;
    }

    int64_t read(uint8_t* buffer, int64_t maxFrames, QString* error) override
    {
        // The length is exact: nothing past it is delivered, at the output's rate either.
        maxFrames = framesWithin(m_info.totalFrames, m_info.format.sampleRate, m_out.sampleRate, m_outPos, maxFrames);
        // The end of the length, short of the stream's end: the frames decoded are judged here.
        if (maxFrames == 0)
            return m_frames.isAudio(mpg123_spf(m_handle.get())) ? 0
                                                                : fail(error, m_frames.refusal(m_path, m_info.format.sampleRate));
        const int64_t n = readPendingFrames(m_pending, m_pendingPos, buffer, maxFrames, m_out.bytesPerFrame(),
                                            [&] { return decodeMore(error); });
        if (n > 0)
            m_outPos += n;
        return n;
    }

private:
    bool configure(QString* error)
    {
        QString detail;
        if (m_converter.configure(AV_SAMPLE_FMT_S16, m_info.format.channels, m_info.format.sampleRate, m_out, &detail))
            return true;
        if (error)
            *error = QStringLiteral("Cannot convert the file '%1': %2").arg(fileText(m_path), detail);
        return false;
    }

    // 1 when something was produced or more may come, 0 at the end, -1 on error.
    int decodeMore(QString* error)
    {
        QString detail;
        for (;;) {
            if (m_flushed)
                return 0;
            // Frame by frame, so that each frame is looked at before it is decoded; the first
            // one was read when the stream was opened.
            mpg123_handle* h = m_handle.get();
            m_decoded = true;
            int rc = mpg123_framedata(h, nullptr, nullptr, nullptr) == MPG123_OK ? MPG123_OK : mpg123_framebyframe_next(h);
            if (rc == MPG123_DONE || (rc == MPG123_ERR && endsFramesOfWav(m_range, h))) {
                if (!m_frames.isAudio(mpg123_spf(h)))
                    return fail(error, m_frames.refusal(m_path, m_info.format.sampleRate));
                // An exact length is what the decode gives, to the sample: a stream that ends
                // short of it (a frame an Info frame counts is gone) holds less than it claims.
                if (m_info.lengthExact && m_srcPos < m_info.totalFrames)
                    return fail(error, lessAudioText(m_path, std::max<int64_t>(0, m_srcPos), m_info.totalFrames,
                                                     m_info.format.sampleRate));
                m_flushed = true;
                if (!m_converter.flush(m_pending, &detail))
                    return failure(error, detail);
                return m_pending.empty() ? 0 : 1;
            }
            if (rc == MPG123_NEW_FORMAT)
                continue;
            if (rc != MPG123_OK)
                return failure(error, QString::fromUtf8(mpg123_strerror(h)));
            m_frames.take(h);
            unsigned char* audio = nullptr;
            size_t bytes = 0;
            off_t frameNumber = 0;
            if (mpg123_framebyframe_decode(h, &frameNumber, &audio, &bytes) != MPG123_OK)
                return failure(error, QString::fromUtf8(mpg123_strerror(h)));
            // A stray frame of another rate or channels in damage: its samples are dropped.
            if (!m_handle.hasItsFormat())
                continue;
            const int bytesPerFrame = 2 * m_info.format.channels;
            const DeliveredPart part = cutDecodedBlock(int64_t(bytes) / bytesPerFrame, m_info.totalFrames, m_srcPos, m_skip);
            if (part.frames <= 0)
                continue;
            const uint8_t* planes[1] = {audio + part.offset * bytesPerFrame};
            if (!m_converter.convert(planes, int(part.frames), m_pending, &detail))
                return failure(error, detail);
            if (!m_pending.empty())
                return 1;
        }
    }

    int failure(QString* error, const QString& detail) const
    {
        return fail(error, QStringLiteral("Cannot decode the file '%1': %2").arg(fileText(m_path), detail));
    }

    static int fail(QString* error, const QString& text)
    {
        if (error)
            *error = text;
        return -1;
    }

    QString m_path;
    MpegRange m_range;
    MpegFacts m_facts;
    SourceInfo m_info;
    PcmFormat m_out;
    MpegHandle m_handle;
    SampleConverter m_converter;
    DecodableFrames m_frames;
    int64_t m_srcPos = 0;  // position of the next decoded frame (negative inside the decoder's delay)
    int64_t m_outPos = 0;  // position of the next delivered frame, at the output's rate
    int64_t m_skip = 0;    // source frames still to drop to reach a seek target
    bool m_flushed = false;
    bool m_decoded = false;  // the decoder has been used since it was opened
    std::vector<uint8_t> m_pending;
    size_t m_pendingPos = 0;
};

}  // namespace
std::unique_ptr<AudioReader> openMpegReader(const QString& path, const MpegRange& range, MpegOpen* state,
                                            QString* error, const std::function<FileTags()>& readTags)
{
    MpegFacts facts;
    *state = walkStream(path, range, &facts, error);
    if (*state != MpegOpen::Opened)
        return nullptr;
    auto reader = std::make_unique<MpegReader>(path, range, facts, readTags());
    if (!reader->open(error)) {
        *state = MpegOpen::Refused;
        return nullptr;
    }
    return reader;
}

}  // namespace engine
