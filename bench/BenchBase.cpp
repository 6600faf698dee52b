#include "BenchBase.h"

#include "platform/ib/IBX.h"
#include "store/uSchema.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <sys/resource.h>

#include <cstdio>

QString BenchWord(int i) {
    static const char* const en[] = {"ka", "lo", "ter", "min", "sa", "ro", "pe", "dun", "ish", "ex"};
    QRandomGenerator rng(static_cast<quint32>(i) * 2654435761u);
    QString w;
    for (int k = 0, n = 2 + rng.bounded(3); k < n; ++k)
        w += QLatin1String(en[rng.bounded(10)]);
    return w + QString::number(i);
}

bool MakeBenchBase(const QString& path, int n) {
    static const char* const ru[] = {"ка", "ло", "тер", "мин", "са", "ро", "пе", "дун", "ищ", "эк"};
    QString error;
    if (!CreateWordBase(path, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    QRandomGenerator rng(7);
    try {
        TIBDatabase db;
        db.DatabaseName = path;
        db.Params = {"user_name=sysdba", "password=plumtrove", "lc_ctype=UTF8"};
        db.Open();
        TIBTransaction tr(&db, {"write", "concurrency"});
        tr.StartTransaction();
        TIBSQL q(&db, &tr);
        q.SetSQL("insert into words (N, word, transkript, translated, verb2, hidden, noun, top1000, "
                 "top2000, top3000, top5000) values (:N, :word, :transkript, :translated, :verb2, "
                 ":hidden, :noun, 1, 1, 1, 1)");
        for (int i = 1; i <= n; ++i) {
            const QString w = BenchWord(i);
            QString t;
            for (int k = 0, m = 2 + rng.bounded(4); k < m; ++k)
                t += QString::fromUtf8(ru[rng.bounded(10)]);
            q.ParamByName("N").SetAsInteger(i);
            q.ParamByName("word").SetAsString(w);
            q.ParamByName("transkript").SetAsString("[" + w + "]");
            q.ParamByName("translated").SetAsString(t);
            q.ParamByName("verb2").SetValue(rng.bounded(10) == 0 ? QVariant(w + "ed") : QVariant());
            q.ParamByName("hidden").SetValue(rng.bounded(4) == 0 ? QVariant(1) : QVariant());
            q.ParamByName("noun").SetValue(rng.bounded(2) ? QVariant(1) : QVariant());
            q.ExecQuery();
        }
        TIBSQL gen(&db, &tr);
        gen.SetSQL(QString("SET generator NUMWORD to %1").arg(n));
        gen.ExecQuery();
        tr.Commit();
        return true;
    } catch (const EIBError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return false;
    }
}

long PeakKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

TIsqlRun RunIsql(const QString& scriptPath, const QString& script) {
    TIsqlRun r;
    QFile f(scriptPath);
    if (!f.open(QIODevice::WriteOnly))
        return r;
    f.write(script.toUtf8());
    f.close();
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    // GNU time reports isql-fb's own peak; ours would cloud the children's figure.
    p.start("/usr/bin/time", {"-f", "%M", LEXARO_ISQL, "-q", "-ch", "UTF8", "-i", scriptPath});
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "isql-fb failed: %s\n", p.readAllStandardError().constData());
        return r;
    }
    r.ms = t.nsecsElapsed() / 1e6;
    const QList<QByteArray> err = p.readAllStandardError().trimmed().split('\n');
    r.peakKiB = err.isEmpty() ? -1 : err.last().trimmed().toLong();
    return r;
}
