// Filling a new base with the starter words: lexaro-newbase --starter against isql-fb
// inserting the same rows in one transaction, same run. Both sides pay for a new
// base: ours is the run with the file less the run without it, isql-fb's base is
// made beforehand and only its script is timed.
#include "BenchBase.h"
#include "platform/textfile/TextFile.h"
#include "store/uTypes.h"
#include "uExchangeFormat.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 3;

// Wall time of one lexaro-newbase run in ms; negative when it failed.
double runNewbase(const QStringList& args) {
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(LEXARO_NEWBASE, args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "lexaro-newbase failed: %s\n", p.readAllStandardError().constData());
        return -1;
    }
    return t.nsecsElapsed() / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = LEXARO_STARTER_FILE;
    textfile::LineReader in;
    QString error;
    if (!in.Open(file, &error)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(file), qPrintable(error));
        return 1;
    }
    QList<TeWord> words;
    QString line;
    TeWord w;
    while (in.Next(line))
        if (ParseExchangeLine(line, w) && !w.word.isEmpty())
            words << w;

    std::vector<double> ours, theirs;
    for (int run = 0; run < kRuns; ++run) {
        const QString tag = QString::number(run);
        const double empty = runNewbase({dir.filePath("empty" + tag + ".fdb")});
        const double filled = runNewbase({dir.filePath("ours" + tag + ".fdb"), "--starter", file});
        const QString base = dir.filePath("isql" + tag + ".fdb");
        if (empty < 0 || filled < 0 || runNewbase({base}) < 0)
            return 1;
        QString script = QString("connect '%1' user 'sysdba' password 'plumtrove';\n"
                                 "set autoddl off;\n")
                             .arg(base);
        for (const TeWord& x : words)
            script += IsqlInsert(x, "gen_id(NUMWORD, 1)");
        script += "commit;\n";
        const TIsqlRun isql = RunIsql(dir.filePath("fill" + tag + ".sql"), script);
        if (isql.ms < 0)
            return 1;
        ours.push_back(filled - empty);
        theirs.push_back(isql.ms);
    }
    const double o = median(ours), t = median(theirs);
    std::printf("starter base (%lld words, median of %d runs)\n",
                static_cast<long long>(words.size()), kRuns);
    std::printf("  fill a new base   lexaro-newbase %8.1f ms   isql-fb %8.1f ms   ratio %.2f "
                "(goal <= 2.0)\n",
                o, t, o / t);
    return 0;
}
