// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/cAudioEditor.h"

#include "components/FilePlayback.h"
#include "components/OutputTarget.h"
#include "components/PcmWavFile.h"
#include "components/engine/shared/AudioEngine.h"
#include "components/engine/shared/SourceFile.h"
#include "foundation/FileIdentity.h"
#include "foundation/WorkerRunner.h"
#include "platform/NameLead.h"

#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include <unistd.h>

namespace {

// The outline keeps one low/high pair per channel for each 256 frames. A file of 44100 frames
// fills 173 buckets, since 44100 / 256 rounds up to 173.
constexpr int64_t kBucketFrames = 256;

// Colours are packed with red in the lowest byte. 0x00FF8000 gives red 0, green 128 and blue 255.
QColor colorOf(int32_t bgr) { return QColor(bgr & 0xff, (bgr >> 8) & 0xff, (bgr >> 16) & 0xff); }

// One sample of a little-endian PCM frame as a fraction of full scale.
float sampleAt(const uint8_t* p, int bits)
{
    // For 8 bits the unsigned byte is centred on 128, so 0 maps to -1.0 and 255 to about 0.992.
    // Any width other than 8, 16 or 24 is read as a 32-bit integer.
    switch (bits) {
    case 8: return (static_cast<int>(*p) - 128) / 128.0f;
    case 16: {
        int16_t v;
        std::memcpy(&v, p, 2);
        return v / 32768.0f;
    }
    case 24: {
        // The three bytes go into the top of a 32-bit word, and the arithmetic shift back down
        // copies the sign. Bytes 00 00 80 become -8388608, which is -1.0.
        const int32_t v = static_cast<int32_t>((uint32_t(p[0]) << 8) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 24)) >> 8;
        return v / 8388608.0f;
    }
    default: {
        int32_t v;
        std::memcpy(&v, p, 4);
        return static_cast<float>(v / 2147483648.0);
    }
    }
}

// The outline: the lowest and highest sample of every channel per bucket of frames, filled by
// the worker and read by the painter.
struct Peaks {
    // Guards the two vectors and the bucket count, because the worker writes them while the
    // painter reads them.
    std::mutex lock;
    int channels = 1;
    // For stereo, bucket 3's right channel sits at index 7.
    std::vector<float> low, high;  // bucket * channels + channel
    // The painter reads no bucket at or past this count.
    int64_t buckets = 0;           // buckets filled so far
};

// Frame 22050 at 44100 Hz is 500 ms. A rate of 0 gives 0 rather than dividing by it.
int64_t msOf(int64_t frame, int rate) { return rate > 0 ? std::llround(frame * 1000.0 / rate) : 0; }

class AudioEditor final : public cAudioEditor {
public:
    explicit AudioEditor(QWidget* parent) : cAudioEditor(parent)
    {
        setMinimumSize(200, 80);
        setMouseTracking(false);
        connect(&m_runner, &WorkerRunner::progress, this, [this](int, int percent) {
            // Each progress report repaints, so the outline grows on screen as the worker fills
            // it.
            emit Progress(percent);
            update();
        });
        connect(&m_runner, &WorkerRunner::finished, this, [this](const WorkerResult& r) {
            update();
            if (r.outcome == WorkerResult::Failed) {
                // A failure's text replaces the wave in paintEvent until the next Load.
                m_message = r.text;
                emit Error(r.code, r.text);
            } else if (r.outcome == WorkerResult::Done) {
                // The worker stops reporting at 99, so the 100 is sent only here, once the outline
                // is complete.
                emit Progress(100);
            }
        });
        connect(&m_player, &FilePlayback::Ended, this, [this] {
            m_cursor.stop();
            update();
            emit DonePlay();
        });
        // While playing, the widget repaints every 50 ms so the play line moves.
        m_cursor.setInterval(50);
        connect(&m_cursor, &QTimer::timeout, this, [this] { update(); });
    }
    // The worker and playback are stopped before the members they use are destroyed.
    ~AudioEditor() override { Release(); }

    long Load(const QString& path) override
    {
        // Release stops the previous outline worker and raises the generation, so signals queued
        // for the old file are dropped.
        Release();
        m_path = path;
        m_shown.reset();
        m_saveSource = path;
        m_message.clear();
        QString error;
        std::unique_ptr<engine::AudioReader> reader = engine::AudioReader::open(path, &error);
        if (!reader) {
            m_total = 0;
            m_message = error;
            update();
            // The error is signalled from the event loop, after the caller has seen the return
            // value. m_total of 0 keeps Play and painting idle.
            later([this, error] { emit Error(2, error); });
            return 2;
        }
        m_info = reader->info();
        m_shown = FileIdentity::atPath(path);
        m_total = std::max<int64_t>(0, m_info.totalFrames);
        m_rate = m_info.format.sampleRate;
        m_viewStart = 0;
        m_viewEnd = m_total;
        m_selStart = 0;
        m_selEnd = 0;
        // Until the user selects, the reported stretch is the whole file.
        m_reportedStartMs = 0;
        // Whole seconds only: 100000 frames at 44100 Hz give 2 s, so 2000 ms. The frame bounds
        // below still hold the whole file, and saveRange uses them while the save times match
        // these.
        m_reportedEndMs = m_total / std::max(1, m_rate) * 1000;
        m_reportedStart = 0;
        m_reportedEnd = m_total;
        m_saveStartMs = m_reportedStartMs;
        // Unless the caller sets other save times, a Save right after Load writes the whole file
        // through the frame bounds.
        m_saveLengthMs = m_reportedEndMs;
        {
            // Each load gets a new outline. A worker still finishing holds its own pointer to the
            // old one.
            m_peaks = std::make_shared<Peaks>();
            m_peaks->channels = std::max(1, m_info.format.channels);
        }
        // Whole seconds, rounded down as above.
        const long seconds = static_cast<long>(m_total / std::max(1, m_rate));
        const engine::PcmFormat f = m_info.format;
        const long total = static_cast<long>(m_total);
        later([this, f, seconds, total] { emit FileInfo(f.sampleRate, f.bitsPerSample, f.channels, seconds, total); });
        // The reader moves to the worker, and the editor keeps only the information read from it.
        buildPeaks(std::move(reader));
        update();
        return 0;
    }

    long Play() override
    {
        if (m_path.isEmpty() || m_total <= 0)
            return 2;
        // Without a selection the whole file plays from frame 0. Otherwise only the selected
        // frames play.
        const bool none = m_selEnd <= m_selStart;
        m_playStart = none ? 0 : m_selStart;
        QString error;
        const long r = m_player.Start(m_path, m_playStart, none ? m_total : m_selEnd - m_selStart, -1, &error);
        if (r != 0) {
            // The player's reason is shown in place of the wave. The code goes back to the caller
            // without an Error signal.
            m_message = error;
            update();
            return r;
        }
        m_cursor.start();
        return 0;
    }
    bool IsPaused() const override { return m_player.IsPaused(); }
    void Pause() override { m_player.Pause(); }
    void Resume() override { m_player.Resume(); }
    void Stop() override
    {
        // When nothing plays, Stop queues no DonePlay.
        if (!m_player.IsPlaying())
            return;
        m_player.Stop();
        m_cursor.stop();
        update();
        later([this] { emit DonePlay(); });
    }
    void Zoom() override
    {
        // The view narrows only to a selection that holds frames.
        if (m_selEnd > m_selStart) {
            m_viewStart = m_selStart;
            m_viewEnd = m_selEnd;
            update();
        }
    }
    void Restore() override
    {
        m_viewStart = 0;
        m_viewEnd = m_total;
        update();
    }
    void Abort() override
    {
        const bool running = m_runner.isBusy() || m_player.IsPlaying();
        if (m_runner.isBusy())
            m_runner.requestStop();
        Stop();
        // Aborted is sent only when a worker or playback was running. Stop may also have queued a
        // DonePlay just before it.
        if (running)
            later([this] { emit Aborted(); });
    }
    void Release() override
    {
        m_runner.shutdown();
        m_player.Stop();
        m_cursor.stop();
        // Callbacks queued through later carry the old generation and are skipped.
        ++m_generation;  // drops whatever is still queued
    }

    QString SaveSource() const override { return m_saveSource; }
    void SaveSource(const QString& path) override { m_saveSource = path; }
    QString SaveOutput() const override { return m_saveOutput; }
    void SaveOutput(const QString& path) override { m_saveOutput = path; }
    // The save times are in milliseconds. Select does not change them: they stay as Load or the
    // caller last set them.
    long SelectionStart() const override { return static_cast<long>(m_saveStartMs); }
    void SelectionStart(long ms) override { m_saveStartMs = ms; }
    long SelectionLength() const override { return static_cast<long>(m_saveLengthMs); }
    void SelectionLength(long ms) override { m_saveLengthMs = ms; }

    void Save() override
    {
        QString error;
        // The save runs at once on the caller's thread, and only its outcome is signalled later.
        const long code = saveNow(&error);
        if (code != 0) {
            later([this, code, error] { emit Error(code, error); });
            return;
        }
        later([this] {
            emit Progress(100);
            emit Done();
        });
    }

    void Select(int64_t startSample, int64_t endSample) override
    {
        // The order of the two ends does not matter, and both are kept inside the file. On 1000
        // frames, Select(500, -10) selects 0 to 500.
        m_selStart = std::clamp<int64_t>(std::min(startSample, endSample), 0, m_total);
        m_selEnd = std::clamp<int64_t>(std::max(startSample, endSample), 0, m_total);
        m_reportedStart = m_selStart;
        m_reportedEnd = m_selEnd;
        // These reported times let saveRange recognise the selection when the caller hands them
        // back as save times.
        m_reportedStartMs = msOf(m_selStart, m_rate);
        m_reportedEndMs = msOf(m_selEnd, m_rate);
        update();
        const long s = static_cast<long>(m_selStart), e = static_cast<long>(m_selEnd);
        const long sm = static_cast<long>(m_reportedStartMs), em = static_cast<long>(m_reportedEndMs);
        later([this, s, e, sm, em] { emit SelectionChanged(s, e, sm, em); });
    }

    int32_t Color1() const override { return m_color1; }
    void Color1(int32_t c) override { m_color1 = c; update(); }
    int32_t Color2() const override { return m_color2; }
    void Color2(int32_t c) override { m_color2 = c; update(); }
    int32_t Color3() const override { return m_color3; }
    void Color3(int32_t c) override { m_color3 = c; update(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), colorOf(m_color2));
        const int w = width(), h = height();
        // An error text takes the whole widget, and the wave is not drawn.
        if (!m_message.isEmpty()) {
            p.setPen(colorOf(m_color1));
            p.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, m_message);
            return;
        }
        if (m_total <= 0 || m_viewEnd <= m_viewStart || !m_peaks)
            return;
        const int64_t span = m_viewEnd - m_viewStart;
        // The selection under the wave.
        if (m_selEnd > m_selStart) {
            // A selection partly outside the view is cut at the view's edges. A selection narrower
            // than a pixel is still drawn one pixel wide.
            const int x0 = xOf(std::max(m_selStart, m_viewStart)), x1 = xOf(std::min(m_selEnd, m_viewEnd));
            if (x1 >= x0) {
                QColor sel = colorOf(m_color3).lighter(150);
                p.fillRect(QRect(x0, 0, std::max(1, x1 - x0), h), sel);
            }
        }
        // Held to the end of painting, so the worker cannot resize the vectors while they are
        // read.
        std::lock_guard lock(m_peaks->lock);
        const int ch = m_peaks->channels;
        const double lane = static_cast<double>(h) / ch;
        p.setPen(colorOf(m_color1));
        for (int x = 0; x < w; ++x) {
            // Each pixel column covers frames f0 to f1, and its buckets are b0 to b1, at least one
            // bucket but never beyond those filled. With 256000 frames over 500 pixels, column 0
            // covers frames 0 to 512, which is buckets 0 and 1.
            const int64_t f0 = m_viewStart + span * x / w;
            const int64_t f1 = std::max(f0 + 1, m_viewStart + span * (x + 1) / w);
            const int64_t b0 = f0 / kBucketFrames;
            const int64_t b1 = std::min<int64_t>(std::max(b0 + 1, (f1 + kBucketFrames - 1) / kBucketFrames), m_peaks->buckets);
            for (int c = 0; c < ch; ++c) {
                float lo = 1, hi = -1;
                for (int64_t b = b0; b < b1; ++b) {
                    lo = std::min(lo, m_peaks->low[static_cast<size_t>(b * ch + c)]);
                    hi = std::max(hi, m_peaks->high[static_cast<size_t>(b * ch + c)]);
                }
                // No bucket filled yet for this column leaves lo above hi, so nothing is drawn
                // there.
                if (hi < lo)
                    continue;
                // Each channel has a lane of its own, with full scale reaching its edges. At
                // height 80 with two channels, channel 1 is centred at 60, and a peak of 1.0
                // reaches y 40.
                const double mid = lane * c + lane / 2;
                p.drawLine(x, static_cast<int>(mid - hi * lane / 2), x, static_cast<int>(mid - lo * lane / 2));
            }
        }
        p.setPen(QColor(128, 128, 128));
        for (int c = 1; c < ch; ++c)
            p.drawLine(0, static_cast<int>(lane * c), w, static_cast<int>(lane * c));
        if (m_player.IsPlaying()) {
            // The play line sits where playback began plus the frames heard so far.
            const int x = xOf(m_playStart + m_player.FramesHeard());
            p.setPen(colorOf(m_color3).darker(150));
            p.drawLine(x, 0, x, h);
        }
    }

    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton || m_total <= 0)
            return;
        // A press starts an empty selection at the pressed frame. Dragging only repaints, and the
        // release reports it through Select.
        m_anchor = frameAt(e->position().x());
        m_dragging = true;
        m_selStart = m_selEnd = m_anchor;
        update();
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!m_dragging)
            return;
        const int64_t f = frameAt(e->position().x());
        m_selStart = std::min(m_anchor, f);
        m_selEnd = std::max(m_anchor, f);
        update();
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (!m_dragging)
            return;
        m_dragging = false;
        const int64_t f = frameAt(e->position().x());
        Select(std::min(m_anchor, f), std::max(m_anchor, f));
    }

private:
    int xOf(int64_t frame) const
    {
        const int64_t span = std::max<int64_t>(1, m_viewEnd - m_viewStart);
        // The span is at least one frame, to avoid dividing by zero. Frames outside the view map
        // to x outside the widget.
        return static_cast<int>((frame - m_viewStart) * width() / span);
    }
    int64_t frameAt(double x) const
    {
        const int64_t span = m_viewEnd - m_viewStart;
        // x is held inside the widget, and the frame found is rounded and kept within 0 to
        // m_total.
        const double f = m_viewStart + span * std::clamp(x, 0.0, static_cast<double>(width())) / std::max(1, width());
        return std::clamp<int64_t>(std::llround(f), 0, m_total);
    }

    // Runs `f` from the event loop, unless Release came first.
    template <class F>
    void later(F f)
    {
        const quint64 generation = m_generation;
        QTimer::singleShot(0, this, [this, generation, f] {
            // A Release or Load since scheduling has raised the generation, so the callback is
            // skipped.
            if (generation == m_generation)
                f();
        });
    }

    void buildPeaks(std::unique_ptr<engine::AudioReader> reader)
    {
        // The worker holds copies and shared pointers only, so a reload that replaces m_peaks
        // leaves this worker's outline alive until it ends.
        std::shared_ptr<Peaks> peaks = m_peaks;
        auto shared = std::shared_ptr<engine::AudioReader>(std::move(reader));
        const QString path = m_path;
        const engine::PcmFormat own = m_info.format;
        const int64_t total = m_total;
        m_runner.start([peaks, shared, path, own, total](WorkerContext& ctx) -> WorkerResult {
            QString error;
            // Reading in the file's own format gives sampleAt the sample width it expects.
            if (!shared->setOutputFormat(own, &error))
                return WorkerResult::failed(2, error);
            const int ch = std::max(1, own.channels);
            const int bpf = own.bytesPerFrame();
            // Bytes per sample, rounded up: 24 bits give 3.
            const int step = (own.bitsPerSample + 7) / 8;
            // 64 buckets per read, which is 16384 frames.
            std::vector<uint8_t> buffer(static_cast<size_t>(kBucketFrames * 64 * bpf));
            {
                std::lock_guard lock(peaks->lock);
                // Zeros for all the buckets the stated length needs. More are added below when the
                // reader yields past that length.
                const size_t n = static_cast<size_t>((total + kBucketFrames - 1) / kBucketFrames * ch);
                peaks->low.assign(n, 0.f);
                peaks->high.assign(n, 0.f);
            }
            int64_t done = 0;
            std::vector<float> lo(static_cast<size_t>(ch)), hi(static_cast<size_t>(ch));
            while (!ctx.stopRequested()) {
                const int64_t got = shared->read(buffer.data(), kBucketFrames * 64, &error);
                if (got < 0)
                    return WorkerResult::failed(2, error);
                if (got == 0)
                    break;
                std::lock_guard lock(peaks->lock);
                for (int64_t b = 0; b * kBucketFrames < got; ++b) {
                    // The bucket is counted from the frames read before this read plus the offset
                    // within it.
                    const int64_t bucket = (done + b * kBucketFrames) / kBucketFrames;
                    if (static_cast<size_t>((bucket + 1) * ch) > peaks->low.size()) {
                        peaks->low.resize(static_cast<size_t>((bucket + 1) * ch), 0.f);
                        peaks->high.resize(static_cast<size_t>((bucket + 1) * ch), 0.f);
                    }
                    std::fill(lo.begin(), lo.end(), 1.f);
                    std::fill(hi.begin(), hi.end(), -1.f);
                    const int64_t end = std::min(got, (b + 1) * kBucketFrames);
                    for (int64_t f = b * kBucketFrames; f < end; ++f)
                        for (int c = 0; c < ch; ++c) {
                            const float v = sampleAt(buffer.data() + f * bpf + c * step, own.bitsPerSample);
                            lo[static_cast<size_t>(c)] = std::min(lo[static_cast<size_t>(c)], v);
                            hi[static_cast<size_t>(c)] = std::max(hi[static_cast<size_t>(c)], v);
                        }
                    for (int c = 0; c < ch; ++c) {
                        peaks->low[static_cast<size_t>(bucket * ch + c)] = lo[static_cast<size_t>(c)];
                        peaks->high[static_cast<size_t>(bucket * ch + c)] = hi[static_cast<size_t>(c)];
                    }
                    // Published under the lock, so the painter never reads a bucket before it is
                    // written.
                    peaks->buckets = bucket + 1;
                }
                done += got;
                // Capped at 99, and the finish handler sends 100.
                if (total > 0)
                    ctx.progress(0, static_cast<int>(std::min<int64_t>(99, done * 100 / total)));
            }
            return ctx.stopRequested() ? WorkerResult::aborted() : WorkerResult::done();
        });
    }

    // The frame of a time of the save: the samples last reported for those very times, else
    // the nearest sample. `*selectedEnd`: for the times of the selection last reported on the
    // file shown, the frame after it, which the save must reach to write the selection whole;
    // -1 for other times.
    void saveRange(int64_t total, int rate, bool sameFile, int64_t* a, int64_t* b, int64_t* selectedEnd) const
    {
        // A stretch of other times reaching outside the file keeps only its part inside.
        const int64_t startMs = m_saveStartMs;
        // A negative length counts as zero.
        const int64_t endMs = startMs + std::max<int64_t>(0, m_saveLengthMs);
        // Times equal to the last reported selection use its exact frames. Other times are
        // converted with rounding, so 1500 ms at 44100 Hz gives frame 66150.
        const bool isSelection = startMs == m_reportedStartMs && endMs == m_reportedEndMs;
        if (sameFile && isSelection) {
            *a = m_reportedStart;
            *b = m_reportedEnd;
        } else {
            *a = std::llround(startMs * static_cast<double>(rate) / 1000.0);
            *b = std::llround(endMs * static_cast<double>(rate) / 1000.0);
        }
        *selectedEnd = sameFile && isSelection ? std::max(*a, *b) : -1;
        *a = std::clamp<int64_t>(*a, 0, total);
        *b = std::clamp<int64_t>(*b, *a, total);
    }

    // The file holds fewer frames than the selection asks of it (it was written since it was
    // shown): nothing is saved.
    QString shortSourceText(int64_t holds, int64_t selectedEnd) const
    {
        return QStringLiteral("The selection cannot be saved to '%1': '%2' holds %3 samples now, and the selection ends at sample %4.")
            .arg(m_saveOutput, m_saveSource)
            .arg(holds)
            .arg(selectedEnd);
    }

    // Whether the file shown was written over since it was loaded. A writer may set the
    // modification time back; the change time, which no writer can set, moves with every write
    // all the same.
    bool shownFileWrittenOver() const
    {
        // After a failed load there is no identity to compare, which counts as not written over.
        return m_shown && FileIdentity::atPath(m_saveSource) != *m_shown;
    }

    // The bytes of a buffer of whole frames that the save moves at a time.
    static std::vector<char> saveBuffer(int bytesPerFrame)
    {
        // Whole frames that fit in 65536 bytes: 6-byte frames give 10922 frames, which is 65532
        // bytes.
        return std::vector<char>(static_cast<size_t>(65536 / bytesPerFrame * bytesPerFrame));
    }

    // The save's `left` frames from frame `a` on into `out`, the sample bytes of a plain PCM WAV
    // file copied as they stand: 0, or saveNow's code of what failed.
    long copySamples(const engine::SourceInfo& info, int64_t a, int64_t left, PcmWavFile& out, QString* error)
    {
        const int bpf = info.format.bytesPerFrame();
        std::vector<char> buffer = saveBuffer(bpf);
        // Whole frames per chunk.
        const int64_t chunkFrames = static_cast<int64_t>(buffer.size()) / bpf;
        const engine::SourceOpen opened = engine::openSourceFile(m_saveSource);
        if (opened.fd < 0) {
            *error = engine::sourceOpenErrorText(m_saveSource, opened);
            // 2 marks a source that cannot be read.
            return 2;
        }
        QFile in;
        // Should QFile not take the descriptor, it will not close it either, so it is closed here.
        if (!in.open(opened.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            ::close(opened.fd);
        // Data offset 44, frame 1000 and 4-byte frames start the copy at byte 4044.
        if (!in.isOpen() || !in.seek(info.pcmDataOffset + a * bpf)) {
            *error = QStringLiteral("Cannot read the file '%1': %2").arg(m_saveSource, in.errorString());
            return 2;
        }
        while (left > 0) {
            const qint64 want = std::min(left, chunkFrames) * bpf;
            const qint64 got = in.read(buffer.data(), want);
            // A short read means the file holds fewer bytes than its header claims.
            if (got != want) {
                *error = QStringLiteral("Cannot read the file '%1': it ends early.").arg(m_saveSource);
                return 2;
            }
            // 3 marks a failure to write the output.
            if (!out.write(buffer.data(), got, error))
                return 3;
            left -= got / bpf;
        }
        return 0;
    }

    // The same through the reader, for every other file: decoded to the file's own format.
    long decodeSamples(engine::AudioReader& reader, const engine::SourceInfo& info, int64_t a, int64_t left, PcmWavFile& out,
                       QString* error)
    {
        const int bpf = info.format.bytesPerFrame();
        std::vector<char> buffer = saveBuffer(bpf);
        const int64_t chunkFrames = static_cast<int64_t>(buffer.size()) / bpf;
        // Seeking is skipped when starting from frame 0.
        if (!reader.setOutputFormat(info.format, error) || (a > 0 && !reader.seekToFrame(a, error)))
            return 2;
        while (left > 0) {
            const int64_t got = reader.read(reinterpret_cast<uint8_t*>(buffer.data()), std::min(left, chunkFrames), error);
            if (got < 0)
                return 2;
            if (got == 0) {
                // A source that yields less than it claims would save less than selected.
                *error = QStringLiteral("The selection cannot be saved to '%1': '%2' ends %3 samples before the selection does.")
                             .arg(m_saveOutput, m_saveSource)
                             .arg(left);
                return 2;
            }
            if (!out.write(buffer.data(), got * bpf, error))
                return 3;
            left -= got;
        }
        return 0;
    }

    // The codes are 1 for no source, 2 for a source that cannot be read or has changed, 3 for an
    // output that cannot be written, and 4 for an empty selection.
    long saveNow(QString* error)
    {
        if (m_saveSource.isEmpty()) {
            *error = QStringLiteral("There is no file to save from.");
            return 1;
        }
        if (m_saveOutput.isEmpty()) {
            *error = QStringLiteral("There is no file to save to.");
            return 3;
        }
        std::unique_ptr<engine::AudioReader> reader = engine::AudioReader::open(m_saveSource, error);
        if (!reader)
            return 2;
        const engine::SourceInfo info = reader->info();
        // The selection's exact frames and the written-over check apply only when the save source
        // leads to the file shown.
        const bool sameFile = platform::LeadToOnePath(m_saveSource, m_path);
        // The selection stands for the samples shown: a file written over since holds other
        // sound, however many samples it holds now.
        if (sameFile && shownFileWrittenOver()) {
            *error = QStringLiteral("The selection cannot be saved to '%1': '%2' was written over since it was shown. Open it again "
                                    "to select from what it holds now.")
                         .arg(m_saveOutput, m_saveSource);
            return 2;
        }
        int64_t a = 0, b = 0, selectedEnd = -1;
        const int64_t holds = std::max<int64_t>(0, info.totalFrames);
        saveRange(holds, info.format.sampleRate, sameFile, &a, &b, &selectedEnd);
        // A selection reported to frame 50000 of a file now holding 40000 is refused instead of
        // being cut short.
        if (selectedEnd > holds) {
            *error = shortSourceText(holds, selectedEnd);
            return 2;
        }
        // A file of no samples holds no sound; written over an existing file, above all the one
        // shown, it would leave nothing of it.
        if (b <= a) {
            *error = QStringLiteral("The selection holds no samples: nothing is saved to '%1'.").arg(m_saveOutput);
            return 4;
        }
        // The samples go into a part file, which replaces the output name only after it was
        // written whole.
        components::OutputTarget target;
        if (!target.resolve(m_saveOutput, error))
            return 3;
        if (!target.createPartFile(error)) {
            *error = components::WriteError(m_saveOutput, *error);
            return 3;
        }
        PcmWavFile out;
        if (!out.open(target.heldPartFile(), m_saveOutput, info.format, error))
            return 3;
        // Plain PCM WAV sample bytes are copied as they stand, and every other source is decoded
        // to its own format.
        const long written = info.isPlainPcmWav ? copySamples(info, a, b - a, out, error)
                                                : decodeSamples(*reader, info, a, b - a, out, error);
        if (written != 0)
            return written;
        // Only what the save's question named is replaced: a file or link another program put at
        // the name while this one was written is left as it is.
        if (!out.finish(-1, error) || !target.commitAsAsked(error)) {
            *error = components::WriteError(m_saveOutput, *error);
            return 3;
        }
        return 0;
    }

    WorkerRunner m_runner;
    FilePlayback m_player;
    QTimer m_cursor;
    std::shared_ptr<Peaks> m_peaks;
    // Raised by Release, and later compares it to drop stale callbacks.
    quint64 m_generation = 0;

    QString m_path, m_saveSource, m_saveOutput, m_message;
    engine::SourceInfo m_info;
    // Unset when the last load failed.
    std::optional<FileIdentity> m_shown;  // the file shown, as it was loaded
    int64_t m_total = 0;
    // Used before any load, and replaced by the file's rate on Load.
    int m_rate = 44100;
    int64_t m_viewStart = 0, m_viewEnd = 0;
    int64_t m_selStart = 0, m_selEnd = 0, m_anchor = 0;
    bool m_dragging = false;
    int64_t m_playStart = 0;
    // The selection as last reported by Select or Load, in frames and in milliseconds.
    int64_t m_reportedStart = 0, m_reportedEnd = 0, m_reportedStartMs = 0, m_reportedEndMs = 0;
    // The save stretch the caller asks for, in milliseconds.
    int64_t m_saveStartMs = 0, m_saveLengthMs = 0;
    // Colour 1 draws the wave and the text, colour 2 fills the background, and colour 3 lightened
    // marks the selection and darkened marks the play line.
    int32_t m_color1 = 0x00000000, m_color2 = 0x00FFFFFF, m_color3 = 0x00FF8000;
};

}  // namespace

cAudioEditor* CreateAudioEditor(QWidget* parent) { return new AudioEditor(parent); }
