// Learned marks and collections of words, and the list files written from them.
#include "uDM.h"

#include "uDMPrivate.h"

#include "platform/textfile/TextFile.h"

#include <QFileInfo>

using namespace dm_private;

namespace {

// The number becomes part of a column name (theme1 to theme3), which a statement parameter cannot
// supply, so setTheme, WriteTheme, ClearTheme and SaveThemeToFile ask here before they build their
// SQL.
bool validCollection(int k) {
    return k >= 1 && k <= 3;
}

QString outOfRange(int k) {
    return QStringLiteral("collection number %1 is not 1, 2 or 3").arg(k);
}

} // namespace

// Splits the rows that hold the word into those already hidden, which are only counted, and the
// rest, which are marked by number. With three rows of one text and one of them hidden, Already is
// 1 and Marked becomes 2.
TMarkOutcome TDM::MarkWordAsLearned(const QString& word) {
    Session s(*this);
    TMarkOutcome out;
    const TWordRows rows = rowsLocked(word, true);
    if (!rows.Ok) {
        out.Ok = false;
        out.eMessage = rows.eMessage;
        return out;
    }
    QList<int32_t> unlearned;
    for (const TeWord& w : rows.Words)
        if (w.hidden)
            ++out.Already;
        else
            unlearned << w.N;
    // A word with no rows, or with learned rows only, needs no write, so it returns before the
    // batch check and is not refused while an import runs.
    if (unlearned.isEmpty())
        return out;
    TResult busy;
    if (refusedByBatch(TW, busy)) {
        out.Ok = false;
        out.eMessage = busy.eMessage;
        return out;
    }
    // By number: the word's own statement would also mark "fox " for "fox".
    try {
        // One transaction covers all the rows: if the second update fails, the first is rolled
        // back with it.
        TW.StartTransaction();
        for (const int32_t n : unlearned) {
            qMarkAsLearned.ParamByName("N").SetAsInteger(n);
            qMarkAsLearned.ParamByName("hidden").SetAsInteger(1);
            qMarkAsLearned.ExecQuery();
        }
        TW.Commit();
        // Set only after the commit, so a failed attempt does not report rows as marked.
        out.Marked = static_cast<int>(unlearned.size());
    } catch (const EIBError& e) {
        rollbackQuietly(TW);
        out.Ok = false;
        out.eMessage = execPrefix(qMarkAsLearned) + e.Message();
    }
    return out;
}

TResult TDM::MarkAsLearned(int32_t N) {
    Session s(*this);
    return runWrite(qMarkAsLearned, TW, N, execPrefix(qMarkAsLearned), [&](TIBSQL& q) {
        q.ParamByName("N").SetAsInteger(N);
        q.ParamByName("hidden").SetAsInteger(1);
    });
}

TResult TDM::UnMarkAsLearned(int32_t N) {
    Session s(*this);
    return runWrite(qMarkAsLearned, TW, N, execPrefix(qMarkAsLearned), [&](TIBSQL& q) {
        q.ParamByName("N").SetAsInteger(N);
        // Unmarking stores null rather than 0. The readers accept both as not learned: isLearned
        // tests for 1, and the schedule's queries take null or 0.
        q.ParamByName("hidden").Clear();
    });
}

TResult TDM::UnMarAllkAsLearned() {
    Session s(*this);
    return runWrite(qMarkAllAsUnLearned, TW, -1, execPrefix(qMarkAllAsUnLearned),
                    [](TIBSQL& q) { q.ParamByName("hidden").Clear(); });
}

TResult TDM::MarkAllAsLearned() {
    Session s(*this);
    return runWrite(qMarkAllAsLearned, TW, -2, execPrefix(qMarkAllAsLearned), [](TIBSQL&) {});
}

// Looks at the first row the query returns, so that row decides for a text stored more than once.
// An error also answers false; the message shown is what tells it from a word not learned.
bool TDM::isLearned(const QString& w) {
    if (w.isEmpty())
        return false;
    Session s(*this);
    bool learned = false;
    try {
        qExtractHidden.Close();
        qExtractHidden.ParamByName("word").SetAsString(w);
        qExtractHidden.OpenQuery();
        if (!qExtractHidden.Eof()) {
            const TIBField h = qExtractHidden.FieldByName("hidden");
            learned = !h.IsNull() && h.AsInteger() == 1;
        }
        qExtractHidden.Close();
    } catch (const EIBError& e) {
        qExtractHidden.Close();
        showMessage(e.Message());
        learned = false;
    }
    return learned;
}

// Adding binds 1 and removing binds null, through flag(), so one statement text serves both
// directions for a collection.
TResult TDM::setTheme(int32_t N, int k, bool add) {
    Session s(*this);
    const QString prefix = execPrefix(qAddWordToTheme);
    if (!validCollection(k)) {
        TResult r;
        r.N = N;
        r.eMessage = prefix + outOfRange(k);
        return r;
    }
    qAddWordToTheme.SetSQL(QStringLiteral("update words set theme%1=:theme where N=:N").arg(k));
    return runWrite(qAddWordToTheme, TW, N, prefix, [&](TIBSQL& q) {
        q.ParamByName("N").SetAsInteger(N);
        q.ParamByName("theme").SetValue(flag(add));
    });
}

TResult TDM::AddWordToTheme(int32_t N, uint16_t k) {
    return setTheme(N, k, true);
}

TResult TDM::RemoveWordFromTheme(int32_t N, uint16_t k) {
    return setTheme(N, k, false);
}

// Only puts words into a collection and runs in TWThread, while setTheme works in TW and can also
// take a word out.
TResult TDM::WriteTheme(int32_t N, int k) {
    Session s(*this);
    const QString prefix = execPrefix(qWriteTheme);
    if (!validCollection(k)) {
        TResult r;
        r.N = N;
        r.eMessage = prefix + outOfRange(k);
        return r;
    }
    // The text changes only with the collection, so a whole import runs one prepared statement.
    const QString text = QStringLiteral("update words\nset\ntheme%1=:theme\nwhere N=:N").arg(k);
    if (qWriteTheme.SQL() != text)
        qWriteTheme.SetSQL(text);
    return runWrite(qWriteTheme, TWThread, N, prefix, [&](TIBSQL& q) {
        q.ClearParams();
        q.ParamByName("N").SetAsInteger(N);
        q.ParamByName("theme").SetAsInteger(1);
    });
}

TResult TDM::ClearTheme(int k) {
    Session s(*this);
    const QString prefix = execPrefix(qClearTheme);
    if (!validCollection(k)) {
        TResult r;
        r.eMessage = prefix + outOfRange(k);
        return r;
    }
    // The condition limits the update to the collection's members. For k = 2 it clears theme2
    // where Theme2 is 1 and leaves the other rows alone.
    qClearTheme.SetSQL(QStringLiteral("update words\nset theme%1=:theme\nwhere Theme%1=1").arg(k));
    return runWrite(qClearTheme, TWThread, -1, prefix,
                    [](TIBSQL& q) { q.ParamByName("theme").Clear(); });
}

// The caller holds the session, closes q and gives it its SQL first. The words are all read before
// the file is touched, so a failed query leaves an existing list file as it was.
TResult TDM::saveWordList(TIBQuery& q, const QString& fileName, const QString& prefix) {
    TResult r;
    try {
        QStringList words;
        q.OpenQuery();
        for (; !q.Eof(); q.Next()) {
            const QString w = q.FieldByName("word").AsString();
            if (!w.isEmpty())
                words << w;
        }
        q.Close();
        const QString target = textfile::ChangeFileExt(fileName, QStringLiteral(".txt"));
        QString error;
        // A file error is thrown as EIBError so that it takes the same path as a database error:
        // query closed, prefix added, Ok false.
        if (!textfile::WriteLines(target, words, &error))
            throw EIBError(QStringLiteral("cannot write \"%1\": %2")
                               .arg(QFileInfo(target).absoluteFilePath(), error));
        r.Ok = true;
    } catch (const EIBError& e) {
        // The exception may have come while rows were still being read, so the query is closed
        // here as well.
        q.Close();
        r.Ok = false;
        r.eMessage = prefix + e.Message();
    }
    return r;
}

TResult TDM::SaveThemeToFile(const QString& fileName, uint16_t k) {
    Session s(*this);
    const QString prefix = QStringLiteral("qTheme.open : ");
    // The query is closed before its text changes, since a former use may have left it open.
    qTheme.Close();
    if (!validCollection(k)) {
        TResult r;
        r.eMessage = prefix + outOfRange(k);
        return r;
    }
    qTheme.SetSQL(QStringLiteral("select word from words where theme%1=1").arg(k));
    return saveWordList(qTheme, fileName, prefix);
}

TResult TDM::SaveLearned(const QString& fileName) {
    Session s(*this);
    qAllLearnedWords.Close();
    return saveWordList(qAllLearnedWords, fileName, QStringLiteral("qAllLearnedWords.open : "));
}
