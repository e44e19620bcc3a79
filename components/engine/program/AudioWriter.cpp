// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/engine/shared/AudioEngine.h"

#include "components/engine/codecs/EncoderWriters.h"
#include "components/engine/program/CodecTables.h"
#include "components/engine/program/FormatRecords.h"
#include "components/engine/program/WavWriter.h"
#include "foundation/ControlCharacters.h"

namespace engine {

// Each format that carries a record (WAV, MP3, OGG, WMA) must first decode spec.record from its
// fixed byte layout, and a failed decode ends here. ACM is chosen by its tag and format names
// instead. APE and any other value fail without a writer. Every failure returns null, with the
// reason in error when error is not null.
std::unique_ptr<AudioWriter> AudioWriter::create(const OutputSpec& spec, const QString& path, const AudioTags& tags,
                                                 QString* error)
{
    // The text's %1 is filled with the path only here, so each message below keeps its placeholder
    // for the path.
    auto failWith = [&](const QString& text) -> std::unique_ptr<AudioWriter> {
        if (error)
            *error = text.arg(fileText(path));
        return nullptr;
    };
    switch (spec.destinationFormat) {
    case dfWAV: {
        // fromBytes yields nullopt when the record is shorter than 8 bytes, so an empty record
        // gives the "no WAV format" message.
        const auto record = WavFormatRecord::fromBytes(spec.record);
        if (!record)
            return failWith(QStringLiteral("Cannot write the file '%1': no WAV format was given."));
        return createWavWriter(PcmFormat{record->SampleRate, record->Channels, record->BitsPerSample}, path, tags,
                               error);
    }
    case dfMP3: {
        const auto record = Mp3FormatRecord::fromBytes(spec.record);
        if (!record)
            return failWith(QStringLiteral("Cannot write the file '%1': no MP3 format was given."));
        return createMp3Writer(*record, path, tags, error);
    }
    case dfOGG: {
        const auto record = OggFormatRecord::fromBytes(spec.record);
        if (!record)
            return failWith(QStringLiteral("Cannot write the file '%1': no OGG format was given."));
        // Only the OGG writer is also handed the source's format; the MP3 and WMA writers get only
        // their record.
        return createOggWriter(*record, spec.sourceFormat, path, tags, error);
    }
    case dfACM:
        // No record is read for ACM, and a tag or format name the tables do not know is reported
        // by createAcmWriter.
        return createAcmWriter(spec.acmTagName, spec.acmFormatName, path, tags, error);
    case dfWMA: {
        const auto record = WmaFormatRecord::fromBytes(spec.record);
        if (!record)
            return failWith(QStringLiteral("Cannot write the file '%1': no WMA format was given."));
        return createWmaWriter(*record, path, tags, error);
    }
    case dfAPE:
        return failWith(QStringLiteral("Cannot write the file '%1': APE (Monkey's Audio) encoding is not available "
                                       "in this version."));
    default:
        // The number is joined on before arg() runs, so %1 still receives the path, and the
        // sentence ends with the format's number.
        return failWith(QStringLiteral("Cannot write the file '%1': unknown output format ") +
                        QString::number(spec.destinationFormat) + QLatin1Char('.'));
    }
}

}  // namespace engine
