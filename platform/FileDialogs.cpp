// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "platform/FileDialogs.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QSet>
#include <QWidget>

#include <climits>

namespace platform {
namespace {

QString startFolder(const QString& folder)
{
    return folder.isEmpty() ? QDir::homePath() : folder;
}

// Qt's dialog writes several chosen files into its name box as "a" "b" and reads the box back
// by cutting it at every quote: with a quote in one name it reads names that are not there (or
// the folder itself) and goes on showing the folder instead of opening anything. The box is read
// here against the folder's files instead.
class OpenFilesDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    QStringList chosen;

    void accept() override
    {
        const auto* box = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (fileMode() == ExistingFiles && box && box->text().contains(QLatin1Char('"'))) {
            const QDir folder = directory();
            const QStringList names = SplitChosenFileNames(box->text(), [&folder](const QString& name) {
                const QFileInfo info(folder.filePath(name));
                return info.exists() && !info.isDir();
            });
            if (!names.isEmpty()) {
                for (const QString& name : names)
                    chosen << QDir::cleanPath(folder.absoluteFilePath(name));
                QDialog::accept();
                return;
            }
        }
        QFileDialog::accept();
    }
};

// The program asks its own question about a chosen name, before the dialog closes on it: No
// keeps the dialog up for another name, as the toolkit's question does.
class SaveFileDialog final : public QFileDialog {
public:
    SaveFileDialog(QWidget* parent, const FileDialogRequest& request)
        : QFileDialog(parent, request.title, startFolder(request.initialFolder), request.filter)
        , m_mayTake(request.confirmOverwrite ? request.mayTake : nullptr)
    {
        setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite || m_mayTake);
    }
    void accept() override
    {
        const QStringList files = selectedFiles();
        if (m_mayTake && !files.isEmpty() && !m_mayTake(files.constFirst(), this))
            return;
        QFileDialog::accept();
    }

private:
    std::function<bool(const QString&, QWidget*)> m_mayTake;
};

class QtFileDialogs final : public FileDialogService {
public:
    std::optional<QStringList> openFiles(const FileDialogRequest& request, QWidget* parent) override
    {
        OpenFilesDialog dialog(parent, request.title, startFolder(request.initialFolder), request.filter);
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(request.multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        if (!dialog.chosen.isEmpty())
            return dialog.chosen;
        if (dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles();
    }

    std::optional<QString> saveFile(const FileDialogRequest& request, QWidget* parent) override
    {
        SaveFileDialog dialog(parent, request);
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        if (!request.defaultSuffix.isEmpty())
            dialog.setDefaultSuffix(request.defaultSuffix);
        if (!request.defaultName.isEmpty())
            dialog.selectFile(request.defaultName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().constFirst();
    }

    std::optional<QString> browseFolder(const FileDialogRequest& request, QWidget* parent) override
    {
        QFileDialog dialog(parent, request.title, startFolder(request.initialFolder));
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, !request.includeFiles);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        QString folder = dialog.selectedFiles().constFirst();
        while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
        return folder;
    }

    std::optional<QColor> chooseColor(ColorDialogRequest& request, QWidget* parent) override
    {
        // Qt keeps custom colours process-wide; load ours before and read them back after.
        for (int i = 0; i < request.customColours.size() && i < QColorDialog::customCount(); ++i)
            QColorDialog::setCustomColor(i, request.customColours.at(i));
        // Without an owner Qt centres the dialog on the screen, as asked.
        QColorDialog dialog(request.initial, request.centreOverOwner ? parent : nullptr);
        const bool accepted = dialog.exec() == QDialog::Accepted;
        for (int i = 0; i < request.customColours.size() && i < QColorDialog::customCount(); ++i)
            request.customColours[i] = QColorDialog::customColor(i);
        if (!accepted)
            return std::nullopt;
        return dialog.selectedColor();
    }
};

QtFileDialogs g_real;
FileDialogService* g_current = nullptr;

}  // namespace

QStringList SplitChosenFileNames(const QString& text, const std::function<bool(const QString&)>& isFile)
{
    if (text.size() < 2 || !text.startsWith(QLatin1Char('"')) || !text.endsWith(QLatin1Char('"')))
        return {};
    const QString inner = text.mid(1, text.size() - 2);
    static const QString separator = QStringLiteral("\" \"");
    // Where a name may end: before each separator, and at the end.
    QList<qsizetype> ends;
    for (qsizetype at = inner.indexOf(separator); at >= 0; at = inner.indexOf(separator, at + 1))
        ends << at;
    ends << inner.size();
    // A name is taken at the first end where it is a file; where the rest then cannot be read,
    // the next end is tried. Starts that lead nowhere are remembered, so each is tried once.
    struct Step {
        qsizetype start;
        qsizetype nextEnd;  // index into `ends`
    };
    QList<Step> steps{{0, 0}};
    QSet<qsizetype> deadStarts;
    QStringList names;
    while (!steps.isEmpty()) {
        const qsizetype start = steps.last().start;
        bool advanced = false;
        while (steps.last().nextEnd < ends.size()) {
            const qsizetype end = ends.at(steps.last().nextEnd++);
            if (end <= start)
                continue;
            // No file's name is longer than the system takes (in any encoding, at least one byte
            // a character): neither this stretch nor a longer one is a name. Without this bound a
            // box whose names are not all files (one removed since it was chosen, a link that
            // leads nowhere) is read again from every name before it, for seconds on end.
            if (end - start > NAME_MAX) {
                steps.last().nextEnd = ends.size();
                break;
            }
            const QString name = inner.mid(start, end - start);
            if (!isFile(name))
                continue;
            if (end == inner.size()) {
                names << name;
                return names;
            }
            const qsizetype next = end + separator.size();
            if (deadStarts.contains(next))
                continue;
            names << name;
            steps.append({next, steps.last().nextEnd});
            advanced = true;
            break;
        }
        if (advanced)
            continue;
        deadStarts.insert(start);
        steps.removeLast();
        if (!steps.isEmpty())
            names.removeLast();
    }
    return {};
}

FileDialogService& fileDialogs()
{
    return g_current ? *g_current : g_real;
}

void setFileDialogService(FileDialogService* service)
{
    g_current = service;
}

}  // namespace platform
