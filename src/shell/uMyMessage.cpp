#include "uMyMessage.h"

#include "uControls.h"
#include "uGlobals.h"
#include "uKillVistaColors.h"

#include "store/uDM.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QThread>
#include <QPushButton>

namespace {

constexpr int kOkWidth = 134, kOkHeight = 26;
constexpr int kInfoLabelTop = 24;
constexpr int kAnswerWidth = 107;
constexpr int kConfirmHeight = 121 + kFrameHeight;

void prepare(QDialog* d, const QString& caption) {
    d->setAttribute(Qt::WA_DeleteOnClose, false);
    d->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                      Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    d->setFont(MessageFont());
    d->setWindowTitle(caption);
}

// Runs once the window's controls exist, so they take the look too.
void finish(QPushButton* defaultButton) {
    if (OwnDrawLook)
        KillColorsAll();
    defaultButton->setDefault(true);
}

// A one-line label as wide and high as its text.
QLabel* textLabel(QWidget* parent, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("Label1"));
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(false);
    const QFontMetrics fm(parent->font());
    l->resize(fm.horizontalAdvance(text), fm.height());
    return l;
}

void setWindowSize(QDialog* d, int width, int height) {
    d->setFixedSize(width - kFrameWidth, height - kFrameHeight);
}

} // namespace

QFont MessageFont() {
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    return f;
}

TMessageLayout MessageLayout(int labelWidth, int labelHeight) {
    TMessageLayout m{};
    m.width = std::max(labelWidth + 40, 170);
    m.labelLeft = RoundHalfEven((m.width - labelWidth) / 2.0);
    m.buttonLeft = RoundHalfEven((m.width - kOkWidth) / 2.0);
    m.buttonTop = kInfoLabelTop + labelHeight + 20;
    m.height = std::max(m.buttonTop + kOkHeight + 40, 125);
    return m;
}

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
    Label1 = textLabel(this, text);
    btOk = new TColorButton(QStringLiteral("Ok"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->resize(kOkWidth, kOkHeight);
    connect(btOk, &QPushButton::clicked, this, &QDialog::reject);
    const TMessageLayout m = MessageLayout(Label1->width(), Label1->height());
    Label1->move(m.labelLeft, kInfoLabelTop);
    btOk->move(m.buttonLeft, m.buttonTop);
    setWindowSize(this, m.width, m.height);
    finish(btOk);
}

TfMyMessageDlg::TfMyMessageDlg(QWidget* owner, const QString& text) : QDialog(owner) {
    setObjectName(QStringLiteral("fMyMessageDlg"));
    prepare(this, SharedTexts.ConfirmationCaption);
    Label1 = textLabel(this, text);
    btYes = new QPushButton(QStringLiteral("Yes"), this);
    btYes->setObjectName(QStringLiteral("btYes"));
    btNo = new QPushButton(QStringLiteral("No"), this);
    btNo->setObjectName(QStringLiteral("btNo"));
    btYes->resize(kAnswerWidth, 25);
    btNo->resize(kAnswerWidth, 25);
    connect(btYes, &QPushButton::clicked, this, &QDialog::accept);
    connect(btNo, &QPushButton::clicked, this, &QDialog::reject);
    const TConfirmLayout c = ConfirmLayout(Label1->width());
    Label1->move(c.labelLeft, 36);
    btYes->move(c.yesLeft, 80);
    btNo->move(c.noLeft, 80);
    setWindowSize(this, c.width, kConfirmHeight);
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
    TfMyMessage w(owner, text);
    w.exec();
}

bool MyMessageDlg(QWidget* owner, const QString& text) {
    if (Terminating)
        return false;
    TfMyMessageDlg w(owner, text);
    return w.exec() == QDialog::Accepted;
}

void ShowMyDone(QWidget* owner) {
    if (Terminating)
        return;
    TfDone w(owner);
    w.exec();
}

void RouteStoreMessages(TDM& dm, QWidget* owner) {
    QPointer<QWidget> to(owner);
    dm.SetMessageHandler([to](const QString& text) {
        if (QThread::currentThread() == qApp->thread())
            ShowMyMessage(to, text);
        else
            QMetaObject::invokeMethod(
                qApp, [to, text] { ShowMyMessage(to, text); }, Qt::BlockingQueuedConnection);
    });
}
