// The readers of files from a user's disk, each on a file of about 8 MB and one four
// times as long: time and peak memory must follow the file's length (about x4), never
// its square. The baseline, in the same run: the same file's bytes read whole. Each
// read runs in a fresh process of its own, so its peak memory is its own.
#include "platform/dataset/Snapshot.h"
#include "platform/textfile/TextFile.h"
#include "store/uDM.h"
#include "uExerciseFile.h"
#include "uIniFile.h"
#include "uLanguage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

constexpr int kSmallMB = 8;

// This process's resident memory now and its peak so far, in KiB.
long statusKiB(const QByteArray& field) {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLong();
    return -1;
}

// One generated file: lines written until it is about mb megabytes long.
struct Kind {
    const char* name;
    const char* what;
    std::function<bool(const QString& path, qint64 bytes)> write;
    std::function<qsizetype(const QString& path)> read; // what it kept, for the report
};

// Writes head, then lines made by line until the file holds bytes, then tail.
bool writeLines(const QString& path, qint64 bytes, const QByteArray& head,
                const std::function<QByteArray(qint64)>& line, const QByteArray& tail = {}) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(head) < 0)
        return false;
    for (qint64 i = 0; f.size() < bytes; ++i)
        if (f.write(line(i)) < 0)
            return false;
    return f.write(tail) >= 0;
}

// A snapshot as the program writes it, of rows made by cell, sized to about bytes.
bool writeSnapshot(const QString& path, qint64 bytes, const QList<TFieldDef>& defs,
                   const std::function<QVariant(qint64, const TFieldDef&)>& cell) {
    std::vector<TClientDataSet::Row> rows;
    const qint64 rowBytes = 16 * defs.size();
    for (qint64 i = 0; i < bytes / rowBytes; ++i) {
        TClientDataSet::Row row;
        for (const TFieldDef& d : defs)
            row << cell(i, d);
        rows.push_back(row);
    }
    TClientDataSet t;
    t.CreateDataSet(defs);
    QStringList names;
    for (const TFieldDef& d : defs)
        names << d.name;
    t.Open(names, std::move(rows));
    QString error;
    if (!SaveSnapshot(t, path, &error))
        std::fprintf(stderr, "%s\n", qPrintable(error));
    return error.isEmpty();
}

// The exercise set's page reading a snapshot: the rows taken, 0 when refused.
qsizetype readSet(const QString& path) {
    const QList<TFieldDef> defs = TDM::SetWordsFields();
    TClientDataSet t;
    QString error;
    return LoadSnapshot(t, path, &error, SetSnapshotShape(defs)) ? t.RecordCount() : 0;
}

QList<Kind> kinds() {
    return {
        {"settings", "one section of distinct keys",
         [](const QString& path, qint64 bytes) {
             return writeLines(path, bytes, "[Main]\r\n",
                               [](qint64 i) { return "Key" + QByteArray::number(i) + "=1\r\n"; });
         },
         [](const QString& path) {
             const TIniFile ini(path);
             return ini.ReadInteger("MAIN", "key7", 0) + ini.ReadInteger("main", "KEY70000", 0);
         }},
        {"language", "the section asked for after a long one",
         [](const QString& path, qint64 bytes) {
             return writeLines(
                 path, bytes, "<main>\r\n",
                 [](qint64 i) { return "caption " + QByteArray::number(i) + "\r\n"; },
                 "<stat>\r\nwords\r\n");
         },
         [](const QString& path) {
             QStringList list;
             ReadLanguageSection(path, "<stat>", list);
             return list.size();
         }},
        {"exercise", "distinct words, one a line",
         [](const QString& path, qint64 bytes) {
             return writeLines(path, bytes, {},
                               [](qint64 i) { return "word" + QByteArray::number(i) + "\r\n"; });
         },
         [](const QString& path) {
             QStringList words;
             return ReadExerciseFile(path, words) ? words.size() : -1;
         }},
        {"exercise-blank", "blank lines around two words",
         [](const QString& path, qint64 bytes) {
             return writeLines(
                 path, bytes, "go\r\n", [](qint64) { return QByteArray("\r\n"); }, "went\r\n");
         },
         [](const QString& path) {
             QStringList words;
             return ReadExerciseFile(path, words) ? words.size() : -1;
         }},
        {"snapshot", "an exercise set's snapshot, every row kept",
         [](const QString& path, qint64 bytes) {
             return writeSnapshot(
                 path, bytes, TDM::SetWordsFields(), [](qint64 i, const TFieldDef& d) {
                     return d.type == QMetaType::QString ? QVariant("word" + QString::number(i))
                                                         : QVariant(int(i % 30000));
                 });
         },
         readSet},
        {"snapshot-foreign", "other fields: refused from the header",
         [](const QString& path, qint64 bytes) {
             const QList<TFieldDef> defs = {{"name", QMetaType::QString, 100},
                                            {"id", QMetaType::Int, 0}};
             return writeSnapshot(path, bytes, defs, [](qint64 i, const TFieldDef& d) {
                 return d.type == QMetaType::QString ? QVariant("name" + QString::number(i))
                                                     : QVariant(int(i));
             });
         },
         readSet},
        {"snapshot-wordless", "the set's fields, rows without a word: refused at the first",
         [](const QString& path, qint64 bytes) {
             return writeSnapshot(
                 path, bytes, TDM::SetWordsFields(), [](qint64, const TFieldDef& d) {
                     return d.type == QMetaType::QString ? QVariant(QString()) : QVariant(0);
                 });
         },
         readSet},
    };
}

// In the child: reads the file with the kind's reader (or as bytes) and prints
// "milliseconds peak-KiB kept", the peak counted from the resident memory before.
int child(const QString& kindName, const QString& path) {
    const long before = statusKiB("VmRSS");
    QElapsedTimer t;
    t.start();
    qsizetype kept = -1;
    if (kindName == "bytes") {
        QFile f(path);
        kept = f.open(QIODevice::ReadOnly) ? f.readAll().size() : -1;
    } else {
        for (const Kind& k : kinds())
            if (kindName == k.name)
                kept = k.read(path);
    }
    std::printf("%.1f %ld %lld\n", t.nsecsElapsed() / 1e6, statusKiB("VmHWM") - before,
                (long long)kept);
    return kept < 0 ? 1 : 0;
}

struct Run {
    double ms = -1;
    double peakMB = -1;
    long long kept = -1;
};

Run measure(const QString& kind, const QString& path) {
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {"--child", kind, path});
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(kind), p.readAllStandardError().constData());
        return {};
    }
    const QList<QByteArray> f = p.readAllStandardOutput().trimmed().split(' ');
    return f.size() == 3 ? Run{f[0].toDouble(), f[1].toDouble() / 1024, f[2].toLongLong()} : Run{};
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && QByteArray(argv[1]) == "--child") {
        QCoreApplication app(argc, argv);
        return child(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    std::printf("readers bench: each reader on a file of ~%d MB and one of ~%d MB, a fresh "
                "process per read; the baseline reads the same bytes whole\n",
                kSmallMB, 4 * kSmallMB);
    std::printf("  %-17s %6s %9s %9s %10s %9s %9s\n", "reader", "MB", "ms", "peak MB", "kept",
                "bytes ms", "bytes MB");
    int status = 0;
    for (const Kind& k : kinds()) {
        Run runs[2];
        for (int s = 0; s < 2; ++s) {
            const QString path = dir.filePath(QString("%1-%2").arg(k.name).arg(s));
            if (!k.write(path, qint64(kSmallMB) * (s ? 4 : 1) << 20))
                return 1;
            const double mb = QFileInfo(path).size() / 1048576.0;
            runs[s] = measure(k.name, path);
            const Run bytes = measure("bytes", path);
            if (runs[s].ms < 0 || bytes.ms < 0)
                status = 1;
            std::printf("  %-17s %6.1f %9.1f %9.1f %10lld %9.1f %9.1f\n", k.name, mb, runs[s].ms,
                        runs[s].peakMB, runs[s].kept, bytes.ms, bytes.peakMB);
            QFile::remove(path);
        }
        std::printf("  %-17s x4 file: time x%.1f, peak memory x%.1f   (%s)\n", "",
                    runs[1].ms / runs[0].ms, runs[1].peakMB / qMax(runs[0].peakMB, 0.1), k.what);
    }
    return status;
}
