// Words written as an Anki package (.apkg holding a legacy collection.anki2, schema 11,
// which current Anki desktop and AnkiDroid import) or as Anki's text export. Nothing
// here knows the word base; the export above reads the words and makes the sounds.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace anki {

// A word's schedule as a card state.
struct TExportCard {
    int State = 0;        // 0 new, 1 learning, 2 review, 3 relearning
    qint64 Due = 0;       // ms since the epoch, UTC
    int IntervalDays = 0; // the scheduled interval
    int Reps = 0;
    int Lapses = 0;
    double Stability = 0, Difficulty = 0; // FSRS memory state, 0 when unknown
};

// An answer, as the revlog row it becomes.
struct TExportAnswer {
    qint64 At = 0;  // ms since the epoch, UTC
    int Rating = 0; // 1..4
    int DurationMs = 0;
    int StateBefore = 0;  // the card's state before it: 0 new, 1 learning, 2 review, 3 relearning
    int IntervalDays = 0; // after the answer
    int LastIntervalDays = 0;
};

struct TExportNote {
    QString Word, Transcription, Translation, Forms, Note; // plain text
    QStringList Sounds; // audio files on disk, put into the package; [sound:…] follows the word
    std::optional<TExportCard> Card; // none: a new card
    QList<TExportAnswer> Answers;    // in time order
};

struct TExportOptions {
    QString DeckName = QStringLiteral("Lexaro");
    bool Reverse = false; // also the card from the translation to the word
    qint64 Now = 0;       // ms since the epoch: the collection's times (0: now)
};

// The note type's name and fields, in order.
inline const char* const kNoteTypeName = "Lexaro";
QStringList ExportFieldNames(); // Word, Transcription, Translation, Forms, Note

// The note type's id: one constant, so every export names the same type in Anki.
constexpr qint64 kNoteTypeId = 1262304000000; // 2010-01-01 as Anki's ms ids

// Stable ids: the same word gets the same note id and guid in every export, so a second
// import into Anki updates its notes instead of doubling them. A note id is even and its
// cards' ids are the note's id plus the template's number (0 recognition, 1 reverse).
qint64 NoteIdOf(const QString& word);
QString GuidOf(const QString& word);
// The deck's id from its name ("::" between levels, any case); "Default" is Anki's 1.
qint64 DeckIdOf(const QString& deckName);

// Writes the package whole or not at all (a temporary file beside it, renamed when
// complete). progress(done, total) is told the notes written and the media added; its
// false stops and leaves nothing. False with a Russian message in *error ("" when stopped).
bool WriteAnkiPackage(const QString& path, const TExportOptions& options,
                      const QList<TExportNote>& notes, QString* error,
                      const std::function<bool(qint64, qint64)>& progress = {});

// What the package will weigh, about, before it is written (the sound files' sizes
// plus the rows), in bytes.
qint64 EstimatePackageSize(const QList<TExportNote>& notes);

// Anki's text export: UTF-8, "#separator:tab", "#html:false", "#notetype:Lexaro",
// "#deck:…", "#columns:Word\tTranscription\tTranslation\tForms\tNote" header lines, then
// one note per line; a field holding a tab, a quote or a line break is quoted ("" inside).
// Whole or not at all.
bool WriteAnkiTextExport(const QString& path, const TExportOptions& options,
                         const QList<TExportNote>& notes, QString* error);

} // namespace anki
