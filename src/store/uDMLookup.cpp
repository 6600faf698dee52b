// Look-ups of words: by their text, by their number, and the base's text limits.
#include "uDM.h"

#include "uDMPrivate.h"

#include <algorithm>
#include <utility>

using namespace dm_private;

// Strips every character with a code up to 0x20 from both ends, so tabs and line breaks go along
// with blanks: "\t fox \n" becomes "fox". Inner blanks stay, as does a no-break space (0xA0). In a
// text of nothing but blanks the first loop brings b up to e, and the result is empty.
QString TrimControl(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 0x20)
        ++b;
    while (e > b && s[e - 1].unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

bool TDM::isWordExist(const QString& word) {
    Session s(*this);
    bool exists = true;
    try {
        dstCheckWord.Close();
        dstCheckWord.ParamByName("word").SetAsString(TrimControl(word));
        dstCheckWord.OpenQuery();
        // One row is enough for the answer, so none is read; duplicates make no difference.
        exists = !dstCheckWord.Eof();
        dstCheckWord.Close();
    } catch (const EIBError&) {
        dstCheckWord.Close();
        exists = true; // a failing check must not let a duplicate through
    }
    return exists;
}

// Takes the engine's equality as it is: "fox" also finds a word stored as "fox ".
TWordLookup TDM::CheckWord(const QString& word) {
    return lookUp(word, false);
}

// Only a word stored with exactly these characters counts, trailing blanks included.
TWordLookup TDM::CheckWordExact(const QString& word) {
    return lookUp(word, true);
}

// Holds the session for rowsLocked, which takes none itself. A failed query comes back with Ok
// false and its message, which tells it apart from a word that is simply absent.
TWordLookup TDM::lookUp(const QString& word, bool exact) {
    Session s(*this);
    const TWordRows rows = rowsLocked(word, exact);
    TWordLookup r;
    r.Ok = rows.Ok;
    r.eMessage = rows.eMessage;
    if (!rows.Words.isEmpty()) {
        r.Found = true;
        // The rows come sorted by N, so of duplicates numbered 7 and 3 the word numbered 3 is
        // returned.
        r.Word = rows.Words.front();
    }
    return r;
}

// Looks up many texts with one prepared statement. Texts without an exact match are left out of
// found; on a failure found is emptied, so a partial result is never returned.
bool TDM::FindStoredWords(const QStringList& texts, QHash<QString, TeWord>& found, QString* error) {
    Session s(*this);
    found.clear();
    const int limit = limits_.Of(&TeWord::word);
    // A "concurrency" transaction keeps one view of the base from its start, so all the texts are
    // checked against the same state even if others commit meanwhile.
    TIBTransaction snapshot(&IBDatabase1, {QStringLiteral("read"), QStringLiteral("concurrency"),
                                           QStringLiteral("nowait")});
    TIBSQL q(&IBDatabase1, &snapshot, QStringLiteral("qStoredWords"));
    q.SetSQL(QStringLiteral("select N, word, verb2, verb3, transkript, transkript2, transkript3, "
                            "translated, note from words where word = :word"));
    try {
        snapshot.StartTransaction();
        for (const QString& t : texts) {
            // A text longer than the column cannot be stored there, so it is not asked for; a
            // repeated text that was already found is not queried again.
            if (t.isEmpty() || CharacterCount(t) > limit || found.contains(t))
                continue;
            q.ParamByName(QStringLiteral("word")).SetAsString(t);
            q.ExecQuery();
            std::optional<TeWord> lowest;
            for (; !q.Eof(); q.Next()) {
                TeWord w = ReadWordRow(q);
                // The engine's equality ignores trailing blanks ('fox ' = 'fox').
                if (w.word == t && (!lowest || w.N < lowest->N))
                    lowest = std::move(w);
            }
            q.Close();
            if (lowest)
                found.insert(t, *lowest);
        }
        snapshot.Commit();
        return true;
    } catch (const EIBError& e) {
        q.Close();
        rollbackQuietly(snapshot);
        found.clear();
        if (error)
            *error = e.Message();
        return false;
    }
}

// Unlike CheckWordExact, gives all the rows that hold the word, so the caller sees duplicates.
TWordRows TDM::CheckWordRows(const QString& word) {
    Session s(*this);
    return rowsLocked(word, true);
}

// The caller must hold the session: the shared statement dstCheckWord is bound, run and possibly
// moved to another transaction here.
TWordRows TDM::rowsLocked(const QString& word, bool exact) {
    TWordRows r;
    // Inside a batch the look-up must see the rows the batch wrote.
    struct Reader {
        TIBQuery& q;
        TIBTransaction* was;
        // Puts the statement's own transaction back on every way out, so later look-ups do not
        // stay tied to the batch.
        ~Reader() { q.Transaction = was; }
    } reader{dstCheckWord, dstCheckWord.Transaction};
    if (batch_.open)
        dstCheckWord.Transaction = &TWThread;
    try {
        dstCheckWord.Close();
        dstCheckWord.ParamByName("word").SetAsString(word);
        dstCheckWord.OpenQuery();
        for (; !dstCheckWord.Eof(); dstCheckWord.Next()) {
            TeWord w = ReadWordRow(dstCheckWord);
            // The engine's equality ignores trailing blanks ('fox ' = 'fox').
            if (!exact || w.word == word)
                r.Words << std::move(w);
        }
        dstCheckWord.Close();
    } catch (const EIBError& e) {
        dstCheckWord.Close();
        // Rows read before the failure are dropped, so a partial list cannot pass for the whole
        // answer.
        r = TWordRows{};
        r.Ok = false;
        r.eMessage = e.Message();
    }
    // lookUp relies on this order when it takes the front row.
    std::sort(r.Words.begin(), r.Words.end(),
              [](const TeWord& a, const TeWord& b) { return a.N < b.N; });
    return r;
}

// Finds stored spellings that differ from the word in case alone: for "Fox", with "Fox", "fox" and
// "FOX" stored, it gives "fox" and "FOX". Each spelling appears once. An empty result may also
// mean a failed query; only the optional failed flag tells the two apart.
QStringList TDM::CaseVariants(const QString& word, bool* failed) {
    const QString trimmed = TrimControl(word);
    QStringList found;
    if (failed)
        *failed = false;
    if (trimmed.isEmpty())
        return found;
    Session s(*this);
    // No index serves a comparison without case; the words alone are read, which
    // takes a few milliseconds even for a large base.
    TIBQuery q(&IBDatabase1, &TR, QStringLiteral("qCaseVariants"));
    try {
        q.SetSQL(QStringLiteral("select word from words where upper(word) = upper(:word)"));
        q.ParamByName("word").SetAsString(trimmed);
        q.OpenQuery();
        for (; !q.Eof(); q.Next()) {
            // Trimmed like the word itself, so a stored "Fox " is not reported as a variant of
            // "Fox".
            const QString stored = TrimControl(q.Fields(0).AsString());
            if (stored != trimmed && stored.compare(trimmed, Qt::CaseInsensitive) == 0 &&
                !found.contains(stored))
                found << stored;
        }
        q.Close();
    } catch (const EIBError& e) {
        q.Close();
        if (failed)
            *failed = true;
        found.clear();
    }
    return found;
}

TTextLimits TDM::TextLimits() {
    Session s(*this);
    return limits_;
}

// An older base may have narrower columns than a new one; what it holds is read
// from the engine's own tables. Anything unreadable keeps the new base's widths.
void TDM::readTextLimitsLocked() {
    // Starts from the defaults, so a column the query does not return keeps its default width.
    limits_ = TTextLimits{};
    TIBTransaction tr(&IBDatabase1, kReadOptions);
    try {
        tr.StartTransaction();
        TIBQuery q(&IBDatabase1, &tr, QStringLiteral("qTextLimits"));
        q.SetSQL(QStringLiteral(
            "select trim(rf.rdb$field_name), f.rdb$character_length from rdb$relation_fields rf "
            "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
            "where rf.rdb$relation_name = 'WORDS'"));
        q.ExecQuery();
        for (; !q.Eof(); q.Next()) {
            const QString column = q.Fields(0).AsString();
            const qint64 length = q.Fields(1).AsInteger();
            // Columns outside kWordTexts match nothing and are passed over. The cap of 1 << 20
            // (1048576) keeps the length within an int.
            for (size_t i = 0; i < kWordTexts.size(); ++i)
                if (column.compare(QLatin1String(kWordTexts[i].column), Qt::CaseInsensitive) == 0 &&
                    length > 0)
                    limits_.Length[i] = static_cast<int>(std::min<qint64>(length, 1 << 20));
        }
        q.Close();
        tr.Commit();
    } catch (const EIBError&) {
        rollbackQuietly(tr);
        // Some widths may already have been replaced when the error came; all go back to the
        // defaults together.
        limits_ = TTextLimits{};
    }
}

TWordLookup TDM::ReadWordByN(int32_t N) {
    Session s(*this);
    return readWordLocked(N, TR);
}

// The caller holds the session and picks the transaction, which decides what state of the word is
// seen. Back returns the statement to its former transaction even after an error.
TWordLookup TDM::readWordLocked(int32_t N, TIBTransaction& tr) {
    // The prepared statement serves any transaction of its connection.
    struct Back {
        TIBQuery& q;
        TIBTransaction* was;
        ~Back() { q.Transaction = was; }
    } back{qWordByN, qWordByN.Transaction};
    qWordByN.Transaction = &tr;
    TWordLookup r;
    try {
        qWordByN.Close();
        qWordByN.ParamByName("N").SetAsInteger(N);
        qWordByN.OpenQuery();
        // No row is not an error: Found is false while Ok is left untouched.
        r.Found = !qWordByN.Eof();
        if (r.Found)
            r.Word = ReadWordRow(qWordByN);
        qWordByN.Close();
    } catch (const EIBError& e) {
        qWordByN.Close();
        r.Ok = false;
        r.eMessage = QStringLiteral("qWordByN.Open : ") + e.Message();
    }
    return r;
}
