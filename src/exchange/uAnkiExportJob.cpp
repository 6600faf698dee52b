/*
 * Runs one export to Anki on a background thread and reports how it went. Execute takes the
 * request through reading, optional voicing and writing, and a step that returns false ends the
 * chain. Two outcomes hide behind that false: fail() sets failed_ and shows a message, while a
 * stop leaves failed_ unset and gets its own log line. The progress callbacks return !stopped(),
 * so a stop takes effect at the next one. Execute's closing steps run after success, failure and
 * stop alike.
 */
#include "uAnkiExportJob.h"

#include "store/uDM.h"
#include "uAnkiExportTexts.h"
#include "uGlobals.h"
#include "uMyMessage.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// The bar's steps: with sound the voice takes the first part, the writing the rest.
constexpr int kSteps = 1000;
constexpr int kSoundSteps = 800;

} // namespace

// shown_ is built from request_, not from the moved-out argument, so request_ must stay declared
// before it.
TAnkiExportJob::TAnkiExportJob(TJobHost* own, TAnkiExportRequest request)
    : TJob(own), request_(std::move(request)), shown_(QDir::toNativeSeparators(request_.FileName)) {
}

bool TAnkiExportJob::stopped() {
    // The window's stop button is asked at most every 100 ms: each question waits for
    // the main thread.
    if (StopRequested())
        return true;
    if (asked_.isValid() && asked_.elapsed() < 100)
        return false;
    // The clock restarts only when the window is really asked, so an answer of false holds for 100
    // ms.
    asked_.start();
    return StepPollStop();
}

void TAnkiExportJob::fail(const QString& why) {
    failed_ = true;
    const QString text = AnkiExportTexts().Failed.arg(shown_, why);
    StepLog(text);
    // Goes through Sync because a message box belongs to the main thread; the text is captured by
    // value.
    Sync([this, text] { ShowMyMessage(Own->HostWindow(), text); });
}

bool TAnkiExportJob::readNotes(anki::TNotesRead& read) {
    StepStatus(AnkiExportTexts().Reading);
    if (!DM || !DM->Connected()) {
        fail(SharedTexts.BaseNotConnected);
        return false;
    }
    QString error;
    bool ok = true;
    if (request_.Notes)
        read = std::move(*request_.Notes);
    else
        ok = anki::ReadExportNotes(*DM, request_.Scope, request_.Parameters, read, &error,
                                   [this](qint64, qint64) { return !stopped(); });
    // A false result with an empty error is a stop: nothing is shown here, and Execute logs it.
    if (!ok && !error.isEmpty())
        fail(error);
    else if (ok && read.Notes.isEmpty())
        fail(AnkiExportTexts().NothingToExport);
    return ok && !read.Notes.isEmpty();
}

bool TAnkiExportJob::makeSounds(anki::TNotesRead& read, const QString& dir) {
    StepStatus(AnkiExportTexts().Speaking);
    int shownPos = 0;
    QString error;
    const bool ok =
        anki::MakeSounds(read, dir, request_.Voice, &error, [&](qint64 done, qint64 total) {
            // Sound owns the first 800 of the 1000 steps: 3 of 12 done gives 3 * 800 / 12 = 200.
            // An unchanged position is not sent again.
            const int pos = int(done * kSoundSteps / total);
            if (pos != shownPos)
                StepProgressPos(shownPos = pos);
            return !stopped();
        });
    if (!ok && !error.isEmpty())
        fail(AnkiExportTexts().SoundFailed.arg(error));
    return ok;
}

bool TAnkiExportJob::write(const anki::TNotesRead& read) {
    StepStatus(AnkiExportTexts().Writing);
    QString error;
    bool ok = false;
    if (request_.Text) {
        ok = anki::WriteAnkiTextExport(request_.FileName, request_.Options, read.Notes, &error);
    } else {
        const int from = request_.Sound ? kSoundSteps : 0;
        int shownPos = from;
        ok = anki::WriteAnkiPackage(request_.FileName, request_.Options, read.Notes, &error,
                                    [&](qint64 done, qint64 total) {
                                        // After sound the package starts at 800, so 1 of 2 done
                                        // gives 800 + 1 * 200 / 2 = 900; without sound the same
                                        // point is 500. The max keeps a zero total from dividing
                                        // by zero.
                                        const int pos = from + int(done * (kSteps - from) /
                                                                   std::max<qint64>(total, 1));
                                        if (pos != shownPos)
                                            StepProgressPos(shownPos = pos);
                                        return !stopped();
                                    });
    }
    if (!ok && !error.isEmpty())
        fail(error);
    return ok;
}

void TAnkiExportJob::Execute() {
    StepStart();
    StepLock();
    StepProgressCreate();
    StepProgressMax(kSteps);
    const TAnkiExportTexts& t = AnkiExportTexts();
    bool done = false;
    anki::TNotesRead read;
    if (readNotes(read)) {
        // The sounds live only until the package holds them.
        QTemporaryDir sounds(QDir::temp().filePath(QStringLiteral("lexaro-anki-XXXXXX")));
        // A text file carries no sound even when the request asks for it, so an unusable temporary
        // folder fails the export only when sound is wanted.
        const bool sound = request_.Sound && !request_.Text;
        if (sound && !sounds.isValid())
            fail(sounds.errorString());
        else if (!sound || makeSounds(read, sounds.path()))
            done = write(read);
    }
    if (done) {
        const QString size = AnkiSizeText(QFileInfo(request_.FileName).size());
        const QString n = QString::number(read.Notes.size());
        QString line = request_.Text
                           ? t.ExportedText.arg(n, shown_, size)
                           : t.ExportedDeck.arg(n, request_.Sound ? t.WithSound : t.WithoutSound,
                                                shown_, size);
        if (read.Repeats > 0)
            line += QLatin1Char(' ') + t.Repeats.arg(read.Repeats);
        StepLog(line);
    } else if (!failed_) {
        StepLog(t.Stopped.arg(shown_));
    }
    // The line is the only account of what was written (a failure has its message).
    if (!failed_)
        Sync([this] { Own->ShowLog(); });
    StepProgressRemove();
    StepStatus(QString());
    StepUnlock();
    StepFinish();
}
