#include "uDictionary.h"

#include "store/uFunctions.h"

struct TDictionary::TData {};

TDictionary::TDictionary() = default;
TDictionary::~TDictionary() = default;

bool TDictionary::Open(const QString& path, QString* error) {
    *error = QStringLiteral("cannot read %1").arg(path);
    return false;
}
bool TDictionary::IsOpen() const {
    return false;
}
TDictHit TDictionary::Find(QStringView) const {
    return {};
}
TDictEntry TDictionary::Entry(int) const {
    return {};
}
QString TDictionary::Key(int) const {
    return {};
}
qint64 TDictionary::Count(int) const {
    return 0;
}
int TDictionary::EntryCount() const {
    return 0;
}
QList<int> TDictionary::RankOrder() const {
    return {};
}
qint64 TDictionary::CorpusTotal() const {
    return 0;
}

bool WriteDictionary(const QString&, const QList<TDictEntry>&, const QList<TDictForm>&, qint64,
                     QString* error) {
    *error = QStringLiteral("not written");
    return false;
}

void SetDictionaryFlags(TeWord& w, int rank, TCefrLevel level) {
    const bool ranked = rank > 0;
    SetRankFlags(w, ranked && rank > 3000 && rank <= 5000, ranked && rank > 2000 && rank <= 3000,
                 ranked && rank > 1000 && rank <= 2000, ranked && rank > 500 && rank <= 1000,
                 ranked && rank > 200 && rank <= 500, ranked && rank > 100 && rank <= 200,
                 ranked && rank <= 100);
    using L = TCefrLevel;
    SetLevelFlags(w, level == L::A1, level == L::A2, level == L::B1, level == L::B2, level == L::C1,
                  level == L::C2);
}

// "stopped", "running": a doubled consonant; "hoped": a lost "e".
QStringList RegularBases(const QString& w) {
    QStringList out;
    if (w.size() < 4)
        return out;
    const auto isVowel = [](QChar c) { return QStringLiteral("aeiou").contains(c); };
    const auto stems = [&](const QString& stem) {
        QStringList s;
        if (stem.size() >= 3 && stem.back() == stem[stem.size() - 2] &&
            !QStringLiteral("aeiouls").contains(stem.back()))
            return QStringList{stem, stem.chopped(1)}; // "buzzing"; "stopped", "running"
        const bool lostE =
            stem.size() >= 2 && !isVowel(stem.back()) && isVowel(stem[stem.size() - 2]);
        if (lostE)
            s << stem + QLatin1Char('e') << stem;
        else
            s << stem << stem + QLatin1Char('e');
        return s;
    };
    if (w.endsWith(QLatin1String("ies")) || w.endsWith(QLatin1String("ied")))
        out << w.chopped(3) + QLatin1Char('y');
    if (w.endsWith(QLatin1Char('s')) && !w.endsWith(QLatin1String("ss"))) {
        out << w.chopped(1);
        if (w.endsWith(QLatin1String("es")))
            out << w.chopped(2);
    }
    if (w.endsWith(QLatin1String("ed")))
        out << stems(w.chopped(2));
    if (w.endsWith(QLatin1String("ing"))) {
        const QString stem = w.chopped(3);
        if (stem.endsWith(QLatin1Char('y')))
            out << stem.chopped(1) + QLatin1String("ie"); // "lying"
        out << stems(stem);
    }
    out.removeDuplicates();
    return out;
}
