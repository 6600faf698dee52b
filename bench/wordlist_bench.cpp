// Loads a base of 50,000 generated words into the word list (reload and index) and
// walks a search over it from the first row to the last, against isql-fb selecting
// the same rows in the same run. Prints times and peak memory.
#include "platform/ib/IBX.h"
#include "store/uDM.h"
#include "store/uSchema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

namespace {

constexpr int kWords = 50000;

long peakKiB(int who) {
    rusage u{};
    getrusage(who, &u);
    return u.ru_maxrss;
}

bool fillBase(const QString& path) {
    static const char* const en[] = {"ka", "lo", "ter", "min", "sa",
                                     "ro", "pe", "dun", "ish", "ex"};
    static const char* const ru[] = {"ка", "ло", "тер", "мин", "са", "ро", "пе", "дун", "ищ", "эк"};
    QRandomGenerator rng(7);
    try {
        TIBDatabase db;
        db.DatabaseName = path;
        db.Params = {"user_name=sysdba", "password=plumtrove", "lc_ctype=UTF8"};
        db.Open();
        TIBTransaction tr(&db, {"write", "concurrency"});
        tr.StartTransaction();
        TIBSQL q(&db, &tr);
        q.SetSQL("insert into words (N, word, transkript, translated, verb2, hidden, noun) "
                 "values (:N, :word, :transkript, :translated, :verb2, :hidden, :noun)");
        for (int i = 1; i <= kWords; ++i) {
            QString w, t;
            for (int k = 0, n = 2 + rng.bounded(3); k < n; ++k)
                w += QLatin1String(en[rng.bounded(10)]);
            for (int k = 0, n = 2 + rng.bounded(4); k < n; ++k)
                t += QString::fromUtf8(ru[rng.bounded(10)]);
            q.ParamByName("N").SetAsInteger(i);
            q.ParamByName("word").SetAsString(w + QString::number(i));
            q.ParamByName("transkript").SetAsString("[" + w + "]");
            q.ParamByName("translated").SetAsString(t);
            q.ParamByName("verb2").SetValue(rng.bounded(10) == 0 ? QVariant(w + "ed") : QVariant());
            q.ParamByName("hidden").SetValue(rng.bounded(4) == 0 ? QVariant(1) : QVariant());
            q.ParamByName("noun").SetValue(rng.bounded(2) ? QVariant(1) : QVariant());
            q.ExecQuery();
        }
        tr.Commit();
        return true;
    } catch (const EIBError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return false;
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath("words.fdb");
    QString error;
    if (!CreateWordBase(path, &error) || !fillBase(path)) {
        std::fprintf(stderr, "cannot make the base: %s\n", qPrintable(error));
        return 1;
    }
    const long before = peakKiB(RUSAGE_SELF);

    double loadMs = 0, walkMs = 0;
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
        afterLoad = peakKiB(RUSAGE_SELF);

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

    // isql-fb selecting the same rows.
    const QString script = dir.filePath("select.sql");
    QFile f(script);
    f.open(QIODevice::WriteOnly);
    f.write(QString("connect '%1' user 'sysdba' password 'plumtrove';\nset list on;\nselect * "
                    "from words;\n")
                .arg(path)
                .toUtf8());
    f.close();
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    // GNU time reports isql-fb's own peak; our process's memory would cloud a
    // peak read back through getrusage of children.
    p.start("/usr/bin/time", {"-f", "%M", LEXARO_ISQL, "-q", "-ch", "UTF8", "-i", script});
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "isql-fb failed: %s\n", p.readAllStandardError().constData());
        return 1;
    }
    const double isqlMs = t.nsecsElapsed() / 1e6;
    const QList<QByteArray> err = p.readAllStandardError().trimmed().split('\n');
    const long isqlPeak = err.isEmpty() ? -1 : err.last().trimmed().toLong();

    std::printf("word list bench: %d words\n", kWords);
    std::printf("  reload and index   %8.1f ms   isql-fb select %8.1f ms   ratio %.2f\n", loadMs,
                isqlMs, loadMs / isqlMs);
    std::printf("  search walk        %8.1f ms   (ratio to isql-fb select %.2f)\n", walkMs,
                walkMs / isqlMs);
    std::printf("  peak memory: before %ld KiB, with the list %ld KiB (+%ld KiB); isql-fb %ld "
                "KiB\n",
                before, afterLoad, afterLoad - before, isqlPeak);
    return 0;
}
