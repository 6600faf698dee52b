// Dictionary look-ups: 10,000 words of the frequency list, half of them forms ("went",
// "asked"), found in the program's dictionary file against a bare hash of the same
// words in memory, same run. Each word is looked up many times in a row and the
// median of the per-word times is compared.
#include "BenchBase.h"
#include "uDictionary.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>

#include <cstdio>
#include <vector>

namespace {

constexpr int kEach = 64; // look-ups of one word per timing
constexpr int kWords = 10000;

template <typename F> double perWord(const QString& w, F&& find) {
    QElapsedTimer t;
    t.start();
    int sink = 0;
    for (int i = 0; i < kEach; ++i)
        sink += find(w);
    const double ns = double(t.nsecsElapsed()) / kEach;
    return sink == -kEach * 2 ? -ns : ns; // keeps the calls from being optimised away
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TDictionary dict;
    QString error;
    QElapsedTimer open;
    open.start();
    if (!dict.Open(QStringLiteral(LEXARO_DICTIONARY_FILE), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const double openMs = open.nsecsElapsed() / 1e6;
    QFile f(QStringLiteral(LEXARO_FREQUENCIES));
    if (!f.open(QIODevice::ReadOnly))
        return 1;
    QStringList bases, forms;
    while (!f.atEnd() && (bases.size() < kWords / 2 || forms.size() < kWords / 2)) {
        const QString word = QString::fromUtf8(f.readLine()).section(QLatin1Char('\t'), 0, 0);
        const TDictHit hit = dict.Find(word);
        if (!hit.Found())
            continue;
        QStringList& list = hit.IsForm() ? forms : bases;
        if (list.size() < kWords / 2)
            list << word;
    }
    const QStringList words = bases + forms;
    QHash<QString, int> bare;
    for (const QString& w : words)
        bare.insert(w, dict.Find(w).entry);

    std::vector<double> ours, theirs, ratio;
    for (const QString& w : words) {
        const double a = perWord(w, [&](const QString& x) { return dict.Find(x).entry; });
        const double b = perWord(w, [&](const QString& x) { return bare.value(x, -1); });
        ours.push_back(a);
        theirs.push_back(b);
    }
    const double o = Median(ours), t = Median(theirs);
    const std::vector<double> oursBases(ours.begin(), ours.begin() + bases.size()),
        oursForms(ours.begin() + bases.size(), ours.end());
    std::printf(
        "dictionary look-up: %d words (%d forms), median %.0f ns per word vs a bare hash "
        "%.0f ns -> ratio %.2f (target <= 3); headwords %.0f ns, forms %.0f ns; opening and "
        "checking the file %.1f ms\n",
        int(words.size()), int(forms.size()), o, t, o / t, Median(oursBases), Median(oursForms),
        openMs);
    return 0;
}
