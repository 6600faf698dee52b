// The exercise set: its table of rows, its look-ups of words and its learned marks.
#include "uDM.h"

#include "uDMPrivate.h"

#include <algorithm>

namespace {

// Changes a set row found by its N without moving the set's cursor: the trainer's
// card and the set's commands stay on the row they were on.
class TKeepSetCursor {
public:
    // The row number is taken before anything can move the cursor. The set is held by reference,
    // so it must outlive this object.
    explicit TKeepSetCursor(TClientDataSet& set) : set_(set), recNo_(set.RecNo()) {
        set_.DisableControls();
    }
    // The cursor goes back before the controls are enabled again, so they never show the row that
    // was visited in between. A negative number means there was no current row to return to. The
    // number is a position, not an N, so this suits changes that keep the rows in place;
    // RemoveSetRow, which deletes, works out its position itself.
    ~TKeepSetCursor() {
        if (recNo_ >= 0)
            set_.SetRecNo(recNo_);
        set_.EnableControls();
    }
    // A copy would enable the controls a second time from its own destructor.
    TKeepSetCursor(const TKeepSetCursor&) = delete;
    TKeepSetCursor& operator=(const TKeepSetCursor&) = delete;

private:
    TClientDataSet& set_;
    int recNo_;
};

} // namespace

// AppendSetRow passes its values by position, so a column added or moved here has to be added or
// moved there as well. The transcriptions are called transk, transk2 and transk3 here, but
// transkript, transkript2 and transkript3 in the words table.
QList<TFieldDef> TDM::SetWordsFields() {
    return {{"N", QMetaType::Int, 0},
            {"word", QMetaType::QString, 100},
            {"verb2", QMetaType::QString, 64},
            {"verb3", QMetaType::QString, 64},
            {"transk", QMetaType::QString, 100},
            {"transk2", QMetaType::QString, 64},
            {"transk3", QMetaType::QString, 64},
            {"translated", QMetaType::QString, 200},
            {"hidden", QMetaType::UShort, 0}};
}

// A table that is already open is left alone, rows included, and the call still reports Ok.
TResult TDM::CreateSetWordsTable() {
    TResult r;
    if (!cdsSetWords.Active())
        cdsSetWords.CreateDataSet(SetWordsFields());
    r.Ok = true;
    return r;
}

bool TDM::SetOpen() const {
    return cdsSetWords.Active();
}

// The order of the tests matters: the current row is asked for its N only once the table is known
// to be open and to have a current row. A current row with a null N also counts as empty.
bool TDM::SetEmpty() const {
    return !cdsSetWords.Active() || cdsSetWords.RecNo() < 0 ||
           cdsSetWords.FieldValue(QStringLiteral("N")).isNull();
}

namespace {

// The exercise's view of the current row of a look-up selecting N, the word, its
// forms, transcriptions, translation and learned mark.
TSetWords setWordOf(const TIBSQL& q) {
    TSetWords w;
    w.N = static_cast<int32_t>(q.FieldByName("N").AsInteger());
    w.Word = q.FieldByName("word").AsString();
    const TIBField h = q.FieldByName("hidden");
    // The column may be null in the words table; null becomes 0 here, so code that gets a
    // TSetWords need not tell the two apart.
    w.hidden = h.IsNull() ? 0 : static_cast<uint16_t>(h.AsInteger());
    w.Verb2 = q.FieldByName("verb2").AsString();
    w.Verb3 = q.FieldByName("verb3").AsString();
    w.Transkript = q.FieldByName("transkript").AsString();
    w.Transkript2 = q.FieldByName("transkript2").AsString();
    w.Transkript3 = q.FieldByName("transkript3").AsString();
    w.Translated = q.FieldByName("translated").AsString();
    return w;
}

} // namespace

// Takes the first row that qExtractWord gives for the word. With no match the result still carries
// w as its Word. The failed flag is set to true on an error and never to false, so the caller has
// to clear it beforehand to tell an error from a missing word.
TSetWords TDM::isHidden(const QString& w, bool* failed) {
    TSetWords r;
    r.Word = w;
    if (w.isEmpty())
        return r;
    Session s(*this);
    try {
        qExtractWord.Close();
        qExtractWord.ParamByName("word").SetAsString(w);
        qExtractWord.OpenQuery();
        if (!qExtractWord.Eof())
            r = setWordOf(qExtractWord);
        qExtractWord.Close();
    } catch (const EIBError& e) {
        qExtractWord.Close();
        showMessage(e.Message());
        if (failed)
            *failed = true;
        // The error may come after r was filled, so r is built anew and holds nothing but the text
        // asked for.
        r = TSetWords{};
        r.Word = w;
    }
    return r;
}

// Works in two passes: the line exactly as given, then its trimmed text against stored words that
// trim to the same text. The first pass wins when it finds anything. Without a match, r.Word holds
// just the line and Found is not set; an error is told apart by Failed and eMessage.
TExerciseMatch TDM::MatchExerciseLine(const QString& line) {
    TExerciseMatch r;
    r.Word.Word = line;
    if (line.isEmpty())
        return r;
    Session s(*this);
    const int limit = limits_.Of(&TeWord::word);
    // A text longer than the column holds equals no stored word; binding it would
    // only make the engine refuse it.
    const auto fits = [limit](const QString& t) { return CharacterCount(t) <= limit; };
    // The rows of a look-up whose word passes take, in the order of their numbers.
    const auto rows = [](TIBQuery& q, const QString& value,
                         const std::function<bool(const QString&)>& take) {
        QList<TSetWords> out;
        q.Close();
        q.ParamByName("word").SetAsString(value);
        q.OpenQuery();
        for (; !q.Eof(); q.Next())
            if (take(q.FieldByName("word").AsString()))
                out << setWordOf(q);
        q.Close();
        // Both passes take front() as their answer, so this order is what makes the lowest N win
        // among equal texts.
        std::sort(out.begin(), out.end(),
                  [](const TSetWords& a, const TSetWords& b) { return a.N < b.N; });
        return out;
    };
    try {
        // The engine's equality ignores trailing blanks; the exact text is picked here.
        if (fits(line)) {
            const QList<TSetWords> exact =
                rows(qExtractWord, line, [&line](const QString& w) { return w == line; });
            if (!exact.isEmpty()) {
                r.Found = true;
                r.Word = exact.front();
                return r;
            }
        }
        const QString trimmed = TrimControl(line);
        // Skipped when trimming changes nothing, since the first pass has already looked for that
        // text, and when the line was blanks only, which leaves nothing to look for.
        if (trimmed != line && !trimmed.isEmpty() && fits(trimmed)) {
            // Every stored word that is the trimmed text with blanks or control
            // characters at its ends: it starts with the text, or with such a character.
            TIBQuery q(&IBDatabase1, &TR, QStringLiteral("qExerciseLine"));
            q.SetSQL(QStringLiteral("select N, word, verb2, verb3, transkript, transkript2, "
                                    "transkript3, translated, hidden from words where word "
                                    "starting with :word or word < '!'"));
            const QList<TSetWords> near = rows(
                q, trimmed, [&trimmed](const QString& w) { return TrimControl(w) == trimmed; });
            // Two different texts would both be a guess; one text stored twice is the
            // exact case's lowest number.
            const bool oneText = std::all_of(near.begin(), near.end(), [&near](const TSetWords& w) {
                return w.Word == near.front().Word;
            });
            // all_of is true for an empty list, hence the separate test. For the line " run ", two
            // stored rows "run" give the one with the lower N, while stored "run" and " run"
            // differ and give no match.
            if (!near.isEmpty() && oneText) {
                r.Found = true;
                r.Word = near.front();
            }
        }
    } catch (const EIBError& e) {
        qExtractWord.Close();
        r = TExerciseMatch{};
        r.Word.Word = line;
        r.Failed = true;
        r.eMessage = e.Message();
    }
    return r;
}

// The values follow the column order of SetWordsFields. A null QString becomes a null field, an
// empty one stays text. The learned mark is stored as 1 or null, the same two states that the
// marking methods write.
void TDM::AppendSetRow(const TSetWords& w) {
    const auto text = [](const QString& t) { return t.isNull() ? QVariant() : QVariant(t); };
    cdsSetWords.Append({w.N, text(w.Word), text(w.Verb2), text(w.Verb3), text(w.Transkript),
                        text(w.Transkript2), text(w.Transkript3), text(w.Translated),
                        w.hidden == 1 ? QVariant(static_cast<ushort>(1)) : QVariant()});
}

// Brings the set's copy of a word up to date; a word that is not in the set is ignored. The
// learned mark is left as it was.
void TDM::UpdateSetRow(const TeWord& w) {
    // Has to exist before Locate, which moves the cursor; the early return then restores it too.
    const TKeepSetCursor keep(cdsSetWords);
    if (!cdsSetWords.Active() || !cdsSetWords.Locate(QStringLiteral("N"), w.N))
        return;
    cdsSetWords.SetFieldValue(QStringLiteral("word"), w.word);
    cdsSetWords.SetFieldValue(QStringLiteral("verb2"), w.verb2);
    cdsSetWords.SetFieldValue(QStringLiteral("verb3"), w.verb3);
    cdsSetWords.SetFieldValue(QStringLiteral("transk"), w.transkript);
    cdsSetWords.SetFieldValue(QStringLiteral("transk2"), w.transkript2);
    cdsSetWords.SetFieldValue(QStringLiteral("transk3"), w.transkript3);
    cdsSetWords.SetFieldValue(QStringLiteral("translated"), w.translated);
}

// Searches by index, so the cursor stays put until the row is found. Returns false when the set is
// closed or has no such N.
bool TDM::RemoveSetRow(int32_t N) {
    if (!cdsSetWords.Active())
        return false;
    const int col = cdsSetWords.FieldIndex(QStringLiteral("N"));
    for (int i = 0; i < cdsSetWords.RecordCount(); ++i) {
        if (cdsSetWords.Value(i, col).isNull() || cdsSetWords.Value(i, col).toInt() != N)
            continue;
        const int current = cdsSetWords.RecNo();
        cdsSetWords.SetRecNo(i);
        cdsSetWords.Delete();
        // Rows after the deleted one move up by one. With the cursor on 5, deleting row 2 puts it
        // on 4; with the cursor on 2, deleting row 5 leaves it on 2. If the current row itself
        // went, the cursor stays where Delete left it.
        if (current != i && cdsSetWords.RecordCount() > 0)
            cdsSetWords.SetRecNo(current > i ? current - 1 : current);
        return true;
    }
    return false;
}

// Changes the set's row only; nothing is written to the words table here. If N is not in the set,
// the result comes back without a message, unlike in UnMarkAsLearnedInSet.
TResult TDM::MarkAsLearnedInSet(int32_t N) {
    TResult r;
    r.N = N;
    const TKeepSetCursor keep(cdsSetWords);
    if (!cdsSetWords.Active() || !cdsSetWords.Locate(QStringLiteral("N"), N))
        return r;
    cdsSetWords.SetFieldValue(QStringLiteral("hidden"), static_cast<ushort>(1));
    r.Ok = true;
    return r;
}

TResult TDM::UnMarkAsLearnedInSet(int32_t N) {
    TResult r;
    r.N = N;
    const TKeepSetCursor keep(cdsSetWords);
    if (!cdsSetWords.Active() || !cdsSetWords.Locate(QStringLiteral("N"), N)) {
        r.eMessage = QStringLiteral(" not found : ") + QString::number(N);
        return r;
    }
    // An empty QVariant makes the field null, which GountHidden and RemoveLearnedFromSet read as
    // 0, so as not learned.
    cdsSetWords.SetFieldValue(QStringLiteral("hidden"), QVariant());
    r.Ok = true;
    return r;
}

TResult TDM::UnMarkAllAsLearnedInSet() {
    TResult r;
    if (SetEmpty())
        return r;
    cdsSetWords.BeginBulkChange();
    // The loop moves the cursor through all rows; none is added or removed, so the old position
    // still names the same row afterwards.
    const int keep = cdsSetWords.RecNo();
    for (int i = 0; i < cdsSetWords.RecordCount(); ++i) {
        cdsSetWords.SetRecNo(i);
        cdsSetWords.SetFieldValue(QStringLiteral("hidden"), QVariant());
    }
    cdsSetWords.SetRecNo(keep);
    cdsSetWords.EndBulkChange();
    r.Ok = true;
    return r;
}

void TDM::RemoveLearnedFromSet() {
    if (SetEmpty())
        return;
    const int col = cdsSetWords.FieldIndex(QStringLiteral("hidden"));
    cdsSetWords.BeginBulkChange();
    // Goes from the last row to the first because a deletion shifts the rows after it. Going
    // forward with rows 3 and 4 both learned, deleting 3 would move 4 into its place and the loop
    // would step over it.
    for (int i = cdsSetWords.RecordCount() - 1; i >= 0; --i) {
        if (cdsSetWords.Value(i, col).toInt() == 1) {
            cdsSetWords.SetRecNo(i);
            cdsSetWords.Delete();
        }
    }
    cdsSetWords.EndBulkChange();
}

// Reads by index and leaves the cursor alone. A null mark converts to 0 and is not counted.
TCountRows TDM::GountHidden() {
    TCountRows c;
    if (SetEmpty())
        return c;
    const int col = cdsSetWords.FieldIndex(QStringLiteral("hidden"));
    c.Total = cdsSetWords.RecordCount();
    for (int i = 0; i < c.Total; ++i)
        if (cdsSetWords.Value(i, col).toInt() == 1)
            ++c.Hidden;
    return c;
}

// Runs the given select and turns its rows into candidates; the set itself is not changed. The
// select must return the columns that ReadWordRow reads. The list is cleared first, and it is
// complete only when the result is true.
bool TDM::SelectWordSet(const QString& sql, QList<TSetWords>& candidates, QString* error) {
    Session s(*this);
    candidates.clear();
    try {
        qSelectWordSet.Close();
        // The same selection can be run again without setting its text anew.
        if (qSelectWordSet.SQL() != sql)
            qSelectWordSet.SetSQL(sql);
        qSelectWordSet.OpenQuery();
        for (; !qSelectWordSet.Eof(); qSelectWordSet.Next()) {
            const TeWord w = ReadWordRow(qSelectWordSet);
            TSetWords c;
            c.N = w.N;
            c.Word = qSelectWordSet.FieldByName("word").AsString();
            c.Transkript = w.transkript;
            c.Translated = w.translated;
            c.Verb2 = w.verb2;
            c.Verb3 = w.verb3;
            c.Transkript2 = w.transkript2;
            c.Transkript3 = w.transkript3;
            c.hidden = w.hidden ? 1 : 0;
            candidates << c;
        }
        qSelectWordSet.Close();
        return true;
    } catch (const EIBError& e) {
        qSelectWordSet.Close();
        if (error)
            *error = QStringLiteral("qSelectWordSet : ") + e.Message();
        return false;
    }
}
