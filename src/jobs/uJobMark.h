// The mark a job that writes to the base leaves in the program's folder while it
// runs. A crash leaves it behind; the next start finds it and tells the learner which
// job was cut off, what it had done and where the safety copy of the base is.
#pragma once

#include <QString>

class TJobMark {
public:
    // Where a whole job's writes are: in its transaction, being committed, committed.
    enum class State { Working, Committing, Committed };

    TJobMark() = default;
    ~TJobMark() { End(); }
    TJobMark(const TJobMark&) = delete;
    TJobMark& operator=(const TJobMark&) = delete;

    // `what` is the job's name as the note shows it; whole: its writes are one
    // transaction, so a crash keeps none of them; otherwise each commits as it goes
    // and the mark follows the progress.
    // copy: where the safety copy of the base is, if the job made one.
    void Begin(const QString& what, bool whole, const QString& copy = QString());
    // A whole job's writes: being committed (a crash now leaves all or none of them,
    // which cannot be told), then in the base.
    void SetCommitting();
    void SetCommitted();
    // Written at most every half second: a job that commits as it goes is told about
    // right, and the file is not rewritten for every line.
    void Progress(qint64 done, qint64 total);
    void End();

private:
    void write();
    QString file_; // empty: no mark
    QString what_, copy_;
    bool whole_ = false;
    State state_ = State::Working;
    qint64 done_ = 0, total_ = 0;
    qint64 written_ = 0; // ms since the epoch
};

// The marks of jobs a crash cut off (not those of a copy of the program still
// running), as one note to show; the marks are removed. Empty when there were none.
QString CutOffJobsNote();
