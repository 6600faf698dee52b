// The run-time dictionary's entries, made by the same reading of Mueller's articles
// as the starter words, so a word filled from the dictionary reads as its starter row.
#include "uStarterBase.h"

#include <QSet>

#include <algorithm>

QList<TDictEntry> TStarterBase::DictionaryEntries(const QList<TFrequencyRow>& rows,
                                                  QList<TDictForm>* forms, TStarterCounts* counts) {
    TStarterCounts ignored;
    if (!counts)
        counts = &ignored;
    const QList<TCandidate> candidates = Candidates(rows, counts);
    QList<TDictEntry> entries;
    QHash<QString, int> entryOf;      // lower-case spelling -> entry
    QHash<QString, QString> spelling; // index key -> lower-case spelling of its entry
    QSet<QString> done;
    // The entry of an index key, made on first use; -1 when the key gives no word.
    const auto entry = [&](const QString& key) {
        if (done.contains(key)) {
            const auto s = spelling.constFind(key);
            return s == spelling.constEnd() ? -1 : entryOf.value(*s, -1);
        }
        done.insert(key);
        TDictEntry e;
        e.word = Word(key, &e.senses, &e.level);
        const QString lower = e.word.word.toLower();
        if (lower.isEmpty())
            return -1;
        spelling.insert(key, lower);
        if (const auto it = entryOf.constFind(lower); it != entryOf.constEnd())
            return *it;
        entryOf.insert(lower, int(entries.size()));
        entries << e;
        return int(entries.size()) - 1;
    };

    // Ranked as Select ranks the starter words: a spelling met again keeps its first rank.
    int rank = 0;
    for (const TCandidate& c : candidates) {
        const qsizetype before = entries.size();
        const int i = entry(c.key);
        if (i < 0 || i != before)
            continue;
        TDictEntry& e = entries[i];
        e.rank = ++rank;
        e.count = c.count;
        SetDictionaryFlags(e.word, e.rank, e.level);
    }

    QStringList headwords = dict_.Headwords();
    std::sort(headwords.begin(), headwords.end());
    QList<TDictForm> pointers; // the dictionary's own forms, to their index keys
    for (const QString& key : headwords) {
        const TLookup l = Lookup(key);
        if (l.kind == TKind::Word)
            entry(key);
        else if (l.kind == TKind::Form)
            pointers.append({key, l.base});
    }

    QList<TDictForm> out;
    // A form may point to another form ("gotten" -> "got" -> "get"): followed a few steps.
    for (const TDictForm& p : pointers) {
        QString base = p.base;
        for (int step = 0; step < 4 && !base.isEmpty(); ++step) {
            const QString key = IndexKey(base);
            if (key.isEmpty())
                break;
            const TLookup l = Lookup(key);
            if (l.kind == TKind::Word) {
                if (entry(key) >= 0)
                    out.append({p.form, spelling.value(key)});
                break;
            }
            base = l.kind == TKind::Form ? l.base : QString();
        }
    }
    // The rows' regular forms ("asked", "studies") and the forms the dictionary files
    // under another spelling: each row that counts for another headword.
    TStarterCounts again;
    for (const TFrequencyRow& row : rows) {
        const QString lower = row.word.toLower();
        if (entryOf.contains(lower))
            continue;
        const QString key = CountsFor(lower, &again);
        if (key.isEmpty() || key == lower || !spelling.contains(key))
            continue;
        out.append({lower, spelling.value(key)});
    }
    if (forms)
        *forms = out;
    return entries;
}
