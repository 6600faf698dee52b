// Anki's files read into plain rows: packages (.apkg, .colpkg: a zip holding
// collection.anki2 / .anki21 of schema 11, or .anki21b, the schema-18 collection
// compressed with zstd) and Anki's text exports. Nothing here knows the word base;
// the import above maps the rows to words.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace anki {

struct TNoteType {
    qint64 Id = 0;
    QString Name;
    QStringList Fields; // in field order
    bool Cloze = false;
};

struct TDeck {
    qint64 Id = 0;
    QString Name; // the full name, levels joined by "::"
};

struct TNote {
    qint64 Id = 0;
    QString Guid;
    qint64 TypeId = 0;
    QStringList Fields; // the fields' raw texts (HTML), as many as the type has
    QString Tags;
    qint64 DeckId = 0; // the deck of the card taken (0: the note has no card)
    qint64 CardId = 0; // the recognition card: template 0, else the lowest; 0 when none
};

// One answer of a taken card (revlog rows of type 4, manual reschedules, are left out).
struct TAnswer {
    qint64 NoteId = 0;
    qint64 At = 0;      // ms since the epoch, UTC (the row's id)
    int Rating = 0;     // ease, 1..4
    int DurationMs = 0; // time
};

enum class TSource { Anki2, Anki21, Anki21b, Text };

struct TCollection {
    TSource Source = TSource::Anki2;
    QList<TNoteType> Types;
    QList<TDeck> Decks;
    QList<TNote> Notes;        // in the order of their ids
    QList<TAnswer> Answers;    // of the taken cards, in time order
    qint64 SkippedAnswers = 0; // rows of other cards or of no card, reschedules, bad eases
    qint64 DroppedFields = 0;  // fields past what a note's type names, or past the caps
    qint64 DroppedNotes = 0;   // notes past kMaxNotes, or of a note type the file lacks
};

// Caps on what is read from outside.
constexpr qint64 kMaxMemberBytes = qint64(2) * 1024 * 1024 * 1024; // inflated size of a member
constexpr int kMaxInflateRatio = 1000;                             // inflated size per stored byte
constexpr int kMaxFieldChars = 100000;                             // longer field texts are cut
constexpr int kMaxFieldsPerNote = 64; // fields past this are dropped (counted)
constexpr int kMaxNotes = 1000000;
constexpr int kMaxAnswers = 10000000; // later answers are counted in SkippedAnswers

// Reads a package or a text export (told by the content, not the name); a bare
// collection file (an SQLite collection.anki2 of a profile) is read too. False with a
// clear Russian message naming the file on any failure: missing, not a zip or text,
// truncated, a zip bomb, an unsafe member name, not a collection, a missing table.
// Only the collection member is inflated, only into `tempDir` (an existing folder the
// caller owns and removes), and it is removed again before the call returns.
// progress(done, total) may be called now and then: (0, 0) while a member inflates,
// then rows read of all rows; its false stops the read (false, error "" then).
bool ReadAnkiFile(const QString& path, const QString& tempDir, TCollection& out, QString* error,
                  const std::function<bool(qint64, qint64)>& progress = {});

// A field's text as the word base keeps it: tags removed, entities decoded, <br> and
// block ends as "; ", [sound:…] and images dropped, {{c1::text::hint}} as "text",
// blanks collapsed, trimmed.
QString PlainText(const QString& html);

// What a field is taken as.
enum class TRole { None, Word, Translation, Transcription, Note };

// A guess at each field's role from its name and the sample notes' texts (plain text):
// Latin letters make the word, Cyrillic the translation, text in slashes or brackets
// the transcription; names like "Front"/"Word"/"Слово", "Back"/"Перевод",
// "IPA"/"Transcription", "Note"/"Notes"/"Example" count first. Each role once at most.
QList<TRole> GuessRoles(const QStringList& fieldNames, const QList<QStringList>& samples);

} // namespace anki
