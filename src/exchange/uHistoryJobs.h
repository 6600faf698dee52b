// The review history file's jobs: the export of every answer of the base's learner,
// and the import of such a file, which adds the answers the base lacks and replays
// the words they touch.
#pragma once

#include "schedule/uClock.h"
#include "schedule/uFsrs.h"
#include "store/uDM.h"
#include "uJob.h"

#include <QStringList>

#include <memory>

namespace textfile {
class LineReader;
}

// Writes every answer of the base's learner as history lines into the file, whole or
// not at all (a temporary file renamed). False with the reason in *error.
struct THistoryCounts {
    qint64 Answers = 0;
    qint64 Words = 0;
};
bool WriteHistoryFile(const QString& fileName, THistoryCounts* counts, QString* error);

// The answers of a history file, and its lines that are not answers.
struct THistoryRead {
    QList<TDM::TWordAnswer> Answers;
    qint64 Bad = 0;
    QStringList Refused; // the first kShown bad lines, as the log shows them

    static constexpr int kShown = 20;
};
// Reads the file's lines (empty ones are skipped). A line whose time lies more than a
// minute after `now` is refused like a bad line: a clock set wrong wrote it.
// lineRead is told each line's number; its false ends the reading.
void ReadHistoryLines(textfile::LineReader& in, int64_t now, THistoryRead& out,
                      const std::function<bool(qint64)>& lineRead = {});

// Exports the history into a file (the name as given).
class THistoryExportJob : public TJob {
    Q_OBJECT
public:
    THistoryExportJob(TJobHost* own, QString fileName);

protected:
    void Execute() override;

private:
    QString fName_;
};

// Imports a history file under the given parameters; the clock tells what is future.
class THistoryImportJob : public TJob {
    Q_OBJECT
public:
    THistoryImportJob(TJobHost* own, QString fileName, fsrs::TParameters parameters,
                      std::shared_ptr<const fsrs::TClock> clock = nullptr);

protected:
    void Execute() override;

private:
    QString fName_;
    fsrs::TParameters parameters_;
    std::shared_ptr<const fsrs::TClock> clock_;
};
