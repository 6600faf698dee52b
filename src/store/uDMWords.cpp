// Word writes: adding, editing and deleting words, and the words of a replacement.
#include "uDM.h"

#include "uDMPrivate.h"

using namespace dm_private;

namespace {

// Both a null and an empty string are stored as NULL.
QVariant nullText(const QString& s) {
    return s.isEmpty() ? QVariant() : QVariant(s);
}
// The counterpart of nullText: a null string becomes an empty one, so the column gets '' and not
// NULL.
QVariant plainText(const QString& s) {
    return QVariant(s.isNull() ? QString("") : s);
}

void setParam(TIBSQL& q, const char* name, const QVariant& v) {
    q.ParamByName(QString::fromLatin1(name)).SetValue(v);
}

// Decides how bindWord stores empty texts: Plain as '', Null as NULL.
enum class Texts { Plain, Null };

// Binds every column of the full insert or update from the word.
void bindWord(TIBSQL& q, const TeWord& W, Texts texts, bool withHidden) {
    // N is not bound here; each caller does that, as some draw a new number and others pass the
    // word's own.
    for (const auto& t : kWordTexts) {
        const QString& value = W.*t.field;
        // The word column is kept out of the NULL rule, so an empty word is sent as '' even with
        // Texts::Null.
        const bool nullable = texts == Texts::Null && QLatin1String(t.column) != "word";
        setParam(q, t.column, nullable ? nullText(value) : plainText(value));
    }
    for (const auto& f : kWordFlags) {
        // Without withHidden the learned mark is not bound at all, so it suits statements that
        // leave that column alone.
        if (f.field == &TeWord::hidden && !withHidden)
            continue;
        setParam(q, f.column, flag(W.*f.field));
    }
}

// A value the table cannot take fails its own statement only; anything else (disk,
// connection, locks, a damaged page) is the base's.
bool rowFault(const EIBError& e) {
    switch (e.SqlCode()) {
    case 0:    // refused before the engine was asked (a text too long to send)
    case -303: // conversion error, string truncation
    case -413: // conversion error
    case -802: // arithmetic exception, string truncation
    case -625: // a value that may not be null
    case -297: // a check
    case -803: // a duplicate in a unique index
    case -530: // a foreign key
        return true;
    // A code that is not listed counts as the base's fault, and the callers then report it as
    // Fatal.
    default:
        return false;
    }
}

} // namespace

// Gives the other users of dm_private the same binding that AddNewWord uses; N is still theirs to
// bind.
void dm_private::BindNewWord(TIBSQL& q, const TeWord& w) {
    bindWord(q, w, Texts::Plain, false);
}

// While a batch is open, only writes through TWThread may go on. The others get the busy message
// in r and must return it without starting a transaction; when the result is false, r is
// untouched.
bool TDM::refusedByBatch(const TIBTransaction& tr, TResult& r) const {
    if (!batch_.open || &tr == &TWThread)
        return false;
    r.Ok = false;
    r.eMessage = QString::fromUtf8(kBatchBusy);
    return true;
}

// The common path of the single-statement writes: refuse if a batch is in the way, start a
// transaction, bind, execute, commit. Outside a batch each call commits on its own, even on
// TWThread. Inside one, TWThread's transaction is neither started, committed nor rolled back here,
// so whoever opened the batch decides about its rows.
TResult TDM::runWrite(TIBSQL& q, TIBTransaction& tr, int32_t n, const QString& prefix,
                      const Binder& bind) {
    TResult r;
    r.Ok = false;
    r.N = n;
    if (refusedByBatch(tr, r))
        return r;
    // Inside a batch the statement joins its transaction; a failed statement is undone
    // alone by the engine and the batch goes on.
    const bool own = !(batch_.open && &tr == &TWThread);
    try {
        if (own)
            tr.StartTransaction();
        // Binding is inside the try on purpose: a text refused for its length, or an error while
        // drawing a number, is reported like a failed statement and the transaction is rolled
        // back.
        bind(q);
        q.ExecQuery();
        if (own)
            tr.Commit();
        r.Ok = true;
    } catch (const EIBError& e) {
        r.Ok = false;
        // Fatal tells the caller whether to go on. A duplicate (-803) concerns this word alone and
        // leaves it false; a lost connection sets it to true.
        r.Fatal = !rowFault(e);
        if (own)
            rollbackQuietly(tr);
        r.eMessage = prefix + e.Message();
    }
    return r;
}

// The number is drawn in the binder, so a write refused by a batch uses none up. N of the result
// is the drawn number, or -1 if the call ended before the draw; it may be set although the insert
// failed, so Ok has to be checked first.
TResult TDM::AddNewWord(const TeWord& W) {
    Session s(*this);
    int32_t drawn = -1;
    TResult r = runWrite(qNewWord, TW, -1, execPrefix(qNewWord), [&](TIBSQL& q) {
        bindWord(q, W, Texts::Plain, false);
        drawn = nextNumLocked();
        q.ParamByName("N").SetAsInteger(drawn);
    });
    r.N = drawn;
    return r;
}

// Pulls words from next until it returns false and inserts them in one transaction. It is all or
// nothing: N is the count of words added, and an error rolls back the earlier ones too and leaves
// N at 0.
TResult TDM::AddNewWords(const std::function<bool(TeWord&)>& next) {
    Session s(*this);
    // The number comes from the generator inside the insert itself: one statement per
    // word and one commit for all of them.
    TIBSQL q(&IBDatabase1, &TW, "qNewWords");
    QString text = insertText();
    // Depends on the exact wording of insertText. If its values list began differently, the
    // replacement would find nothing and :N would remain a parameter that nobody binds.
    text.replace(QStringLiteral("values (:N, "), QStringLiteral("values (gen_id(NUMWORD, 1), "));
    q.SetSQL(text);
    TResult r;
    r.Ok = false;
    r.N = 0;
    if (refusedByBatch(TW, r))
        return r;
    int32_t added = 0;
    try {
        TW.StartTransaction();
        // One object serves all the calls, so next has to set or reset every field; otherwise
        // values of the previous word would be stored again.
        TeWord w;
        while (next(w)) {
            bindWord(q, w, Texts::Plain, false);
            q.ExecQuery();
            ++added;
        }
        TW.Commit();
        r.Ok = true;
        r.N = added;
    } catch (const EIBError& e) {
        rollbackQuietly(TW);
        r.eMessage = execPrefix(q) + e.Message();
    }
    return r;
}

// Adds the words whose exact text is not stored yet, all in one transaction. In outcome.Numbers,
// which runs parallel to words, a positive value is the new N, 0 means already stored and -1 means
// not written. A text that occurs twice in the list is added once, because the second look-up sees
// the row just inserted by the same transaction.
TResult TDM::AddWordsOnce(const QList<TeWord>& words, TListAddOutcome& outcome) {
    Session s(*this);
    outcome = TListAddOutcome{};
    outcome.Numbers.fill(-1, words.size());
    TResult r;
    r.Ok = false;
    r.N = 0;
    if (refusedByBatch(TW, r))
        return r;
    // The write transaction reserves the table ("consistency"): no other writer can add
    // the same text between the look-up and the insert.
    TIBSQL stored(&IBDatabase1, &TW, QStringLiteral("qListStored"));
    stored.SetSQL(QStringLiteral("select N, word from words where word = :word"));
    TIBSQL gen(&IBDatabase1, &TW, QStringLiteral("qListGen"));
    gen.SetSQL(QStringLiteral("select gen_id(NUMWORD, 1) from rdb$database"));
    TIBSQL insert(&IBDatabase1, &TW, QStringLiteral("qListWord"));
    insert.SetSQL(insertText());
    const int wordLimit = limits_.Of(&TeWord::word);
    int i = 0;
    try {
        TW.StartTransaction();
        for (; i < words.size(); ++i) {
            const TeWord& w = words[i];
            bool already = false;
            // A text longer than the column equals no stored word.
            if (CharacterCount(w.word) <= wordLimit) {
                stored.ParamByName(QStringLiteral("word")).SetAsString(w.word);
                stored.ExecQuery();
                // The engine's equality ignores trailing blanks.
                for (; !stored.Eof() && !already; stored.Next())
                    already = stored.Fields(1).AsString() == w.word;
                stored.Close();
            }
            if (already) {
                outcome.Numbers[i] = 0;
                ++outcome.Already;
                continue;
            }
            // Drawn only for a word that will be inserted. Generators stand outside transactions,
            // so the numbers drawn before a rollback are not given back and leave a gap.
            gen.ExecQuery();
            const auto n = static_cast<int32_t>(gen.Fields(0).AsInteger());
            gen.Close();
            bindWord(insert, w, Texts::Plain, false);
            insert.ParamByName(QStringLiteral("N")).SetAsInteger(n);
            insert.ExecQuery();
            outcome.Numbers[i] = n;
            ++outcome.Added;
        }
        TW.Commit();
        r.Ok = true;
        r.N = outcome.Added;
    } catch (const EIBError& e) {
        stored.Close();
        gen.Close();
        rollbackQuietly(TW);
        r.Fatal = !rowFault(e);
        r.eMessage = e.Message();
        // i is declared outside the try for this line. It names the word being handled when the
        // error came; after the loop it equals words.size(), so a failed commit gives -1, as no
        // single word is to blame.
        outcome.FailedAt = i < words.size() ? i : -1;
        // The rollback undid the whole list, so the counts and numbers gathered so far no longer
        // describe anything stored.
        outcome.Added = 0;
        outcome.Already = 0;
        outcome.Numbers.fill(-1, words.size());
    }
    return r;
}

// Writes the word at once, with no check for changes made by others; BeginWordEdit and
// SaveWordEdit are the pair that reports a conflict. The learned mark is not written.
TResult TDM::EditWord(const TeWord& W) {
    Session s(*this);
    return runWrite(qEditWord, TW, W.N, execPrefix(qEditWord), [&](TIBSQL& q) {
        q.ParamByName("N").SetAsInteger(W.N);
        bindWord(q, W, Texts::Plain, false);
    });
}

// Opens TEdit and reads the word in it. When the word is found, the transaction stays open after
// the return and has to be ended by SaveWordEdit or CancelWordEdit.
TWordLookup TDM::BeginWordEdit(int32_t N) {
    Session s(*this);
    TWordLookup out;
    // An edit that was begun and never ended is dropped first, so there is one open edit at most.
    rollbackQuietly(TEdit);
    if (batch_.open) {
        out.Ok = false;
        out.eMessage = QString::fromUtf8(kBatchBusy);
        return out;
    }
    try {
        TEdit.StartTransaction();
    } catch (const EIBError& e) {
        out.Ok = false;
        out.eMessage = QStringLiteral("TEdit.StartTransaction : ") + e.Message();
        return out;
    }
    out = readWordLocked(N, TEdit);
    if (!out.Ok || !out.Found)
        rollbackQuietly(TEdit);
    return out;
}

// Ends the edit begun by BeginWordEdit. On a conflict with another writer, Ok stays false and the
// outcome also says whether the word was deleted or what it holds now, so the caller can offer a
// choice. After any error TEdit is rolled back, and a new attempt needs BeginWordEdit again.
TWordEditOutcome TDM::SaveWordEdit(const TeWord& W) {
    Session s(*this);
    TWordEditOutcome out;
    out.Result.N = W.N;
    if (!TEdit.InTransaction()) {
        out.Result.eMessage = QStringLiteral("qEditWord : no edit was begun");
        return out;
    }
    try {
        // qEditWord is shared with EditWord, which runs it in TW. It is lent to TEdit for this one
        // statement and has to be handed back on both the normal and the error path.
        qEditWord.Transaction = &TEdit;
        qEditWord.ParamByName("N").SetAsInteger(W.N);
        bindWord(qEditWord, W, Texts::Plain, false);
        qEditWord.ExecQuery();
        qEditWord.Transaction = &TW;
        TEdit.Commit();
        out.Result.Ok = true;
        return out;
    } catch (const EIBError& e) {
        qEditWord.Transaction = &TW;
        rollbackQuietly(TEdit);
        out.Result.eMessage = execPrefix(qEditWord) + e.Message();
        out.Result.Fatal = !rowFault(e);
        // Only a conflict is worth the second read; for other errors the message is enough.
        if (!e.UpdateConflict())
            return out;
    }
    // Someone else's change came first: what is stored now, read afresh.
    const TWordLookup now = readWordLocked(W.N, TR);
    if (!now.Ok) {
        out.Result.eMessage += QLatin1Char('\n') + now.eMessage;
        return out;
    }
    out.Conflict = true;
    out.Deleted = !now.Found;
    out.Stored = now.Word;
    return out;
}

void TDM::CancelWordEdit() {
    Session s(*this);
    rollbackQuietly(TEdit);
}

// Writes only the translation and the transcription, with empty texts as ''.
// EditWordFrom3ColThread runs the same statement but stores empty texts as NULL.
TResult TDM::ShortEditWord(const TeWord& W) {
    Session s(*this);
    return runWrite(qEditWordThreadShort, TWThread, W.N, execPrefix(qEditWordThreadShort),
                    [&](TIBSQL& q) {
                        q.ParamByName("N").SetAsInteger(W.N);
                        q.ParamByName("translated").SetValue(plainText(W.translated));
                        q.ParamByName("transkript").SetValue(plainText(W.transkript));
                    });
}

TResult TDM::SecondShortEditWord(const TeWord& W) {
    Session s(*this);
    return runWrite(qEditSecondImport, TWThread, W.N, execPrefix(qEditSecondImport),
                    [&](TIBSQL& q) {
                        // The statement is kept between calls; clearing it makes sure that no
                        // value of the previous word is left over. The other import writes below
                        // do the same.
                        q.ClearParams();
                        q.ParamByName("N").SetAsInteger(W.N);
                        q.ParamByName("translated").SetValue(plainText(W.translated));
                        q.ParamByName("transkript").SetValue(plainText(W.transkript));
                        q.ParamByName("noun").SetValue(flag(W.noun));
                        q.ParamByName("verb").SetValue(flag(W.verb));
                        q.ParamByName("adjective").SetValue(flag(W.adjective));
                        q.ParamByName("adverb").SetValue(flag(W.adverb));
                        q.ParamByName("pverb").SetValue(flag(W.pverb));
                        q.ParamByName("phr").SetValue(flag(W.phr));
                    });
}

TResult TDM::EditWordFromThread(const TeWord& W) {
    Session s(*this);
    return runWrite(qEditFromThread, TWThread, W.N, execPrefix(qEditFromThread), [&](TIBSQL& q) {
        q.ClearParams();
        q.ParamByName("N").SetAsInteger(W.N);
        // Of the full writes here, this is the one that also sets the learned mark.
        bindWord(q, W, Texts::Null, true);
    });
}

TResult TDM::EditWordFrom3ColThread(const TeWord& W) {
    Session s(*this);
    return runWrite(qEditWordThreadShort, TWThread, W.N, execPrefix(qEditWordThreadShort),
                    [&](TIBSQL& q) {
                        q.ClearParams();
                        q.ParamByName("N").SetAsInteger(W.N);
                        q.ParamByName("translated").SetValue(nullText(W.translated));
                        q.ParamByName("transkript").SetValue(nullText(W.transkript));
                    });
}

// The import's counterpart of AddNewWord: it goes through TWThread, so it can run inside a batch,
// and it stores empty texts other than the word as NULL.
TResult TDM::AddNewFromThread(const TeWord& W) {
    Session s(*this);
    int32_t drawn = -1;
    TResult r = runWrite(qNewFromThread, TWThread, -1, execPrefix(qNewFromThread), [&](TIBSQL& q) {
        q.ClearParams();
        bindWord(q, W, Texts::Null, false);
        drawn = nextNumLocked();
        q.ParamByName("N").SetAsInteger(drawn);
    });
    r.N = drawn;
    return r;
}

TResult TDM::AddNewFromThread3Col(const TeWord& W) {
    Session s(*this);
    // Left before runWrite, so an empty word uses up no number.
    if (W.word.isEmpty())
        return TResult{};
    int32_t drawn = -1;
    TResult r =
        runWrite(qNewWordThread3Col, TWThread, -1, execPrefix(qNewWordThread3Col), [&](TIBSQL& q) {
            q.ClearParams();
            q.ParamByName("word").SetValue(nullText(W.word));
            q.ParamByName("transkript").SetValue(nullText(W.transkript));
            q.ParamByName("translated").SetValue(nullText(W.translated));
            drawn = nextNumLocked();
            q.ParamByName("N").SetAsInteger(drawn);
        });
    r.N = drawn;
    return r;
}

TResult TDM::WriteRankingTop(const TeWord& W) {
    Session s(*this);
    return runWrite(qWriteTopRanking, TWThread, W.N, execPrefix(qWriteTopRanking), [&](TIBSQL& q) {
        q.ClearParams();
        q.ParamByName("N").SetAsInteger(W.N);
        q.ParamByName("top100").SetValue(flag(W.top100));
        q.ParamByName("top200").SetValue(flag(W.top200));
        q.ParamByName("top500").SetValue(flag(W.top500));
        q.ParamByName("top1000").SetValue(flag(W.top1000));
        q.ParamByName("top2000").SetValue(flag(W.top2000));
        q.ParamByName("top3000").SetValue(flag(W.top3000));
        q.ParamByName("top5000").SetValue(flag(W.top5000));
    });
}

TResult TDM::DeleteWord(int32_t N) {
    Session s(*this);
    return runWrite(qDelete, TW, N, execPrefix(qDelete),
                    [&](TIBSQL& q) { q.ParamByName("N").SetAsInteger(N); });
}

TResult TDM::DeleteAllWords() {
    TResult r;
    {
        // The block ends this session before DoClearGen opens its own.
        Session s(*this);
        r = runWrite(qDeleteAll, TW, -1, execPrefix(qDeleteAll), [](TIBSQL&) {});
    }
    if (!r.Ok)
        return r;
    DoClearGen(); // its outcome is not looked at
    return r;
}

// Uses TW, so it is refused while a batch is open. The prefix is added afterwards and so precedes
// the refusal text as well.
TResult TDM::DoClearGen() {
    Session s(*this);
    TResult r = runWrite(qClearGen, TW, -1, {}, [](TIBSQL&) {});
    if (!r.Ok)
        r.eMessage = QStringLiteral("qClearGen error : ") + r.eMessage;
    return r;
}

// Works only inside an open batch, so the deletion and the words that follow share one
// transaction. The history must be saved before the delete; if that fails, nothing is deleted and
// the error is Fatal.
TResult TDM::ClearForReplacement() {
    Session s(*this);
    TResult r;
    if (!batch_.open) {
        r.eMessage = QStringLiteral("no batch");
        return r;
    }
    // The words' history goes with them (the tables cascade); it is kept by word
    // for the words that come back.
    try {
        keepHistoryLocked();
    } catch (const EIBError& e) {
        r.Fatal = true;
        r.eMessage = e.Message();
        return r;
    }
    r = runWrite(qClearForReplacement, TWThread, -1, execPrefix(qDeleteAll), [](TIBSQL&) {});
    if (r.Ok) {
        // Set only after the delete succeeded; AddReplacementWord refuses to work without it. With
        // lastN at 0 the first new word gets number 1.
        batch_.replacing = true;
        batch_.lastN = 0;
    }
    return r;
}

// Numbers come from batch_.lastN and not from the generator. If words 1 and 2 are stored and the
// third is refused, lastN stays at 2 and the next word takes 3.
TResult TDM::AddReplacementWord(const TeWord& W) {
    Session s(*this);
    TResult r;
    if (!batch_.replacing) {
        r.eMessage = QStringLiteral("no replacement");
        return r;
    }
    // A refused word takes no number: the words stay numbered without gaps.
    const int32_t n = batch_.lastN + 1;
    r = runWrite(qReplaceWord, TWThread, n, execPrefix(qNewWord), [&](TIBSQL& q) {
        bindWord(q, W, Texts::Plain, false);
        q.ParamByName("N").SetAsInteger(n);
    });
    if (r.Ok)
        batch_.lastN = n;
    return r;
}

// Runs in TWThread, so inside a batch it sees the batch's own rows and is committed or undone with
// them.
TResult TDM::DoFillOther() {
    Session s(*this);
    TResult r = runWrite(qOther, TWThread, -1, {}, [](TIBSQL&) {});
    if (!r.Ok)
        r.eMessage = QStringLiteral("qOther error : ") + r.eMessage;
    return r;
}
