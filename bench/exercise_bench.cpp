// Builds an exercise of 1,000 words from a 50,000-word base, and restores a
// 1,000-word autosave file the way start-up does, each against a bare client-API
// fetch of the same rows and isql-fb reading them, in the same run.
#include "BenchBase.h"
#include "platform/textfile/TextFile.h"
#include "store/uDM.h"
#include "uBuilder.h"
#include "uGlobals.h"
#include "uJob.h"
#include "uMain.h"
#include "uWordSet.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {
constexpr int kWords = 50000;
// Serves as the builder's target and as the expected count in the checks, so every timing covers
// the same number of words.
constexpr int kSet = 1000;
} // namespace

int main(int argc, char** argv) {
    // Set before QApplication is constructed, because Qt picks its platform plugin there; the main
    // window below then needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath("words.fdb");
    if (!MakeBenchBase(path, kWords))
        return 1;
    SetProgramPath(dir.filePath("Lexaro"));

    double buildMs = 0, restoreMs = 0;
    int built = 0, restored = 0;
    QStringList restoreLines;
    {
        // Lives only in this block, so it is destroyed before the baselines read the same base.
        TDM dm(path);
        DM = &dm;
        if (!dm.ConnectToDataBase().Ok)
            return 1;
        // Building: the builder's defaults with a target of 1,000 unlearned words.
        TMainSettings s;
        s.NWords = kSet;
        QElapsedTimer t;
        t.start();
        const TResult r = AddWordsToSet(dm, s, nullptr);
        buildMs = t.nsecsElapsed() / 1e6;
        built = dm.cdsSetWords.RecordCount();
        if (!r.Ok || built != kSet)
            return 1;
        // Copied out before the set is closed below; these words become the autosave file and
        // later the keys of both look-up baselines.
        for (int i = 0; i < dm.cdsSetWords.RecordCount(); ++i)
            restoreLines << dm.cdsSetWords.AsString(i, dm.cdsSetWords.FieldIndex("word"));

        // Restoring: the exercise-file job on a main window, as at start-up.
        const QString file = ExerciseFileName();
        textfile::WriteLines(file, restoreLines);
        TfMain w;
        // The wait loop below serves events, so a running timer could fire inside the timed part.
        w.Timer1->stop();
        // The built words are dropped and the table made anew, so the final count can reach 1,000
        // only through the restore.
        dm.cdsSetWords.Close();
        dm.CreateSetWordsTable();
        t.restart();
        TJob::Launch<TImportExerciseThread>(&w, file, 0);
        // Without WaitForMoreEvents the call returns once the queue is empty, so the loop polls
        // the job count instead of sleeping.
        while (TJob::RunningCount() > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        restoreMs = t.nsecsElapsed() / 1e6;
        restored = dm.cdsSetWords.RecordCount();
        // Cleared while dm still exists, since the global would otherwise point to a destroyed
        // object after the brace.
        DM = nullptr;
    }
    if (restored != kSet)
        return 1;

    // A null translation or transcription fails its test just as an empty one does. Nothing limits
    // the rows to 1,000: the baseline reads every candidate.
    const QString candidates =
        QStringLiteral("select * from words where (hidden is null) and ((not (translated='')) and "
                       "(not (transkript=''))) and (top1000=1)");
    const QString lookup = QString::fromLatin1(kBenchLookup);
    const TBareFetch bareBuild = BareFetch(path, {candidates});
    const TBareFetch bareRestore = BareLookups(path, lookup, restoreLines);
    if (bareBuild.ms < 0 || bareRestore.ms < 0 || bareRestore.rows != kSet)
        return 1;

    const QString connect =
        QString("connect '%1' user 'sysdba' password 'plumtrove';\nset list on;\n").arg(path);
    const TIsqlRun isqlBuild = RunIsql(dir.filePath("build.sql"), connect + candidates + ";\n");
    QString lookups = connect;
    // The script has no bound parameters, so each word is put in as a quoted literal. The copy
    // keeps the ? in lookup for the next word.
    for (const QString& w : restoreLines)
        lookups += QString(lookup).replace('?', "'" + w + "'") + ";\n";
    const TIsqlRun isqlRestore = RunIsql(dir.filePath("restore.sql"), lookups);
    if (isqlBuild.ms < 0 || isqlRestore.ms < 0)
        return 1;

    std::printf("exercise bench: %d-word base, %d-word exercise\n", kWords, kSet);
    // Ratios are the program's time over the baseline's: 30 ms against 20 ms prints 1.50.
    std::printf("  build exercise     %8.1f ms   bare fetch of the candidates %8.1f ms   ratio "
                "%.2f   isql-fb %8.1f ms   ratio %.2f\n",
                buildMs, bareBuild.ms, buildMs / bareBuild.ms, isqlBuild.ms,
                buildMs / isqlBuild.ms);
    std::printf("  restore autosave   %8.1f ms   bare 1000 look-ups %8.1f ms   ratio %.2f   "
                "isql-fb %8.1f ms   ratio %.2f\n",
                restoreMs, bareRestore.ms, restoreMs / bareRestore.ms, isqlRestore.ms,
                restoreMs / isqlRestore.ms);
    std::printf("  peak memory: %ld KiB; isql-fb %ld / %ld KiB\n", PeakKiB(), isqlBuild.peakKiB,
                isqlRestore.peakKiB);
    return 0;
}
