// Adds generated words one by one through the store and reads them all back,
// against isql-fb doing the same on a base of the same schema (one commit per
// word, then one select), both in this run.
#include "BenchBase.h"
#include "store/uDM.h"
#include "store/uSchema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Generates one list of words, then times two ways of storing and reading it in a temporary
// folder: TDM called in this process, and isql-fb run on scripts. Each side gets a base of its own
// from CreateWordBase, so neither sees the other's rows. Both times of each step are printed with
// their ratio, where a value below 1 means the store was faster. A failure on either side ends the
// program with code 1 before any figure is printed.
constexpr int kWords = 5000;

QList<TeWord> generateWords() {
    static const char* const en[] = {"ka", "lo", "ter", "min", "sa",
                                     "ro", "pe", "dun", "ish", "ex"};
    static const char* const ru[] = {"ка", "ло", "тер", "мин", "са", "ро", "пе", "дун", "ищ", "эк"};
    // The fixed seed repeats the same draws on every run, so the times of two runs are taken over
    // the same words.
    QRandomGenerator rng(12345);
    QList<TeWord> words;
    for (int i = 0; i < kWords; ++i) {
        TeWord w;
        // The last argument is 2 to 4, as bounded(3) yields 0 to 2. The loop number at the end
        // keeps the words distinct even when their syllables repeat.
        w.word = Syllables(rng, en, 10, 2 + rng.bounded(3)) + QString::number(i);
        w.transkript = "[" + w.word + "]";
        w.translated =
            Syllables(rng, ru, 10, 2 + rng.bounded(4)) + ", " + Syllables(rng, ru, 10, 3);
        w.noun = rng.bounded(2);
        // One draw sets all four flags, true about one time in three. The isql-fb script relies on
        // their being equal: it writes top1000 into all four columns.
        w.top1000 = w.top2000 = w.top3000 = w.top5000 = rng.bounded(3) == 0;
        w.B2 = w.C1 = w.C2 = rng.bounded(4) == 0;
        words << w;
    }
    return words;
}

// Doubles each single quote so that the text stays one SQL literal: it's becomes 'it''s'. An empty
// text becomes null, not an empty literal.
QString sqlText(const QString& s) {
    if (s.isEmpty())
        return "null";
    return "'" + QString(s).replace("'", "''") + "'";
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QList<TeWord> words = generateWords();

    // ---- the store
    const QString ours = dir.filePath("ours.fdb");
    QString error;
    if (!CreateWordBase(ours, &error)) {
        std::fprintf(stderr, "cannot create base: %s\n", qPrintable(error));
        return 1;
    }
    double addMs = 0, readMs = 0;
    {
        TDM dm(ours);
        const TResult c = dm.ConnectToDataBase();
        if (!c.Ok) {
            std::fprintf(stderr, "%s\n", qPrintable(c.eMessage));
            return 1;
        }
        QElapsedTimer t;
        t.start();
        for (const TeWord& w : words) {
            const TResult r = dm.AddNewFromThread(w);
            if (!r.Ok) {
                std::fprintf(stderr, "%s\n", qPrintable(r.eMessage));
                return 1;
            }
        }
        addMs = t.nsecsElapsed() / 1e6;
        t.restart();
        QList<TeWord> back;
        // The row count is checked too, so that a short read cannot pass for a fast one.
        if (!dm.ReadAllWords(back, &error) || back.size() != kWords) {
            std::fprintf(stderr, "read back failed: %s\n", qPrintable(error));
            return 1;
        }
        readMs = t.nsecsElapsed() / 1e6;
    }
    // Read before the script for isql-fb is built, since that long text would otherwise count in
    // this process's peak.
    const long ourPeak = PeakKiB();

    // ---- isql-fb on a base of the same schema
    const QString theirs = dir.filePath("isql.fdb");
    if (!CreateWordBase(theirs, &error)) {
        std::fprintf(stderr, "cannot create base: %s\n", qPrintable(error));
        return 1;
    }
    const QString connect =
        QString("connect '%1' user 'sysdba' password 'plumtrove';\n").arg(theirs);
    QString insert = connect + "set autoddl off;\n";
    for (const TeWord& w : words) {
        // Six arguments fill the eleven values after N, as %5 stands in four columns and %6 in
        // three. They go in by one arg call, which fills them in a single pass, so a percent sign
        // inside a word is not taken for a place to fill.
        insert += QString("insert into words (N, word, transkript, translated, noun, top1000, "
                          "top2000, top3000, top5000, B2, C1, C2) values (gen_id(NUMWORD, 1), "
                          "%1, %2, %3, %4, %5, %5, %5, %5, %6, %6, %6);\ncommit;\n")
                      .arg(sqlText(w.word), sqlText(w.transkript), sqlText(w.translated),
                           w.noun ? "1" : "null", w.top1000 ? "1" : "null", w.B2 ? "1" : "null");
    }
    const QString select = connect + "set list on;\nselect * from words;\n";

    const double isqlAddMs = RunIsql(dir.filePath("insert.sql"), insert).ms;
    const double isqlReadMs = RunIsql(dir.filePath("select.sql"), select).ms;
    // A negative time marks a failed run and would make the ratios below meaningless.
    if (isqlAddMs < 0 || isqlReadMs < 0)
        return 1;

    std::printf("store bench: %d words\n", kWords);
    std::printf("  add one by one   store %8.1f ms   isql-fb %8.1f ms   ratio %.2f\n", addMs,
                isqlAddMs, addMs / isqlAddMs);
    std::printf("  read all back    store %8.1f ms   isql-fb %8.1f ms   ratio %.2f\n", readMs,
                isqlReadMs, readMs / isqlReadMs);
    std::printf("  peak memory of the store process: %ld KiB\n", ourPeak);
    return 0;
}
