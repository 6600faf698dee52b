/*
 * Shows the window that fills the word base from list files, and runs each import as a background
 * job. A button goes through chooseAndRun to pick a file, the matching Import method calls
 * start(), and start() launches the job with this window as its host. The job then reports back
 * through the host calls, which write to the memo and lock or unlock the controls. job_ and
 * closeWhenDone_ tie the job to the window's life: while job_ is set, closeEvent holds the close
 * back, except at program end, where it waits for the job instead.
 */
#include "uImpInfo.h"

#include "platform/textfile/TextFile.h"
#include "store/uDM.h"
#include "uControls.h"
#include "uFileDialog.h"
#include "uGlobals.h"
#include "uKillVistaColors.h"
#include "uMaintenanceJobs.h"
#include "uMyMessage.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>

namespace {

constexpr int kClientWidth = 833, kClientHeight = 626;
// The strip height fits its button exactly: 8 above, 25 for the button, 8 below, 41 in all.
constexpr int kLeftWidth = 225, kBottomHeight = 58, kStripHeight = 41;

const char* const kTextFilter = "text files (*.txt)|*.txt|all files (*.*)|*.*";
const char* const kLevelsFilter = "csve files (*.csve)|*.csve|all files (*.*)|*.*";
const char* const kLogFilter = "text files (*.csve)|*.csve|all files (*.*)|*.*";

// A line of the memo longer than this is cut there: a runaway line of a list would
// otherwise make the memo crawl.
constexpr int kLongestLogLine = 10000;

// A message box of the plain kind: the program's name as title, one button.
void plainMessage(QWidget* owner, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Lexaro"), text, QMessageBox::Ok, owner);
    // The text can hold an error message from the store; as plain text, a "<" in it is shown as it
    // is and not taken for markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

TfImpInfo::TfImpInfo(TJobHost* main, QWidget* parent) : QWidget(parent), TDialogJobHost(main) {
    setObjectName(QStringLiteral("fImpInfo"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // An accepted close deletes the window. A running job uses it as host, so closeEvent must not
    // accept the close before the job has ended.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Import words"));
    resize(kClientWidth, kClientHeight);

    const auto panel = [this](const char* name) {
        auto* p = new QWidget(this);
        p->setObjectName(QString::fromLatin1(name));
        return p;
    };
    const auto button = [](QWidget* parent, const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromLatin1(caption), parent);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };

    // Left: the top-list choice and the commands.
    Panel2 = panel("Panel2");
    Panel2->setFixedWidth(kLeftWidth);
    GroupBox1 = new QGroupBox(QStringLiteral(" Top "), Panel2);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    constexpr int inner = kLeftWidth - 16;
    const std::pair<QRadioButton**, const char*> radios[] = {
        {&rbNone, "None"}, {&rb5000, "5000"}, {&rb3000, "3000"}, {&rb2000, "2000"},
        {&rb1000, "1000"}, {&rb500, "500"},   {&rb200, "200"},   {&rb100, "100"}};
    // y runs down the panel for both loops. Eight radio buttons of 22 take it from 22 to 198, so
    // the group box is 206 high and ends at 214; adding 24 puts the first command button at 222, 8
    // below the box.
    int y = 22;
    for (const auto& [field, caption] : radios) {
        auto* rb = new QRadioButton(QString::fromLatin1(caption), GroupBox1);
        // The caption completes the object name, so "5000" gives "rb5000", the same as the field's
        // name.
        rb->setObjectName(QStringLiteral("rb") + QString::fromLatin1(caption));
        rb->setGeometry(12, y, inner - 24, 20);
        // Lets eventFilter see the key presses of the radio buttons, where Enter moves the focus
        // on.
        rb->installEventFilter(this);
        *field = rb;
        y += 22;
    }
    // A fresh window therefore ranks for the top 5000 unless the user picks another list or
    // "None".
    rb5000->setChecked(true);
    GroupBox1->setGeometry(8, 8, inner, y + 8);
    y += 24;
    const std::tuple<QPushButton**, const char*, const char*> buttons[] = {
        {&btOxford, "btOxford", "Import Oxford's words..."},
        {&btStart, "btStart", "Import words only 3 col..."},
        {&btImport4col, "btImport4col", "Import words 4 col..."},
        {&btImportRankingFirst, "btImportRankingFirst", "Import Ranking first col..."},
        {&btFillOther, "btFillOther", "fill Other"},
        {&btIrregVerbs, "btIrregVerbs", "Irreg Verbs"}};
    for (const auto& [field, name, caption] : buttons) {
        *field = button(Panel2, name, caption);
        (*field)->setGeometry(8, y, inner, 25);
        y += 33;
    }

    // Right: the log with its save button above it.
    Panel3 = panel("Panel3");
    Panel4 = new QWidget(Panel3);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->setFixedHeight(kStripHeight);
    btSaveLog = button(Panel4, "btSaveLog", "btSaveLog");
    btSaveLog->setGeometry(8, 8, 100, 25);
    Memo1 = new QPlainTextEdit(Panel3);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont mono(QStringLiteral("Courier New"), 10);
    mono.setStyleHint(QFont::TypeWriter);
    Memo1->setFont(mono);
    auto* right = new QVBoxLayout(Panel3);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    right->addWidget(Panel4);
    right->addWidget(Memo1);

    // Bottom: the progress bar and the close button.
    Panel1 = panel("Panel1");
    Panel1->setFixedHeight(kBottomHeight);
    PB = new QProgressBar(Panel1);
    PB->setObjectName(QStringLiteral("PB"));
    PB->setTextVisible(false);
    QPalette pp = PB->palette();
    pp.setColor(QPalette::Highlight, Qt::blue);
    PB->setPalette(pp);
    PB->hide();
    // This pointer is inherited from the job host base, which reaches the bar through it; the bar
    // stays hidden until it is needed.
    progressBar_ = PB;
    btClose = button(Panel1, "btClose", "Close");
    auto* bottom = new QHBoxLayout(Panel1);
    bottom->setContentsMargins(8, 8, 8, 8);
    btClose->setFixedWidth(90);
    bottom->addWidget(PB, 1);
    bottom->addSpacing(8);
    bottom->addWidget(btClose, 0, Qt::AlignRight); // stays at the right with the bar hidden

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    top->addWidget(Panel2);
    top->addWidget(Panel3, 1);
    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(0, 0, 0, 0);
    all->setSpacing(0);
    all->addLayout(top, 1);
    all->addWidget(Panel1);

    connect(btOxford, &QPushButton::clicked, this,
            [this] { chooseAndRun(true, &TfImpInfo::ImportOxford); });
    connect(btStart, &QPushButton::clicked, this,
            [this] { chooseAndRun(false, &TfImpInfo::Import3Col); });
    connect(btImport4col, &QPushButton::clicked, this,
            [this] { chooseAndRun(false, &TfImpInfo::Import4Col); });
    connect(btImportRankingFirst, &QPushButton::clicked, this,
            [this] { chooseAndRun(false, &TfImpInfo::ImportRanking); });
    connect(btIrregVerbs, &QPushButton::clicked, this,
            [this] { chooseAndRun(false, &TfImpInfo::ImportIrregVerbs); });
    connect(btFillOther, &QPushButton::clicked, this, &TfImpInfo::DoFillOther);
    connect(btSaveLog, &QPushButton::clicked, this, [this] {
        TFileDialog sd{true, QString::fromLatin1(kLogFilter), {}, QStringLiteral("csve")};
        if (sd.Execute(this))
            SaveLog(sd.FileName);
    });
    connect(btClose, &QPushButton::clicked, this, &QWidget::close);

    if (OwnDrawLook)
        KillColors(this);
}

TfImpInfo::~TfImpInfo() = default;

// ---------------------------------------------------------------- job host

void TfImpInfo::doDisableControls() {
    // Close is locked too, but the close button of the title bar is not, so a running import can
    // still be stopped by way of closeEvent.
    for (QWidget* w : std::initializer_list<QWidget*>{GroupBox1, btStart, btOxford, btClose,
                                                      btImport4col, btImportRankingFirst, Memo1})
        w->setEnabled(false);
}

void TfImpInfo::doEnableControls() {
    // Keep this list equal to the one in doDisableControls: a control locked there and left out
    // here would stay grey after the job.
    for (QWidget* w : std::initializer_list<QWidget*>{GroupBox1, btStart, btOxford, btClose,
                                                      btImport4col, btImportRankingFirst, Memo1})
        w->setEnabled(true);
}

void TfImpInfo::AddLogLine(const QString& line) {
    // A line of exactly 10000 characters stays whole; one of 10001 keeps its first 10000 and gets
    // " ..." after them. SaveLog reads the memo, so the saved file holds the cut form as well.
    const QString shown =
        line.size() > kLongestLogLine ? line.left(kLongestLogLine) + QStringLiteral(" ...") : line;
    Memo1->appendPlainText(shown);
    // The window goes when its job has stopped: what the job still reports goes to
    // the program's log too, so the learner can read what was done.
    if (closeWhenDone_)
        main_->AddLogLine(shown);
}

void TfImpInfo::ShowMyDoneMessage() {
    ShowMyDone(this);
}

// ---------------------------------------------------------------- commands

TTopRankingSet TfImpInfo::ChosenTop() const {
    // The radio buttons share one parent and so exclude each other: at most one flag comes out
    // true, and with "None" chosen all seven are false.
    TTopRankingSet t;
    t.top100 = rb100->isChecked();
    t.top200 = rb200->isChecked();
    t.top500 = rb500->isChecked();
    t.top1000 = rb1000->isChecked();
    t.top2000 = rb2000->isChecked();
    t.top3000 = rb3000->isChecked();
    t.top5000 = rb5000->isChecked();
    return t;
}

// Launches a job with this window as its host, followed by the given arguments in the order of the
// job's constructor. job_ covers this window's own job until its finished signal has been handled;
// RunningCount covers jobs started elsewhere in the program.
template <typename Job, typename... Args> void TfImpInfo::start(Args&&... args) {
    // One job at a time, in this window and in the program: the buttons left enabled
    // while an import runs must not start a second one beside it.
    if (job_ || TJob::RunningCount() > 0) {
        plainMessage(this, QStringLiteral("An import is running. Wait until it has ended."));
        return;
    }
    auto* job = TJob::Launch<Job>(this, std::forward<Args>(args)...);
    job_ = job;
    // The signal comes from the job's thread, but with this window as the context object the
    // handler runs on the window's thread, so it may touch widgets and job_. If the window is
    // gone, the connection is gone with it.
    connect(job, &QThread::finished, this, [this] {
        // Must be cleared before close() below: closeEvent looks at job_ first and would otherwise
        // hold the window open again.
        job_ = nullptr;
        if (closeWhenDone_) {
            main_->ShowLog();
            close();
        }
    });
}

// Asks for a file and passes its name to the given import method; a cancelled dialog starts
// nothing. levelsList merely selects the file filter.
void TfImpInfo::chooseAndRun(bool levelsList, void (TfImpInfo::*run)(const QString&)) {
    TFileDialog od{false, QString::fromLatin1(levelsList ? kLevelsFilter : kTextFilter), {}, {}};
    if (od.Execute(this))
        (this->*run)(od.FileName);
}

void TfImpInfo::ImportOxford(const QString& fileName) {
    start<TImportOxfordThread>(fileName);
}

void TfImpInfo::ImportRanking(const QString& fileName) {
    // The choice is read here, on the window's thread, and handed over as a value, so the job has
    // no need to look at the radio buttons.
    start<TRankImportThread>(fileName, ChosenTop());
}

void TfImpInfo::Import3Col(const QString& fileName) {
    start<TImportThread>(fileName);
}

void TfImpInfo::Import4Col(const QString& fileName) {
    start<TSecondImportThread>(fileName);
}

void TfImpInfo::ImportIrregVerbs(const QString& fileName) {
    start<TImportIrregVerbsThread>(fileName);
}

void TfImpInfo::DoFillOther() {
    if (DM) {
        const TResult r = DM->DoFillOther();
        if (!r.Ok)
            plainMessage(this, QStringLiteral("DoFillOther error\n") + r.eMessage);
    }
    plainMessage(this, QStringLiteral("done"));
}

bool TfImpInfo::SaveLog(const QString& fileName) {
    QStringList lines;
    // Each block of the document is one log line, so the lines are taken from the blocks one after
    // another.
    for (QTextBlock b = Memo1->document()->begin(); b.isValid(); b = b.next())
        lines << b.text();
    // An empty text document still has one empty block. Without this step an empty log would be
    // saved as one blank line instead of no lines.
    if (lines.size() == 1 && lines[0].isEmpty())
        lines.clear();
    QString error;
    // The extension is replaced whatever the user typed: "log.txt" is written as "log.csve". The
    // error message below names this final path.
    const QString path = textfile::ChangeFileExt(fileName, QStringLiteral(".csve"));
    if (textfile::WriteLines(path, lines, &error))
        return true;
    ShowMyMessage(this, QDir::toNativeSeparators(path) + QStringLiteral(": ") + error);
    return false;
}

// ---------------------------------------------------------------- closing, keys

void TfImpInfo::closeEvent(QCloseEvent* e) {
    // No job, so nothing depends on the window. This is also the way taken by the close() in the
    // finished handler.
    if (!job_) {
        QWidget::closeEvent(e);
        return;
    }
    // No question is asked at program end. The wait blocks until the jobs have stopped; the
    // finished handler may not have run by then, so job_ is not tested again before the close is
    // accepted.
    if (Terminating) {
        // The program ends: the job stops after its line, then the window goes.
        TJob::StopAllAndWait();
        QWidget::closeEvent(e);
        return;
    }
    // closeWhenDone_ is tested first, so a second try to close while the job is stopping is turned
    // down without asking again.
    if (closeWhenDone_ || !MyMessageDlg(this, SharedTexts.ImportRunningQuestion)) {
        e->ignore(); // already stopping, or the learner lets it run
        return;
    }
    // The question runs its own event loop, in which the finished handler can clear job_. Without
    // this second test, Cancel() below could be called through a null pointer.
    if (!job_) { // it ended while the question was open
        QWidget::closeEvent(e);
        return;
    }
    // The job reports to this window until its end steps: it stops after the line in
    // hand, and the window closes when it has ended.
    e->ignore();
    // From now on AddLogLine copies each line to the main log, and the finished handler shows that
    // log and closes the window.
    closeWhenDone_ = true;
    job_->Cancel();
}

bool TfImpInfo::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
            qobject_cast<QRadioButton*>(watched)) {
            // Enter on a radio button moves to the next control. Returning true ends the event
            // here, so the button does not see the key; other events go on to the base class.
            focusNextChild();
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

// ---------------------------------------------------------------- installing

void InstallMaintenance(TMaintenanceHost* host, bool showMenu) {
    // Wires the command to the window. The action is made ready and enabled even when the menu
    // that holds it stays hidden.
    QAction* show = host->Commands().actImpInfoShow;
    QWidget* main = host->HostWindow();
    TJobHost* jobs = host->Jobs();
    MarkReady(show);
    EnableAction(show, true);
    QObject::connect(show, &QAction::triggered, main, [main, jobs] {
        // Every trigger makes a new window, so several can be open at once; the RunningCount test
        // in start() keeps a second import from running beside the first. The window deletes
        // itself on close, or goes with its parent.
        auto* w = new TfImpInfo(jobs, main);
        // Centres the window on the main one. At 833 by 626 its own centre is (416, 312), so a
        // main window centred at (960, 540) puts the corner at (544, 228).
        w->move(main->frameGeometry().center() - w->rect().center());
        w->show();
    });
    // The entry of a menu is shown or hidden through the menu's own action, not through the menu
    // widget.
    host->MaintenanceMenu()->menuAction()->setVisible(showMenu);
}
