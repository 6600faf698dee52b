// The frame every background job runs on: a thread that starts when launched and
// deletes itself when its run ends; window steps that run on the main thread while
// the job waits; the status-bar progress bar; a stop request; and the helpers that
// read import lines.
#pragma once

#include "store/uTypes.h"
#include "uJobHost.h"
#include "uJobMark.h"
#include "uLineFields.h"

#include <QStringList>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>

class TClientDataSet;
namespace textfile {
class LineReader;
}

class TJob : public QThread {
    Q_OBJECT
public:
    explicit TJob(TJobHost* own);
    ~TJob() override;

    // Creates the job and starts it; the caller keeps no reference.
    template <typename Job, typename... Args> static Job* Launch(Args&&... args) {
        auto* job = new Job(std::forward<Args>(args)...);
        if (closing_)
            job->RequestStop();
        job->start();
        return job;
    }

    // Asks every running job to stop after its current line and waits until all have
    // ended, letting the main thread run their window steps meanwhile. The program's
    // close calls it; a job started meanwhile is asked to stop at once.
    static void StopAllAndWait();
    static int RunningCount();

    // The user's or the program's stop request.
    bool StopRequested() const { return doStop_.load(); }
    void RequestStop() { doStop_ = true; }

protected:
    virtual void Execute() = 0;
    void run() override;

    // A window step: runs on the main thread while the job waits.
    void Sync(const std::function<void()>& step);

    // The shared steps.
    void StepStart();  // ImportProcessOn, once per job
    void StepFinish(); // ImportProcessOff, only after StepStart
    void StepSaveExercise();
    void StepReloadExercise();
    void StepRefreshList();
    void StepStatus(const QString& text);
    void StepProgressCreate(); // the owner's progress display, shown at 0 of 100
    void StepProgressMax(int max);
    void StepProgressPos(int pos);
    void StepProgressRemove(); // position 0, hidden
    // A dialog's stop button: true when pressed (or the program closes).
    bool StepPollStop();
    void StepResetStop();
    void StepLock();
    void StepUnlock();
    void StepDetachGrid(TClientDataSet* table);
    void StepAttachGrid(TClientDataSet* table);
    void StepLog(const QString& line); // a line in the log window
    void StepDone();
    // Opens a file to read a line at a time; a failure goes to the log window.
    // shownName is the name as messages show it, lines the number of lines.
    bool OpenLines(textfile::LineReader& in, const QString& fileName, QString& shownName,
                   qint64& lines);
    // A job that leaves its work unfinished because the program closes says so here:
    // the note is shown once at the next start. `what` is the job's status text.
    void NoteStoppedAtClose(const QString& what, int done, int total);
    void NoteAtClose(const QString& note); // the same, any text

    // A job that writes to the base leaves a mark while it runs, so that a start after
    // a crash can say which job was cut off. `what` is the job's name as notes show
    // it; whole: its writes are one transaction, so a crash keeps none of them;
    // otherwise each commits as it goes and the mark follows the progress position.
    // copy: where the safety copy of the base is, if the job made one.
    void MarkBegin(const QString& what, bool whole, const QString& copy = QString());
    void MarkCommitting(); // a whole job's writes are being committed
    void MarkCommitted();  // and are in the base
    void MarkEnd();
    // The progress callback of a store call that holds the store's lock while it
    // writes: the bar moves from `from` over `steps` by posted steps, which never wait
    // for the window; the last step marks the commit. It goes on while no stop is
    // asked for and `goOn` (when given) agrees. `shown` keeps the position last posted.
    std::function<bool(qint64, qint64)> StoreProgress(int from, int steps, int& shown,
                                                      std::function<bool()> goOn = {});

    TJobHost* Own;
    int PBMax = 100;
    int PBPos = 0;
    int PBStep = 1;
    TResult R;

private:
    static inline bool closing_ = false; // main thread only
    std::atomic<bool> doStop_ = false;
    std::atomic<bool> flagHeld_ = false; // this job counts in ImportIsRunning
    TJobMark mark_;
};

// A count of lines as the progress bar takes it (an int, saturated).
inline int ClampToInt(qint64 v) {
    return static_cast<int>(std::min<qint64>(v, std::numeric_limits<int>::max()));
}

// Progress step for n lines: 1 up to 99, 5 up to 499, 10 from 500.
int ProgressStep(int lines);
