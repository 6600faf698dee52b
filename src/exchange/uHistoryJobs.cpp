/*
 * Writes the learner's answers to a history file and reads such a file back into the base.
 * WriteHistoryFile serves both the export job and the safety copy made before a word import. The
 * import job first reads the whole file through ReadHistoryLines, which sorts out bad lines, and
 * then passes the good answers to the base in one ImportReviews call. A read error or the
 * program's close before that call leaves the base untouched.
 */
#include "uHistoryJobs.h"

#include "formats/uReviewHistory.h"
#include "platform/textfile/TextFile.h"
#include "schedule/uReplay.h"
#include "uGlobals.h"
#include "uMyMessage.h"
#include "uScheduleTexts.h"

#include <QCoreApplication>
#include <QDir>

bool WriteHistoryFile(const QString& fileName, THistoryCounts* counts, QString* error) {
    const auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(fileName), why);
        return false;
    };
    if (!DM || !DM->Connected())
        return fail(SharedTexts.BaseNotConnected);
    QList<TDM::TWordAnswer> answers;
    QString why;
    // A base that could not take the schedule's tables has no history: its file is empty.
    if (DM->ScheduleReady() && !DM->ReadHistory(answers, &why))
        return fail(why);
    QStringList lines;
    lines.reserve(answers.size());
    THistoryCounts c;
    std::optional<int32_t> previous;
    for (const TDM::TWordAnswer& a : std::as_const(answers)) {
        lines << HistoryLineText({a.Word, a.At, a.Rating, a.DurationMs});
        // Counts how often the number changes from one answer to the next; the empty optional
        // makes the first answer count. Numbers 3, 3, 7 give two words, but 3, 7, 3 would give
        // three, so the count relies on a word's answers coming together.
        c.Words += previous != a.N;
        previous = a.N;
    }
    c.Answers = answers.size();
    // Written to a temporary file and renamed: never half a file under the name.
    if (!textfile::WriteLines(fileName, lines, &why))
        return fail(why);
    // The counts are handed over only once the file is written; a caller that does not need them
    // passes null, as the safety copy does.
    if (counts)
        *counts = c;
    return true;
}

void ReadHistoryLines(textfile::LineReader& in, int64_t now, THistoryRead& out,
                      const std::function<bool(qint64)>& lineRead) {
    // The minute allows for small differences between clocks. A time exactly at the limit still
    // passes.
    const int64_t latest = now + fsrs::kMinuteMs;
    QString line, why;
    qint64 number = 0;
    while (in.Next(line)) {
        // Blank lines are numbered too, so the number in a refusal matches the line in the file.
        ++number;
        if (lineRead && !lineRead(number))
            return;
        if (line.trimmed().isEmpty())
            continue;
        std::optional<THistoryLine> answer = ParseHistoryLine(line, &why);
        if (answer && answer->At > latest) {
            why = QStringLiteral("the time %1 is later than the computer's clock (%2)")
                      .arg(fsrs::FormatUtc(answer->At), fsrs::FormatUtc(now));
            // Dropping the parsed answer sends a future time down the same path as a line that did
            // not parse, with its own reason in why.
            answer.reset();
        }
        if (!answer) {
            // Bad counts past the list's limit: 25 bad lines give 25 here and 20 texts in Refused.
            ++out.Bad;
            if (out.Refused.size() < THistoryRead::kShown)
                out.Refused << ScheduleTexts().HistoryLineRefused.arg(QString::number(number), why);
            continue;
        }
        out.Answers << TDM::TWordAnswer{answer->Word, answer->At, answer->Rating,
                                        answer->DurationMs};
    }
}

// ---------------------------------------------------------------- export

THistoryExportJob::THistoryExportJob(TJobHost* own, QString fileName)
    : TJob(own), fName_(std::move(fileName)) {}

void THistoryExportJob::Execute() {
    THistoryCounts counts;
    QString error;
    if (WriteHistoryFile(fName_, &counts, &error)) {
        StepLog(ScheduleTexts().HistoryExported.arg(QString::number(counts.Answers),
                                                    QString::number(counts.Words),
                                                    QDir::toNativeSeparators(fName_)));
        StepDone();
        return;
    }
    // A failure must not read as done.
    const QString text = SharedTexts.ExportFailed.arg(error);
    StepLog(text);
    Sync([this, text] { ShowMyMessage(Own->HostWindow(), text); });
}

// ---------------------------------------------------------------- import

THistoryImportJob::THistoryImportJob(TJobHost* own, QString fileName, fsrs::TParameters parameters,
                                     std::shared_ptr<const fsrs::TClock> clock)
    : TJob(own), fName_(std::move(fileName)), parameters_(std::move(parameters)),
      clock_(clock ? std::move(clock) : std::make_shared<fsrs::TSystemClock>()) {}

void THistoryImportJob::Execute() {
    StepStart();
    StepProgressCreate();
    textfile::LineReader in;
    QString shown;
    qint64 lines = 0;
    if (OpenLines(in, fName_, shown, lines)) {
        const QString name = SharedTexts.ImportJobName.arg(shown);
        StepStatus(SharedTexts.ImportingStatus);
        // The first half of the bar reads the file, the second writes the words.
        constexpr int kSteps = 1000;
        StepProgressMax(2 * kSteps);
        StepProgressPos(0);
        THistoryRead read;
        int shownPos = 0;
        ReadHistoryLines(in, clock_->NowMs(), read, [&](qint64 number) {
            if (StopRequested())
                return false;
            const int pos = int(number * kSteps / std::max<qint64>(lines, 1));
            if (pos != shownPos)
                StepProgressPos(shownPos = pos);
            return true;
        });
        QString failure;
        if (in.Failed())
            failure = SharedTexts.FileUnreadable.arg(shown, in.ErrorString());
        TDM::TReviewImport outcome;
        bool committed = false;
        // A reading cut short by an error or the close has filled only part of read.Answers, and
        // that part must not be imported.
        if (failure.isEmpty() && !StopRequested()) {
            MarkBegin(name, true);
            const TResult r = DM->ImportReviews(read.Answers, parameters_, outcome,
                                                StoreProgress(kSteps, kSteps, shownPos));
            StepProgressPos(2 * kSteps); // after the posted steps
            committed = r.Ok;
            if (r.Ok)
                MarkCommitted();
            else
                failure = r.eMessage;
            MarkEnd();
        }
        // committed is tested as well, because a close asked for after the commit does not undo
        // it; the import is then reported as done.
        if (!committed && StopRequested()) {
            NoteAtClose(SharedTexts.WholeJobStoppedAtClose.arg(name));
        } else if (!failure.isEmpty()) {
            const QString text = ScheduleTexts().HistoryUnchanged.arg(failure);
            StepLog(text);
            Sync([this, text] { ShowMyMessage(Own->HostWindow(), text); });
        } else {
            const auto n = [](qint64 v) { return QString::number(v); };
            StepLog(ScheduleTexts().HistoryImported.arg(shown, n(outcome.Added), n(outcome.Words),
                                                        n(outcome.Already), n(outcome.MissingWords),
                                                        n(outcome.MissingAnswers), n(read.Bad)));
            for (const QString& refused : std::as_const(read.Refused))
                StepLog(QStringLiteral("  ") + refused);
            // The report is the only account of what the import did.
            Sync([this] { Own->ShowLog(); });
        }
    }
    // These also run when the file could not be opened, since the progress bar was created before
    // the attempt.
    StepProgressRemove();
    StepStatus(QString());
    StepFinish();
}
