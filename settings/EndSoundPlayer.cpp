// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "settings/EndSoundPlayer.h"

#include "components/engine/shared/AudioEngine.h"
#include "components/sound/SoundOutput.h"

#include <QApplication>
#include <QIODevice>

namespace {

// A read-only stream that decodes on demand; also the output's source.
class DecodingStream final : public QIODevice, public sound::PcmSource {
public:
    // Owns the reader. bytesPerFrame turns the reader's frame counts into byte counts and back.
    explicit DecodingStream(std::unique_ptr<engine::AudioReader> reader, int bytesPerFrame)
        : m_reader(std::move(reader)), m_bytesPerFrame(bytesPerFrame)
    {
    }
    // Sequential: the stream has no position or size to seek, and is read front to back only.
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return bytesReady() + QIODevice::bytesAvailable(); }

    // QIODevice::read gives -1 on failure; the source sees 0 instead.
    qint64 readPcm(char* data, qint64 maxBytes) override { return std::max<qint64>(read(data, maxBytes), 0); }
    // This is a fixed nominal figure rather than a decoded count. It drops to 0 once the reader
    // has reported its end.
    qint64 bytesReady() const override { return m_done ? 0 : 65536; }
    bool atEnd() const override { return m_done; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (m_done)
            return 0;
        // Requests are cut down to whole frames. With 4 bytes per frame, 1023 bytes asks for 255
        // frames, so at most 1020 bytes come back. Less than one frame reads nothing, and the
        // stream does not end.
        const qint64 frames = maxSize / m_bytesPerFrame;
        if (frames <= 0)
            return 0;
        QString error;
        const int64_t got = m_reader->read(reinterpret_cast<uint8_t*>(data), frames, &error);
        // A failed or empty read ends the stream for good, and its error text is dropped.
        if (got <= 0) {
            m_done = true;
            return 0;
        }
        return got * m_bytesPerFrame;
    }
    // Writing is refused; the device is opened read-only.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::unique_ptr<engine::AudioReader> m_reader;
    int m_bytesPerFrame;
    bool m_done = false;
};

std::unique_ptr<DecodingStream> openDecoding(const QString& path, const engine::PcmFormat& f, QString* error)
{
    auto reader = engine::AudioReader::open(path, error);
    if (!reader || !reader->setOutputFormat(f, error))
        return nullptr;
    auto stream = std::make_unique<DecodingStream>(std::move(reader), f.bytesPerFrame());
    // Unbuffered, so every read goes straight to readData, and the flag m_done decides bytesReady
    // without data waiting in a buffer.
    stream->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    return stream;
}

}  // namespace

EndSoundPlayer::EndSoundPlayer() = default;
EndSoundPlayer::~EndSoundPlayer() { stop(); }

void EndSoundPlayer::Register()
{
    // The static is set on the first call only, so calling Register again hands the same player
    // over once more.
    static EndSoundPlayer* player = new EndSoundPlayer();  // lives until the process ends
    platform::registerEndSoundPlayer(player);
}

std::unique_ptr<QIODevice> EndSoundPlayer::OpenStream(const QString& path, int sampleRate, int channels,
                                                      QString* error)
{
    engine::PcmFormat f;
    f.sampleRate = sampleRate;
    f.channels = channels;
    f.bitsPerSample = 16;
    return openDecoding(path, f, error);
}

void EndSoundPlayer::play(const QString& path)
{
    // Any sound still playing is torn down before the new one starts.
    stop();
    QString error;
    // This first reader only learns the source's format and is closed before the file is opened
    // again for playing.
    auto probe = engine::AudioReader::open(path, &error);
    const QAudioDevice device = probe ? sound::SoundOutput::OutputDevice(-1) : QAudioDevice();
    engine::PcmFormat wanted;
    engine::PcmFormat format;
    if (probe) {
        wanted = probe->info().format;
        // Rate and channels come from the source and the sample size is forced to 16 bits.
        // ChooseFormat may settle on a different format, and that one is what the decoder is then
        // asked for.
        wanted.bitsPerSample = 16;
    }
    if (!probe || !sound::SoundOutput::ChooseFormat(device, wanted, &format)) {
        QApplication::beep();
        return;
    }
    probe.reset();
    auto stream = openDecoding(path, format, &error);
    if (!stream) {
        QApplication::beep();
        return;
    }
    // The raw pointer is taken before the move, because m_stream now owns the stream and keeps it
    // alive while the output reads from it.
    sound::PcmSource* source = stream.get();
    m_stream = std::move(stream);
    m_output = std::make_unique<sound::SoundOutput>();
    // Queued, so stop runs after the output's ended signal has returned, rather than destroying
    // the output while that signal is still being emitted.
    connect(m_output.get(), &sound::SoundOutput::ended, this, &EndSoundPlayer::stop, Qt::QueuedConnection);
    if (!m_output->start(device, format, source, &error)) {
        // A failed start leaves nothing half-built behind before the beep.
        stop();
        QApplication::beep();
    }
}

bool EndSoundPlayer::isPlaying() const { return m_output && m_output->isActive(); }

void EndSoundPlayer::stop()
{
    if (m_output) {
        // The output's connections to this player are cut first, so an ended signal raised while
        // stopping no longer reaches stop.
        m_output->disconnect(this);
        m_output->stop();
        m_output.reset();
    }
    // The stream is released after the output, so the output no longer reads from it.
    m_stream.reset();
}
