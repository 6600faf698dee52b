/*
 * Reads a text list of words line by line and records each found word in the base, as a learned
 * mark or as membership of a collection. Either Execute opens the list, which fills report_.file
 * and report_.lines, then hands Walk a lambda that looks up one line's word through DM and adds to
 * the counters in report_. Walk owns the progress and the stop, and Report turns the counters into
 * log lines afterwards. The grid on DM->cdsWords is detached before the first write and attached
 * again once the progress display is gone.
 */
#include "uMarksJobs.h"

#include "platform/textfile/TextFile.h"
#include "store/uDM.h"
#include "uGlobals.h"

#include <algorithm>

// notFound goes up even when the list of shown words is full, so LogLines can tell how many were
// left out.
void TWordListReport::Missing(const QString& line) {
    ++notFound;
    if (missing.size() < kShown)
        missing << QStringLiteral("  \"%1\"").arg(VisibleText(line.left(200)));
}

QStringList TWordListReport::LogLines(const QString& summary) const {
    QStringList out{summary};
    out << missing;
    // With 130 words not found and kShown at 100, the summary is followed by 100 quoted words and
    // one line for the other 30; with 100 or fewer that last line is absent.
    if (notFound > missing.size())
        out << SharedTexts.MoreNotFound.arg(notFound - missing.size());
    return out;
}

namespace {

QString number(qint64 v) {
    return QString::number(v);
}

} // namespace

// ---------------------------------------------------------------- shared steps

bool TWordListJob::OpenList(textfile::LineReader& in, const QString& fileName) {
    return OpenLines(in, fileName, report_.file, report_.lines);
}

void TWordListJob::Walk(textfile::LineReader& in, const QString& status,
                        const std::function<bool(const QString&)>& handle) {
    QString line;
    qint64 count = 0;
    while (in.Next(line)) {
        // Asked after a line is read but before it is handled, so at a stop that line is neither
        // handled nor counted.
        if (StopRequested()) { // the program closes
            NoteStoppedAtClose(status, ClampToInt(count), ClampToInt(report_.lines));
            break;
        }
        if (handle(line))
            StepProgressPos(ClampToInt(++count));
    }
    // The loop also ends on a read error, so its end alone does not mean that the whole file was
    // read. The caller still reports what was done up to there.
    if (in.Failed())
        StepLog(SharedTexts.FileUnreadable.arg(report_.file, in.ErrorString()));
}

void TWordListJob::Report(const QString& summary) {
    for (const QString& l : report_.LogLines(summary))
        StepLog(l);
    Sync([this] { Own->ShowLog(); });
}

// ---------------------------------------------------------------- learned marks

TImportLearnedMarksThreadFile::TImportLearnedMarksThreadFile(TJobHost* own, QString fileName)
    : TWordListJob(own), fName_(std::move(fileName)) {}

void TImportLearnedMarksThreadFile::Execute() {
    StepStart();
    StepSaveExercise();
    StepProgressCreate();
    textfile::LineReader in;
    bool detached = false;
    if (OpenList(in, fName_) && report_.lines > 0) {
        StepProgressMax(ClampToInt(report_.lines));
        StepProgressPos(0);
        StepDetachGrid(&DM->cdsWords);
        detached = true;
        StepStatus(SharedTexts.RestoringLearnedStatus);
        MarkBegin(SharedTexts.RestoringLearnedStatus, false);
        Walk(in, SharedTexts.RestoringLearnedStatus, [this](const QString& line) {
            // The line as it is: a blank at its end is part of the word.
            if (line.isEmpty())
                return true; // every line counts
            // A word may be stored more than once: every row of it gets its mark,
            // and the report counts rows.
            const TMarkOutcome m = DM->MarkWordAsLearned(line);
            if (!m.Ok)
                report_.Missing(line + QStringLiteral(": ") + m.eMessage);
            else if (m.Marked + m.Already == 0)
                report_.Missing(line);
            // Rows are added, not lines: a word with three rows, one of them marked before, gives
            // done 2 and already 1. The two sums can therefore exceed the number of lines.
            report_.done += m.Marked;
            report_.already += m.Already;
            return true;
        });
        MarkEnd();
        Report(SharedTexts.LearnedReport.arg(report_.file, number(report_.lines),
                                             number(report_.done), number(report_.already),
                                             number(report_.notFound)));
    }
    StepProgressPos(0);
    StepProgressRemove();
    if (detached)
        StepAttachGrid(&DM->cdsWords);
    StepFinish();
    StepStatus(QString());
    StepRefreshList();
    StepReloadExercise();
}

// ---------------------------------------------------------------- collections

TImportThemeThread::TImportThemeThread(TJobHost* own, QString fileName, int themeNum)
    : TWordListJob(own), fName_(std::move(fileName)), ThemeNum(themeNum) {}

void TImportThemeThread::Execute() {
    StepStart();
    StepProgressCreate();
    textfile::LineReader in;
    bool detached = false;
    if (OpenList(in, fName_))
        StepStatus(QString::number(report_.lines));
    if (report_.lines > 0) {
        StepProgressMax(ClampToInt(report_.lines));
        StepProgressPos(0);
        StepStatus(SharedTexts.CollectionImportStatus);
        MarkBegin(SharedTexts.CollectionImportStatus, false);
        StepDetachGrid(&DM->cdsWords);
        detached = true;
        const auto inTheme = [this](const TeWord& w) {
            return ThemeNum == 1 ? w.theme1 : ThemeNum == 2 ? w.theme2 : w.theme3;
        };
        Walk(in, SharedTexts.CollectionImportStatus, [&](const QString& line) {
            const QString word = CollectionLineWord(line);
            if (word.isEmpty())
                return false; // no word: the line does not count
            const TWordLookup found = DM->CheckWordExact(word);
            // The pause follows the look-up whether or not the word was found. msleep takes an
            // unsigned number, so a negative LookupPause is raised to 0; converted as it is, it
            // would become a very long wait.
            QThread::msleep(static_cast<unsigned long>(std::max(0, LookupPause)));
            if (!found.Ok || !found.Found) {
                report_.Missing(found.Ok ? word : word + QStringLiteral(": ") + found.eMessage);
            } else if (inTheme(found.Word)) {
                ++report_.already;
            } else {
                TResult r;
                const int32_t n = found.Word.N;
                // The lambda fills r by reference and r is read right after the call, so this
                // relies on Sync not returning before the lambda has run.
                Sync([&r, n, this] { r = DM->WriteTheme(n, ThemeNum); });
                if (r.Ok)
                    ++report_.done;
                else
                    report_.Missing(word + QStringLiteral(": ") + r.eMessage);
            }
            return true;
        });
        MarkEnd();
        Report(SharedTexts.CollectionReport.arg(QString::number(ThemeNum), report_.file,
                                                number(report_.lines), number(report_.done),
                                                number(report_.already), number(report_.notFound)));
    }
    StepProgressPos(0);
    StepProgressRemove();
    StepStatus(QString());
    StepFinish();
    StepRefreshList();
    if (detached)
        StepAttachGrid(&DM->cdsWords);
}
