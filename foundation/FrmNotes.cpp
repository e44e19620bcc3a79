// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "foundation/FrmNotes.h"

#include "foundation/Twips.h"
#include "foundation/WindowLinks.h"
#include "foundation/mdlFileSystem.h"
#include "platform/LinkedWrite.h"
#include "platform/OwnSaveFile.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

#include <QCloseEvent>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHideEvent>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString NotesFile()
{
    return platform::programFolder() + QStringLiteral("/Notes");
}

namespace {

QString systemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// Why what stands at `path` is no notes file to read or replace: a pipe or a device would hold
// the program at its open, and a folder or a socket is no text of the user's. Empty for a
// regular file, a link to one, and nothing at all.
QString notRegularReason(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0 || S_ISREG(st.st_mode))
        return {};
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("it is a folder, not a file");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("it is a named pipe, not a regular file");
    return QStringLiteral("it is not a regular file");
}

// Why a save of the notes at `path` cannot be made: it writes a file beside the notes (beside
// the file a link leads to) and renames it over them, so their folder must take files. Empty when
// it does.
QString folderRefusal(const QString& path)
{
    const QString linked = platform::LinkedFile(path);
    const QString folder = QFileInfo(linked.isEmpty() ? path : linked).absolutePath();
    int code = 0;
    return FolderTakesFiles(folder, &code) ? QString() : systemError(code);
}

// Opens a regular file for reading without ever waiting on it: -1 with `why` set otherwise.
int openRegularForReading(const QString& path, QString* why)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (why)
            *why = systemError(errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (why)
            *why = S_ISFIFO(st.st_mode) ? QStringLiteral("it is a named pipe, not a regular file")
                                        : QStringLiteral("it is not a regular file");
        return -1;
    }
    return fd;
}

}  // namespace

bool ReadNotesText(QIODevice& device, QString& text)
{
    // Lines end at CR LF, CR or LF.
    QByteArray line;
    QString collected;
    bool complete = true;
    bool lastWasCr = false;
    bool pending = false;
    char c = 0;
    while (true) {
        if (!device.getChar(&c)) {
            complete = device.atEnd();
            break;
        }
        if (c == '\n' && lastWasCr) {
            lastWasCr = false;
            continue;
        }
        lastWasCr = c == '\r';
        if (c == '\r' || c == '\n') {
            collected += QString::fromUtf8(line) + QStringLiteral("\r\n");
            line.clear();
            pending = false;
        } else {
            line += c;
            pending = true;
        }
    }
    if (pending)
        collected += QString::fromUtf8(line) + QStringLiteral("\r\n");
    text = collected.size() > 2 ? collected.left(collected.size() - 2) : QString();
    return complete;
}

FrmNotes::FrmNotes()
    : QWidget(nullptr, Qt::Window)
{
    setWindowTitle(QStringLiteral("Notes"));
    resize(TwipsToPixels(8115), TwipsToPixels(5445));
    Text1 = new QPlainTextEdit(this);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    Form_Load();
}

FrmNotes::~FrmNotes()
{
    // Unloaded without being closed (the main window unloading everything at exit): the notes
    // are still saved; the main window's status panel is going away and is left alone.
    SaveNotes(false);
}

void FrmNotes::Form_Load()
{
    Text1->move(0, 0);
    Form_Resize();
    const QString path = NotesFile();
    m_loadedStamp = NotesStamp(path);
    const QByteArray name = QFile::encodeName(path);
    const platform::NameLead lead = platform::LeadOf(path);
    if (!lead.present && lead.error == ENOENT) {
        // No notes yet: the empty file is made now, so what is typed has a place to go.
        QDir().mkpath(platform::programFolder());
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            m_openFailure = systemError(errno);
            m_missingAtOpen = true;
            tellOpenFailure();
            return;
        }
        ::close(fd);
    } else if (lead.link && !lead.leads) {
        // A link that leads nowhere: no notes to read, and none is made where it points.
        m_openFailure = QStringLiteral("it is a symbolic link that leads nowhere");
        m_missingAtOpen = true;
        tellOpenFailure();
        return;
    }
    QString why;
    const int fd = openRegularForReading(path, &why);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        m_openFailure = why.isEmpty() ? file.errorString() : why;
        tellOpenFailure();
        return;
    }
    QString text;
    m_loadedWhole = ReadNotesText(file, text);
    Text1->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    m_loadedText = Text1->toPlainText();
    m_loadedStamp = NotesStamp(path);
    if (!m_loadedWhole) {
        m_openFailure = QStringLiteral("it could not be read to its end (") + file.errorString() + QLatin1Char(')');
        tellOpenFailure();
        return;
    }
    // Read, but a save would fail: the user hears it now rather than when the window closes.
    const QString refusal = folderRefusal(path);
    if (!refusal.isEmpty()) {
        const QString prompt = QStringLiteral("The notes file '") + path + QStringLiteral("' can be read but not saved: its folder ") +
                               QStringLiteral("takes no files (") + refusal +
                               QStringLiteral(").\r\n\r\nWhen this window closes, its text is saved there if the folder "
                                              "takes it by then; if not, the text stays in the window, or at exit goes to the "
                                              "temporary folder.");
        QTimer::singleShot(0, this, [this, prompt] { platform::MsgBox(prompt, platform::vbExclamation, {}, this); });
    }
}

void FrmNotes::tellOpenFailure()
{
    m_loadedText = Text1->toPlainText();
    const QString after = m_missingAtOpen
        ? QStringLiteral("When this window closes, its text is saved there if the file can be made by then; if not, the "
                         "text stays in the window, or at exit goes to the temporary folder.")
        : QStringLiteral("The text of this window is never written over it: when the window closes, the text stays in the "
                         "window, or at exit goes to the temporary folder.");
    const QString prompt = QStringLiteral("The notes file '") + NotesFile() + QStringLiteral("' cannot be opened: ") + m_openFailure +
                           QStringLiteral(".\r\n\r\n") + after;
    // Once the window is on the screen: the window opens with what could be read.
    QTimer::singleShot(0, this, [this, prompt] { platform::MsgBox(prompt, platform::vbExclamation, {}, this); });
}

void FrmNotes::Form_Resize()
{
    const int w = width() - TwipsToPixels(100);
    const int h = height() - TwipsToPixels(500);
    if (w > 0 && h > 0)
        Text1->resize(w, h);
}

void FrmNotes::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void FrmNotes::closeEvent(QCloseEvent* event)
{
    if (!SaveNotes(true)) {
        event->ignore();  // the text stays in the window
        return;
    }
    event->accept();
    Form_Unload();
    g_frmNotes.unload();
}

void FrmNotes::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Unloading hides the window at once and destroys it later: save now, while the program
    // is surely still running.
    if (!event->spontaneous() && !g_frmNotes.isLoaded())
        SaveNotes(false);
}

void FrmNotes::Form_Unload()
{
    SaveNotes(false);
    if (g_notesChangedLink)
        g_notesChangedLink();
}

QByteArray FrmNotes::NotesStamp(const QString& path)
{
    const int fd = openRegularForReading(path, nullptr);
    QFile f;
    if (fd < 0 || !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        return QByteArrayLiteral("-");
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return QByteArray::number(f.size()) + ':' + hash.result().toHex();
}

QString FrmNotes::WriteNotesFile(const QString& path, const QByteArray& data)
{
    // Nobody was asked about a link at the notes file that leads elsewhere: it stays, and
    // nothing is written where it points. A link to a file is written through.
    if (platform::LinkAtPath(path) == platform::LinkAt::Elsewhere)
        return platform::LinkRefusal(path);
    // A pipe, a folder or a device of that name is not the program's to replace.
    const QString notRegular = notRegularReason(path);
    if (!notRegular.isEmpty())
        return notRegular;
    // Written beside the file and renamed over it, straight to the file: a disk that refuses the
    // write leaves the old notes whole, and answers with its own reason.
    platform::OwnSaveFile file(path);
    if (!file.open() || !file.write(data) || !file.commit())
        return file.errorString();
    return {};
}

bool FrmNotes::SaveNotes(bool canStayOpen)
{
    if (m_saved)
        return true;
    m_saved = true;
    const QString path = NotesFile();
    const QString text = Text1->toPlainText();
    const QByteArray data = (QString(text).replace(QLatin1Char('\n'), QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
    QString target = path;
    QString failure;

    if (!m_openFailure.isEmpty() && text == m_loadedText)
        return true;  // nothing typed: the file, whatever it is, stays as it is
    if (!m_openFailure.isEmpty() && !m_missingAtOpen) {
        // Notes that were there but could not be read (whole) are never written over; what
        // was typed is kept as a failed save keeps it.
        failure = m_openFailure;
    } else if (NotesStamp(path) != m_loadedStamp) {
        // Another instance (or an editor) has written the notes since this window read them.
        // Nothing typed here: their notes stay as they are.
        if (text == m_loadedText)
            return true;
        const int answer = platform::MsgBox(
            QStringLiteral("The notes file '") + path +
                QStringLiteral("' was changed by another program since this window read it.\r\n\r\n"
                               "Yes replaces it with the text of this window.\r\n"
                               "No keeps the file as it is now and saves the text of this window beside it.") +
                (canStayOpen ? QStringLiteral("\r\nCancel keeps this window open.") : QString()),
            platform::vbExclamation | (canStayOpen ? platform::vbYesNoCancel : platform::vbYesNo), {}, this);
        if (answer == platform::vbCancel) {
            m_saved = false;
            return false;
        }
        if (answer != platform::vbYes)
            target = path + QStringLiteral(".kept-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    }

    if (failure.isEmpty())
        failure = WriteNotesFile(target, data);
    if (failure.isEmpty()) {
        m_openFailure.clear();
        if (target != path)
            platform::MsgBox(QStringLiteral("The text of this window was saved as:\r\n") + target,
                             platform::vbInformation, {}, this);
        m_loadedText = text;
        m_loadedStamp = NotesStamp(path);
        return true;
    }
    if (canStayOpen) {
        const int answer = platform::MsgBox(
            QStringLiteral("The notes could not be saved to '") + target + QStringLiteral("': ") + failure +
                QStringLiteral(".\r\n\r\nThe text stays in this window. Close the window anyway and lose it?"),
            platform::vbExclamation | platform::vbYesNo | platform::vbDefaultButton2, {}, this);
        if (answer == platform::vbYes)
            return true;
        m_saved = false;
        return false;
    }
    // The program is ending and the window cannot stay: the text goes to the temporary folder.
    const QString rescue = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                               .filePath(QStringLiteral("Quillmere Notes ") +
                                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")));
    const QString rescueFailure = WriteNotesFile(rescue, data);
    const QString after = rescueFailure.isEmpty()
        ? QString(QStringLiteral(".\r\n\r\nThe text of the notes window was saved as:\r\n") + rescue)
        : QStringLiteral(".\r\n\r\nNo copy could be saved either ('") + rescue + QStringLiteral("': ") + rescueFailure +
              QStringLiteral(").");
    platform::MsgBox(QStringLiteral("The notes could not be saved to '") + target + QStringLiteral("': ") + failure + after,
                     platform::vbExclamation, {}, this);
    return true;
}
