// What the main window does for jobs and commands: job state, progress, status text, log.
#include "uMain.h"

#include "store/uDM.h"
#include "uGlobals.h"
#include "uHelp.h"
#include "uLog.h"
#include "uMyMessage.h"

#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QThread>

#include <algorithm>

// Jobs nest: several jobs reload the exercise at their end, and that reload is a
// job of its own that outlives them. The flag stays up until the last one ends.
void TfMain::ImportProcessOn() {
    ++runningJobs_;
    ImportIsRunning = true;
    emit ImportStateChanged();
}

void TfMain::ImportProcessOff() {
    if (runningJobs_ > 0)
        --runningJobs_;
    ImportIsRunning = runningJobs_ > 0;
    emit ImportStateChanged();
}

void TfMain::ShowMyDoneMessage() {
    QThread::msleep(100);
    ShowMyDone(this);
}

void TfMain::RefreshList() {
    if (DM)
        DM->RefreshTable(-1, QString(), QString());
}

void TfMain::SetStatusText(const QString& text) {
    SBPanel0->setText(text);
}

void TfMain::ProgressShow() {
    if (!prBar_) {
        QStatusBar* sb = statusBar();
        auto* bar = new QProgressBar(sb);
        bar->setObjectName(QStringLiteral("PrBar"));
        bar->setTextVisible(false);
        QPalette p = bar->palette();
        p.setColor(QPalette::Highlight, Qt::blue);
        bar->setPalette(p);
        const int top = 3;
        bar->setGeometry(SBPanel0->width() + 3, top, SBPanel1->width(), sb->height() - top - 3);
        prBar_ = bar;
    }
    prBar_->setRange(0, 100);
    prBar_->setValue(0);
    prBar_->show();
}

void TfMain::ProgressMax(int max) {
    if (prBar_)
        prBar_->setMaximum(std::max(max, 1));
}

void TfMain::ProgressPos(int pos) {
    if (prBar_)
        prBar_->setValue(pos);
}

void TfMain::ProgressHide() {
    if (prBar_) {
        prBar_->setValue(0);
        delete prBar_;
    }
}

void TfMain::AddLogLine(const QString& line) {
    if (fLog)
        fLog->AddLine(line);
}

void TfMain::ShowLog() {
    if (!fLog || Terminating)
        return;
    // A report must be seen: in front, beside the main window.
    fLog->ShowBeside(this);
}

bool TfMain::EnsureConnected() {
    if (!DM)
        return false;
    const TResult r = DM->ConnectToDataBase();
    if (r.Ok)
        return true;
    ShowMyMessage(this, ConnectFailureText(r));
    return false;
}

QString TfMain::ConnectFailureText(const TResult& r) const {
    const QString why = BaseFaultSentence(DM ? DM->LastFault() : TBaseFault::Other);
    // The user's sentence first; the engine's own text below it for whoever helps.
    return why + QStringLiteral("\n\n") + r.eMessage;
}

void TfMain::actQuitExecute() {
    close();
}

void TfMain::actHelpExecute() {
    const QString name = HelpFileName();
    if (!name.isEmpty())
        THelpWindow::ShowHelp(this, name);
    else
        ShowMyMessage(this, QStringLiteral("Help.htm ") + SharedTexts.HelpNotFound);
}

void TfMain::actShowLogExecute() {
    if (fLog) {
        fLog->ShowBeside(this);
        fLog->activateWindow();
    }
}
