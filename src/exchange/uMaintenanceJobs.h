// The maintenance window's list imports: a levels list, frequency top lists, three-
// and four-column word lists and a list of irregular verbs. Each writes its log into
// the window's memo, line by line.
#pragma once

#include "uJob.h"

#include <QString>

#include <atomic>
#include <functional>

// The top list a rank import marks; all false is "None".
struct TTopRankingSet {
    bool top100 = false, top200 = false, top500 = false, top1000 = false, top2000 = false,
         top3000 = false, top5000 = false;
};

class TDM;
struct TWordLookup;

// What the maintenance jobs share: the window's lock and progress bar, the walk over
// the lines with the skipped ones reported, the store writes on the main thread, and
// the closing line.
class TMaintenanceJob : public TJob {
    Q_OBJECT
public:
    TMaintenanceJob(TJobHost* own, QString fileName);

    // The window closes: leave the loop after the line in hand, end as usual.
    void Cancel() { cancel_ = true; }

    // The pauses after a look-up (ms); the lists are paced so the windows stay lively.
    static inline int ShortPause = 5;
    static inline int LongPause = 10;
    // Lines skipped for want of a word that are logged one by one; the rest are counted.
    static constexpr int kSkippedShown = 100;

protected:
    // One line's handler: gets each non-empty line with its index (from 0) and returns
    // nullptr when the line yielded a word (it counts for the progress), otherwise why
    // it was skipped.
    using LineHandler = std::function<const char*(const QString&, qint64)>;
    // The frame: start, lock, progress, the lines, then the end steps with the closing
    // line (built when the lines are done); refresh re-reads the word list at the end.
    void Run(bool refresh, const std::function<QString()>& closingLine, const LineHandler& handle);
    // Looks the word up on the job's thread; a failure is logged and gives false.
    bool LookUp(const QString& word, TWordLookup& found);
    void Pause(int ms);
    // A store write on the main thread.
    TResult Write(TResult (TDM::*write)(const TeWord&), const TeWord& w);
    qint64 Count() const { return count_; }

    QString fName;
    TeWord MyWord;

private:
    // The index of the line the walk stopped before on a cancel, or -1.
    qint64 walk(textfile::LineReader& in, qint64 lines, const LineHandler& handle);
    void skipped(qint64 index, const char* why);

    qint64 count_ = 0;
    qint64 skipped_ = 0;
    std::atomic<bool> cancel_ = false;
};

// Adds every word of a levels list, with its parts of speech, level and note.
class TImportOxfordThread : public TMaintenanceJob {
    Q_OBJECT
public:
    using TMaintenanceJob::TMaintenanceJob;

protected:
    void Execute() override;
};

// Marks the listed words as belonging to the chosen top list (and every larger one).
class TRankImportThread : public TMaintenanceJob {
    Q_OBJECT
public:
    TRankImportThread(TJobHost* own, QString fileName, TTopRankingSet topRank);

protected:
    void Execute() override;

private:
    TTopRankingSet TopRank;
};

// Word; transcription; translation: new words added, known ones get the lists merged.
class TImportThread : public TMaintenanceJob {
    Q_OBJECT
public:
    using TMaintenanceJob::TMaintenanceJob;

protected:
    void Execute() override;
};

// Part of speech; word; transcription; translation.
class TSecondImportThread : public TMaintenanceJob {
    Q_OBJECT
public:
    using TMaintenanceJob::TMaintenanceJob;

protected:
    void Execute() override;
};

// Number; word [transcription]; second forms; third forms; translation.
class TImportIrregVerbsThread : public TMaintenanceJob {
    Q_OBJECT
public:
    using TMaintenanceJob::TMaintenanceJob;

protected:
    void Execute() override;
};
