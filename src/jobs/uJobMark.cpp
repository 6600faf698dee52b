/*
 * Keeps a small key=value file on disk while a job works and turns the files left behind into a
 * note. Begin names and writes the file, the state and progress calls rewrite it, and End removes
 * it; an empty file name means there is no mark and turns those calls into no-ops. CutOffJobsNote
 * looks for the same name pattern, passes over marks whose process still runs and deletes those it
 * has reported.
 */
#include "uJobMark.h"

#include "platform/textfile/TextFile.h"
#include "uGlobals.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace {

constexpr qint64 kProgressInterval = 500; // ms
const char* const kPrefix = "~job-";

// A process of this same program with that number runs.
bool copyRuns(qint64 pid) {
    // Our own number counts as not running, so the marks must be read before this process starts
    // jobs that leave marks.
    if (pid <= 0 || pid == QCoreApplication::applicationPid())
        return false;
    // Signal 0 sends nothing and only tests for the process; EPERM means it exists but belongs to
    // another user.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)
        return false;
    // The number may since have gone to a different program, so the executables are compared too.
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() ==
           QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
}

} // namespace

void TJobMark::Begin(const QString& what, bool whole, const QString& copy) {
    static std::atomic<int> serial = 0;
    End();
    // Process number and serial keep the names of several copies and several jobs apart: the
    // second mark of process 4711 is ~job-4711-2.txt.
    file_ = ProgramDir() + QLatin1String(kPrefix) +
            QStringLiteral("%1-%2.txt").arg(QCoreApplication::applicationPid()).arg(++serial);
    what_ = what;
    copy_ = copy;
    whole_ = whole;
    state_ = State::Working;
    done_ = total_ = 0;
    write();
}

void TJobMark::SetCommitting() {
    if (file_.isEmpty())
        return;
    state_ = State::Committing;
    write();
}

void TJobMark::SetCommitted() {
    if (file_.isEmpty())
        return;
    state_ = State::Committed;
    write();
}

void TJobMark::Progress(qint64 done, qint64 total) {
    if (file_.isEmpty() || whole_)
        return;
    done_ = done;
    total_ = total;
    // Values that come too early are kept for the next write: after a write at 1000 ms, a call at
    // 1400 only stores them and one at 1500 writes.
    if (QDateTime::currentMSecsSinceEpoch() - written_ >= kProgressInterval)
        write();
}

void TJobMark::End() {
    if (file_.isEmpty())
        return;
    QFile::remove(file_);
    file_.clear();
}

// A mark that cannot be written costs only the note after a crash.
void TJobMark::write() {
    written_ = QDateTime::currentMSecsSinceEpoch();
    textfile::WriteLines(file_,
                         {
                             QStringLiteral("pid=%1").arg(QCoreApplication::applicationPid()),
                             QStringLiteral("job=") + what_,
                             QStringLiteral("whole=%1").arg(whole_ ? 1 : 0),
                             QStringLiteral("state=%1").arg(static_cast<int>(state_)),
                             QStringLiteral("done=%1").arg(done_),
                             QStringLiteral("total=%1").arg(total_),
                             QStringLiteral("copy=") + copy_,
                         });
}

QString CutOffJobsNote() {
    QStringList notes;
    // Oldest mark first, so the notes follow the order in which the marks were last written.
    const QFileInfoList marks =
        QDir(ProgramDir())
            .entryInfoList({QLatin1String(kPrefix) + QStringLiteral("*.txt")}, QDir::Files,
                           QDir::Time | QDir::Reversed);
    for (const QFileInfo& f : marks) {
        QStringList lines;
        if (!textfile::ReadLines(f.filePath(), lines))
            continue;
        QHash<QString, QString> v;
        for (const QString& l : std::as_const(lines)) {
            // Only the first equals sign splits the line, so a job name or a path may contain more
            // of them.
            const qsizetype eq = l.indexOf(QLatin1Char('='));
            if (eq > 0)
                v.insert(l.left(eq), l.mid(eq + 1));
        }
        if (copyRuns(v.value(QStringLiteral("pid")).toLongLong()))
            continue; // its job still runs
        QStringList note{SharedTexts.JobCutOff.arg(
            v.value(QStringLiteral("job")),
            f.lastModified().toString(QStringLiteral("dd.MM.yyyy HH:mm")))};
        if (v.value(QStringLiteral("whole")) == QLatin1String("1")) {
            switch (static_cast<TJobMark::State>(v.value(QStringLiteral("state")).toInt())) {
            case TJobMark::State::Working:
                note << SharedTexts.JobCutOffWhole;
                break;
            case TJobMark::State::Committing:
                note << SharedTexts.JobCutOffCommitting;
                break;
            case TJobMark::State::Committed:
                note << SharedTexts.JobCutOffCommitted;
                break;
            }
        } else
            note << SharedTexts.JobCutOffParts.arg(v.value(QStringLiteral("done")),
                                                   v.value(QStringLiteral("total")));
        if (const QString copy = v.value(QStringLiteral("copy")); !copy.isEmpty())
            note << SharedTexts.JobCutOffCopy.arg(QDir::toNativeSeparators(copy));
        notes << note.join(QLatin1Char(' '));
        QFile::remove(f.filePath());
    }
    return notes.join(QLatin1Char('\n'));
}
