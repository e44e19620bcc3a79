// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "tests/support/FakeMessageBox.h"

// Installs itself as the message box service. Each box is recorded and whileShown runs first. The
// answer then comes from answerBy, else the next scripted result, else the fallback.
FakeMessageBox::FakeMessageBox(int fallback) : m_fallback(fallback) { platform::setMessageBoxService(this); }

FakeMessageBox::~FakeMessageBox() { platform::setMessageBoxService(nullptr); }

int FakeMessageBox::show(const platform::MessageBoxRequest& request, QWidget*)
{
    shown.append(request);
    if (whileShown)
        whileShown(request);
    if (answerBy)
        return answerBy(request);
    return m_script.isEmpty() ? m_fallback : m_script.dequeue();
}
