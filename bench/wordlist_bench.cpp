// Loads a base of 50,000 generated words into the word list (reload and index) and
// walks a search over it from the first row to the last, against a bare client-API
// fetch of the same rows and isql-fb selecting them, in the same run. Prints times
// and peak memory.
#include "BenchBase.h"
#include "store/uDM.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QTemporaryDir>

#include <cstdio>

namespace {
constexpr int kWords = 50000;
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath("words.fdb");
    if (!MakeBenchBase(path, kWords))
        return 1;
    const long before = PeakKiB();

    double loadMs = 0, sortMs = 0, walkMs = 0;
    long afterLoad = 0;
    {
        TDM dm(path);
        dm.SetMessageHandler([](const QString& m) { std::fprintf(stderr, "%s\n", qPrintable(m)); });
        if (!dm.ConnectToDataBase().Ok)
            return 1;
        QElapsedTimer t;
        t.start();
        if (!dm.RefreshTable(-1, "select * from words", "") ||
            dm.cdsWords.RecordCount() != kWords) {
            std::fprintf(stderr, "reload failed\n");
            return 1;
        }
        loadMs = t.nsecsElapsed() / 1e6;
        afterLoad = PeakKiB();

        // The index alone: every word collated and the rows sorted again.
        t.restart();
        dm.cdsWords.SetIndexFieldName("word");
        sortMs = t.nsecsElapsed() / 1e6;

        // The search walk: every row's translation lower-cased and looked into, first to last.
        TClientDataSet& list = dm.cdsWords;
        const int col = list.FieldIndex("translated");
        const QLocale locale;
        const QString text = QStringLiteral("не встречается");
        t.restart();
        list.First();
        list.DisableControls();
        while (!list.Eof() && !locale.toLower(list.AsString(list.RecNo(), col)).contains(text))
            list.Next();
        list.EnableControls();
        walkMs = t.nsecsElapsed() / 1e6;
        if (list.RecNo() != kWords - 1)
            return 1;
    } // the embedded engine wants the file for itself now

    // The bare client API fetching every column of the same rows: the floor.
    const TBareFetch bare = BareFetch(path, {QStringLiteral("select * from words")});
    if (bare.ms < 0 || bare.rows != kWords)
        return 1;

    // isql-fb selecting the same rows (most of its time is its own printing).
    const TIsqlRun isql = RunIsql(
        dir.filePath("select.sql"),
        QString("connect '%1' user 'sysdba' password 'plumtrove';\nset list on;\nselect * from "
                "words;\n")
            .arg(path));
    if (isql.ms < 0)
        return 1;
    const double isqlMs = isql.ms;
    const long isqlPeak = isql.peakKiB;

    std::printf("word list bench: %d words\n", kWords);
    std::printf("  reload and index   %8.1f ms   bare fetch %8.1f ms   ratio %.2f   isql-fb "
                "select %8.1f ms   ratio %.2f\n",
                loadMs, bare.ms, loadMs / bare.ms, isqlMs, loadMs / isqlMs);
    std::printf("  of which the index %8.1f ms   (collation of %s)\n", sortMs,
                qPrintable(CollationLocale().name()));
    std::printf("  search walk        %8.1f ms   (ratio to the bare fetch %.2f)\n", walkMs,
                walkMs / bare.ms);
    std::printf("  peak memory: before %ld KiB, with the list %ld KiB (+%ld KiB); isql-fb %ld "
                "KiB\n",
                before, afterLoad, afterLoad - before, isqlPeak);
    return 0;
}
