#include "uLog.h"

#include "platform/textfile/TextFile.h"
#include "uGlobals.h"
#include "uKillVistaColors.h"
#include "uMyMessage.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFrame>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>

TfLog::TfLog(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("fLog"));
    setWindowTitle(SharedTexts.LogCaption);
    setFont(MessageFont());
    resize(519, 304);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(41);
    Panel1->setFrameShape(QFrame::NoFrame);
    btSave = new QPushButton(QStringLiteral("Save as..."), Panel1);
    btSave->setObjectName(QStringLiteral("btSave"));
    btSave->setGeometry(16, 8, 75, 25);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    // A report line says what an import did; it is read whole, not cut at the edge.
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    layout->addWidget(Panel1);
    layout->addWidget(Memo1);
    connect(btSave, &QPushButton::clicked, this, &TfLog::btSaveClick);
    if (OwnDrawLook)
        KillColors(this);
}

QPoint PlaceBeside(const QRect& owner, const QSize& size, const QRect& screen) {
    const int gap = 8;
    // Level with the owner's top, moved up where the screen ends first.
    const int top =
        std::max(screen.top(), std::min(owner.top(), screen.bottom() + 1 - size.height()));
    if (owner.right() + gap + size.width() <= screen.right() + 1)
        return {owner.right() + 1 + gap, top};
    if (owner.left() - gap - size.width() >= screen.left())
        return {owner.left() - gap - size.width(), top};
    return {std::max(screen.left(), screen.right() + 1 - size.width()),
            std::max(screen.top(), screen.bottom() + 1 - size.height())};
}

void TfLog::ShowBeside(QWidget* owner) {
    if (!isVisible() && owner) {
        const QScreen* screen = owner->screen();
        const QRect area = screen ? screen->availableGeometry() : QRect();
        // Before the first show the frame is not known: the owner's frame stands in.
        QSize frame = frameGeometry().size();
        if (!testAttribute(Qt::WA_WState_Created) || frame == size())
            frame = size() + (owner->frameGeometry().size() - owner->size());
        if (area.isValid())
            move(PlaceBeside(owner->frameGeometry(), frame, area));
    }
    setAttribute(Qt::WA_ShowWithoutActivating);
    show();
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    raise();
}

void TfLog::AddLine(const QString& line) {
    Memo1->appendPlainText(line);
    // Long lines are read from their start: the cursor, which the view follows, goes
    // to the start of the last line.
    QTextCursor c = Memo1->textCursor();
    c.movePosition(QTextCursor::End);
    c.movePosition(QTextCursor::StartOfBlock);
    Memo1->setTextCursor(c);
}

QStringList TfLog::Lines() const {
    const QString text = Memo1->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

bool TfLog::SaveToFile(const QString& fileName, QString* error) const {
    // Plain text in the system's encoding (UTF-8 here), no byte-order mark.
    QByteArray bytes;
    for (const QString& l : Lines())
        bytes += l.toUtf8() + "\r\n";
    return textfile::WriteBytes(fileName, bytes, error);
}

void TfLog::btSaveClick() {
    const QString name = QFileDialog::getSaveFileName(this, QString());
    if (name.isEmpty())
        return;
    QString error;
    if (!SaveToFile(name, &error))
        QMessageBox::critical(this, windowTitle(), name + QStringLiteral(": ") + error);
}

void TfLog::closeEvent(QCloseEvent* e) {
    hide(); // the log lives until the program ends
    e->ignore();
}
