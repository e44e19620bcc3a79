// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#include "platform/MessageBox.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QStyle>

#include <algorithm>

namespace platform {

namespace {

// The box wraps its text at blanks only: a word wider than the screen (a long file name) would
// stretch the box past the screen's edge and be cut. A zero-width space after each character of
// such a word lets it wrap anywhere, as it shows nothing.
QString breakableText(const QString& text)
{
    constexpr int kLongestWord = 40;
    QString out;
    out.reserve(text.size());
    int start = 0;
    const auto flush = [&](int end) {
        const QStringView word = QStringView(text).mid(start, end - start);
        if (word.size() <= kLongestWord) {
            out += word;
            return;
        }
        for (qsizetype i = 0; i < word.size(); ++i) {
            out += word.at(i);
            // A surrogate pair is one character.
            if (!(word.at(i).isHighSurrogate() && i + 1 < word.size()))
                out += QChar(0x200B);
        }
    };
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i).isSpace()) {
            flush(i);
            out += text.at(i);
            start = i + 1;
        }
    }
    flush(int(text.size()));
    return out;
}

struct Button {
    QMessageBox::StandardButton qt;
    int answer;
};

QList<Button> buttonsOf(int style)
{
    switch (style & 0x7) {
    case vbOKCancel: return {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}};
    case vbAbortRetryIgnore:
        return {{QMessageBox::Abort, vbAbort}, {QMessageBox::Retry, vbRetry}, {QMessageBox::Ignore, vbIgnore}};
    case vbYesNoCancel: return {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}, {QMessageBox::Cancel, vbCancel}};
    case vbYesNo: return {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}};
    case vbRetryCancel: return {{QMessageBox::Retry, vbRetry}, {QMessageBox::Cancel, vbCancel}};
    default: return {{QMessageBox::Ok, vbOK}};
    }
}

QMessageBox::Icon iconOf(int style)
{
    switch (style & 0x70) {
    case vbCritical: return QMessageBox::Critical;
    case vbQuestion: return QMessageBox::Question;
    case vbExclamation: return QMessageBox::Warning;
    case vbInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

int defaultIndexOf(int style) { return (style & vbDefaultButton3) ? 2 : (style & vbDefaultButton2) ? 1 : 0; }

// Closed with the window's close box or Escape: the answer of the escape button.
int escapeAnswerOf(int style)
{
    const int kind = style & 0x7;
    return (kind == vbYesNo) ? vbNo : (kind == vbOKOnly) ? vbOK : vbCancel;
}

// A prompt of more rows than this (a list of files) is shown in a box that scrolls: a message
// box grows with its text and would be cut at the screen's edge, its last lines and its buttons
// out of reach.
constexpr int kLinesInABox = 24;

// The rows the prompt takes in a message box, its long lines wrapped: a few paths of a deep
// folder take as much room as many short lines. Counted at a width narrower than a message box
// gives its text, so a prompt near the limit goes to the box that scrolls.
int rowCount(const QString& text)
{
    const QFontMetrics metrics(QApplication::font());
    constexpr int kWrapWidth = 360;
    qint64 rows = 0;
    for (const QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        const qint64 width = metrics.horizontalAdvance(line.toString());
        rows += std::max<qint64>(1, (width + kWrapWidth - 1) / kWrapWidth);
        if (rows > kLinesInABox)
            break;
    }
    return int(rows);
}

// The long prompt in a read-only text box of a fixed share of the screen, with the icon and the
// buttons a message box has.
int showScrolling(const MessageBoxRequest& r, QWidget* parent)
{
    QDialog box(parent ? parent : QApplication::activeWindow());
    box.setWindowTitle(r.title);
    auto* layout = new QGridLayout(&box);
    const QMessageBox::Icon icon = iconOf(r.style);
    if (icon != QMessageBox::NoIcon) {
        auto* picture = new QLabel(&box);
        const QStyle::StandardPixmap kind = icon == QMessageBox::Critical   ? QStyle::SP_MessageBoxCritical
                                            : icon == QMessageBox::Question ? QStyle::SP_MessageBoxQuestion
                                            : icon == QMessageBox::Warning  ? QStyle::SP_MessageBoxWarning
                                                                            : QStyle::SP_MessageBoxInformation;
        const int size = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
        picture->setPixmap(box.style()->standardIcon(kind, nullptr, &box).pixmap(size, size));
        layout->addWidget(picture, 0, 0, Qt::AlignTop);
    }
    auto* text = new QPlainTextEdit(&box);
    text->setObjectName(QStringLiteral("qm_msgbox_list"));
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    text->setPlainText(QString(r.prompt).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    layout->addWidget(text, 0, 1);
    auto* buttonBox = new QDialogButtonBox(&box);
    const QList<Button> buttons = buttonsOf(r.style);
    const int defaultIndex = defaultIndexOf(r.style);
    for (int i = 0; i < buttons.size(); ++i) {
        // The two classes number their standard buttons alike.
        QPushButton* b = buttonBox->addButton(QDialogButtonBox::StandardButton(int(buttons[i].qt)));
        const int answer = buttons[i].answer;
        QObject::connect(b, &QPushButton::clicked, &box, [&box, answer] { box.done(answer); });
        if (i == defaultIndex) {
            b->setDefault(true);
            b->setFocus();
        }
    }
    layout->addWidget(buttonBox, 1, 0, 1, 2);

    const QRect screen = (box.screen() ? box.screen() : QGuiApplication::primaryScreen())->availableGeometry();
    const QFontMetrics metrics(text->font());
    const int width = std::max(MessageBoxTitleWidth(r.title), std::min(screen.width() * 3 / 4, 120 * metrics.averageCharWidth()));
    const int height = std::min(screen.height() / 2, (kLinesInABox + 1) * metrics.lineSpacing());
    text->setMinimumSize(width, height);
    const int answer = box.exec();
    return answer > 0 ? answer : escapeAnswerOf(r.style);
}

class QtMessageBox final : public MessageBoxService {
public:
    int show(const MessageBoxRequest& r, QWidget* parent) override
    {
        if (rowCount(r.prompt) > kLinesInABox)
            return showScrolling(r, parent);
        QMessageBox box(parent ? parent : QApplication::activeWindow());
        box.setWindowTitle(r.title);
        box.setText(breakableText(r.prompt));
        if (iconOf(r.style) != QMessageBox::NoIcon)
            box.setIcon(iconOf(r.style));
        const QList<Button> buttons = buttonsOf(r.style);
        QMessageBox::StandardButtons all;
        for (const auto& b : buttons)
            all |= b.qt;
        box.setStandardButtons(all);
        const int defaultIndex = defaultIndexOf(r.style);
        if (defaultIndex < buttons.size())
            box.setDefaultButton(buttons[defaultIndex].qt);
        // A box sized for a short text ("Done.") is narrower than its title, which window managers
        // then cut to "Q...": a row as wide as the title keeps the box at least that wide.
        if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
            grid->addItem(new QSpacerItem(MessageBoxTitleWidth(r.title), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                          grid->rowCount(), 0, 1, grid->columnCount());
        const int clicked = box.exec();
        for (const auto& b : buttons)
            if (b.qt == clicked)
                return b.answer;
        return escapeAnswerOf(r.style);
    }
};

QtMessageBox g_real;
MessageBoxService* g_current = nullptr;
QString g_appTitle;

}  // namespace

int MessageBoxTitleWidth(const QString& title)
{
    // Title bars use a bold font of the window manager's own, mostly no larger than the
    // desktop's; the window menu, minimise, maximise and close buttons and the frame come on top.
    QFont font = QApplication::font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(title) + 6 * metrics.height();
}

MessageBoxService& messageBoxService() { return g_current ? *g_current : g_real; }
void setMessageBoxService(MessageBoxService* service) { g_current = service; }
void setAppTitle(const QString& title) { g_appTitle = title; }
QString appTitle() { return g_appTitle; }

int MsgBox(const QString& prompt, int style, const QString& title, QWidget* parent)
{
    return messageBoxService().show({prompt, style, title.isEmpty() ? g_appTitle : title}, parent);
}

}  // namespace platform
