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

// What an open dialog gives is what its name box holds when Open is clicked, however it got there:
// typed, taken from the completion list, or written by the dialog for the files clicked in its
// list. The toolkit writes the clicked names into the box as "a" "b" and reads the box back into
// the selection whenever its text changes, cutting it at every quote: a name that holds quotes
// then selects other files too (or the folder itself). So the box is read back into the selection
// only where its text is not the one the selection wrote, and at Open the box is read whole.
class OpenFilesDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    // The files chosen once the dialog is accepted.
    QStringList chosen() const { return m_wholeName.isEmpty() ? selectedFiles() : QStringList{m_wholeName}; }

    // The box's text, whatever put it there, decides: the text the dialog wrote for the files
    // clicked is those files; a name of one file of the folder is that file, quotes and blanks
    // included, also where the file-type filter keeps it out of the list (the toolkit would open
    // the names it holds between quotes); other text is read as the toolkit reads it ("a" "b" for
    // several, a folder's name to go into it).
    void accept() override
    {
        m_wholeName.clear();
        const QLineEdit* box = nameBox();
        const QString text = box ? box->text() : QString();
        if (!m_rewired || text.isEmpty() || (text == selectionText() && !m_selectedFromBox)) {
            QFileDialog::accept();
            return;
        }
        if (const QFileInfo whole(directory(), text); whole.isFile()) {
            m_wholeName = whole.absoluteFilePath();
            QDialog::accept();
            return;
        }
        // The toolkit reads the box only where nothing is selected in the list.
        if (QAbstractItemView* view = listView())
            view->selectionModel()->clearSelection();
        QFileDialog::accept();
    }

protected:
    // Where the system's own dialog is used there is no name box, and its selection is the user's.
    void showEvent(QShowEvent* event) override
    {
        QLineEdit* box = nameBox();
        QAbstractItemView* view = listView();
        if (box && view && !m_rewired) {
            m_rewired = disconnect(box, SIGNAL(textChanged(QString)), this, SLOT(_q_autoCompleteFileName(QString)));
            if (m_rewired) {
                connect(box, &QLineEdit::textChanged, this, &OpenFilesDialog::nameChanged);
                connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
                    if (!m_selecting)
                        m_selectedFromBox = false;
                });
            }
        }
        QFileDialog::showEvent(event);
    }

private:
    QLineEdit* nameBox() const { return findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }
    QAbstractItemView* listView() const { return findChild<QAbstractItemView*>(QStringLiteral("listView")); }

    // What the dialog writes into the box for the files selected in its list: the one name as it
    // stands, several each between quotes, folders left out.
    QString selectionText() const
    {
        const QAbstractItemView* view = listView();
        const auto* files = qobject_cast<const QFileSystemModel*>(view ? view->model() : nullptr);
        if (!files)
            return {};
        QStringList names;
        for (const QModelIndex& row : view->selectionModel()->selectedRows())
            if (!files->isDir(row))
                names << row.data().toString();
        if (names.size() > 1)
            for (QString& name : names)
                name = u'"' + name + u'"';
        return names.join(u' ');
    }

    // The list shows what the box names as its text changes (typed, completed, pasted): a file of
    // the folder named whole is selected alone; other text as the toolkit reads it. The text the
    // dialog wrote for the files clicked is left alone, as it would select others.
    void nameChanged(const QString& text)
    {
        if (text == selectionText())
            return;
        const QFileInfo info(directory(), text);
        QAbstractItemView* view = listView();
        auto* files = qobject_cast<QFileSystemModel*>(view ? view->model() : nullptr);
        const QModelIndex at = files && !text.isEmpty() && info.isFile() ? files->index(info.absoluteFilePath()) : QModelIndex();
        m_selecting = true;
        if (at.isValid())
            view->selectionModel()->select(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        else
            QMetaObject::invokeMethod(this, "_q_autoCompleteFileName", Q_ARG(QString, text));
        m_selecting = false;
        m_selectedFromBox = true;
    }

    bool m_rewired = false;
    bool m_selecting = false;        // the list's selection is being made from the box's text
    bool m_selectedFromBox = false;  // it was, and the user has not chosen in the list since
    QString m_wholeName;  // the one file the box named whole at Open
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
