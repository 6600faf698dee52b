// What the main window does for jobs and commands (job state, progress, status text,
// log) and what it hands its pages: their widgets, the moments they follow and the few
// places a page writes back into the window.
#include "uMain.h"

#include "store/uDM.h"
#include "uBaseConnect.h"
#include "uGlobals.h"
#include "uHelp.h"
#include "uLog.h"
#include "uMyMessage.h"

#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QSet>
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

void TfMain::ShowDueLine(const QString& text) {
    SBDue->setText(text);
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
    return DM && connectStore().Ok;
}

bool TfMain::signIn() {
    if (!NeedsSignIn(BaseSettings))
        return true;
    if (!AskSignIn(this, BaseSettings))
        return false;
    ApplyBaseSettings(*DM, BaseSettings);
    return true;
}

TResult TfMain::connectStore() {
    TResult r;
    r.N = -1;
    if (!DM->Connected() && !signIn()) {
        // Not connected: the commands that need the base stay off, the settings open.
        r.eMessage = QStringLiteral("sign-in cancelled");
        return r;
    }
    r = DM->ConnectToDataBase();
    if (!r.Ok)
        ShowMyMessage(this, ConnectFailureText(r));
    return r;
}

void TfMain::ReconnectBase() {
    if (!DM)
        return;
    if (runningJobs_ > 0) {
        // A job holds the store; the new settings wait for the next start.
        ShowMyMessage(this, BaseTexts().ReconnectLater);
        return;
    }
    // The exercise is kept by its words in its file and read again from the new base;
    // its rows are the old base's, so they go, as they would be without a base.
    DoWriteWordSet();
    DM->cdsSetWords.Close();
    ClearDisplays();
    const bool listShown = DM->cdsWords.Active();
    QString error;
    if (!DM->Disconnect(&error))
        AddLogLine(error);
    DM->cdsWords.Close();
    ApplyBaseSettings(*DM, BaseSettings);
    const TResult r = connectStore();
    emit StoreConnected(r.Ok);
    if (r.Ok && listShown)
        RefreshList();
}

int TfMain::AddToExerciseSet(const QList<TSetWords>& words) {
    auto* set = findChild<TWordSetPage*>();
    if (!DM || !set)
        return 0;
    if (!DM->SetOpen())
        set->InitWordSetTable();
    QSet<int32_t> held;
    const int col = DM->cdsSetWords.FieldIndex(QStringLiteral("N"));
    for (int i = 0; i < DM->cdsSetWords.RecordCount(); ++i)
        held.insert(DM->cdsSetWords.Value(i, col).toInt());
    int taken = 0;
    for (TSetWords w : words) {
        if (held.contains(w.N))
            continue;
        held.insert(w.N);
        w.hidden = 0;
        DM->AppendSetRow(w);
        ++taken;
    }
    if (taken)
        ShowWelcomeMessage();
    return taken;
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

// ---------------------------------------------------------------- what pages get

TFrameEvents* TfMain::Events() {
    // Made on the first page's request; the window's own signals go on to it, so
    // whatever emits them (the window, a test) reaches the pages.
    if (!events_) {
        events_ = new TFrameEvents(this);
        connect(this, &TfMain::LanguageApplied, events_, &TFrameEvents::LanguageApplied);
        connect(this, &TfMain::SettingsLoaded, events_, &TFrameEvents::SettingsLoaded);
        connect(this, &TfMain::SettingsSaving, events_, &TFrameEvents::SettingsSaving);
        connect(this, &TfMain::StoreConnected, events_, &TFrameEvents::StoreConnected);
        connect(this, &TfMain::ImportStateChanged, events_, &TFrameEvents::ImportStateChanged);
    }
    return events_;
}

TTrainerWidgets TfMain::TrainerWidgets() {
    return {playPanel, lbWord, lbTranskr, lbWelcome, DelayTimer, tbtSequence, tbtAudio1, tbtAudio2};
}

TWordSetWidgets TfMain::WordSetWidgets() {
    return {DBGrid2, TabSheet8, PageControl1, PageControl2, lbWord, lbTranskr};
}

TWordListWidgets TfMain::WordListWidgets() {
    TWordListWidgets w;
    w.DBGrid1 = DBGrid1;
    w.ViewPanel = ViewPanel;
    w.MemoSQL = MemoSQL;
    w.PageControl1 = PageControl1;
    w.PageControl2 = PageControl2;
    w.PageControl4 = PageControl4;
    w.TabSheet4 = TabSheet4;
    w.TabSheet10 = TabSheet10;
    w.TabSheet11 = TabSheet11;
    w.tbtRefresh = tbtRefresh;
    w.PopupMenu1 = PopupMenu1;
    w.pmPM1andCopy = pmPM1andCopy;
    w.pmPM1andCopyTrans = pmPM1andCopyTrans;
    return w;
}

void TfMain::SetInfoLabels(const TInfoLabels& labels) {
    LabelWord = labels.LabelWord;
    LabelTransk = labels.LabelTransk;
    LabelTransl = labels.LabelTransl;
    LabelVerb2 = labels.LabelVerb2;
    LabelTransk2 = labels.LabelTransk2;
    LabelVerb3 = labels.LabelVerb3;
    LabelTransk3 = labels.LabelTransk3;
}

QListWidget* TfMain::StatList() {
    return lbStat;
}

QMenu* TfMain::MaintenanceMenu() {
    return mmiTemp;
}
