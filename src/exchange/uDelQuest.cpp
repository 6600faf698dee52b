/*
 * Builds a modal-style dialog over six actions and runs the word base's replacement, deletion,
 * export and learned-list commands from them. SetControls picks the texts for a mode and stores in
 * run_ the action that btImport will trigger. Imports start as jobs with the dialog itself as
 * host, so they use its bar, stop flag and lock, while the export job is launched on the main
 * window's host. ProcessOn, set through the lock, and runningJobs_, counted from launch to the
 * thread's end, together bar a second import and keep the window open. Deletion and saving the
 * learned list run directly, without a job.
 */
#include "uDelQuest.h"

#include "store/uDM.h"
#include "uControls.h"
#include "uExchangeJobs.h"
#include "uFileDialog.h"
#include "uGlobals.h"
#include "uKillVistaColors.h"
#include "uLanguage.h"
#include "uMyMessage.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

namespace {

constexpr int kClientWidth = 459, kClientHeight = 237;

} // namespace

// The position of each text is its meaning: the constructor, SetControls and DeleteAllWords read
// them by index, and a language section replaces them line by line. A new text belongs at the end,
// since one inserted earlier would shift those after it. For example, 5 is the deletion question,
// 9 the delete button and 12 the deletion title.
QStringList DefaultDelQuestTexts() {
    return {
        QString::fromUtf8("Импорт"),
        QString::fromUtf8("Перед выполнением этой операции будет произведено полное удаление "
                          "всех слов из базы данных."),
        QString::fromUtf8("Поэтому рекомендуется предварительно сделать экспорт данных (слов и "
                          "списка выученных слов) в соответствующие файлы, которые помогут "
                          "восстановить данные если что-то пойдет не так."),
        QString::fromUtf8("Эта операция выполнит полное удаление всех слов из базы данных."),
        QString::fromUtf8(
            "Эта операция выполнит замену переводов, транскрипций и прочих параметров слов в "
            "базе на те, которые содержатся в файле. Вы можете предварительно сделать экспорт "
            "данных (слов и списка выученных слов) в соответствующие файлы, которые помогут "
            "восстановить данные если что-то пойдет не так."),
        QString::fromUtf8("Удалить все слова из базы"),
        QString::fromUtf8("Импортировать..."),
        QString::fromUtf8("Сохранить список выученных слов..."),
        QString::fromUtf8("Экспорт слов в csve-файл..."),
        QString::fromUtf8("Удалить"),
        QString::fromUtf8("Закрыть"),
        QString::fromUtf8("Стоп"),
        QString::fromUtf8("Удаление"),
        QString::fromUtf8(
            "Эта операция выполнит замену переводов и транскрипций на те, которые содержатся в "
            "csv3-файле, информация в котором располагается всего в трех колонках (слово ; "
            "транскрипция ; перевод). Вы можете предварительно сделать экспорт данных "
            "(слов и списка выученных слов) в соответствующие файлы, которые помогут "
            "восстановить данные если что-то пойдет не так. "),
    };
}

TfDelQuest::TfDelQuest(TJobHost* main, QWidget* parent) : QDialog(parent), TDialogJobHost(main) {
    setObjectName(QStringLiteral("fDelQuest"));
    setWindowFlags(kDialogWindowFlags);
    setFont(MessageFont());
    setFixedSize(kClientWidth, kClientHeight);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setGeometry(24, 16, 409, 79);

    const auto button = [this](const char* name, int left, int top, int width) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(left, top, width, 25);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then
        // press one of them; here that could start an import or a deletion.
        b->setAutoDefault(false);
        return b;
    };
    btExportWords = button("btExportWords", 24, 109, 246);
    btSaveLearned = button("btSaveLearned", 24, 140, 246);
    btImport = button("btImport", 24, 198, 132);
    btCancel = button("btCancel", 162, 198, 132);
    btStop = button("btStop", 300, 198, 132);
    // Stop is the inverse of the other buttons: DisControls enables it while it disables them, and
    // EnbControls swaps them back.
    btStop->setEnabled(false);

    PrBar = new QProgressBar(this);
    PrBar->setObjectName(QStringLiteral("PrBar"));
    PrBar->setGeometry(24, 174, 408, 13);
    PrBar->setTextVisible(false);
    PrBar->hide();
    // The member is inherited, not declared by this class; setting it hands this bar to the
    // job-host part of the dialog.
    progressBar_ = PrBar;

    const auto action = [this](const char* name) {
        auto* a = new QAction(this);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    actImportAll = action("actImportAll");
    actImportEdits = action("actImportEdits");
    actImport3Col = action("actImport3Col");
    actDeleteAll = action("actDeleteAll");
    actSaveLearnedToFile = action("actSaveLearnedToFile");
    actExportToCSV = action("actExportToCSV");
    connect(actImportAll, &QAction::triggered, this, [this] { chooseAndImport(ImportAll); });
    connect(actImportEdits, &QAction::triggered, this, [this] { chooseAndImport(ImportEdits); });
    connect(actImport3Col, &QAction::triggered, this, [this] { chooseAndImport(Import3Col); });
    connect(actDeleteAll, &QAction::triggered, this, &TfDelQuest::DeleteAllWords);
    connect(actSaveLearnedToFile, &QAction::triggered, this, &TfDelQuest::SaveLearned);
    connect(actExportToCSV, &QAction::triggered, this, &TfDelQuest::ExportWords);
    // Binding comes before the texts are loaded, so the buttons start out blank; the setText calls
    // on the actions further down reach them through the changed signal.
    bind(btExportWords, actExportToCSV);
    bind(btSaveLearned, actSaveLearnedToFile);
    // run_ is read at the click, so this one connection serves whichever mode SetControls chose.
    // Until SetControls has run it is null and the click does nothing.
    connect(btImport, &QPushButton::clicked, this, [this] {
        if (run_)
            run_->trigger();
    });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::close);
    // This only raises the flag that StopPressed reports. The dialog stays locked until
    // UnlockControls is called.
    connect(btStop, &QPushButton::clicked, this, [this] { isStop = true; });

    if (OwnDrawLook)
        KillColors(this);

    Texts = LanguageSectionOver(QStringLiteral("<delquest>"), DefaultDelQuestTexts());
    // The three imports share one caption. btImport is not bound to them, so it gets its text only
    // when SetControls copies it from the chosen action.
    for (QAction* a : {actImportAll, actImportEdits, actImport3Col})
        a->setText(Texts[6]);
    actSaveLearnedToFile->setText(Texts[7]);
    actExportToCSV->setText(Texts[8]);
    actDeleteAll->setText(Texts[9]);
    btCancel->setText(Texts[10]);
    btStop->setText(Texts[11]);
    setWindowTitle(Texts[0]);
}

TfDelQuest::~TfDelQuest() = default;

// The button mirrors only the action's text, not its enabled state: DisControls and EnbControls
// switch the buttons themselves. A click goes through trigger(), so the action's own handler does
// the work.
void TfDelQuest::bind(QPushButton* button, QAction* action) {
    button->setText(action->text());
    connect(action, &QAction::changed, button,
            [button, action] { button->setText(action->text()); });
    connect(button, &QPushButton::clicked, action, &QAction::trigger);
}

// Must be called before the dialog is shown, as it fills Label1 and run_. An unknown mode returns
// before anything is changed, leaving the previous mode in force. With DeleteAll, for example, the
// title is text 12, the label joins texts 3 and 2, and btImport reads text 9.
void TfDelQuest::SetControls(int mode) {
    QAction* run = actImportAll;
    switch (mode) {
    case ImportAll:
        setWindowTitle(Texts[0]);
        Label1->setText(Texts[1] + QLatin1Char(' ') + Texts[2]);
        break;
    case ImportEdits:
        setWindowTitle(Texts[0]);
        Label1->setText(Texts[4]);
        run = actImportEdits;
        break;
    case DeleteAll:
        setWindowTitle(Texts[12]);
        Label1->setText(Texts[3] + QLatin1Char(' ') + Texts[2]);
        run = actDeleteAll;
        break;
    case Import3Col:
        setWindowTitle(Texts[0]);
        Label1->setText(Texts[13]);
        run = actImport3Col;
        break;
    default:
        return;
    }
    run_ = run;
    btImport->setText(run->text());
    // Deletion runs to its end inside DeleteAllWords, with no job that would look at the stop
    // flag, so the button is hidden in that mode.
    btStop->setVisible(mode != DeleteAll);
}

// Reached by the job host through LockControls. Besides the buttons it sets ProcessOn, which makes
// mayClose refuse and the import commands return at once.
void TfDelQuest::DisControls() {
    for (QPushButton* b : {btExportWords, btSaveLearned, btImport, btCancel})
        b->setEnabled(false);
    btStop->setEnabled(true);
    ProcessOn = true;
}

void TfDelQuest::EnbControls() {
    for (QPushButton* b : {btExportWords, btSaveLearned, btImport, btCancel})
        b->setEnabled(true);
    btStop->setEnabled(false);
    ProcessOn = false;
}

void TfDelQuest::ShowMyDoneMessage() {
    QThread::msleep(100);
    ShowMyDone(this);
}

// ---------------------------------------------------------------- commands

void TfDelQuest::ExportWords() {
    TFileDialog dlg{true,
                    QStringLiteral("csve files (*.csve)|*.csve|All files (*.*)|*.*"),
                    QStringLiteral("words_") + FileStamp() + QStringLiteral(".csv"),
                    {}};
    if (!dlg.Execute(this))
        return;
    if (DM)
        DM->ConnectToDataBase();
    // The export may outlive the dialog: the main window owns it.
    TJob::Launch<TExportBaseThreat>(main_, dlg.FileName,
                                    TDM::ExportText(TDM::TExportOrder::Unordered));
}

void TfDelQuest::SaveLearned() {
    TFileDialog dlg{true,
                    QStringLiteral("txt files (*.txt)|*.txt|All files (*.*)|*.*"),
                    QStringLiteral("learned_") + FileStamp() + QStringLiteral(".txt"),
                    {}};
    if (!dlg.Execute(this) || !DM)
        return;
    // Saved on the calling thread, so the result is at hand here and no job is counted.
    const TResult r = DM->SaveLearned(dlg.FileName);
    if (r.Ok)
        ShowMyDoneMessage();
    else
        ShowMyMessage(this, r.eMessage);
}

void TfDelQuest::chooseAndImport(int mode) {
    // Tested before the file dialog, so that no file is asked for in vain; ImportFrom tests again
    // because it is public and can be called without this step.
    if (ProcessOn || runningJobs_ > 0)
        return; // one job at a time
    TFileDialog dlg{false,
                    mode == Import3Col ? QStringLiteral("csv3 files (*.csv3)|*.csv3")
                                       : QStringLiteral("csve files (*.csve)|*.csve"),
                    {},
                    {}};
    if (dlg.Execute(this))
        ImportFrom(mode, dlg.FileName);
}

// The mode picks the job class, and an unknown mode starts nothing and leaves the count alone.
// Passing this as the host is what ties the job to the dialog's bar, lock and stop flag.
void TfDelQuest::ImportFrom(int mode, const QString& fileName) {
    if (ProcessOn || runningJobs_ > 0)
        return;
    TJob* job = nullptr;
    switch (mode) {
    case ImportAll:
        job = TJob::Launch<TImportBaseThread>(this, fileName);
        break;
    case ImportEdits:
        job = TJob::Launch<TImportEdits>(this, fileName);
        break;
    case Import3Col:
        job = TJob::Launch<TImport3Col>(this, fileName);
        break;
    default:
        return;
    }
    // The dialog outlives its jobs: it refuses to close until each has ended.
    ++runningJobs_;
    // With the dialog as context, the decrement runs in the dialog's thread although the signal
    // comes from the job's thread, so the counter needs no lock. The connection also goes away
    // with the dialog.
    connect(job, &QThread::finished, this, [this] { --runningJobs_; });
}

// The order matters: confirmation, safety copy, deletion, list refresh, then DoClearGen. A failure
// of the copy or of the deletion ends the command there with its message, so nothing is deleted
// unless the copy was written.
void TfDelQuest::DeleteAllWords() {
    if (!DM || !MyMessageDlg(this, Texts[5] + QLatin1Char('?')))
        return;
    // Everything the user deletes here can be brought back from the copy.
    const TSafetyCopy copy = WriteSafetyCopy();
    main_->AddLogLine(copy.Message);
    if (!copy.Ok) {
        ShowMyMessage(this, copy.Message);
        return;
    }
    const TResult r = DM->DeleteAllWords();
    if (!r.Ok) {
        ShowMyMessage(this, r.eMessage);
        return;
    }
    // Refreshed before DoClearGen, so the list shows the deletion even if that next step fails.
    main_->RefreshList();
    const TResult gen = DM->DoClearGen();
    if (!gen.Ok)
        ShowMyMessage(this, gen.eMessage);
    else
        ShowMyDoneMessage();
}

// ---------------------------------------------------------------- closing

bool TfDelQuest::mayClose() {
    // Both tests are needed: the counter rises as soon as ImportFrom has launched a job, whereas
    // ProcessOn follows the host's lock and unlock calls.
    if (!ProcessOn && runningJobs_ == 0)
        return true;
    if (!Terminating)
        return false;
    // The program ends: its jobs stop after their current line, then the dialog goes.
    TJob::StopAllAndWait();
    // The finished signals may still be waiting in the event queue, so the count is cleared by
    // hand.
    runningJobs_ = 0;
    return true;
}

void TfDelQuest::closeEvent(QCloseEvent* e) {
    if (mayClose())
        QDialog::closeEvent(e);
    else
        e->ignore();
}

// Escape calls reject() without a close event, so the same test is needed here as in closeEvent.
void TfDelQuest::reject() {
    if (mayClose())
        QDialog::reject();
}
