// The word exchange-file jobs: replacing the base from a 5,000-line file against
// isql-fb doing the same store work (delete all, reset the numbers, then per word a
// number in a transaction of its own and an insert with its own commit), and
// exporting a 50,000-word base against the bare client API fetching the same rows and
// writing them as lines; restoring the learned marks of 5,000 listed words in a
// 50,000-word base against isql-fb doing the same look-up and update with a commit per
// word; all baselines in the same run.
#include "BenchBase.h"
#include "QuietJobHost.h"
#include "platform/textfile/TextFile.h"
#include "store/uDM.h"
#include "store/uSchema.h"
#include "uExchangeFormat.h"
#include "uExchangeJobs.h"
#include "uGlobals.h"
#include "uJob.h"
#include "uMarksJobs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kFileWords = 5000; // lines of the replacement's file
constexpr int kBaseWords = 1000; // words in the base it replaces
constexpr int kExportWords = 50000;
constexpr int kMarksBase = 50000; // words in the base whose marks are restored
constexpr int kMarksWords = 5000; // lines of the learned-words file

// Serves the job's window steps until it has ended; the time it took from now.
double waitForJobs(const QElapsedTimer& t) {
    while (TJob::RunningCount() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    const double ms = t.nsecsElapsed() / 1e6;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ms;
}

// Words as a user's file holds them: a transcription and a translation of a few
// meanings each, a tenth irregular verbs with both forms, some notes, the usual flags.
QList<TeWord> generateWords() {
    static const char* const en[] = {"ka", "lo", "ter", "min", "sa",
                                     "ro", "pe", "dun", "ish", "ex"};
    static const char* const ipa[] = {"kæ",  "lɒ", "tɜː", "mɪn", "sə",
                                      "rəʊ", "pe", "dʌn", "ɪʃ",  "eks"};
    static const char* const ru[] = {"ка", "ло", "тер", "мин", "са", "ро", "пе", "дун", "ищ", "эк"};
    QRandomGenerator rng(2024);
    QList<TeWord> words;
    for (int i = 0; i < kFileWords; ++i) {
        TeWord w;
        const int n = 2 + rng.bounded(3);
        w.word = Syllables(rng, en, 10, n) + QString::number(i);
        w.transkript = Syllables(rng, ipa, 10, n);
        QStringList meanings;
        for (int k = 0, m = 1 + rng.bounded(3); k < m; ++k)
            meanings << Syllables(rng, ru, 10, 2 + rng.bounded(3));
        w.translated = meanings.join(", ");
        switch (rng.bounded(4)) {
        case 0:
            w.noun = true;
            break;
        case 1:
            w.verb = true;
            break;
        case 2:
            w.adjective = true;
            break;
        default:
            w.adverb = true;
            break;
        }
        if (rng.bounded(10) == 0) {
            w.verb = w.irregular = true;
            w.verb2 = w.word + "t";
            w.verb3 = w.word + "en";
            w.transkript2 = w.transkript + "t";
            w.transkript3 = w.transkript + "ən";
        }
        if (rng.bounded(5) == 0)
            w.note = QString::fromUtf8("пример: the ") + w.word + " is here";
        w.top1000 = w.top2000 = w.top3000 = w.top5000 = rng.bounded(3) == 0;
        (rng.bounded(2) ? w.A2 : w.B1) = true;
        w.theme1 = rng.bounded(20) == 0;
        w.hidden = rng.bounded(4) == 0; // the replacement drops it
        words << w;
    }
    return words;
}

// isql-fb's replacement: the store's writes for the same words, the deletion and every
// insert in one transaction, then the generator set to the last number.
QString replacementScript(const QString& base, const QList<TeWord>& words) {
    QString s = QString("connect '%1' user 'sysdba' password 'plumtrove';\nset autoddl off;\n"
                        "delete from words;\n")
                    .arg(base);
    int n = 0;
    for (const TeWord& w : words)
        s += IsqlInsert(w, QString::number(++n));
    s += QString("commit;\nset generator NUMWORD to %1;\ncommit;\n").arg(n);
    return s;
}

// The listed words, spread over the whole base: word i is numbered i there.
int markedNumber(int k) {
    return 1 + k * (kMarksBase / kMarksWords);
}

// isql-fb's restore: per word the job's look-up, then its update with its own commit.
QString marksScript(const QString& base) {
    QString s =
        QString("connect '%1' user 'sysdba' password 'plumtrove';\nset list on;\n").arg(base);
    for (int k = 0; k < kMarksWords; ++k) {
        const int n = markedNumber(k);
        s += "select * from words where word=" + IsqlText(BenchWord(n)) + ";\n";
        s += QString("update words set hidden=1 where N=%1;\ncommit;\n").arg(n);
    }
    return s;
}

// The learned words a base holds, counted by the bare client.
long learnedCount(const QString& base) {
    return BareFetch(base, {"select N from words where hidden=1"}).rows;
}

qsizetype fileLines(const QString& path) {
    QStringList lines;
    return textfile::ReadLines(path, lines) ? lines.size() : -1;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    SetProgramPath(dir.filePath("Lexaro"));
    TQuietJobHost host; // the jobs' owner, showing nothing

    // ---- replacing the base from a 5,000-line exchange file
    const QList<TeWord> words = generateWords();
    QStringList lines;
    for (const TeWord& w : words)
        lines << ExchangeLine(w);
    const QString file = dir.filePath("words.csve");
    if (!textfile::WriteLines(file, lines)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return 1;
    }
    const QString ours = dir.filePath("ours.fdb");
    const QString theirs = dir.filePath("isql.fdb");
    if (!MakeBenchBase(ours, kBaseWords) || !MakeBenchBase(theirs, kBaseWords))
        return 1;
    double replaceMs = 0;
    {
        TDM dm(ours);
        const TResult c = dm.ConnectToDataBase();
        if (!c.Ok) {
            std::fprintf(stderr, "%s\n", qPrintable(c.eMessage));
            return 1;
        }
        DM = &dm;
        QElapsedTimer t;
        t.start();
        TJob::Launch<TImportBaseThread>(&host, file);
        replaceMs = waitForJobs(t);
        QList<TeWord> back;
        QString error;
        if (!dm.ReadAllWords(back, &error) || back.size() != kFileWords) {
            std::fprintf(stderr, "the replacement stored %lld words: %s\n",
                         static_cast<long long>(back.size()), qPrintable(error));
            return 1;
        }
        DM = nullptr;
    }
    const TIsqlRun isqlReplace =
        RunIsql(dir.filePath("replace.sql"), replacementScript(theirs, words));
    if (isqlReplace.ms < 0)
        return 1;

    // ---- exporting 50,000 words
    const QString big = dir.filePath("big.fdb");
    if (!MakeBenchBase(big, kExportWords))
        return 1;
    const QString sql = TDM::ExportText(TDM::TExportOrder::ByWord);
    const QString exportFile = ExchangeExportName(dir.filePath("export"));
    double exportMs = 0;
    {
        TDM dm(big);
        if (!dm.ConnectToDataBase().Ok)
            return 1;
        DM = &dm;
        QElapsedTimer t;
        t.start();
        TJob::Launch<TExportBaseThreat>(&host, exportFile, sql);
        exportMs = waitForJobs(t);
        DM = nullptr;
    }
    const long exportPeak = PeakKiB();
    if (fileLines(exportFile) != kExportWords) {
        std::fprintf(stderr, "the export wrote %lld lines\n",
                     static_cast<long long>(fileLines(exportFile)));
        return 1;
    }
    const QString bareFile = dir.filePath("bare.txt");
    const TBareFetch bare = BareExport(big, sql, bareFile);
    if (bare.ms < 0 || bare.rows != kExportWords)
        return 1;

    // ---- restoring the learned marks of 5,000 words in a 50,000-word base
    const QString marked = dir.filePath("marks.fdb");
    const QString markedCopy = dir.filePath("marks-isql.fdb");
    if (!MakeBenchBase(marked, kMarksBase))
        return 1;
    {
        // Nothing learned, so that every listed word gets its mark.
        TDM dm(marked);
        if (!dm.ConnectToDataBase().Ok || !dm.UnMarAllkAsLearned().Ok)
            return 1;
    }
    if (!QFile::copy(marked, markedCopy))
        return 1;
    QStringList marksLines;
    for (int k = 0; k < kMarksWords; ++k)
        marksLines << BenchWord(markedNumber(k));
    const QString marksFile = dir.filePath("learned.txt");
    if (!textfile::WriteLines(marksFile, marksLines))
        return 1;
    double marksMs = 0;
    {
        TDM dm(marked);
        if (!dm.ConnectToDataBase().Ok)
            return 1;
        DM = &dm;
        QElapsedTimer t;
        t.start();
        TJob::Launch<TImportLearnedMarksThreadFile>(&host, marksFile);
        marksMs = waitForJobs(t);
        DM = nullptr;
    }
    const TIsqlRun isqlMarks = RunIsql(dir.filePath("marks.sql"), marksScript(markedCopy));
    if (isqlMarks.ms < 0)
        return 1;
    for (const QString& base : {marked, markedCopy})
        if (learnedCount(base) != kMarksWords) {
            std::fprintf(stderr, "%s holds %ld learned words\n", qPrintable(base),
                         learnedCount(base));
            return 1;
        }

    std::printf("exchange bench\n");
    std::printf("  replace a %d-word base from a %d-line file   job %8.1f ms   isql-fb %8.1f ms   "
                "ratio %.2f (goal <= 1.25)\n",
                kBaseWords, kFileWords, replaceMs, isqlReplace.ms, replaceMs / isqlReplace.ms);
    std::printf("  export %d words by word                      job %8.1f ms   bare export "
                "%8.1f ms   ratio %.2f (goal <= 1.5)\n",
                kExportWords, exportMs, bare.ms, exportMs / bare.ms);
    std::printf("  restore %d learned marks in a %d-word base   job %8.1f ms   isql-fb %8.1f ms   "
                "ratio %.2f (goal <= 1.25)\n",
                kMarksWords, kMarksBase, marksMs, isqlMarks.ms, marksMs / isqlMarks.ms);
    std::printf("  peak memory after the export: %ld KiB\n", exportPeak);
    return 0;
}
