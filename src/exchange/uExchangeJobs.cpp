/*
 * Moves words between the base and text files: two exports, three imports and the safety copy
 * taken before an import writes. An export gathers its rows as lines in memory and then writes the
 * file. An import gives ImportWhole a function for one line; ImportWhole looks the file over,
 * rewinds it, copies the base and has writeAll run that function inside one batch. report_ gathers
 * the counts and refusals on the way, and failure_ decides at the end whether the batch is
 * committed or undone.
 */
#include "uExchangeJobs.h"

#include "platform/textfile/TextFile.h"
#include "store/uDM.h"
#include "uExchangeFormat.h"
#include "uGlobals.h"
#include "uHistoryJobs.h"
#include "uMyMessage.h"
#include "uScheduleTexts.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

// ---------------------------------------------------------------- report

void TImportReport::Refuse(const QString& word, const QString& why) {
    // The count goes on past kRefusedShown while the list stops there, and LogLines reports the
    // difference. The cut at 200 characters keeps one damaged line from filling the log.
    ++refused;
    if (refusedWords.size() < kRefusedShown)
        refusedWords << QStringLiteral("  \"%1\": %2").arg(VisibleText(word.left(200)), why);
}

void TImportReport::Leave(const QString& word, qsizetype rows) {
    ++left;
    if (leftWords.size() < kRefusedShown)
        leftWords << QStringLiteral("  \"%1\": %2")
                         .arg(VisibleText(word.left(200)), QString::number(rows));
}

// writeAll shows the first line returned here in its error window, so the summary has to stay in
// front.
QStringList TImportReport::LogLines() const {
    QStringList out;
    // One call: a "%" in the file's name must stay as it is.
    const auto n = [](qint64 v) { return QString::number(v); };
    // Undone, the counts would tell of words the base does not hold.
    if (!undone.isEmpty())
        out << SharedTexts.BaseUnchanged.arg(undone, QDir::toNativeSeparators(copy));
    else
        out << SharedTexts.ImportReport.arg(file, n(lines), n(added), n(changed), n(unchanged),
                                            n(skipped), n(refused));
    out << refusedWords;
    // With 130 refused words the list holds 100, and this line tells of the other 30.
    if (refused > refusedWords.size())
        out << SharedTexts.MoreRefused.arg(refused - refusedWords.size());
    if (left > 0) {
        out << SharedTexts.ImportLeft.arg(left);
        out << leftWords;
        if (left > leftWords.size())
            out << SharedTexts.MoreLeft.arg(left - leftWords.size());
    }
    return out;
}

// Leaves the reader at its end, so it must be rewound before the import reads it. Blank lines are
// in neither count and cannot lower the share that Doubtful tests: 90 parsed of 100 pass (900 <
// 900 is false), 89 do not (890 < 900).
TFileLook LookOverFile(textfile::LineReader& in, bool (*isWordLine)(const QString&)) {
    TFileLook look;
    look.guessedUtf16 = in.GuessedUtf16();
    look.unterminated = in.Unterminated();
    QString line;
    while (in.Next(line)) {
        if (TrimLine(line).isEmpty())
            continue;
        ++look.lines;
        if (isWordLine(line))
            ++look.parsed;
        bool nul = false, control = false;
        for (const QChar c : std::as_const(line)) {
            if (c.unicode() == 0)
                nul = true;
            else if (c.category() == QChar::Other_Control && c != QLatin1Char('\t'))
                control = true;
        }
        // Adds at most one per line, however many such characters it holds. One line in 100 with a
        // control character is not yet doubtful (100 > 100 is false), two are.
        look.nulLines += nul;
        look.controlLines += control;
    }
    return look;
}

namespace {

// Reads the rows of an export query into lines; false with the reason on a failure.
struct TExportOutcome {
    QStringList lines;
    int lineBreaks = 0, semicolons = 0;
};

bool collectLines(const QString& sql, QString (*lineOf)(const TeWord&, TLineWriteNotes*),
                  TExportOutcome& out, QString* error) {
    return DM->ExportWords(
        sql,
        [&](const TeWord& w) {
            TLineWriteNotes notes;
            out.lines << lineOf(w, &notes);
            out.lineBreaks += notes.lineBreak;
            out.semicolons += notes.semicolon;
        },
        error);
}

// Writes an export and reports it: a log line on success, the reason otherwise.
bool exportToFile(const QString& sql, QString (*lineOf)(const TeWord&, TLineWriteNotes*),
                  const QString& fileName, QString* error, TExportOutcome* outcome = nullptr) {
    // The file is not touched until the query has succeeded, so a query that fails halfway leaves
    // an existing file of that name as it was. *outcome is set only when both steps succeed.
    TExportOutcome out;
    if (!collectLines(sql, lineOf, out, error))
        return false;
    if (!textfile::WriteLines(fileName, out.lines, error)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(fileName), *error);
        return false;
    }
    if (outcome)
        *outcome = std::move(out);
    return true;
}

} // namespace

// ---------------------------------------------------------------- shared steps

void TWordFileJob::Export(const QString& sql, LineOf lineOf, const QString& fileName) {
    QString error;
    TExportOutcome out;
    if (exportToFile(sql, lineOf, fileName, &error, &out)) {
        StepLog(SharedTexts.ExportReport.arg(
            QDir::toNativeSeparators(fileName), QString::number(out.lines.size()),
            QString::number(out.lineBreaks), QString::number(out.semicolons)));
        StepDone();
        return;
    }
    // A failure must not read as done.
    const QString text = SharedTexts.ExportFailed.arg(error);
    StepLog(text);
    Sync([this, text] { ShowMyMessage(Own->HostWindow(), text); });
}

bool TWordFileJob::OpenInput(textfile::LineReader& in, const QString& fileName) {
    // The name and line count go into the report, where the empty-file check, the progress maximum
    // and the messages take them from.
    return OpenLines(in, fileName, report_.file, report_.lines);
}

void TWordFileJob::Store(TResult (TDM::*write)(const TeWord&), const TeWord& w, bool isNew) {
    TResult r;
    // r is read right after this and w is passed by reference, so the code relies on Sync
    // returning only when the call has run.
    Sync([&] { r = (DM->*write)(w); });
    if (r.Ok)
        ++(isNew ? report_.added : report_.changed);
    else if (r.Fatal) // the base's own fault ends the job: nothing after it could be trusted
        failure_ = r.eMessage;
    else
        report_.Refuse(w.word, r.eMessage);
}

namespace {

// The same test by which the replacement and the edits import skip a line. The two must change
// together, or the look-over would count words the import does not use.
bool isExchangeWordLine(const QString& line) {
    TeWord w;
    return ParseExchangeLine(line, w) && !w.word.isEmpty();
}

bool isThreeColumnWordLine(const QString& line) {
    return ParseThreeColumnLine(line).Usable();
}

} // namespace

// A file that does not look like a word file is named with what was found, and
// changes the base only when the learner says so.
bool TWordFileJob::fileAccepted(textfile::LineReader& in, TImportKind kind) {
    const TFileLook look = LookOverFile(
        in, kind == TImportKind::ThreeColumns ? &isThreeColumnWordLine : &isExchangeWordLine);
    if (in.Failed())
        return false;
    // A replacement clears the base, so a file without a single word line is turned down without a
    // question. The other kinds go on to Doubtful, where 0 parsed of 20 lines (0 < 180) leads to
    // the question.
    if (kind == TImportKind::Replace && look.parsed == 0) {
        const QString text = SharedTexts.NoWordLines.arg(report_.file);
        StepLog(text);
        Sync([this, text] { ShowMyMessage(Own->HostWindow(), text); });
        return false;
    }
    if (!look.Doubtful())
        return true;
    QStringList found{
        SharedTexts.FileLookParsed.arg(report_.file).arg(look.parsed).arg(look.lines)};
    if (look.nulLines > 0)
        found << SharedTexts.FileLookNul;
    if (look.controlLines > 0)
        found << SharedTexts.FileLookControl.arg(look.controlLines);
    if (look.unterminated)
        found << SharedTexts.FileLookUnterminated;
    if (look.guessedUtf16)
        found << SharedTexts.FileLookUtf16;
    const QString question =
        found.join(QStringLiteral(", ")) + QStringLiteral(". ") +
        (kind == TImportKind::Replace ? SharedTexts.AskReplaceAnyway : SharedTexts.AskImportAnyway);
    // Stays false unless the learner agrees, and the dialog's default answer is No as well.
    bool yes = false;
    Sync([&] { yes = MyMessageDlg(Own->HostWindow(), question, TDefaultAnswer::No); });
    if (!yes) {
        StepLog(SharedTexts.ImportDeclined.arg(report_.file));
        Sync([this] { Own->ShowLog(); });
    }
    return yes;
}

// The base and its learned list are on disk before anything is written.
bool TWordFileJob::safetyCopy() {
    // The path is kept only for a complete copy. ImportWhole hands it to the job's mark, and
    // LogLines names it when the writes were undone.
    const TSafetyCopy c = WriteSafetyCopy();
    StepLog(c.Message);
    if (!c.Ok)
        Sync([this, c] { ShowMyMessage(Own->HostWindow(), c.Message); });
    else
        report_.copy = c.Words;
    return c.Ok;
}

void TWordFileJob::ImportWhole(const QString& fileName, TImportKind kind,
                               const std::function<void(const QString&)>& handle) {
    // The steps from StepUnlock on match the start and the lock here and run whether or not the
    // import went ahead. An early return in between would leave the lock on.
    StepStart();
    StepSaveExercise();
    // Locked from the start: the dialog's other commands must wait for the job too.
    StepLock();
    textfile::LineReader in;
    // The order matters, as the first refusal ends the chain. The look-over reads to the end,
    // hence the rewind, and the copy comes last so that an empty or declined file leaves no backup
    // behind.
    if (OpenInput(in, fileName) && report_.lines > 0 && fileAccepted(in, kind) && in.Rewind() &&
        safetyCopy()) {
        MarkBegin(SharedTexts.ImportJobName.arg(report_.file), true, report_.copy);
        StepProgressCreate();
        StepProgressMax(ClampToInt(report_.lines));
        StepProgressPos(0);
        StepStatus(SharedTexts.ImportingStatus);
        writeAll(in, kind, handle);
        LogReport();
        StepProgressRemove();
        StepStatus(QString());
        MarkEnd();
    }
    StepUnlock();
    StepRefreshList();
    StepReloadExercise();
    StepFinish();
    StepResetStop();
}

void TWordFileJob::writeAll(textfile::LineReader& in, TImportKind kind,
                            const std::function<void(const QString&)>& handle) {
    // Once BeginBatch has succeeded, each way out has to end the batch: a failed clearing or a
    // filled failure_ undoes it, otherwise it is committed. If BeginBatch itself fails, there is
    // no batch to end.
    TResult r = DM->BeginBatch();
    if (r.Ok && kind == TImportKind::Replace) {
        r = DM->ClearForReplacement();
        if (!r.Ok)
            DM->EndBatch(false);
    }
    if (!r.Ok) {
        report_.undone = r.eMessage;
        return;
    }
    QString line;
    while (failure_.isEmpty() && in.Next(line)) {
        // The program's close is checked before each line. The stop button is asked after a line
        // that is not blank, when the handler has already brought report_.handled up to date.
        if (Closing())
            break;
        handle(line);
        if (!TrimLine(line).isEmpty() && StopAsked())
            break;
    }
    // A read error ends the loop just as the end of the file does, so without this test half a
    // file would be committed. A stop counts as a failure too: stopped after 40 of 100 lines, the
    // import undoes those 40.
    if (in.Failed())
        failure_ = SharedTexts.FileUnreadable.arg(report_.file, in.ErrorString());
    else if (report_.stopped)
        failure_ = SharedTexts.ImportStoppedWhole.arg(report_.handled).arg(report_.lines);
    if (failure_.isEmpty()) {
        // The mark says committing before the commit and committed only after its success. A
        // commit that fails falls through to the report of undone writes below.
        MarkCommitting();
        r = DM->EndBatch(true);
        if (r.Ok) {
            MarkCommitted();
            return;
        }
        failure_ = r.eMessage;
    } else {
        DM->EndBatch(false);
    }
    report_.undone = failure_;
    // Closing sets stopped as well, so the close has to be tested first. An import ended by the
    // stop button gets no window, and its reason goes to the log through LogReport.
    if (StopRequested()) { // the program closes
        NoteAtClose(
            SharedTexts.WholeJobStoppedAtClose.arg(SharedTexts.ImportJobName.arg(report_.file)));
    } else if (!report_.stopped) {
        // A fault of the base or the file is worth a window, not only a log line.
        const QString text = report_.LogLines().first();
        Sync([this, text] { ShowMyMessage(Own->HostWindow(), text); });
    }
}

bool TWordFileJob::Closing() {
    if (!StopRequested())
        return false;
    // writeAll decides by this flag, not by the returned value, that the writes are undone.
    report_.stopped = true;
    return true;
}

bool TWordFileJob::StopAsked() {
    if (Closing())
        return true;
    report_.stopped = StepPollStop();
    return report_.stopped;
}

bool TWordFileJob::RowToChange(const QString& word, const std::function<bool(const TeWord&)>& same,
                               std::optional<TeWord>* stored) {
    // Cleared first, so that a true result with *stored empty can only mean a new word.
    stored->reset();
    const TWordRows found = DM->CheckWordRows(word);
    if (!found.Ok) {
        report_.Refuse(word, found.eMessage);
        return false;
    }
    // An equal row settles it even when the word is stored several times: three rows with one
    // match count as unchanged, two rows without a match are left.
    if (std::any_of(found.Words.begin(), found.Words.end(), same)) {
        ++report_.unchanged;
        return false;
    }
    if (found.Words.size() > 1) {
        // Which of the rows the line means cannot be told.
        report_.Leave(word, found.Words.size());
        return false;
    }
    if (!found.Words.isEmpty())
        *stored = found.Words.front();
    return true;
}

void TWordFileJob::LogReport() {
    for (const QString& line : report_.LogLines())
        StepLog(line);
    // The report is the only account of what the import did.
    Sync([this] { Own->ShowLog(); });
}

// ---------------------------------------------------------------- exports

TExportBaseThreat::TExportBaseThreat(TJobHost* own, QString fileName, QString sqlText)
    : TWordFileJob(own), fName_(std::move(fileName)), sql_(std::move(sqlText)) {}

void TExportBaseThreat::Execute() {
    Export(sql_, &ExchangeLine, ExchangeExportName(fName_));
}

TExport3ColThreat::TExport3ColThreat(TJobHost* own, QString fileName)
    : TWordFileJob(own), fName_(std::move(fileName)) {}

void TExport3ColThreat::Execute() {
    Export(TDM::ExportText(TDM::TExportOrder::ThreeColumns), &ThreeColumnLine, fName_);
}

// ---------------------------------------------------------------- replacement

QString BackupFolder() {
    // The closing slash is needed: freshName joins the folder and the file name without adding
    // one.
    return ProgramDir() + QStringLiteral("backup/");
}

namespace {

// A name in the folder that no file holds yet: stem + stamp (+ "_2", "_3" ...) + ext.
QString freshName(const QString& folder, const QString& stem, const QString& ext) {
    // The stamp is taken once, so the numbered names share it. If "words_" + stamp + ".csve"
    // exists, the next try puts "_2" before the extension, then "_3".
    const QString base = folder + stem + FileStamp();
    QString name = base + ext;
    for (int i = 2; QFileInfo::exists(name); ++i)
        name = base + QStringLiteral("_%1").arg(i) + ext;
    return name;
}

} // namespace

// Writes the words, the learned list and the answers in that order, and Ok needs all three. The
// first failure skips the rest, so error holds the reason of that step; files written before it
// stay in the folder.
TSafetyCopy WriteSafetyCopy() {
    TSafetyCopy c;
    const QString folder = BackupFolder();
    QString error;
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("mkdir");
    } else {
        c.Words = freshName(folder, QStringLiteral("words_"), QStringLiteral(".csve"));
        c.Learned = freshName(folder, QStringLiteral("learned_"), QStringLiteral(".txt"));
        c.Reviews = freshName(folder, QStringLiteral("reviews_"), QStringLiteral(".tsv"));
        if (exportToFile(TDM::ExportText(TDM::TExportOrder::ByNumber), &ExchangeLine, c.Words,
                         &error)) {
            const TResult r = DM->SaveLearned(c.Learned);
            error = r.eMessage;
            // The answers too: a word that does not come back loses its history.
            c.Ok = r.Ok && WriteHistoryFile(c.Reviews, nullptr, &error);
        }
    }
    c.Message = c.Ok ? SharedTexts.BackupWritten.arg(QDir::toNativeSeparators(c.Words),
                                                     QDir::toNativeSeparators(c.Learned)) +
                           QLatin1Char(' ') +
                           ScheduleTexts().HistoryCopy.arg(QDir::toNativeSeparators(c.Reviews))
                     : SharedTexts.BackupFailed.arg(QDir::toNativeSeparators(folder), error);
    return c;
}

TImportBaseThread::TImportBaseThread(TJobHost* own, QString fileName)
    : TWordFileJob(own), fName_(std::move(fileName)) {}

void TImportBaseThread::Execute() {
    // The handler holds count and w by reference, which works because ImportWhole runs it before
    // returning. count covers just the lines read as words: 100 lines with 10 skipped end at 90,
    // in the progress and in handled.
    qint64 count = 0;
    TeWord w;
    ImportWhole(fName_, TImportKind::Replace, [this, &count, &w](const QString& line) {
        if (TrimLine(line).isEmpty())
            return;
        if (!ParseExchangeLine(line, w) || w.word.isEmpty()) {
            ++report_.skipped;
            return;
        }
        StepProgressPos(ClampToInt(++count));
        // Every word starts unlearned, whatever the file says.
        w.hidden = false;
        // Counted as added without a look-up, since writeAll cleared the base for the replacement
        // before the first line.
        Store(&TDM::AddReplacementWord, w, true);
        report_.handled = count;
    });
}

// ---------------------------------------------------------------- three columns

TImport3Col::TImport3Col(TJobHost* own, QString fileName)
    : TWordFileJob(own), fName_(std::move(fileName)) {}

void TImport3Col::Execute() {
    qint64 count = 0;
    const TTextLimits limits = DM->TextLimits();
    ImportWhole(fName_, TImportKind::ThreeColumns, [this, &count, &limits](const QString& line) {
        // Every line counts, empty ones too.
        StepProgressPos(ClampToInt(++count));
        report_.handled = count;
        const TTreeWords t = ParseThreeColumnLine(line, limits);
        if (t.word.isEmpty() && t.transkr.isEmpty() && t.transl.isEmpty())
            return; // an empty line
        if (!t.Usable()) {
            ++report_.skipped;
            return;
        }
        TeWord w;
        w.word = t.word;
        w.transkript = t.transkr;
        w.translated = t.transl;
        // A difference in Latin case alone does not count as a change. The word is not compared
        // here because RowToChange has looked the rows up by it.
        const auto same = [&w](const TeWord& stored) {
            return SameIgnoringLatinCase(w.transkript, stored.transkript) &&
                   SameIgnoringLatinCase(w.translated, stored.translated);
        };
        std::optional<TeWord> stored;
        if (!RowToChange(w.word, same, &stored))
            return;
        if (!stored) {
            Store(&TDM::AddNewFromThread3Col, w, true);
        } else {
            // An empty column means "not given": a line with only a word and a translation must
            // not wipe the stored transcription.
            if (w.transkript.isEmpty())
                w.transkript = stored->transkript;
            if (w.translated.isEmpty())
                w.translated = stored->translated;
            w.N = stored->N;
            Store(&TDM::EditWordFrom3ColThread, w, false);
        }
    });
}

// ---------------------------------------------------------------- edits

TImportEdits::TImportEdits(TJobHost* own, QString fileName)
    : TWordFileJob(own), fName_(std::move(fileName)) {}

void TImportEdits::Execute() {
    qint64 count = 0;
    TeWord w;
    ImportWhole(fName_, TImportKind::Edits, [this, &count, &w](const QString& line) {
        if (TrimLine(line).isEmpty())
            return;
        if (!ParseExchangeLine(line, w) || w.word.isEmpty()) {
            ++report_.skipped;
            return;
        }
        const auto same = [&w](const TeWord& stored) { return SameWordContent(w, stored); };
        std::optional<TeWord> stored;
        // No return here, unlike in the three-column import: a word that is unchanged, left or
        // refused must still reach the progress and handled below.
        if (!RowToChange(w.word, same, &stored)) {
            // looked up: counted below
        } else if (!stored) {
            w.hidden = false; // a new word is unlearned
            Store(&TDM::AddNewFromThread, w, true);
        } else {
            // The learned mark and the number are taken from the stored row after the merge, so
            // whatever the line holds in those fields cannot change them.
            TeWord merged = MergeWord(w, *stored);
            merged.hidden = stored->hidden;
            merged.N = stored->N;
            Store(&TDM::EditWordFromThread, merged, false);
        }
        StepProgressPos(ClampToInt(++count));
        report_.handled = count;
    });
}
