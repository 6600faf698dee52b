// Reading words row by row: the exports, the whole base and the statistics.
#include "uDM.h"

#include "uDMPrivate.h"

namespace {
// How a stored flag reads: as "=1" (the program's meaning of a set flag) or as "not
// zero" (what an export writes as "1").
enum class FlagRead { IsOne, NotZero };

// Where the word's columns stand in a statement's result (-1: not selected). A loop
// over many rows finds them once: looking each up by name per row costs as much as
// the fetch itself.
struct WordColumns {
    int n = -1;
    std::array<int, kWordTexts.size()> texts{};
    std::array<int, kWordFlags.size()> flags{};

    explicit WordColumns(const TIBSQL& q) : n(q.FieldIndex(QStringLiteral("N"))) {
        for (size_t k = 0; k < kWordTexts.size(); ++k)
            texts[k] = q.FieldIndex(QString::fromLatin1(kWordTexts[k].column));
        for (size_t k = 0; k < kWordFlags.size(); ++k)
            flags[k] = q.FieldIndex(QString::fromLatin1(kWordFlags[k].column));
    }
};

TeWord readRow(const TIBSQL& q, const WordColumns& c, FlagRead flags) {
    TeWord w;
    if (c.n >= 0)
        w.N = static_cast<int32_t>(q.Fields(c.n).AsInteger());
    for (size_t k = 0; k < kWordTexts.size(); ++k)
        if (const int i = c.texts[k]; i >= 0)
            w.*kWordTexts[k].field = q.Fields(i).AsString();
    for (size_t k = 0; k < kWordFlags.size(); ++k)
        if (const int i = c.flags[k]; i >= 0) {
            const auto& field = q.Fields(i);
            const auto v = field.IsNull() ? 0 : field.AsInteger();
            w.*kWordFlags[k].field = flags == FlagRead::IsOne ? v == 1 : v != 0;
        }
    return w;
}

TeWord readRow(const TIBSQL& q, FlagRead flags) {
    return readRow(q, WordColumns(q), flags);
}
} // namespace

TeWord ReadWordRow(const TIBSQL& q) {
    return readRow(q, FlagRead::IsOne);
}

QString TDM::ExportText(TExportOrder order) {
    switch (order) {
    case TExportOrder::ByWord:
        return QStringLiteral("select * from words order by word");
    case TExportOrder::Unordered:
        return QStringLiteral("select * from words");
    case TExportOrder::ByNumber:
        return QStringLiteral("select * from words order by N");
    case TExportOrder::ThreeColumns:
        return QStringLiteral("select word, transkript, translated from words order by word");
    }
    return {};
}

bool TDM::ExportWords(const QString& sqlText, const std::function<void(const TeWord&)>& row,
                      QString* error) {
    Session s(*this);
    try {
        qExport.Close();
        qExport.SetSQL(sqlText);
        qExport.OpenQuery();
        const WordColumns columns(qExport);
        for (; !qExport.Eof(); qExport.Next())
            row(readRow(qExport, columns, FlagRead::NotZero));
        qExport.Close();
        return true;
    } catch (const EIBError& e) {
        qExport.Close();
        if (error)
            *error = QStringLiteral("qExport.open : ") + e.Message();
        return false;
    }
}

bool TDM::ReadAllWords(QList<TeWord>& words, QString* error) {
    Session s(*this);
    words.clear();
    try {
        qReadAll.OpenQuery();
        for (; !qReadAll.Eof(); qReadAll.Next())
            words << ReadWordRow(qReadAll);
        qReadAll.Close();
        return true;
    } catch (const EIBError& e) {
        qReadAll.Close();
        if (error)
            *error = e.Message();
        return false;
    }
}

bool TDM::ForEachWord(const std::function<void(const TeWord&)>& f, QString* error) {
    Session s(*this);
    try {
        qStatistic.Close();
        qStatistic.OpenQuery();
        for (; !qStatistic.Eof(); qStatistic.Next())
            f(ReadWordRow(qStatistic));
        qStatistic.Close();
        return true;
    } catch (const EIBError& e) {
        qStatistic.Close();
        if (error)
            *error = e.Message();
        return false;
    }
}
