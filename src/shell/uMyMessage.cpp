/*
 * Builds the program's three modal message windows in code and turns store failures into sentences
 * for the user. Each constructor calls prepare first, because text is measured in the font it
 * sets, and finish last, once the buttons exist. The functions that show a window create it on the
 * stack, run it until it closes, and do nothing of the kind while the Terminating flag is set. A
 * store message goes from the handler installed by RouteStoreMessages through ExplainStoreFailure
 * to ShowMyMessage, which runs on the main thread whatever thread the store used.
 */
#include "uMyMessage.h"

#include "uControls.h"
#include "uGlobals.h"
#include "uKillVistaColors.h"
#include "uSettingsFile.h"

#include "store/uDM.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QThread>

namespace {

constexpr int kOkWidth = 134, kOkHeight = 26;
constexpr int kInfoLabelTop = 24;
constexpr int kAnswerWidth = 107;
// Height of the whole confirmation window for one line of text: 121 inside plus the frame's 18
// gives 139.
constexpr int kConfirmHeight = 121 + kFrameHeight;

void prepare(QDialog* d, const QString& caption) {
    // The windows are stack objects of the functions that show them, so Qt must not delete them on
    // closing.
    d->setAttribute(Qt::WA_DeleteOnClose, false);
    d->setWindowFlags(kDialogWindowFlags);
    d->setFont(MessageFont());
    d->setWindowTitle(caption);
}

// Runs once the window's controls exist, so they take the look too.
void finish(QPushButton* defaultButton) {
    if (OwnDrawLook)
        KillColorsAll();
    // Enter presses this button. MyMessageDlg moves the default to "No" afterwards when asked to.
    defaultButton->setDefault(true);
}

// The room a message's text may take: the available part of the screen the window
// opens on.
QRect availableScreen(QWidget* owner) {
    // Without an owner the point is (0, 0), and AvailableGeometryAt falls back to the primary
    // screen if no screen holds it.
    return AvailableGeometryAt(owner ? owner->frameGeometry().center() : QPoint());
}

// Label1 holding the whole text, as large as the text. A label larger than room
// sits in a scroll area of at most room's size. Returns the widget to place.
QWidget* textBox(QDialog* d, const QString& text, QSize room, QLabel*& label, QScrollArea*& area) {
    label = new QLabel(text, d);
    label->setObjectName(QStringLiteral("Label1"));
    // Messages may carry engine text or file names; as plain text, anything that looks like a tag
    // is shown as written.
    label->setTextFormat(Qt::PlainText);
    const QFontMetrics fm(d->font());
    QSize size = MessageTextSize(fm, text, room.width());
    // More than one line's height means the text has line breaks or was too wide, and the label
    // has to wrap just as the measurement did.
    const bool wrapped = size.height() > fm.height();
    label->setWordWrap(wrapped);
    if (wrapped)
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (size.width() <= room.width() && size.height() <= room.height()) {
        label->resize(size);
        return label;
    }
    // The text scrolls; wrap it narrower so the vertical scroll bar takes no part of it.
    const int bar = d->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // With a room 600 wide and a bar of 16, the text is wrapped again at 584, so text and bar
    // together fill 600 and no horizontal bar is needed. The lower limit of 1 keeps the width
    // positive in a tiny room.
    if (size.height() > room.height())
        size = MessageTextSize(fm, text, std::max(room.width() - bar, 1));
    area = new QScrollArea(d);
    area->setObjectName(QStringLiteral("TextArea"));
    area->setFrameShape(QFrame::NoFrame);
    area->viewport()->setAutoFillBackground(false);
    // The scroll area doesn't resize its widget by default, so the label needs its full size here
    // for the bars to get their range.
    label->resize(size);
    area->setWidget(label);
    // QScrollArea::setWidget turns the background filling on, so it can be turned off only after
    // that call.
    label->setAutoFillBackground(false);
    const bool vertical = size.height() > room.height();
    // A horizontal bar is needed when a word that can't be broken is wider than the room, or than
    // what the vertical bar leaves of it.
    const bool horizontal = size.width() + (vertical ? bar : 0) > room.width();
    area->resize(std::min(size.width() + (vertical ? bar : 0), room.width()),
                 std::min(size.height() + (horizontal ? bar : 0), room.height()));
    return area;
}

// Takes the size of the whole window, as the layouts give it, and fixes the area inside the frame:
// 170 by 125 becomes 164 by 107.
void setWindowSize(QDialog* d, int width, int height) {
    d->setFixedSize(width - kFrameWidth, height - kFrameHeight);
}

} // namespace

// The size is in pixels, like the fixed coordinates of the windows, so text and layout keep their
// proportion whatever the screen's DPI.
QFont MessageFont() {
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    return f;
}

// A label of 100 by 13 gives a width of 170 (the minimum, since 140 is less), the label at 35, the
// button at 18 and 57 down, and a height of 125, as 57 + 26 + 40 = 123 is below the minimum. The
// constructor's room calculation repeats these margins and must change with them.
TMessageLayout MessageLayout(int labelWidth, int labelHeight) {
    TMessageLayout m{};
    m.width = std::max(labelWidth + 40, 170);
    m.labelLeft = RoundHalfEven((m.width - labelWidth) / 2.0);
    m.buttonLeft = RoundHalfEven((m.width - kOkWidth) / 2.0);
    m.buttonTop = kInfoLabelTop + labelHeight + 20;
    m.height = std::max(m.buttonTop + kOkHeight + 40, 125);
    return m;
}

QSize MessageTextSize(const QFontMetrics& fm, const QString& text, int maxWidth) {
    const int oneLine = fm.horizontalAdvance(text);
    if (!text.contains(QLatin1Char('\n')) && oneLine <= maxWidth)
        return {oneLine, fm.height()};
    // The widest line decides the width, so several short lines give a narrow label instead of one
    // stretched to maxWidth.
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    const int width = std::min(widest, maxWidth);
    // The huge height leaves the wrapped text unlimited downwards; only the width makes it break.
    const QRect r = fm.boundingRect(QRect(0, 0, width, 1 << 24),
                                    Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    // The measured rectangle is wider than the asked width when a word can't be broken, and its
    // width then wins so that nothing is cut. An empty line still gets one line's height.
    return {std::max(width, r.width()), std::max(r.height(), fm.height())};
}

// Centres the label and the pair of buttons, 13 apart. A label 301 wide gives a width of 341,
// "Yes" at (341 - 227) / 2 = 57 and "No" at 57 + 120 = 177, which leaves 57 on the right too.
TConfirmLayout ConfirmLayout(int labelWidth) {
    TConfirmLayout c{};
    c.width = std::max(labelWidth + 40, 296);
    c.labelLeft = RoundHalfEven((c.width - labelWidth) / 2.0);
    c.yesLeft = RoundHalfEven((c.width - kAnswerWidth - kAnswerWidth - 13) / 2.0);
    c.noLeft = c.yesLeft + kAnswerWidth + 13;
    return c;
}

TfMyMessage::TfMyMessage(QWidget* owner, const QString& text) : QDialog(owner) {
    setObjectName(QStringLiteral("fMyMessage"));
    prepare(this, SharedTexts.MessageCaption);
    // Room for the text once the margins around it are taken from the screen.
    const QRect screen = availableScreen(owner);
    // The numbers are those of MessageLayout. On an available height of 1040 the text gets 930;
    // its button then stands at 974 and the window is 974 + 66 = 1040 high, just filling the
    // screen.
    const QSize room(screen.width() - 40, screen.height() - (kInfoLabelTop + 20 + kOkHeight + 40));
    QWidget* box = textBox(this, text, room, Label1, TextArea);
    btOk = new TColorButton(QStringLiteral("Ok"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->resize(kOkWidth, kOkHeight);
    // There is no answer to report, so "Ok" ends the window the same way as Escape does.
    connect(btOk, &QPushButton::clicked, this, &QDialog::reject);
    // The layout follows the placed widget, which is the scroll area and not the label when the
    // text is too large.
    const TMessageLayout m = MessageLayout(box->width(), box->height());
    box->move(m.labelLeft, kInfoLabelTop);
    btOk->move(m.buttonLeft, m.buttonTop);
    setWindowSize(this, m.width, m.height);
    finish(btOk);
}

TfMyMessageDlg::TfMyMessageDlg(QWidget* owner, const QString& text) : QDialog(owner) {
    setObjectName(QStringLiteral("fMyMessageDlg"));
    prepare(this, SharedTexts.ConfirmationCaption);
    const QRect screen = availableScreen(owner);
    const int lineHeight = QFontMetrics(font()).height();
    // One line is already part of kConfirmHeight, so it is added back. With 1040 available and a
    // line of 13 the room is 914; a box that high has 901 extra, and 139 + 901 is 1040 again.
    const QSize room(screen.width() - 40, screen.height() - kConfirmHeight + lineHeight);
    QWidget* box = textBox(this, text, room, Label1, TextArea);
    // Lines beyond the first push the buttons and the bottom edge down.
    const int extra = std::max(box->height() - lineHeight, 0);
    btYes = new QPushButton(QStringLiteral("Yes"), this);
    btYes->setObjectName(QStringLiteral("btYes"));
    btNo = new QPushButton(QStringLiteral("No"), this);
    btNo->setObjectName(QStringLiteral("btNo"));
    btYes->resize(kAnswerWidth, 25);
    btNo->resize(kAnswerWidth, 25);
    connect(btYes, &QPushButton::clicked, this, &QDialog::accept);
    connect(btNo, &QPushButton::clicked, this, &QDialog::reject);
    const TConfirmLayout c = ConfirmLayout(box->width());
    box->move(c.labelLeft, 36);
    btYes->move(c.yesLeft, 80 + extra);
    btNo->move(c.noLeft, 80 + extra);
    setWindowSize(this, c.width, kConfirmHeight + extra);
    finish(btYes);
}

TfDone::TfDone(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("fDone"));
    prepare(this, SharedTexts.MessageCaption);
    Label1 = new QLabel(SharedTexts.Done, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setGeometry(49, 29, 145, 13); // a longer text is cut at the label's edge
    btOk = new TColorButton(QStringLiteral("Ok"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setGeometry(58, 66, kOkWidth, kOkHeight);
    connect(btOk, &QPushButton::clicked, this, &QDialog::reject);
    // This is the size inside the frame, set directly and not through setWindowSize.
    setFixedSize(259, 111);
    finish(btOk);
}

// While the program ends on a termination signal nobody answers a window, so none
// is shown: the question counts as answered "No".
void ShowMyMessage(QWidget* owner, const QString& text) {
    if (Terminating) {
        qWarning("%s", qPrintable(text));
        return;
    }
    // A command that found the server gone shows the engine's text; the learner's
    // sentence goes first, once, wherever the text came from.
    QString shown = text;
    // Text from RouteStoreMessages already starts with this sentence, while text passed in
    // directly by a command may not. Looking for the sentence keeps it from appearing twice.
    if (TDM::FaultOfEngineText(text) == TBaseFault::ConnectionLost &&
        !text.contains(SharedTexts.BaseConnectionLost))
        shown = SharedTexts.BaseConnectionLost + QStringLiteral("\n\n") + text;
    TfMyMessage w(owner, shown);
    w.exec();
}

// Returns true for "Yes" alone. "No", Escape and closing the window give false, so a caller should
// ask in such a way that false leaves things as they are.
bool MyMessageDlg(QWidget* owner, const QString& text, TDefaultAnswer answer) {
    if (Terminating)
        return false;
    TfMyMessageDlg w(owner, text);
    // The focus has to move along with the default: in a dialog, the push button that has the
    // focus is the one Enter presses.
    if (answer == TDefaultAnswer::No) {
        w.btYes->setDefault(false);
        w.btNo->setDefault(true);
        w.btNo->setFocus();
    }
    return w.exec() == QDialog::Accepted;
}

void ShowMyDone(QWidget* owner) {
    if (Terminating)
        return;
    TfDone w(owner);
    w.exec();
}

QString BaseFaultSentence(TBaseFault fault) {
    switch (fault) {
    case TBaseFault::Missing:
        return SharedTexts.BaseMissing;
    case TBaseFault::Empty:
        return SharedTexts.BaseEmpty;
    case TBaseFault::NotABase:
        return SharedTexts.BaseNotABase;
    case TBaseFault::ReadOnly:
        return SharedTexts.BaseReadOnly;
    case TBaseFault::InUseByLexaro:
        return SharedTexts.BaseInUseByLexaro;
    case TBaseFault::InUse:
        return SharedTexts.BaseInUse;
    case TBaseFault::Damaged:
        return SharedTexts.BaseDamaged;
    case TBaseFault::Foreign:
        return SharedTexts.BaseForeign;
    case TBaseFault::NotConnected:
        return SharedTexts.BaseNotConnected;
    case TBaseFault::ServerUnreachable:
        return SharedTexts.BaseServerUnreachable;
    case TBaseFault::LoginRefused:
        return SharedTexts.BaseLoginRefused;
    case TBaseFault::ServerNoBase:
        return SharedTexts.BaseServerNoBase;
    case TBaseFault::NoRights:
        return SharedTexts.BaseNoRights;
    case TBaseFault::ConnectionLost:
        return SharedTexts.BaseConnectionLost;
    // A fault without a case of its own gets the general sentence, so a new TBaseFault value needs
    // a case here to be explained.
    default:
        return SharedTexts.BaseOther;
    }
}

QString ExplainStoreFailure(const QString& message) {
    // The fault is recognised from the text alone. An unrecognised text is passed on unchanged,
    // without the general sentence of BaseFaultSentence.
    const TBaseFault fault = TDM::FaultOfEngineText(message);
    if (fault == TBaseFault::Other)
        return message;
    return BaseFaultSentence(fault) + QStringLiteral("\n\n") + message;
}

void RouteStoreMessages(TDM& dm, QWidget* owner) {
    // The handler may be called after the owner is gone. The guarded pointer is then null, and the
    // message window opens without an owner.
    QPointer<QWidget> to(owner);
    dm.SetMessageHandler([to](const QString& message) {
        const QString text = ExplainStoreFailure(message);
        // A blocking call queued to the caller's own thread would wait for itself forever, so the
        // main thread shows the window directly. Another thread waits until the user has closed
        // the window, and the main thread must be free to handle events meanwhile.
        if (QThread::currentThread() == qApp->thread())
            ShowMyMessage(to, text);
        else
            QMetaObject::invokeMethod(
                qApp, [to, text] { ShowMyMessage(to, text); }, Qt::BlockingQueuedConnection);
    });
}
