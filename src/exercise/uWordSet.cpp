#include "uWordSet.h"

#include "schedule/uClock.h"

#include "browser/uStatisticThread.h"
#include "platform/dataset/DataSetModel.h"
#include "platform/dataset/Snapshot.h"
#include "platform/textfile/TextFile.h"
#include "store/uDM.h"
#include "uBuilder.h"
#include "uControls.h"
#include "uEditConflictTexts.h"
#include "uGlobals.h"
#include "uMyMessage.h"
#include "uSpeechThread.h"
#include "uWord.h"
#include "uWordList.h"

#include <QAction>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QSet>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

// ---------------------------------------------------------------- the page

TWordSetPage::TWordSetPage(TWordSetHost* host, TWordListPage* list)
    : QObject(host->HostWindow()), host_(host), a_(host->Commands()), s_(host->State()),
      w_(host->WordSetWidgets()), list_(list) {
    setObjectName(QStringLiteral("WordSetPage"));
    host_->AdoptPage(this);
    const QStringList& t = SharedTexts.ColumnTitles;
    model_ = new TDataSetModel(&DM->cdsSetWords,
                               {{"word", t[0], 80},
                                {"transk", t[1], 80},
                                {"translated", t[2], 126},
                                {"verb2", t[3], 70},
                                {"transk2", t[4], 70},
                                {"verb3", t[5], 70},
                                {"transk3", t[6], 70}},
                               this);
    model_->Attach(w_.DBGrid2);
    w_.DBGrid2->setItemDelegate(new TLearnedRowDelegate(&DM->cdsSetWords, w_.DBGrid2));
    w_.DBGrid2->installEventFilter(this);
    connect(host_->Events(), &TFrameEvents::LanguageApplied, this,
            [this] { model_->SetTitles(SharedTexts.ColumnTitles); });

    connect(a_.actRemoveFromSet, &QAction::triggered, this, &TWordSetPage::removeFromSet);
    connect(a_.actRemoveOneFromSetAndBase, &QAction::triggered, this,
            &TWordSetPage::removeFromSetAndBase);
    connect(a_.actRemoveLearnedFromSet, &QAction::triggered, this, &TWordSetPage::removeLearned);
    connect(a_.actClear, &QAction::triggered, this, &TWordSetPage::clearSet);
    connect(a_.actSaveWordSetOneCol, &QAction::triggered, this, &TWordSetPage::saveOneColumn);
    connect(a_.actLoadWordSetOneCol, &QAction::triggered, this, &TWordSetPage::loadOneColumn);
    connect(a_.actSaveWordSet, &QAction::triggered, this, &TWordSetPage::saveSnapshot);
    connect(a_.actLoadWordSet, &QAction::triggered, this, &TWordSetPage::loadSnapshot);
    connect(a_.actMarkAsLearnedInSet, &QAction::triggered, this, &TWordSetPage::markInSet);
    connect(a_.actUnMarkAsLearnedInSet, &QAction::triggered, this, &TWordSetPage::unmarkInSet);
    connect(a_.actUnmarkLearnedFromWordSet, &QAction::triggered, this, &TWordSetPage::unmarkAll);
    connect(a_.actEditWordFromSet, &QAction::triggered, this, &TWordSetPage::editWord);
    connect(a_.actFindInBase, &QAction::triggered, this, &TWordSetPage::findInBase);
    connect(a_.actAddWordToSet, &QAction::triggered, this, &TWordSetPage::addWordToSet);

    host_->Hooks().OnDoWriteWordSet = [this] { DoWriteWordSet(); };
    host_->Hooks().OnReloadLastSet = [this] { ReloadLastSet(); };
    host_->Hooks().OnStopJobs = [] {
        TJob::StopAllAndWait();
        TStatisticThread::StopAll();
        TSpeechThread::StopAll();
    };
    // The exercise comes back once the store is connected. Without a store every
    // word would be missed and the autosave file overwritten empty at close, so it
    // then stays as it is for the next start.
    connect(host_->Events(), &TFrameEvents::StoreConnected, this, [this](bool ok) {
        if (ok)
            LoadAutosavedSet();
        else
            host_->ShowWelcomeMessage();
    });
    // The word list's marks reach the set's copy of the word.
    list_->MarkAsLearnedInSet = [](int n) { DM->MarkAsLearnedInSet(n); };
    list_->UnMarkAsLearnedInSet = [](int n) { DM->UnMarkAsLearnedInSet(n); };

    connect(host_->Events(), &TFrameEvents::ImportStateChanged, this, &TWordSetPage::UpdateActions);
    connect(model_, &TDataSetModel::CurrentChanged, this, &TWordSetPage::UpdateActions);
    connect(model_, &QAbstractItemModel::modelReset, this, &TWordSetPage::UpdateActions);
    UpdateActions();
}

bool TWordSetPage::setReady() const {
    return !DM->SetEmpty();
}

int TWordSetPage::currentN() const {
    return DM->cdsSetWords.FieldValue(QStringLiteral("N")).toInt();
}

QString TWordSetPage::currentWord() const {
    return DM->cdsSetWords.FieldValue(QStringLiteral("word")).toString();
}

std::optional<TeWord> TWordSetPage::storedRowWord() {
    const int n = currentN();
    const QString word = currentWord();
    const TWordLookup found = DM->ReadWordByN(n);
    if (found.Ok && !found.Found) {
        ShowMyMessage(host_->HostWindow(), EditConflictTexts().GoneFromSet.arg(word));
        removeGoneRow(n);
        return std::nullopt;
    }
    return StoredWordOf(host_->HostWindow(), *DM, n, word);
}

void TWordSetPage::removeGoneRow(int n) {
    DM->RemoveSetRow(n);
    list_->RefreshAfterChange(-1);
    if (!setReady()) {
        clearTrainerLabels();
        host_->ShowWelcomeMessage();
    }
}

void TWordSetPage::UpdateActions() {
    const bool free = !s_.ImportIsRunning;
    const bool ready = free && setReady();
    for (QAction* a :
         {a_.actFindInBase, a_.actEditWordFromSet, a_.actRemoveFromSet,
          a_.actRemoveOneFromSetAndBase, a_.actRemoveLearnedFromSet, a_.actClear,
          a_.actSaveWordSetOneCol, a_.actMarkAsLearnedInSet, a_.actUnMarkAsLearnedInSet,
          a_.actUnmarkLearnedFromWordSet, a_.actSaveWordSet, a_.actPrint, a_.actNextWord,
          a_.actPrevWord, a_.actFirstWord, a_.actSecondWord, a_.actPlaySoundOneTime})
        EnableAction(a, ready);
    EnableAction(a_.actLoadWordSetOneCol, free);
    EnableAction(a_.actLoadWordSet, true);
    // The builder's button would do nothing while a job runs.
    EnableAction(a_.actAddWordsToSetFull, free);
}

bool TWordSetPage::eventFilter(QObject* watched, QEvent* event) {
    QTableView* grid = w_.DBGrid2;
    if (watched == grid && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        UpdateActions();
        if (a_.actRemoveFromSet->isEnabled())
            a_.actRemoveFromSet->trigger();
        return true;
    }
    if (watched == grid && event->type() == QEvent::Resize)
        FitColumnPair(grid, QStringLiteral("translated"), QStringLiteral("word"));
    if (watched == grid && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        grid->viewport()->update();
    return QObject::eventFilter(watched, event);
}

void TWordSetPage::clearTrainerLabels() {
    w_.lbWord->clear();
    w_.lbTranskr->clear();
}

// ---------------------------------------------------------------- autosave

void TWordSetPage::InitWordSetTable() {
    DM->cdsSetWords.Close();
    DM->CreateSetWordsTable();
}

bool TWordSetPage::WriteOneColumnFile(const QString& fileName, QString* error) {
    QStringList words;
    const TClientDataSet& set = DM->cdsSetWords;
    const int col = set.FieldIndex(QStringLiteral("word"));
    for (int i = 0; i < set.RecordCount(); ++i)
        words << ExerciseLineOf(set.AsString(i, col));
    return textfile::WriteLines(fileName, words, error);
}

QString ExerciseBackupFileName() {
    return textfile::ChangeFileExt(ExerciseFileName(), QStringLiteral(".bak.txt"));
}

void TWordSetPage::DoWriteWordSet() {
    if (!DM->SetOpen() || !complete_)
        return;
    const QString name = ExerciseFileName();
    const int words = DM->cdsSetWords.RecordCount();
    // Words the file held that the set no longer has (not in the base, removed) stay
    // readable in a copy of the file as it was.
    if (words < fileWords_ && QFileInfo::exists(name)) {
        const QString backup = ExerciseBackupFileName();
        QFile::remove(backup);
        if (!QFile::copy(name, backup)) {
            qWarning("exercise not saved: no copy of the previous file");
            UnsavedFiles << name;
            return;
        }
    }
    // Written to a temporary file and renamed over the old one, so the previous
    // exercise survives until the new file is complete.
    QString error;
    if (!WriteOneColumnFile(name, &error)) {
        qWarning("exercise not saved: %s", qPrintable(error));
        UnsavedFiles << name;
        return;
    }
    fileWords_ = words;
}

void TWordSetPage::ReloadLastSet() {
    InitWordSetTable();
    LoadAutosavedSet();
}

void TWordSetPage::LoadAutosavedSet() {
    const QString name = ExerciseFileName();
    const auto buildNew = [this] {
        if (AddWordsToSet)
            AddWordsToSet();
        host_->ShowWelcomeMessage();
    };
    fileWords_ = 0;
    if (!QFileInfo::exists(name)) {
        buildNew();
        return;
    }
    QStringList lines;
    ReadExerciseFile(name, lines);
    fileWords_ = static_cast<int>(lines.size());
    if (lines.isEmpty()) {
        if (s_.FirstRun) {
            buildNew();
        } else {
            complete_ = true; // the saved exercise was empty, and so is this one
            host_->ShowWelcomeMessage();
        }
        return;
    }
    InitWordSetTable();
    TJob::Launch<TImportExerciseThread>(host_, name, ProgramSettings.DSetE);
}

// ---------------------------------------------------------------- commands

void TWordSetPage::removeFromSet() {
    if (!setReady())
        return;
    const QString question = SharedTexts.DeleteWordOpening + QStringLiteral(" \"") + currentWord() +
                             QStringLiteral("\" ") + SharedTexts.FromExercise + QLatin1Char('?');
    if (!MyMessageDlg(host_->HostWindow(), question))
        return;
    DM->cdsSetWords.Delete();
    if (!setReady()) {
        clearTrainerLabels();
        host_->ShowWelcomeMessage();
    }
}

void TWordSetPage::removeFromSetAndBase() {
    if (!host_->EnsureConnected() || !setReady())
        return;
    const QString question = SharedTexts.DeleteWordOpening + QStringLiteral(" \"") + currentWord() +
                             QStringLiteral("\" ") + SharedTexts.FromExerciseAndBase +
                             QLatin1Char('?');
    if (!MyMessageDlg(host_->HostWindow(), question))
        return;
    if (!storedRowWord())
        return;
    const TResult r = DM->DeleteWord(currentN());
    if (r.Ok) {
        DM->cdsSetWords.Delete();
        list_->RefreshAfterChange(-1);
    } else {
        ShowMyMessage(host_->HostWindow(), r.eMessage);
    }
    host_->ShowWelcomeMessage();
}

void TWordSetPage::removeLearned() {
    if (!setReady() ||
        !MyMessageDlg(host_->HostWindow(), SharedTexts.RemoveLearnedFromSetQuestion + '?'))
        return;
    DM->RemoveLearnedFromSet();
}

void TWordSetPage::clearSet() {
    if (!MyMessageDlg(host_->HostWindow(), SharedTexts.ClearExerciseQuestion + '?'))
        return;
    InitWordSetTable();
    complete_ = true; // emptied on purpose
    clearTrainerLabels();
    host_->ShowWelcomeMessage();
}

void TWordSetPage::saveOneColumn() {
    if (!setReady())
        return;
    host_->FileDialogs().SDTxt.FileName =
        QStringLiteral("exercise_") + FileStamp() + QStringLiteral(".txt");
    if (!host_->FileDialogs().SDTxt.Execute(host_->HostWindow()))
        return;
    const QString name =
        textfile::ChangeFileExt(host_->FileDialogs().SDTxt.FileName, QStringLiteral(".txt"));
    QString error;
    if (!WriteOneColumnFile(name, &error))
        ShowMyMessage(host_->HostWindow(), name + QStringLiteral(" : ") + error);
}

void TWordSetPage::loadOneColumn() {
    if (!host_->FileDialogs().OD.Execute(host_->HostWindow()))
        return;
    InitWordSetTable();
    TJob::Launch<TImportExerciseThread>(host_, host_->FileDialogs().OD.FileName, 0);
}

void TWordSetPage::saveSnapshot() {
    if (!host_->FileDialogs().SDSet.Execute(host_->HostWindow()))
        return;
    const QString name =
        textfile::ChangeFileExt(host_->FileDialogs().SDSet.FileName, QStringLiteral(".cds"));
    QString error;
    if (!SaveSnapshot(DM->cdsSetWords, name, &error))
        ShowMyMessage(host_->HostWindow(), error);
}

void TWordSetPage::loadSnapshot() {
    if (!host_->FileDialogs().ODSet.Execute(host_->HostWindow()))
        return;
    LoadSetSnapshot(host_->FileDialogs().ODSet.FileName);
}

namespace {

struct TRowMatch {
    int renumbered = 0;
    int dropped = 0;
    QString error; // a look-up failed; nothing was decided
};

// A snapshot may come from an older state of the base, or from another base, so its
// numbers are not trusted: a row keeps its N only when the base stores the row's
// word under it; otherwise it takes the number of its word in the base, or, when the
// base does not hold the word (or the set holds it already), it is dropped.
TRowMatch matchRowsToBase(std::vector<TClientDataSet::Row>& rows) {
    TRowMatch m;
    const QList<TFieldDef> defs = TDM::SetWordsFields();
    const int nCol = 0, wordCol = 1;
    Q_ASSERT(defs[nCol].name == QLatin1String("N") && defs[wordCol].name == QLatin1String("word"));
    std::vector<TClientDataSet::Row> kept;
    QSet<int> numbers;
    for (TClientDataSet::Row& row : rows) {
        const QString word = row[wordCol].toString();
        bool matched = false, renumbered = false;
        if (!row[nCol].isNull() && !word.isEmpty()) {
            const TWordLookup stored = DM->ReadWordByN(row[nCol].toInt());
            if (!stored.Ok) {
                m.error = stored.eMessage;
                return m;
            }
            matched = stored.Found && stored.Word.word == word;
        }
        if (!matched && !word.isEmpty()) {
            const TWordLookup byWord = DM->CheckWord(word);
            if (!byWord.Ok) {
                m.error = QStringLiteral("dstCheckWord.Open : ") + byWord.eMessage;
                return m;
            }
            // The engine's equality ignores trailing blanks; only the exact word counts.
            if (byWord.Found && byWord.Word.word == word) {
                row[nCol] = byWord.Word.N;
                matched = renumbered = true;
            }
        }
        if (!matched || numbers.contains(row[nCol].toInt())) {
            ++m.dropped;
            continue;
        }
        if (renumbered)
            ++m.renumbered;
        numbers.insert(row[nCol].toInt());
        kept.push_back(std::move(row));
    }
    rows = std::move(kept);
    return m;
}

} // namespace

bool TWordSetPage::LoadSetSnapshot(const QString& fileName) {
    // Read into a scratch table first: only a whole snapshot of an exercise set may
    // replace the set.
    QString error;
    TClientDataSet scratch;
    const QList<TFieldDef> fields = TDM::SetWordsFields();
    if (!LoadSnapshot(scratch, fileName, &error, SetSnapshotShape(fields))) {
        ShowMyMessage(host_->HostWindow(), error);
        return false;
    }
    // Without the base the rows cannot be matched, and unmatched numbers would let the
    // set's commands reach other words.
    if (!host_->EnsureConnected())
        return false;
    std::vector<TClientDataSet::Row> rows = scratch.Rows();
    const TRowMatch m = matchRowsToBase(rows);
    if (!m.error.isEmpty()) {
        ShowMyMessage(host_->HostWindow(), m.error);
        return false;
    }
    TClientDataSet& set = DM->cdsSetWords;
    set.BeginBulkChange();
    set.CreateDataSet(scratch.FieldDefs());
    set.Open(scratch.FieldNames(), std::move(rows));
    set.EndBulkChange();
    complete_ = true;
    if (m.renumbered > 0 || m.dropped > 0)
        ShowMyMessage(host_->HostWindow(),
                      SharedTexts.SnapshotMatched.arg(fileName, QString::number(m.renumbered),
                                                      QString::number(m.dropped)));
    host_->ShowWelcomeMessage();
    return true;
}

void TWordSetPage::markInSet() {
    if (!host_->EnsureConnected() || !setReady())
        return;
    const int n = currentN();
    if (!storedRowWord())
        return;
    TResult r = DM->MarkAsLearnedInSet(n);
    if (!r.Ok) {
        ShowMyMessage(host_->HostWindow(), r.eMessage);
        return;
    }
    r = DM->MarkAsLearned(n);
    if (r.Ok)
        list_->RefreshAfterChange(n);
    else
        ShowMyMessage(host_->HostWindow(), r.eMessage);
}

void TWordSetPage::unmarkInSet() {
    if (!host_->EnsureConnected() || !setReady())
        return;
    const int n = currentN();
    if (!storedRowWord())
        return;
    TResult r = DM->UnMarkAsLearned(n);
    if (!r.Ok) {
        ShowMyMessage(host_->HostWindow(), r.eMessage);
        return;
    }
    list_->RefreshAfterChange(n);
    r = DM->UnMarkAsLearnedInSet(n);
    if (!r.Ok)
        ShowMyMessage(host_->HostWindow(), r.eMessage);
}

void TWordSetPage::unmarkAll() {
    if (!setReady() || !MyMessageDlg(host_->HostWindow(), SharedTexts.UnmarkExerciseQuestion + '?'))
        return;
    TJob::Launch<TDeleteLernMarksThread>(host_->Jobs(), currentN());
}

void TWordSetPage::editWord() {
    if (!host_->EnsureConnected() || !setReady())
        return;
    const int n = currentN();
    const std::optional<TeWord> row = storedRowWord();
    if (!row)
        return;
    // The texts are stored as entered here, and the word keeps its collections.
    TeWord stored;
    TEditEnd end = TEditEnd::Failed;
    const TResult r =
        RunEditWord(host_->HostWindow(), *DM, *row, &stored, TWordTexts::AsEntered, &end);
    if (end == TEditEnd::Gone || end == TEditEnd::Discarded) {
        removeGoneRow(n); // someone else deleted the word; the editor said so
        return;
    }
    if (!r.Ok || r.wasCancel)
        return; // a failure was shown by the editor; the set row stays as it was
    // Saved as a new word: the row follows the word to its new number.
    if (end == TEditEnd::SavedAsNew && DM->cdsSetWords.Locate(QStringLiteral("N"), n))
        DM->cdsSetWords.SetFieldValue(QStringLiteral("N"), stored.N);
    DM->UpdateSetRow(stored);
    list_->RefreshAfterChange(stored.N);
}

void TWordSetPage::findInBase() {
    if (!host_->EnsureConnected() || !DM->SetOpen())
        return;
    const QVariant word = DM->cdsSetWords.FieldValue(QStringLiteral("word"));
    if (word.isNull())
        return;
    const QString allWords = QStringLiteral("select * from words");
    const bool loaded = !DM->cdsWords.Active();
    if (loaded)
        DM->RefreshTable(-1, allWords, QString());
    bool found = DM->FindWordInBase(word.toString());
    // A filter in force may hide the word: the whole base decides "not found".
    if (!found && !loaded)
        found =
            DM->RefreshTable(-1, allWords, word.toString()) && DM->FindWordInBase(word.toString());
    if (found) {
        w_.PageControl1->setCurrentIndex(1);
        w_.PageControl2->setCurrentIndex(0);
    } else {
        ShowMyMessage(host_->HostWindow(), SharedTexts.NotFoundOpening + QStringLiteral(" \"") +
                                               word.toString() + QStringLiteral("\" ") +
                                               SharedTexts.NotFoundEnding);
    }
}

void TWordSetPage::addWordToSet() {
    const TClientDataSet& list = DM->cdsWords;
    if (!list.Active() || list.RecNo() < 0 || list.FieldValue(QStringLiteral("N")).isNull())
        return;
    if (!DM->SetOpen())
        InitWordSetTable();
    const TeWord w = CurrentListWord(list);
    const int col = DM->cdsSetWords.FieldIndex(QStringLiteral("N"));
    for (int i = 0; i < DM->cdsSetWords.RecordCount(); ++i)
        if (DM->cdsSetWords.Value(i, col).toInt() == w.N)
            return;
    const auto text = [&list](const char* field) {
        return list.FieldValue(QLatin1String(field)).isNull()
                   ? QString()
                   : list.FieldValue(QLatin1String(field)).toString();
    };
    TSetWords s;
    s.N = w.N;
    s.Word = text("word");
    s.Translated = text("translated");
    s.Transkript = text("transkript");
    s.Verb2 = text("verb2");
    s.Verb3 = text("verb3");
    s.Transkript2 = text("transkript2");
    s.Transkript3 = text("transkript3");
    s.hidden = 0; // an added word is unlearned in the set
    DM->AppendSetRow(s);
    host_->ShowWelcomeMessage();
}

// ---------------------------------------------------------------- jobs

namespace {

void markSetComplete(TWordSetHost* own, bool complete) {
    if (auto* page = own->HostWindow()->findChild<TWordSetPage*>())
        page->MarkSetComplete(complete);
}

} // namespace

TImportExerciseThread::TImportExerciseThread(TWordSetHost* own, QString fileName, int lastN)
    : TJob(own->Jobs()), host_(own), fName_(std::move(fileName)), lastN_(lastN) {
    // Made on the main thread, often at the end of another job: taking the flag here
    // leaves no moment between that job's end and this one's start without it.
    StepStart();
    Sync([own] { markSetComplete(own, false); });
}

namespace {

// A line as the learner sees it in a message: cut when it is very long.
QString shownLine(const QString& line) {
    constexpr qsizetype kShown = 60;
    return line.size() <= kShown ? line : line.left(kShown) + QChar(0x2026);
}

constexpr int kListedMissing = 10;

} // namespace

void TImportExerciseThread::Execute() {
    // The flag was taken when the job was made.
    QStringList lines;
    QList<int> lineNumbers;
    // An unreadable file gives no lines and no whole set.
    bool whole = ReadExerciseFile(fName_, lines, &lineNumbers);
    bool detached = false;
    bool progress = false;
    QStringList missing; // "line n: text" of the lines that name no stored word
    int missingCount = 0;
    if (!lines.isEmpty()) {
        StepProgressCreate();
        progress = true;
        StepProgressMax(static_cast<int>(lines.size()));
        StepStatus(SharedTexts.LoadingExerciseStatus);
        StepDetachGrid(&DM->cdsSetWords);
        detached = true;
        QSet<int> added; // one row per stored word, also when two lines find the same
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (StopRequested()) {
                whole = false;
                break;
            }
            const QString& line = lines[i];
            TExerciseMatch m = DM->MatchExerciseLine(line);
            const QString coded = WordOfExerciseLine(line);
            if (!m.Found && !m.Failed && coded != line)
                m = DM->MatchExerciseLine(coded);
            if (m.Failed) {
                // The lines after it would fail alike: one message, naming the line,
                // after what is wrong with the base when the engine's text tells.
                QString text = SharedTexts.ExerciseLineFailed.arg(
                                   fName_, QString::number(lineNumbers[i]), shownLine(line)) +
                               QStringLiteral("\n\n") + m.eMessage;
                const TBaseFault fault = TDM::FaultOfEngineText(m.eMessage);
                if (fault != TBaseFault::Other)
                    text = BaseFaultSentence(fault) + QStringLiteral("\n\n") + text;
                Sync([this, text] { ShowMyMessage(host_->HostWindow(), text); });
                whole = false;
                break;
            }
            if (m.Found) {
                if (!added.contains(m.Word.N)) {
                    added.insert(m.Word.N);
                    Sync([w = m.Word] { DM->AppendSetRow(w); });
                }
            } else if (++missingCount <= kListedMissing) {
                missing << SharedTexts.ExerciseLine.arg(QString::number(lineNumbers[i]),
                                                        shownLine(line));
            }
            StepProgressPos(static_cast<int>(i + 1));
        }
        StepProgressPos(0);
        if (lastN_ > 0)
            Sync([this] { DM->cdsSetWords.Locate(QStringLiteral("N"), lastN_); });
    }
    StepStatus(QString());
    if (detached)
        StepAttachGrid(&DM->cdsSetWords);
    Sync([this, whole] {
        markSetComplete(host_, whole);
        host_->ShowWelcomeMessage();
    });
    StepFinish();
    if (progress)
        StepProgressRemove();
    // Said once, when the file was read to its end: the learner may still have the
    // words elsewhere, and the next save drops them.
    if (whole && missingCount > 0) {
        QString text = SharedTexts.ExerciseNotFound.arg(fName_, QString::number(missingCount),
                                                        QString::number(lines.size()));
        if (fName_ == ExerciseFileName())
            text += QLatin1Char(' ') + SharedTexts.ExerciseBackupNote.arg(ExerciseBackupFileName());
        text += QLatin1Char('\n') + missing.join(QLatin1Char('\n'));
        if (missingCount > kListedMissing)
            text += QLatin1Char('\n') + SharedTexts.MoreNotFound.arg(missingCount - kListedMissing);
        Sync([this, text] { ShowMyMessage(host_->HostWindow(), text); });
    }
}

TDeleteLernMarksThread::TDeleteLernMarksThread(TJobHost* own, int lastN)
    : TJob(own), lastN_(lastN) {}

void TDeleteLernMarksThread::Execute() {
    StepStart();
    QList<int> numbers;
    QStringList words;
    Sync([&numbers, &words] {
        const TClientDataSet& set = DM->cdsSetWords;
        const int col = set.FieldIndex(QStringLiteral("N"));
        const int wordCol = set.FieldIndex(QStringLiteral("word"));
        for (int i = 0; i < set.RecordCount(); ++i) {
            numbers << set.Value(i, col).toInt();
            words << set.AsString(i, wordCol);
        }
    });
    if (!numbers.isEmpty()) {
        MarkBegin(SharedTexts.UnmarkExerciseStatus, false);
        StepProgressCreate();
        StepProgressMax(static_cast<int>(numbers.size()));
        StepStatus(SharedTexts.UnmarkExerciseStatus);
        StepDetachGrid(&DM->cdsSetWords);
        int count = 0;
        for (qsizetype i = 0; i < numbers.size(); ++i) {
            const int n = numbers[i];
            // A close stops the job between two words, each unmarked in the set and
            // in the base alike.
            if (StopRequested()) {
                NoteStoppedAtClose(SharedTexts.UnmarkExerciseStatus, count,
                                   static_cast<int>(numbers.size()));
                break;
            }
            bool learned = false;
            Sync([n, &learned] {
                TClientDataSet& set = DM->cdsSetWords;
                learned = set.Locate(QStringLiteral("N"), n) &&
                          set.FieldValue(QStringLiteral("hidden")).toInt() == 1;
            });
            // The base is written by number only where it holds the row's word.
            const QString mismatch = learned ? StoredWordMismatch(*DM, n, words[i]) : QString();
            if (!mismatch.isEmpty()) {
                StepLog(mismatch);
            } else if (learned) {
                Sync([n] {
                    TClientDataSet& set = DM->cdsSetWords;
                    if (set.Locate(QStringLiteral("N"), n))
                        set.SetFieldValue(QStringLiteral("hidden"), QVariant());
                });
                const TResult r = DM->UnMarkAsLearned(n);
                if (!r.Ok)
                    StepLog(r.eMessage);
            }
            StepProgressPos(++count);
        }
        MarkEnd();
        if (lastN_ > 0)
            Sync([this] { DM->cdsSetWords.Locate(QStringLiteral("N"), lastN_); });
        StepProgressPos(0);
        StepStatus(QString());
        StepAttachGrid(&DM->cdsSetWords);
        StepFinish();
        StepProgressRemove();
        return;
    }
    StepFinish();
}

// ---------------------------------------------------------------- installing

void InstallExercise(TWordSetHost* host) {
    QWidget* main = host->HostWindow();
    TMainActions& a = host->Commands();
    auto* list = main->findChild<TWordListPage*>();
    auto* set = new TWordSetPage(host, list);

    auto* builder = new TBuilderPage(a.actAddWordsToSetFull, host->WordSetWidgets().TabSheet8);
    builder->setObjectName(QStringLiteral("BuilderPage"));
    auto* layout = new QVBoxLayout(host->WordSetWidgets().TabSheet8);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(builder);
    QObject::connect(host->Events(), &TFrameEvents::SettingsLoaded, builder, [host, builder] {
        builder->LoadState(host->State().MainSettings);
        builder->LoadFilter(BuilderFilter);
    });
    QObject::connect(host->Events(), &TFrameEvents::SettingsSaving, builder, [host, builder] {
        builder->SaveState(host->State().MainSettings);
        BuilderFilter = builder->Filter();
    });
    QObject::connect(host->Events(), &TFrameEvents::LanguageApplied, builder,
                     &TBuilderPage::ApplyScheduleTexts);
    auto lastBuild = std::make_shared<TBuildOutcome>();
    QAction* addWords = a.actAddWordsToSet;
    QObject::connect(addWords, &QAction::triggered, set, [host, main, builder, set, lastBuild] {
        TMainSettings s = host->State().MainSettings;
        builder->SaveState(s);
        const bool fromNothing = DM->SetEmpty();
        BuilderFilter = builder->Filter();
        const TScheduleConditions schedule =
            ScheduleConditionsOf(BuilderFilter, fsrs::TSystemClock().NowMs(),
                                 ScheduleSettings.DayStartHour, fsrs::SystemOffsetSeconds);
        const TResult r = AddWordsToSet(*DM, s, main, nullptr, lastBuild.get(), schedule);
        // Only a set built from nothing is whole by this; words
        // added to a partly restored one leave it partial.
        if (r.Ok && fromNothing && lastBuild->Added > 0)
            set->MarkSetComplete(true);
    });
    QObject::connect(a.actAddWordsToSetFull, &QAction::triggered, set,
                     [host, main, addWords, lastBuild] {
                         *lastBuild = TBuildOutcome{};
                         addWords->trigger(); // does nothing while a job runs
                         host->ShowWelcomeMessage();
                         if (!lastBuild->Ran)
                             return; // a failure was shown
                         ShowMyMessage(main, BuildOutcomeText(*lastBuild));
                     });
    QObject::connect(a.actGetStat, &QAction::triggered, set, [host] {
        if (TStatisticThread::Count() == 0) // one count at a time
            GetStat(host->Jobs(), host->StatList(), *DM);
    });

    // The start-up build goes through the action, so a running job blocks it too.
    set->AddWordsToSet = [addWords] { addWords->trigger(); };
}
