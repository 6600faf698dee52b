/*
 * Runs long work on a thread of its own while the window stays on the main one. A job enters a
 * shared, mutex-guarded set when it is built and leaves it when Execute() returns, which tells
 * StopAllAndWait() what to wait for. The Step methods carry window work to the main thread through
 * Sync(), which blocks the job until the step has run; StoreProgress() only queues its updates.
 * The main thread must therefore keep handling events while a job runs.
 */
#include "uJob.h"

#include "platform/textfile/TextFile.h"
#include "store/uDM.h"
#include "uGlobals.h"

#include <QApplication>
#include <QDir>

#include <QMutex>
#include <QSet>

namespace {

// Guards the set below. The mutex isn't recursive, so nothing run under it may build or destroy a
// TJob.
QMutex& registryLock() {
    static QMutex m;
    return m;
}

QSet<TJob*>& registry() {
    static QSet<TJob*> jobs;
    return jobs;
}

} // namespace

TJob::TJob(TJobHost* own) : Own(own) {
    {
        QMutexLocker lock(&registryLock());
        registry().insert(this);
    }
    // The job deletes itself once its thread has ended, so it has to be made with new.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

TJob::~TJob() {
    QMutexLocker lock(&registryLock());
    registry().remove(this);
}

void TJob::run() {
    Execute();
    // Locked only after Execute(), or RunningCount() would block for the whole job. The
    // destructor's remove() is then a no-op; it matters for a job that never ran.
    QMutexLocker lock(&registryLock());
    registry().remove(this);
}

int TJob::RunningCount() {
    QMutexLocker lock(&registryLock());
    return static_cast<int>(registry().size());
}

// Call it on the main thread: a job calling it would wait for itself. Jobs built but not yet
// started count as running too.
void TJob::StopAllAndWait() {
    closing_ = true;
    const auto requestStop = [] {
        QMutexLocker lock(&registryLock());
        for (TJob* j : registry())
            j->RequestStop();
    };
    requestStop();
    // The jobs' window steps need the main thread, so it keeps serving them; a step
    // may start another job (the exercise reload at a job's end), which stops too.
    // Posted steps are also delivered directly: while the caller itself handles a
    // posted event, the event loop delivers no further posted events.
    while (RunningCount() > 0) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        requestStop();
        QThread::yieldCurrentThread();
    }
    // Let the finished jobs delete themselves.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    closing_ = false;
}

void TJob::NoteStoppedAtClose(const QString& what, int done, int total) {
    NoteAtClose(
        SharedTexts.JobStoppedAtClose.arg(what, QString::number(done), QString::number(total)));
}

void TJob::NoteAtClose(const QString& note) {
    // Reading, appending and rewriting are one main-thread step, so two jobs ending together can't
    // lose each other's note.
    Sync([note] {
        QStringList lines;
        textfile::ReadLines(StoppedJobFileName(), lines); // notes of other jobs stay
        lines << note;
        if (!textfile::WriteLines(StoppedJobFileName(), lines))
            qWarning("%s", qPrintable(note));
    });
}

// ---------------------------------------------------------------- marks

void TJob::MarkBegin(const QString& what, bool whole, const QString& copy) {
    mark_.Begin(what, whole, copy);
}

void TJob::MarkCommitting() {
    mark_.SetCommitting();
}

void TJob::MarkCommitted() {
    mark_.SetCommitted();
}

void TJob::MarkEnd() {
    mark_.End();
}

bool TJob::OpenLines(textfile::LineReader& in, const QString& fileName, QString& shownName,
                     qint64& lines) {
    shownName = QDir::toNativeSeparators(fileName);
    QString error;
    if (!in.Open(fileName, &error)) {
        StepLog(SharedTexts.FileUnreadable.arg(shownName, error));
        return false;
    }
    lines = in.LineCount();
    return true;
}

void TJob::Sync(const std::function<void()>& step) {
    // A blocking queued call to the current thread would deadlock, so here the step runs at once.
    // Elsewhere the caller waits, which lets steps capture locals by reference, but it must not
    // hold a lock the main thread may want.
    if (QThread::currentThread() == qApp->thread()) {
        step();
        return;
    }
    QMetaObject::invokeMethod(qApp, step, Qt::BlockingQueuedConnection);
}

// A job may take the flag before it runs (so that no gap opens between the job that
// started it and its own start); it is taken and given back once either way.
void TJob::StepStart() {
    // exchange() returns the old value, so of two starts in a row only the first reaches
    // ImportProcessOn().
    if (!flagHeld_.exchange(true))
        Sync([this] { Own->ImportProcessOn(); });
}

void TJob::StepFinish() {
    if (flagHeld_.exchange(false))
        Sync([this] { Own->ImportProcessOff(); });
}

void TJob::StepSaveExercise() {
    Sync([this] { Own->DoWriteWordSet(); });
}

void TJob::StepReloadExercise() {
    Sync([this] { Own->ReloadLastSet(); });
}

void TJob::StepRefreshList() {
    Sync([this] { Own->RefreshList(); });
}

void TJob::StepStatus(const QString& text) {
    Sync([this, text] { Own->SetStatusText(text); });
}

void TJob::StepProgressCreate() {
    Sync([this] { Own->ProgressShow(); });
}

void TJob::StepProgressMax(int max) {
    PBMax = max;
    Sync([this, max] { Own->ProgressMax(max); });
}

void TJob::StepProgressPos(int pos) {
    PBPos = pos;
    mark_.Progress(pos, PBMax);
    Sync([this, pos] { Own->ProgressPos(pos); });
}

void TJob::StepProgressRemove() {
    Sync([this] { Own->ProgressHide(); });
}

bool TJob::StepPollStop() {
    bool pressed = false;
    Sync([this, &pressed] { pressed = Own->StopPressed(); });
    return pressed || StopRequested();
}

void TJob::StepResetStop() {
    Sync([this] { Own->ResetStop(); });
}

void TJob::StepLock() {
    Sync([this] { Own->LockControls(); });
}

void TJob::StepUnlock() {
    Sync([this] { Own->UnlockControls(); });
}

void TJob::StepDetachGrid(TClientDataSet* table) {
    Sync([table] { table->BeginBulkChange(); });
}

void TJob::StepAttachGrid(TClientDataSet* table) {
    Sync([table] { table->EndBulkChange(); });
}

std::function<bool(qint64, qint64)> TJob::StoreProgress(int from, int steps, int& shown,
                                                        std::function<bool()> goOn) {
    TJobHost* own = Own;
    // `shown` is held by reference, so the caller's variable must outlive the returned function.
    return [this, own, from, steps, &shown, goOn = std::move(goOn)](qint64 done, qint64 total) {
        // With from 40 and steps 20, done 50 of 200 gives 40 + 1000 / 200 = 45. A total of 0 is
        // divided as 1.
        const int pos = from + int(done * steps / std::max<qint64>(total, 1));
        if (pos != shown) {
            shown = pos;
            // Queued, so the store doesn't wait for the window. The inner lambda takes `own` and
            // not `this`, as it may run after the job is gone.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [own, pos] { own->ProgressPos(pos); },
                Qt::QueuedConnection);
        }
        if (done == total)
            MarkCommitting();
        return !StopRequested() && (!goOn || goOn());
    };
}

void TJob::StepLog(const QString& line) {
    Sync([this, line] { Own->AddLogLine(line); });
}

void TJob::StepDone() {
    Sync([this] { Own->ShowMyDoneMessage(); });
}

// ---------------------------------------------------------------- line helpers

int ProgressStep(int lines) {
    // The step grows with the line count: 99 lines give 1, 100 give 5, 500 give 10.
    if (lines <= 99)
        return 1;
    if (lines <= 499)
        return 5;
    return 10;
}
