// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "tests/support/FakeFileDialogs.h"

// Installs itself as the file dialog service and answers each open, save, folder and colour dialog
// from that kind's own queue, recording the request and its parent before answering. An empty
// queue or a scripted cancel answers with no value, as a cancelled dialog does.
FakeFileDialogs::FakeFileDialogs() { platform::setFileDialogService(this); }

FakeFileDialogs::~FakeFileDialogs()
{
    // Clears the service only while this object is still the one installed, so a service installed
    // after it stays in place.
    if (&platform::fileDialogs() == this)
        platform::setFileDialogService(nullptr);
}

std::optional<QStringList> FakeFileDialogs::openFiles(const platform::FileDialogRequest& request, QWidget* parent)
{
    requests << request;
    parents << parent;
    return m_open.isEmpty() ? std::nullopt : m_open.dequeue();
}

std::optional<QString> FakeFileDialogs::saveFile(const platform::FileDialogRequest& request, QWidget* parent)
{
    requests << request;
    parents << parent;
    // As the real dialog: a name the program's question turns down keeps it up for the next one.
    while (!m_save.isEmpty()) {
        const std::optional<QString> chosen = m_save.dequeue();
        // Returns at once on a scripted cancel, or when the request asks no question. Otherwise
        // mayTake decides: with "a" and "b" scripted and "a" refused, "b" is returned.
        if (!chosen || !request.confirmOverwrite || !request.mayTake || request.mayTake(*chosen, nullptr))
            return chosen;
    }
    return std::nullopt;
}

std::optional<QString> FakeFileDialogs::browseFolder(const platform::FileDialogRequest& request, QWidget* parent)
{
    requests << request;
    parents << parent;
    return m_folder.isEmpty() ? std::nullopt : m_folder.dequeue();
}

void FakeFileDialogs::chooseColour(const QColor& colour, const QList<QColor>& customColoursAfter)
{
    m_colour.enqueue({colour, customColoursAfter});
}

std::optional<QColor> FakeFileDialogs::chooseColor(platform::ColorDialogRequest& request, QWidget* parent)
{
    colourRequests << request;
    parents << parent;
    if (m_colour.isEmpty())
        return std::nullopt;
    const ColourAnswer answer = m_colour.dequeue();
    // Copies only the slots both lists have: three answers over sixteen custom colours change
    // slots 0 to 2 and leave the rest as they were.
    for (int i = 0; i < answer.customAfter.size() && i < request.customColours.size(); ++i)
        request.customColours[i] = answer.customAfter.at(i);
    return answer.colour;
}
