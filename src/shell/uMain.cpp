// The main window's frame: construction, lifecycle, the trainer's notice and the pages' hooks.
#include "uMain.h"

#include "uDictionary.h"
#include "uDictionaryTexts.h"

#include "platform/textfile/TextFile.h"
#include "store/uDM.h"
#include "uBaseConnect.h"
#include "uGlobals.h"
#include "uJobMark.h"
#include "uKillVistaColors.h"
#include "uLanguage.h"
#include "uMyMessage.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>

namespace {

QFont tahoma() {
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    return f;
}

} // namespace

// ---------------------------------------------------------------- construction

TfMain::TfMain(const PageInstaller& installPages, QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("fMain"));
    setFont(tahoma());
    setAttribute(Qt::WA_DeleteOnClose, false);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &TfMain::Timer1Timer);
    DelayTimer = new QTimer(this);
    DelayTimer->setObjectName(QStringLiteral("DelayTimer"));
    DelayTimer->setInterval(50);
    Timer4 = new QTimer(this);
    Timer4->setObjectName(QStringLiteral("Timer4"));
    Timer4->setInterval(10);
    connect(Timer4, &QTimer::timeout, this, [this] {
        Timer4->stop();
        if (DM && !DM->SetEmpty())
            actNextWord->trigger();
    });

    OD = {false, QStringLiteral("text files (*.txt)|*.txt|all files (*.*)|*.*"), {}, {}};
    ODSet = {false, QStringLiteral("set files (*.cds)|*.cds|All files (*.*)|*.*"), {}, {}};
    SDSet = {true, QStringLiteral("set files (*.cds)|*.cds|All files (*.*)|*.*"), {}, {}};
    SDTxt = {true, QStringLiteral("txt files (*.txt)|*.txt|All files (*.*)|*.*"), {}, {}};
    ODCsv = {false, QStringLiteral("csve files (*.csve)|*.csve"), {}, {}};
    SDExport = {true, QStringLiteral("csve files (*.csve)|*.csve|All files (*.*)|*.*"), {}, {}};
    ODCsv3 = {false, QStringLiteral("csv3 files (*.csv3)|*.csv3"), {}, {}};
    SDExport3Col = {true,
                    QStringLiteral("csv3 files (*.csv3)|*.csv3|csv files (*.csv)|*.csv|All files "
                                   "(*.*)|*.*"),
                    {},
                    {}};

    createActions();
    createMenus();
    createPages();
    createStatusBar();
    if (installPages)
        installPages(this);
    // The design height is also the smallest the window may get.
    setMinimumSize(624, DesignSize().height());
    FormCreate();
}

TfMain::~TfMain() {
    FormDestroy();
    // The pages go while this is still a whole TfMain: once QWidget's destructor
    // deletes the widgets, their last events would reach the pages' filters, which
    // read the widgets through this window.
    for (auto it = pages_.rbegin(); it != pages_.rend(); ++it)
        delete it->data();
}

void TfMain::AdoptPage(QObject* page) {
    page->setParent(this);
    pages_.append(page);
}

// ---------------------------------------------------------------- lifecycle

void TfMain::FormCreate() {
    SpeechOn = false;
    NextWord = TNextWord{};
    CurrentWordN = -1;
    WelcomeShown = false;
    ImportIsRunning = false;
    runningJobs_ = 0;
    setWindowTitle(QStringLiteral("Lexaro"));
    OwnDrawLook = IsVistaFamily();
    for (TPageControl* pc : {PageControl1, PageControl2, PageControl3, PageControl4})
        pc->SetOwnerDraw(OwnDrawLook);
    {
        // Selecting first pages must not run the page handler before the frame is set.
        const QSignalBlocker b1(PageControl1), b2(PageControl2), b3(PageControl3), b4(PageControl4);
        PageControl3->setCurrentIndex(0);
        PageControl4->setCurrentIndex(0);
        PageControl2->setCurrentIndex(0);
        PageControl1->setCurrentIndex(0);
    }
    ClearDisplays();
    if (OwnDrawLook) {
        KillColorsAll();
        for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(Panel2),
                           static_cast<QWidget*>(statusBar())}) {
            QPalette p = w->palette();
            p.setColor(QPalette::Window, OwnColor());
            w->setPalette(p);
            w->setAutoFillBackground(true);
        }
    }
    QPalette white = playPanel->palette();
    white.setColor(QPalette::Window, Qt::white);
    playPanel->setPalette(white);
    {
        const QSignalBlocker b1(PageControl1), b3(PageControl3), b4(PageControl4);
        PageControl1->setCurrentIndex(0);
        PageControl3->setCurrentIndex(0);
        PageControl4->setCurrentIndex(0);
    }
    FindVoices();
    LoadSettings();
    ApplyQtTranslations(QtLocaleOfLanguage(0)); // as the built-in texts, until a file replaces them
    ApplyLanguage(ProgramSettings.Language);
    ApplyPageShortcuts();
    WarmUpSpeech();
    // The dictionary's commands say why they are off; the log says it once.
    if (!ProgramDictionary().IsOpen() &&
        !OpenProgramDictionary(ProgramDir() + QString::fromLatin1(kDictionaryFileName)))
        AddLogLine(DictionaryTexts().Unavailable.arg(ProgramDictionaryError()));
    Timer1->start();
}

void TfMain::ClearDisplays() {
    for (QLabel* l : {lbWord, lbTranskr, lbWelcome, LabelWord, LabelTransk, LabelTransl, LabelVerb2,
                      LabelTransk2, LabelVerb3, LabelTransk3})
        if (l)
            l->clear();
    // Grid columns beyond the first seven (and the set's hidden and N) are hidden
    // by the grids' models when they are attached.
}

void TfMain::Timer1Timer() {
    Timer1->stop();
    TResult r;
    if (DM) {
        // An empty location means the base the store was made with.
        LocalBaseName() = DM->DatabaseName();
        ApplyBaseSettings(*DM, BaseSettings);
        r = connectStore();
    }
    ShowStartNotes();
    if (DM)
        emit StoreConnected(r.Ok);
    // The exercise is reloaded here once the exercise pages exist.
}

void TfMain::ShowStartNotes() {
    // The window is shown by now; its frame is known, so it is fitted again.
    FitIntoScreen();
    if (!ProgramDirWritable()) {
        ShowMyMessage(this, SharedTexts.ReadOnlyFolder + QLatin1Char('\n') +
                                QDir::toNativeSeparators(ProgramDir()));
        return;
    }
    // Notes of jobs the last close stopped, and of jobs a crash cut off, shown once.
    // A copy that did not get the base leaves the marks to the copy that has it.
    QStringList notes;
    if (textfile::ReadLines(StoppedJobFileName(), notes))
        QFile::remove(StoppedJobFileName());
    if (DM && DM->Connected())
        notes << CutOffJobsNote();
    notes.removeAll(QString());
    if (!notes.isEmpty())
        ShowMyMessage(this, notes.join(QLatin1Char('\n')));
}

void TfMain::ReportUnsavedFiles() {
    UnsavedFiles.removeDuplicates();
    if (UnsavedFiles.isEmpty())
        return;
    QStringList lines{SharedTexts.NotSaved};
    for (const QString& f : std::as_const(UnsavedFiles))
        lines << QDir::toNativeSeparators(f);
    UnsavedFiles.clear();
    ShowMyMessage(nullptr, lines.join(QLatin1Char('\n'))); // not shown while terminating
}

void TfMain::closeEvent(QCloseEvent* e) {
    // The first tick must not connect and start the exercise once the close began.
    Timer1->stop();
    // A running job finishes its line first, so the exercise and the base it writes
    // are whole when the exercise is saved and the store goes away.
    if (OnStopJobs)
        OnStopJobs();
    DoWriteWordSet();
    e->accept();
}

void TfMain::ShowWelcomeMessage() {
    if (!DM || DM->SetEmpty()) {
        lbWelcome->setText(SharedTexts.NoExercise);
        wMessg = 20;
        lbWelcome->show();
        if (OnLayoutWelcome)
            OnLayoutWelcome();
        return;
    }
    if (WelcomeShown) {
        Timer4->start();
        return;
    }
    lbWelcome->setText(SharedTexts.Welcome);
    wMessg = 19;
    lbWelcome->show();
    WelcomeShown = true;
    if (OnLayoutWelcome)
        OnLayoutWelcome();
}

void TfMain::doNext() {
    if (OnDoNext)
        OnDoNext();
}

void TfMain::DoWriteWordSet() {
    if (OnDoWriteWordSet)
        OnDoWriteWordSet();
}

void TfMain::ReloadLastSet() {
    if (OnReloadLastSet)
        OnReloadLastSet();
}

void TfMain::FormDestroy() {
    SaveSettings();
}
