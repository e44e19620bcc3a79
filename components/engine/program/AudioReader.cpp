// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/engine/shared/AudioEngine.h"
#include "components/engine/program/DiscTrackHook.h"

#include "components/engine/codecs/CodecReaders.h"
#include "components/engine/shared/MpegStream.h"
#include "components/engine/shared/PositionedFile.h"
#include "components/engine/shared/SourceFile.h"
#include "components/engine/program/WavReader.h"
#include "foundation/ControlCharacters.h"

#include <QFileInfo>

#include <fcntl.h>

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

// A WAV whose chunk list ends whole, or runs into bytes that are no chunk, without the chunk
// that describes its samples or the one that holds them: what is missing, and what is there
// instead where the list stops making sense.
QString missingChunkText(const QString& path, const WavLayout& layout)
{
    const QString missing = layout.missingFmt && layout.missingData ? QStringLiteral("no \"fmt \" and no \"data\" chunk")
                            : layout.missingFmt                      ? QStringLiteral("no \"fmt \" chunk")
                                                                     : QStringLiteral("no \"data\" chunk");
    QString text = layout.missingFmt
                       ? QStringLiteral("The file '%1' is a damaged WAV file: it has %2").arg(fileText(path), missing)
                       : QStringLiteral("The file '%1' holds no audio: it is a WAV file with %2").arg(fileText(path), missing);
    if (layout.noChunkAfterLast)
        text += layout.lastChunk.isEmpty()
                    ? QStringLiteral(", and its header is followed by bytes that are no chunk")
                    : QStringLiteral(", and its \"%1\" chunk is followed by bytes that are no chunk")
                          .arg(QString::fromLatin1(layout.lastChunk));
    return text + QLatin1Char('.');
}

// What the file turned out to be once opened.
enum class Opened { Failed, PcmWav, Other };

// Opens the file once and reads a WAV's chunk list from it; a file that is not a WAV of integer
// or float PCM is left for the codec module (Other). Every system call here is paid once per file when
// thousands are added or joined.
Opened openAndParse(const QString& path, PositionedFile& file, WavLayout& layout, QString* error)
{
    auto failWith = [&](const QString& text) {
        if (error)
            *error = text.arg(fileText(path));
        return Opened::Failed;
    };
    if (!file.open(path)) {
        SourceOpen failed;
        failed.error = file.error();
        failed.kind = file.kind();
        if (error)
            *error = sourceOpenErrorText(path, failed);
        return Opened::Failed;
    }
    if (file.isFolder()) {
        if (error)
            *error = notRegularFileText(path, FileKind::Folder);
        return Opened::Failed;
    }

    // WAV files are probed from their chunk list alone; integer PCM is then read directly.
    switch (parseWav(file, &layout)) {
    case WavParse::Ok:
        return layout.readHere() ? Opened::PcmWav : Opened::Other;
    case WavParse::Truncated:
        return failWith(QStringLiteral("The file '%1' is truncated: it ends before its audio data does."));
    case WavParse::Damaged:
        return failWith(QStringLiteral("The file '%1' is a damaged WAV file."));
    case WavParse::UnsupportedRate:
        if (error)
            *error = unsupportedRateText(path, layout.fmtRate);
        return Opened::Failed;
    case WavParse::UnsupportedChannels:
        if (error)
            *error = unsupportedChannelsText(path, layout.fmtChannels);
        return Opened::Failed;
    case WavParse::MissingChunk:
        if (error)
            *error = missingChunkText(path, layout);
        return Opened::Failed;
    case WavParse::MissingPad:
        if (error)
            *error = QStringLiteral("The file '%1' is a damaged WAV file: its \"%2\" chunk has an odd size and lacks "
                                    "the pad byte that must follow it.")
                         .arg(fileText(path), QString::fromLatin1(layout.unpaddedChunk));
        return Opened::Failed;
    case WavParse::NotWav:
        if (file.size() == 0) {
            // The kernel's status files read as text although their size is 0.
            if (file.readAt(0, 1).isEmpty())
                return failWith(QStringLiteral("The file '%1' is empty."));
            if (error)
                *error = sizeZeroWithBytesText(path);
            return Opened::Failed;
        }
        break;
    }
    return Opened::Other;
}

std::unique_ptr<AudioReader> discTrack(const QString& path, QString* error)
{
    if (const DiscTrackOpener opener = CurrentDiscTrackOpener())
        return opener(path, error);
    if (error)
        *error = QStringLiteral("'%1' is a CD track, and no CD reader is available.").arg(fileText(path));
    return nullptr;
}

// Any reader, held to the file it was opened on: where the decode ends or fails, a file that
// was cut, extended or replaced meanwhile is refused, since what was read of it is no file's audio.
class WatchedReader final : public AudioReader {
public:
    WatchedReader(std::unique_ptr<AudioReader> reader, std::unique_ptr<SourceWatch> watch)
        : m_reader(std::move(reader)), m_watch(std::move(watch))
    {
    }
    const SourceInfo& info() const override { return m_reader->info(); }
    bool setOutputFormat(const PcmFormat& format, QString* error) override
    {
        return m_reader->setOutputFormat(format, error);
    }
    bool seekToFrame(int64_t frame, QString* error) override { return m_reader->seekToFrame(frame, error); }
    int64_t read(uint8_t* buffer, int64_t maxFrames, QString* error) override
    {
        const int64_t got = m_reader->read(buffer, maxFrames, error);
        if (got > 0 || maxFrames <= 0)
            return got;
        const QString changed = m_watch->changeError();
        if (changed.isEmpty())
            return got;
        if (error)
            *error = changed;
        return -1;
    }
    int plainPcmDescriptor() const override { return m_reader->plainPcmDescriptor(); }
    QString sourceChangeError() const override { return m_watch->changeError(); }

private:
    std::unique_ptr<AudioReader> m_reader;
    std::unique_ptr<SourceWatch> m_watch;
};

std::unique_ptr<AudioReader> openWatched(const QString& path, PositionedFile& file, const WavLayout& layout,
                                         Opened opened, QString* error)
{
    const FileIdentity identity = file.identity();
    std::unique_ptr<AudioReader> reader;
    int watched = -1;
    if (opened == Opened::PcmWav) {
        // The reader goes on with the descriptor the chunk list came from; the watch has its own.
        watched = ::fcntl(file.fd(), F_DUPFD_CLOEXEC, 0);
        reader = openPcmWavReader(path, layout, file.release(), error);
    } else {
        watched = file.release();
        reader = openCodecReader(path, error);
    }
    auto watch = std::make_unique<SourceWatch>(path, watched, identity);
    if (!reader)
        return nullptr;
    return std::make_unique<WatchedReader>(std::move(reader), std::move(watch));
}

}  // namespace

std::unique_ptr<AudioReader> AudioReader::open(const QString& path, QString* error)
{
    if (IsDiscTrackPath(path))
        return discTrack(path, error);
    PositionedFile file;
    WavLayout layout;
    const Opened opened = openAndParse(path, file, layout, error);
    if (opened == Opened::Failed)
        return nullptr;
    return openWatched(path, file, layout, opened, error);
}

bool probeAudioSource(const QString& path, SourceInfo* info, QString* error)
{
    if (IsDiscTrackPath(path)) {
        const std::unique_ptr<AudioReader> reader = discTrack(path, error);
        if (reader)
            *info = reader->info();
        return bool(reader);
    }
    PositionedFile file;
    WavLayout layout;
    switch (openAndParse(path, file, layout, error)) {
    case Opened::Failed:
        return false;
    case Opened::PcmWav:
        *info = pcmWavInfo(layout);
        return true;
    case Opened::Other:
        break;
    }
    // An MPEG audio stream is looked at here, with libmpg123, and its tags read by the program's
    // own readers, through the descriptor already open: loading the codec module costs about
    // 100 ms and slows every other thread of the program meanwhile.
    if (const MpegOpen mpeg = probeMpegSource(path, info, error, &file); mpeg != MpegOpen::NotMpeg)
        return mpeg == MpegOpen::Opened;
    return probeCodecSource(path, info, error);
}

}  // namespace engine
