// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "platform/FileDialogs.h"

#include <QAbstractItemView>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QShowEvent>
#include <QWidget>

namespace platform {
namespace {

QString startFolder(const QString& folder)
{
    return folder.isEmpty() ? QDir::homePath() : folder;
}

// What an open dialog gives is its list's selection as the user made it. The toolkit writes the
// chosen names into its name box as "a" "b" and reads the box back into the selection whenever
// its text changes, cutting it at every quote: a name that holds quotes then selects other files
// too (or the folder itself). Read back only what the user types, the selection stays the user's.
class OpenFilesDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    // The files chosen once the dialog is accepted.
    QStringList chosen() const { return m_typedFile.isEmpty() ? selectedFiles() : QStringList{m_typedFile}; }

    // A name typed whole is that one file, also where the file-type filter keeps it out of the
    // list: the toolkit would read it as the names it holds between quotes and open those.
    void accept() override
    {
        m_typedFile = typedFile();
        if (!m_typedFile.isEmpty()) {
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }

protected:
    // Where the system's own dialog is used there is no name box, and its selection is the user's.
    void showEvent(QShowEvent* event) override
    {
        auto* box = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (box && !m_rewired) {
            m_rewired = disconnect(box, SIGNAL(textChanged(QString)), this, SLOT(_q_autoCompleteFileName(QString)));
            if (m_rewired)
                connect(box, &QLineEdit::textEdited, this, &OpenFilesDialog::typed);
        }
        QFileDialog::showEvent(event);
    }

private:
    // A typed name that is a file of the folder is that file, quotes and blanks included; other
    // text is read as the toolkit reads it ("a" "b" for several, the start of a name).
    void typed(const QString& text)
    {
        m_typed = text;
        const QFileInfo info(directory(), text);
        auto* view = findChild<QAbstractItemView*>(QStringLiteral("listView"));
        auto* files = qobject_cast<QFileSystemModel*>(view ? view->model() : nullptr);
        const QModelIndex at = files && !text.isEmpty() && info.isFile() ? files->index(info.absoluteFilePath()) : QModelIndex();
        if (at.isValid())
            view->selectionModel()->select(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        else
            QMetaObject::invokeMethod(this, "_q_autoCompleteFileName", Q_ARG(QString, text));
    }

    // The file the name box names, while it still holds what the user typed (the dialog writes
    // the names of the files clicked into it as well); empty when it names none.
    QString typedFile() const
    {
        const auto* box = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!m_rewired || !box || m_typed.isEmpty() || box->text() != m_typed)
            return {};
        const QFileInfo info(directory(), m_typed);
        return info.isFile() ? info.absoluteFilePath() : QString();
    }

    bool m_rewired = false;
    QString m_typed;      // the name box's text as the user last typed it
    QString m_typedFile;  // the file a typed name chose at Open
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
        if (dialog.exec() != QDialog::Accepted || dialog.chosen().isEmpty())
            return std::nullopt;
        return dialog.chosen();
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

FileDialogService& fileDialogs()
{
    return g_current ? *g_current : g_real;
}

void setFileDialogService(FileDialogService* service)
{
    g_current = service;
}

}  // namespace platform
