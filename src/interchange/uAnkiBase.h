// The words of the base as the Anki export writes them: the notes of a scope (the
// exercise set, a collection, the whole base) with their schedules and answers, and
// the sound of each word spoken by the program's English voice into a WAV file.
#pragma once

#include "schedule/uFsrs.h"
#include "store/uTypes.h"
#include "uAnkiExport.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class TDM;
class TSpVoice;

namespace anki {

// Which words go out.
struct TExportScope {
    enum TKind { ExerciseSet, Collection, WholeBase };
    TKind Kind = WholeBase;
    QList<int32_t> Numbers; // ExerciseSet: its words' numbers, in its order
    int Theme = 1;          // Collection: 1..3
};

// The notes read, each with the stored word it came from.
struct TNotesRead {
    QList<TExportNote> Notes;
    QList<TeWord> Words; // the same positions as Notes
    int Repeats = 0;     // words whose exact text came earlier in the scope: left out
};

// Forms as the note shows them: "verb2 [transkript2], verb3 [transkript3]", only the
// parts that are there.
QString FormsText(const TeWord& word);
// The note of a word, without card, answers or sound.
TExportNote NoteOfWord(const TeWord& word);
// The stored schedule as the card's state.
TExportCard CardOf(const fsrs::TCard& card);
// One word's answers (At, Rating, DurationMs, in time order) replayed from a new card
// under the scheduler: each gets the state before it and the intervals before and
// after it. An answer the scheduler refuses (a rating outside 1..4) leaves the card.
void ReplayAnswers(const fsrs::TScheduler& scheduler, QList<TExportAnswer>& answers);

// The scope's words (word and forms only when `textsOnly`), each exact text once, the
// first kept: the set in its order, a collection and the whole base in the order the
// words were added. Words without text are left out. False with the reason in *error.
bool ReadScopeWords(TDM& dm, const TExportScope& scope, QList<TeWord>& words, int* repeats,
                    QString* error);
// How many notes the scope gives; -1 when the base could not be read.
int CountScopeNotes(TDM& dm, const TExportScope& scope, QString* error = nullptr);
// The same for every scope at once, from one read of the words: the exercise set of
// these numbers, collections 1 to 3, the whole base, in that order.
bool CountScopes(TDM& dm, const QList<int32_t>& setNumbers, std::array<int, 5>& counts,
                 QString* error);
// The scope's notes with their schedules and answers (words without a schedule, or a
// base without the schedule's tables, give new cards). progress(done, total) is told
// the words read; its false stops (false with an empty *error).
bool ReadExportNotes(TDM& dm, const TExportScope& scope, const fsrs::TParameters& parameters,
                     TNotesRead& out, QString* error,
                     const std::function<bool(qint64, qint64)>& progress = {});

// What Anki's text file of the notes will weigh, about, in bytes.
qint64 EstimateTextBytes(const QList<TExportNote>& notes);

// ---------------------------------------------------------------- sound

// The voice that speaks: its position in TSpVoice::GetVoices() (-1: espeak's English)
// and its rate, -10..10.
struct TExportVoice {
    int Voice = -1;
    int Rate = 0;
};

// A word's sound file name: the same for the same text in every export, so that a
// second import into Anki finds it in its media.
QString SoundFileName(const QString& word);
// What a word's sound says: the word, then each form (variants "a/b" said as a list).
QStringList SpokenParts(const TeWord& word);
// A WAV file's bytes: PCM, mono, 16 bit.
QByteArray WavBytes(const QList<qint16>& samples, int sampleRate);
// The samples without the quiet before and after the speech (a few ms kept).
QList<qint16> TrimSilence(const QList<qint16>& samples, int sampleRate);
// Speaks the parts into one WAV file at `path`, each without the silence around it and
// with a short pause between them. False with the reason in *error.
bool WriteSpeech(TSpVoice& voice, const QStringList& parts, const QString& path, QString* error);
// Makes each note's sound in `dir` and names it in the note's Sounds. progress(done,
// total) is told the words spoken; its false stops (false with an empty *error).
bool MakeSounds(TNotesRead& read, const QString& dir, const TExportVoice& voice, QString* error,
                const std::function<bool(qint64, qint64)>& progress = {});
// What a word's sound will weigh, about, before it is made: the window's estimate.
qint64 EstimateSoundBytes(const TeWord& word, int rate);

} // namespace anki
