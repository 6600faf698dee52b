// An Anki deck's notes as the words the base takes: the learner's choice of fields and
// decks, what the import would do, and the import itself with the notes' answers.
#pragma once

#include "store/uDM.h"
#include "uAnkiPackage.h"

#include <QHash>
#include <QSet>

namespace anki {

// The learner's choice: per note type the role of each field, the decks taken, and
// the collection (1..3, 0: none) the new words go to.
struct TImportChoice {
    QHash<qint64, QList<TRole>> Roles;
    QSet<qint64> Decks;
    int Collection = 0;
};

// The first `count` notes of a type, their fields as plain text.
QList<QStringList> SampleNotes(const TCollection& c, qint64 typeId, int count = 20);
// Notes per type and per deck.
QHash<qint64, int> NotesPerType(const TCollection& c);
QHash<qint64, int> NotesPerDeck(const TCollection& c);
// The choice a collection is offered first: each type's guessed roles, every deck.
TImportChoice GuessChoice(const TCollection& c);

// The remembered roles of a type, by its name and field names (so the same type of
// another file, whose id differs, is known again).
QString TypeKey(const TNoteType& t);
QString EncodeRoles(const QList<TRole>& roles);
// Roles read back; nothing when the text does not fit a type of `fields` fields.
std::optional<QList<TRole>> DecodeRoles(const QString& text, int fields);

// The words the chosen notes make, with their answers.
struct TImportRows {
    QList<TDM::TImportedWord> Words;
    qint64 Notes = 0;     // notes of the chosen types and decks
    qint64 EmptyWord = 0; // of them: no word in the word's field
    qint64 TooLong = 0;   // of them: a word longer than the base's column
    qint64 Repeated = 0;  // of them: a word an earlier note had (answers joined to it)
    qint64 NotChosen = 0; // notes of other decks or of a type without a word field
    qint64 Answers = 0;   // answers the words carry
    qint64 Cut = 0;       // texts cut to the base's columns
};
TImportRows ImportRows(const TCollection& c, const TImportChoice& choice,
                       const TTextLimits& limits);

// How many of the words are new and how many stored already (by exact word).
struct TImportPreview {
    qint64 New = 0, Stored = 0;
};
bool PreviewImport(TDM& dm, const TImportRows& rows, TImportPreview& out, QString* error);
// The same against the stored words' texts read once (StoredTexts), so that a window
// counting again after each change asks the base nothing.
TImportPreview PreviewImport(const TImportRows& rows, const QSet<QString>& stored);
bool StoredTexts(TDM& dm, QSet<QString>& texts, QString* error);

// Imports the words in one transaction; a stored word's translations merge by the
// word lists' rule.
TResult ImportWords(TDM& dm, const TImportRows& rows, TDM::TExisting existing,
                    const fsrs::TParameters& parameters, TDM::TWordsImport& outcome,
                    const std::function<bool(qint64, qint64)>& progress = {});

} // namespace anki
