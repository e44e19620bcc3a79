// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "components/cWaveTTS.h"

#include "components/OutputTarget.h"
#include "components/PcmWavFile.h"
#include "components/engine/program/PcmConverter.h"
#include "components/sound/PcmRing.h"
#include "components/sound/SoundOutput.h"
#include "platform/NameLead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMediaDevices>
#include <QTimer>

#include <espeak-ng/speak_lib.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

// Builds, on first call only, a table of 36 formats: nine rates, each in 8 and 16 bits, each in
// mono and stereo, in that nesting order. An entry's index is therefore rateIndex*4 + (16 bits ? 2
// : 0) + (stereo ? 1 : 0), so 22050 Hz, 16 bits, mono is index 18. Format ids elsewhere in this
// file are indices into this table.
const std::vector<SpeechFormat>& SpeechFormatTable()
{
    static const std::vector<SpeechFormat> table = [] {
        std::vector<SpeechFormat> t;
        const struct {
            int khz, rate;
        } rates[] = {{8, 8000}, {11, 11025}, {12, 12000}, {16, 16000}, {22, 22050},
                     {24, 24000}, {32, 32000}, {44, 44100}, {48, 48000}};
        // Names take the khz column rather than the exact rate, giving for example
        // SAFT11kHz8BitMono for 11025 Hz.
        for (const auto& r : rates)
            for (int bits : {8, 16})
                for (int channels : {1, 2})
                    t.push_back({QStringLiteral("SAFT%1kHz%2Bit%3")
                                     .arg(r.khz)
                                     .arg(bits)
                                     .arg(channels == 1 ? QStringLiteral("Mono") : QStringLiteral("Stereo")),
                                 r.rate, bits, channels});
        return t;
    }();
    return table;
}

// Maps a rate from -10 to 10 linearly onto words per minute on each side of 175 at rate 0:
// negative rates reach down to 80 and positive ones up to 450. Rate -3 gives 175 - 28.5 = 146.5,
// which lround makes 147, and rate 5 gives 312.5, made 313. Rates outside the range are clamped
// first, so 20 gives 450.
int SpeechWordsPerMinute(long rate)
{
    const double r = std::clamp<long>(rate, -10, 10);
    return static_cast<int>(std::lround(r < 0 ? 175 + r * (175 - 80) / 10.0 : 175 + r * (450 - 175) / 10.0));
}

// Returns the index of the language that best fits the locale: the exact dialect scores 4, its
// base language 3, "en" 2 and "en-gb" 1, all compared in lower case. Only a strictly higher score
// replaces the best, so among equal scores the first wins, and -1 comes back when nothing scores
// at all.
int PreferredVoice(const QStringList& languages, const QString& localeName)
{
    // "pt_BR.UTF-8@euro" names the dialect "pt-br".
    const QString desk = localeName.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0).toLower().replace(
        QLatin1Char('_'), QLatin1Char('-'));
    // "pt-br" gives the base language "pt"; a name with no dash is its own base.
    const QString lang = desk.section(QLatin1Char('-'), 0, 0);
    int best = -1, bestScore = 0;
    for (int i = 0; i < languages.size(); ++i) {
        const QString l = languages.at(i).toLower();
        const int score = l == desk ? 4 : l == lang ? 3 : l == QLatin1String("en") ? 2 : l == QLatin1String("en-gb") ? 1 : 0;
        if (score > bestScore) {
            best = i;
            bestScore = score;
        }
    }
    return best;
}

extern char** environ;

namespace {

// Used wherever a format id falls outside SpeechFormatTable; the value follows that table's
// nesting order.
constexpr long kDefaultFormat = 18;  // SAFT22kHz16BitMono

struct Voice {
    QString name;
    // What the helper is given to select the voice; name is only shown to the user.
    QByteArray identifier;
};

// The process's one speech engine. Every call into it holds lock().
struct Engine {
    std::mutex mutex;
    // Stays false when espeak_Initialize fails; voices then stays empty and rate keeps 22050.
    bool ok = false;
    int rate = 22050;
    std::vector<Voice> voices;
};

// What a synthesis hands its caller.
struct SynthSink {
    std::function<bool(const short*, int)> audio;      // false stops the synthesis
    std::function<void(int, int, int)> word;           // text position from 1, length, ms
};

// The engine keeps state from one text into the next (its pitch flutter among others), so the
// same text would not give the same samples twice. Each text is therefore synthesised by the
// helper program beside this one, a fresh engine per text, as a separate run of the engine would.
// (A fork of this threaded program could not safely run the engine in the child.)
constexpr const char kHelperFile[] = "quillmere-speech";

// Looks for the helper beside the executable that platform::LeadOf gives for /proc/self/exe, then
// in ../bin and ../lib/quillmere relative to that folder, and returns the first executable path;
// an empty string means none was found.
QString helperPath()
{
    const QString exe = platform::LeadOf(QStringLiteral("/proc/self/exe")).target;
    const QString folder = QFileInfo(exe).absolutePath();
    const QString name = QString::fromLatin1(kHelperFile);
    for (const QString& path : {QDir(folder).filePath(name), QDir::cleanPath(folder + QStringLiteral("/../bin/") + name),
                                QDir::cleanPath(folder + QStringLiteral("/../lib/quillmere/") + name)})
        if (QFileInfo(path).isExecutable())
            return path;
    return {};
}

// Sends the whole buffer, resuming after partial sends and EINTR. send with MSG_NOSIGNAL works
// only on sockets, which is why the text channel is a socketpair; a closed peer gives false
// instead of SIGPIPE.
bool writeAll(int fd, const void* data, size_t bytes)
{
    const char* p = static_cast<const char*>(data);
    while (bytes > 0) {
        const ssize_t n = ::send(fd, p, bytes, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        bytes -= static_cast<size_t>(n);
    }
    return true;
}

// Reads exactly the requested bytes, resuming after short reads and EINTR. End of file before the
// count, or any error, gives false, so a partly read record counts as a failure.
bool readAll(int fd, void* data, size_t bytes)
{
    char* p = static_cast<char*>(data);
    while (bytes > 0) {
        const ssize_t n = ::read(fd, p, bytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        bytes -= static_cast<size_t>(n);
    }
    return true;
}

Engine& engine()
{
    // The Engine is built once, thread-safely as a function-local static, and is never deleted, so
    // it stays valid for the rest of the process.
    static Engine* e = [] {
        auto* en = new Engine;
        std::lock_guard lock(en->mutex);
        const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 200, nullptr, 0);
        if (rate <= 0)
            return en;
        en->ok = true;
        en->rate = rate;
        const espeak_VOICE** list = espeak_ListVoices(nullptr);
        QStringList languages;
        for (int i = 0; list && list[i]; ++i) {
            en->voices.push_back({QString::fromUtf8(list[i]->name), QByteArray(list[i]->identifier)});
            // espeak-ng puts a priority byte before each language name in this field, so +1 starts
            // at the first name.
            languages << QString::fromUtf8(list[i]->languages + 1);
        }
        const int best = PreferredVoice(languages, QLocale::system().name());
        // Moves the preferred voice to the front and shifts those before it back by one, keeping
        // their order: with best 3, [a,b,c,d,e] becomes [d,a,b,c,e]. Index 0 is then the voice
        // that voiceOf falls back to. Best 0 or -1 leaves the list unchanged.
        if (best > 0)
            std::rotate(en->voices.begin(), en->voices.begin() + best, en->voices.begin() + best + 1);
        return en;
    }();
    return *e;
}

// The engine's voice `voice` (its first where there is no such voice); nullopt with the reason
// where the engine has none to give. The caller holds the engine's lock.
std::optional<Voice> voiceOf(const Engine& e, long voice, QString* error)
{
    if (!e.ok) {
        *error = QStringLiteral("The speech engine could not be started (espeak-ng-data missing?).");
        return std::nullopt;
    }
    if (e.voices.empty()) {
        *error = QStringLiteral("The speech engine has no voices.");
        return std::nullopt;
    }
    // Any index outside 0..size-1, negative ones included, selects voice 0, so a bad index still
    // speaks.
    const size_t v = voice < 0 || voice >= static_cast<long>(e.voices.size()) ? 0 : static_cast<size_t>(voice);
    return e.voices[v];
}

// The two ways to the helper: the text goes in through a socket (a helper that died early fails
// the send, it raises no SIGPIPE), its records come out through a pipe on its descriptor 3.
// Index 0 of each is this program's end.
struct HelperChannels {
    int text[2] = {-1, -1};
    int records[2] = {-1, -1};
};

// Both channels are close-on-exec so they do not leak into other programs started later. If the
// pipe fails, the socket pair is closed again, so a false return leaves nothing open.
bool openChannels(HelperChannels* c, QString* error)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, c->text) != 0) {
        *error = QStringLiteral("The speech engine cannot be reached: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (::pipe2(c->records, O_CLOEXEC) != 0) {
        *error = QStringLiteral("The speech engine cannot be reached: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        ::close(c->text[0]);
        ::close(c->text[1]);
        return false;
    }
    return true;
}

// Starts the helper at `helper` on the channels' far ends, which it then holds alone. Its
// process, or -1 with the reason, having closed this program's ends too.
pid_t spawnHelper(const QString& helper, const QByteArray& identifier, int wpm, int amplitude, const HelperChannels& c,
                  QString* error)
{
    // Everything the child needs is made before it exists: posix_spawn runs only the
    // descriptor moves and the exec in it.
    const QByteArray program = QFile::encodeName(helper);
    const QByteArray wpmText = QByteArray::number(wpm), amplitudeText = QByteArray::number(amplitude);
    // The helper gets its own name, the voice identifier, and words per minute and amplitude as
    // decimal text such as "175" and "100"; the byte arrays behind these pointers outlive the
    // posix_spawn call.
    char* const argv[] = {const_cast<char*>(kHelperFile), const_cast<char*>(identifier.constData()),
                          const_cast<char*>(wpmText.constData()), const_cast<char*>(amplitudeText.constData()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies that dup2 makes carry no close-on-exec flag, so they are what survives into the
    // helper: the text as its standard input, the records as its descriptor 3.
    posix_spawn_file_actions_adddup2(&actions, c.text[1], 0);
    posix_spawn_file_actions_adddup2(&actions, c.records[1], 3);
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, program.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(c.text[1]);
    ::close(c.records[1]);
    if (spawned != 0) {
        ::close(c.text[0]);
        ::close(c.records[0]);
        *error = QStringLiteral("The speech engine cannot be started: %1").arg(QString::fromLocal8Bit(std::strerror(spawned)));
        return -1;
    }
    return child;
}

// How the helper's records ended.
enum class RecordsEnd {
    Finished,      // its end record: the whole text was said
    Stopped,       // the sink asked for the end
    Cut,           // the records broke off
    VoiceRefused,  // it could not use the voice
};

// Hands the helper's word and audio records to the sink until their end.
RecordsEnd readRecords(int fd, SynthSink& sink)
{
    std::vector<short> samples;
    for (;;) {
        int32_t type = 0;
        if (!readAll(fd, &type, sizeof type))
            return RecordsEnd::Cut;
        if (type == 'W') {
            int32_t rec[3];
            if (!readAll(fd, rec, sizeof rec))
                return RecordsEnd::Cut;
            if (sink.word)
                sink.word(rec[0], rec[1], rec[2]);
        } else if (type == 'A') {
            int32_t n = 0;
            if (!readAll(fd, &n, sizeof n) || n < 0 || n > (1 << 24))
                return RecordsEnd::Cut;
            samples.resize(static_cast<size_t>(n));
            if (!readAll(fd, samples.data(), size_t(n) * 2))
                return RecordsEnd::Cut;
            if (!sink.audio(samples.data(), n))
                return RecordsEnd::Stopped;
        } else {
            return type == 'E' ? RecordsEnd::Finished : RecordsEnd::VoiceRefused;
        }
    }
}

// Synthesises the text with the engine lock held; false with a reason when the engine failed.
bool synthesise(const QString& text, long voice, long rate, long volume, SynthSink& sink, QString* error)
{
    Engine& e = engine();
    // Holding the lock for the whole run lets only one synthesis, to speakers or to a file, go on
    // in the process at a time; others wait here.
    std::lock_guard lock(e.mutex);
    const std::optional<Voice> chosen = voiceOf(e, voice, error);
    if (!chosen)
        return false;
    const QString helper = helperPath();
    if (helper.isEmpty()) {
        *error = QStringLiteral("The speech engine cannot be started: %1 is missing beside the program.")
                     .arg(QLatin1String(kHelperFile));
        return false;
    }
    HelperChannels channels;
    if (!openChannels(&channels, error))
        return false;
    const int amplitude = static_cast<int>(std::clamp<long>(volume, 0, 200));
    const pid_t child = spawnHelper(helper, chosen->identifier, SpeechWordsPerMinute(rate), amplitude, channels, error);
    if (child < 0)
        return false;
    const QByteArray utf8 = text.toUtf8();
    // Closing this end after the write gives the helper end of file on its input, which ends its
    // text; a helper that died early shows up in readRecords as cut records.
    writeAll(channels.text[0], utf8.constData(), static_cast<size_t>(utf8.size()));
    ::close(channels.text[0]);
    const RecordsEnd end = readRecords(channels.records[0], sink);
    if (end == RecordsEnd::VoiceRefused)
        *error = QStringLiteral("The voice '%1' cannot be used.").arg(chosen->name);
    // A helper that has not sent its end record may still be running, so it is killed first;
    // waitpid then reaps it on every path, retrying on EINTR.
    if (end != RecordsEnd::Finished)
        ::kill(child, SIGKILL);
    ::close(channels.records[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Any message the sink put in *error stays there for the caller.
    if (end == RecordsEnd::Stopped)
        return true;  // the caller asked for the end
    // An earlier message, from a refused voice or from the sink, is kept; only an unexplained end
    // gets this generic one.
    if (end != RecordsEnd::Finished && error->isEmpty())
        *error = QStringLiteral("The speech engine ended without finishing the text.");
    return end == RecordsEnd::Finished;
}

engine::PcmFormat pcmOfId(long id)
{
    const auto& table = SpeechFormatTable();
    // Ids outside the table take kDefaultFormat, that is 22050 Hz, 16 bits, mono.
    const SpeechFormat& f = table[static_cast<size_t>(id >= 0 && id < static_cast<long>(table.size()) ? id : kDefaultFormat)];
    engine::PcmFormat p;
    p.sampleRate = f.sampleRate;
    p.bitsPerSample = f.bits;
    p.channels = f.channels;
    return p;
}

// Character positions of the engine count code points from 1; the text box counts UTF-16 units.
long unitsBefore(const QString& text, int codePoint)
{
    long units = 0;
    int cp = 0;
    // Counts the UTF-16 units of the first codePoint code points, taking both halves of a
    // surrogate pair for one code point. For "a😀b", codePoint 2 gives 3 units, one for 'a' and two
    // for the emoji. A count beyond the text stops at its length.
    for (int i = 0; i < text.size() && cp < codePoint; ++i, ++units) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size())
            ++i, ++units;
        ++cp;
    }
    return units;
}

// Speak runs synthesise on a worker thread that converts the audio and writes it into a PcmRing,
// while the 20 ms poll timer on the owning thread starts the sound output once enough is buffered
// and emits TextPosition as each word's frame is heard. SpeakToFile runs synthesise on the calling
// thread straight into a WAV file.
class WaveTTS final : public cWaveTTS {
public:
    WaveTTS()
    {
        m_poll.setInterval(20);
        connect(&m_poll, &QTimer::timeout, this, [this] { poll(); });
    }
    // Release stops any speech and joins the worker before the members it uses are destroyed.
    ~WaveTTS() override { Release(); }

    long VoiceCount() override { return static_cast<long>(engine().voices.size()); }
    QString VoiceName(long index) override
    {
        const auto& v = engine().voices;
        // Voice indices here count from 1; any index outside 1..count gives an empty name.
        return index >= 1 && index <= static_cast<long>(v.size()) ? v[static_cast<size_t>(index - 1)].name : QString();
    }
    long OutputCount() override { return QMediaDevices::audioOutputs().size(); }
    QString OutputName(long index) override
    {
        const QList<QAudioDevice> outs = QMediaDevices::audioOutputs();
        // Output indices count from 1, as voices do here.
        return index >= 1 && index <= outs.size() ? outs.at(static_cast<int>(index - 1)).description() : QString();
    }
    void ListFormats() override
    {
        const auto& table = SpeechFormatTable();
        for (size_t i = 0; i < table.size(); ++i)
            emit FormatFound(table[i].name, static_cast<long>(i));
    }
    bool Status() const override { return m_speaking; }

    long Output() const override { return m_output; }
    void Output(long v) override { m_output = v; }
    long Voice() const override { return m_voice; }
    void Voice(long v) override { m_voice = v; }
    long Rate() const override { return m_rate; }
    // Rate and volume are clamped on the way in; Format below ignores ids outside the table and
    // keeps the previous one.
    void Rate(long v) override { m_rate = std::clamp<long>(v, -10, 10); }
    long Volume() const override { return m_volume; }
    void Volume(long v) override { m_volume = std::clamp<long>(v, 0, 200); }
    long SpeakMode() const override { return m_mode; }
    void SpeakMode(long v) override { m_mode = v; }
    long Format() const override { return m_format; }
    void Format(long id) override
    {
        if (id >= 0 && id < static_cast<long>(SpeechFormatTable().size()))
            m_format = id;
    }

    void Speak(const QString& text) override
    {
        // Stop joins any previous worker first, so at most one worker and one ring exist at a
        // time.
        Stop();  // a new speech replaces a running one
        const QAudioDevice device = sound::SoundOutput::OutputDevice(m_output);
        engine::PcmFormat wanted = pcmOfId(m_format), chosen;
        // Without a device or a format it can play, only m_lastError is set and Status stays
        // false.
        if (device.isNull() || !sound::SoundOutput::ChooseFormat(device, wanted, &chosen)) {
            m_lastError = QStringLiteral("There is no sound output to speak on.");
            return;
        }
        m_device = device;
        m_playFormat = chosen;
        m_text = text;
        m_speaking = true;
        m_synthDone = false;
        m_stop = false;
        // The ring holds two seconds of the play format: at 22050 Hz, 16 bits, mono that is 22050
        // * 2 * 2 = 88200 bytes.
        m_ring = std::make_unique<sound::PcmRing>(static_cast<qint64>(chosen.sampleRate) * chosen.bytesPerFrame() * 2);
        {
            std::lock_guard lock(m_wordsLock);
            m_words.clear();
        }
        // Settings are copied, so changes made while the worker runs leave this speech as it
        // started.
        const long voice = m_voice, rate = m_rate, volume = m_volume;
        const int engineRate = engine().rate;
        // The worker converts the engine's output (mono, 16 bits, engine rate) to the chosen
        // format. Each ring write is given the cancelled check, so Stop's m_stop lets it give up.
        // If the converter cannot be configured, nothing is synthesised, yet the ring still gets
        // its end.
        m_worker = std::thread([this, text, voice, rate, volume, chosen, engineRate] {
            engine::PcmConverter converter;
            engine::PcmFormat in;
            in.sampleRate = engineRate;
            in.channels = 1;
            in.bitsPerSample = 16;
            QString error;
            bool ok = converter.configure(in, chosen, &error);
            std::vector<uint8_t> out;
            const auto cancelled = [this] { return m_stop.load(); };
            SynthSink sink;
            sink.audio = [&](const short* wav, int samples) {
                out.clear();
                const uint8_t* planes[1] = {reinterpret_cast<const uint8_t*>(wav)};
                if (!converter.convert(planes, samples, out, &error))
                    return false;
                return m_ring->write(reinterpret_cast<const char*>(out.data()), static_cast<qint64>(out.size()), cancelled);
            };
            sink.word = [&](int position, int length, int ms) {
                std::lock_guard lock(m_wordsLock);
                // A word's time in ms becomes the play-format frame at which it is heard: 500 ms
                // at 22050 Hz is frame 11025.
                m_words.push_back({static_cast<qint64>(ms) * chosen.sampleRate / 1000, position, length});
            };
            if (ok)
                ok = synthesise(text, voice, rate, volume, sink, &error);
            out.clear();
            if (ok && converter.flush(out, &error) && !out.empty())
                m_ring->write(reinterpret_cast<const char*>(out.data()), static_cast<qint64>(out.size()), cancelled);
            // The end of the ring and m_synthDone are set on every path, failures included, so
            // poll can always reach finish.
            m_ring->setEnd();
            m_synthDone = true;
        });
        m_poll.start();
    }

    void Stop() override
    {
        // m_stop is set before the join so the worker's writes end; the ring is reset only after
        // the join, so the worker never touches a freed ring.
        m_poll.stop();
        m_stop = true;
        if (m_ring)
            m_ring->clear();
        if (m_worker.joinable())
            m_worker.join();
        if (m_sound) {
            // Disconnecting first keeps a late ended signal from reaching finish.
            m_sound->disconnect(this);
            m_sound->stop();
        }
        m_sound.reset();
        m_ring.reset();
        m_speaking = false;
    }

    // Returns 0 on success, otherwise an error code with m_lastError set. The WAV goes to a part
    // file from OutputTarget, and commit is only reached after the file is finished; every failure
    // returns before it.
    long SpeakToFile(const QString& text, const QString& path) override
    {
        m_lastError.clear();
        if (text.trimmed().isEmpty())
            return fail(ErrEmpty, QStringLiteral("There is no text to say."));
        if (!engine().ok)
            return fail(ErrEngine, QStringLiteral("The speech engine could not be started (espeak-ng-data missing?)."));
        const engine::PcmFormat target = pcmOfId(m_format);
        engine::PcmFormat in;
        in.sampleRate = engine().rate;
        in.channels = 1;
        in.bitsPerSample = 16;
        engine::PcmConverter converter;
        QString error;
        if (!converter.configure(in, target, &error))
            return fail(ErrFormat, error);
        components::OutputTarget output;
        PcmWavFile file;
        if (!output.resolve(path, &error) || !output.createPartFile(&error) ||
            !file.open(output.heldPartFile(), output.file(), target, &error))
            return fail(ErrFile, components::WriteError(path, error));
        std::vector<uint8_t> out;
        bool written = true;
        SynthSink sink;
        sink.audio = [&](const short* wav, int samples) {
            out.clear();
            const uint8_t* planes[1] = {reinterpret_cast<const uint8_t*>(wav)};
            // A failed conversion or write returns false, which stops synthesise as if asked to;
            // synthesise then still reports success, which is why written is checked after it.
            written = converter.convert(planes, samples, out, &error) &&
                      file.write(reinterpret_cast<const char*>(out.data()), static_cast<qint64>(out.size()), &error);
            return written;
        };
        if (!synthesise(text, m_voice, m_rate, m_volume, sink, &error))
            return fail(ErrVoice, error);
        out.clear();
        if (!written || !converter.flush(out, &error) ||
            !file.write(reinterpret_cast<const char*>(out.data()), static_cast<qint64>(out.size()), &error))
            return fail(ErrFile, error);
        // Text that yields no samples at all is reported as empty rather than written as a silent
        // file.
        if (file.dataBytes() == 0)
            return fail(ErrEmpty, QStringLiteral("There is nothing to say in the text."));
        if (!file.finish(-1, &error) || !output.commit(&error))
            return fail(ErrFile, error);
        return 0;
    }

    QString LastError() const override { return m_lastError; }
    void Release() override { Stop(); }

private:
    struct Word {
        qint64 frame;
        int position;
        int length;
    };

    // Stores the message and hands back the code, so each failure is a single return.
    long fail(long code, const QString& text)
    {
        m_lastError = text;
        return code;
    }

    void poll()
    {
        if (!m_ring)
            return;
        if (!m_sound) {
            // The output starts with a tenth of a second in hand (or the whole of a short speech).
            const qint64 enough = static_cast<qint64>(m_playFormat.sampleRate / 10) * m_playFormat.bytesPerFrame();
            if (m_ring->bytesReady() < enough && !m_synthDone)
                return;
            // A synthesis that produced nothing finishes without opening an output.
            if (m_synthDone && m_ring->bytesReady() == 0) {
                finish();
                return;
            }
            m_sound = std::make_unique<sound::SoundOutput>();
            // Queued, so finish, which destroys m_sound through Stop, runs only after the signal's
            // emission has returned.
            connect(m_sound.get(), &sound::SoundOutput::ended, this, [this] { finish(); }, Qt::QueuedConnection);
            QString error;
            if (!m_sound->start(m_device, m_playFormat, m_ring.get(), &error)) {
                m_lastError = error;
                // Resetting first keeps Stop from stopping an output that never started.
                m_sound.reset();
                Stop();
                return;
            }
        }
        emitWordsUpTo(m_sound->framesHeard());
    }

    void emitWordsUpTo(qint64 frame)
    {
        // Due words are taken under the lock and emitted outside it, so slots connected to
        // TextPosition never hold up the worker's pushes.
        std::vector<Word> due;
        {
            std::lock_guard lock(m_wordsLock);
            while (!m_words.empty() && m_words.front().frame <= frame) {
                due.push_back(m_words.front());
                m_words.pop_front();
            }
        }
        for (const Word& w : due) {
            // Positions count code points from 1, so the word starts after position-1 of them: in
            // "a😀b", a word at position 3 of length 1 gives start 3 and length 1.
            const long start = unitsBefore(m_text, w.position - 1);
            const long length = unitsBefore(m_text, w.position - 1 + w.length) - start;
            emit TextPosition(start, length);
        }
    }

    void finish()
    {
        // A second call, such as an ended signal queued before an earlier finish, does nothing.
        if (!m_speaking)
            return;
        // Words not yet reached are all emitted before WholeText.
        emitWordsUpTo(std::numeric_limits<qint64>::max());
        Stop();
        emit WholeText();
    }

    // Voice 0 is the preferred voice that engine() rotated to the front; volume starts at 100
    // within its 0..200 range.
    long m_output = -1, m_voice = 0, m_rate = 0, m_volume = 100, m_mode = 11, m_format = kDefaultFormat;
    QString m_lastError;

    bool m_speaking = false;
    QString m_text;
    QAudioDevice m_device;
    engine::PcmFormat m_playFormat;
    std::unique_ptr<sound::PcmRing> m_ring;
    std::unique_ptr<sound::SoundOutput> m_sound;
    std::thread m_worker;
    // m_stop and m_synthDone are shared with the worker; m_words is shared too and is only touched
    // under m_wordsLock.
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_synthDone{false};
    std::mutex m_wordsLock;
    std::deque<Word> m_words;
    QTimer m_poll;
};

}  // namespace

// Callers see only the cWaveTTS interface; the implementation stays in this file.
std::unique_ptr<cWaveTTS> CreateWaveTTS() { return std::make_unique<WaveTTS>(); }
