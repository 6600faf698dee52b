#include "uLog.h"

#include "uGlobals.h"
#include "uKillVistaColors.h"
#include "uMyMessage.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFrame>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTextCursor>
#include <QVBoxLayout>

TfLog::TfLog(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("fLog"));
    setWindowTitle(QStringLiteral("fLog"));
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
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(Panel1);
    layout->addWidget(Memo1);
    connect(btSave, &QPushButton::clicked, this, &TfLog::btSaveClick);
    if (OwnDrawLook)
        KillColors(this);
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
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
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
