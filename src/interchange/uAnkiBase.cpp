/*
 * Gathers the words of a chosen scope with their schedules and answers into notes for export, then
 * can speak each note into a WAV file. ReadExportNotes fills Words and Notes in step, one note for
 * each word at the same index, and MakeSounds relies on that, so it must run after it and with
 * neither list reordered. Counting applies the same rule as reading: blank words are left out and
 * each text counts once. Long runs report through a progress call, and a false result with an
 * empty error means that this call asked to stop.
 */
#include "uAnkiBase.h"

#include "platform/sapi/SpVoice.h"
#include "platform/textfile/TextFile.h"
#include "store/uDM.h"

#include <QCryptographicHash>
#include <QDir>
#include <QHash>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace anki {

namespace {

// N must be among the columns: it ties a word to its place in the set, its schedule and its
// answers.
const QString kTextColumns =
    QStringLiteral("N, word, verb2, verb3, transkript, transkript2, transkript3, translated, note");

// The scope's statement; the set's words are picked from every row by number.
QString scopeStatement(const TExportScope& scope, const QString& columns) {
    const QString from = QStringLiteral("select %1 from words").arg(columns);
    switch (scope.Kind) {
    case TExportScope::Collection:
        // A fixed fragment: the number is one of three, never text from outside.
        if (scope.Theme < 1 || scope.Theme > 3)
            return {};
        return from + QStringLiteral(" where theme%1 = 1 order by N").arg(scope.Theme);
    case TExportScope::WholeBase:
        return from + QStringLiteral(" order by N");
    case TExportScope::ExerciseSet:
        return from;
    }
    // An empty statement tells readWords that the collection number is out of range.
    return {};
}

bool readWords(TDM& dm, const TExportScope& scope, const QString& columns, QList<TeWord>& words,
               int* repeats, QString* error) {
    words.clear();
    if (repeats)
        *repeats = 0;
    const QString sql = scopeStatement(scope, columns);
    if (sql.isEmpty()) {
        if (error)
            *error = QStringLiteral("no collection %1").arg(scope.Theme);
        return false;
    }
    QList<TeWord> rows;
    QHash<int32_t, qsizetype> wanted; // the set's numbers: where each stands in it
    if (scope.Kind == TExportScope::ExerciseSet) {
        // An empty wanted means "take every row" below, so an empty set has to end here or the
        // whole base would be read.
        if (scope.Numbers.isEmpty())
            return true;
        // A number given twice keeps its last place: 5, 7, 5 puts 7 first and then 5.
        for (qsizetype i = 0; i < scope.Numbers.size(); ++i)
            wanted.insert(scope.Numbers[i], i);
    }
    const bool read = dm.ExportWords(
        sql,
        [&](const TeWord& w) {
            if (wanted.isEmpty() || wanted.contains(w.N))
                rows << w;
        },
        error);
    if (!read)
        return false;
    // The set's statement has no order of its own, so the rows are put into the order of the set's
    // numbers here.
    if (!wanted.isEmpty())
        std::stable_sort(rows.begin(), rows.end(), [&](const TeWord& a, const TeWord& b) {
            return wanted.value(a.N) < wanted.value(b.N);
        });
    QSet<QString> seen;
    // The first row of a text wins, by N or by the set's order. Texts are compared exactly, so
    // "Go" and "go" are two notes. Blank words are passed over without counting as repeats.
    for (TeWord& w : rows) {
        if (w.word.trimmed().isEmpty())
            continue;
        // Anki keys a note on its word (NoteIdOf): one note per text.
        if (seen.contains(w.word)) {
            if (repeats)
                ++*repeats;
            continue;
        }
        // The text is recorded before the move below, which may leave w.word empty.
        seen.insert(w.word);
        words << std::move(w);
    }
    return true;
}

QString joined(const QString& text, const QString& transcription) {
    const QString t = transcription.trimmed();
    // The two-argument arg fills both places in one pass, so a "%1" inside the text is not
    // replaced again.
    return t.isEmpty() ? text.trimmed() : QStringLiteral("%1 [%2]").arg(text.trimmed(), t);
}

} // namespace

// A transcription counts only with its form: verb2 "went" with "went" and verb3 "gone" with none
// give "went [went], gone".
QString FormsText(const TeWord& word) {
    QStringList parts;
    if (!word.verb2.trimmed().isEmpty())
        parts << joined(word.verb2, word.transkript2);
    if (!word.verb3.trimmed().isEmpty())
        parts << joined(word.verb3, word.transkript3);
    return parts.join(QStringLiteral(", "));
}

TExportNote NoteOfWord(const TeWord& word) {
    TExportNote note;
    note.Word = word.word;
    note.Transcription = word.transkript;
    note.Translation = word.translated;
    note.Forms = FormsText(word);
    note.Note = word.note;
    return note;
}

TExportCard CardOf(const fsrs::TCard& card) {
    TExportCard c;
    c.State = int(card.State);
    c.Due = card.Due;
    c.IntervalDays = card.ScheduledDays;
    c.Reps = card.Reps;
    c.Lapses = card.Lapses;
    c.Stability = card.Stability;
    c.Difficulty = card.Difficulty;
    return c;
}

// Works out the state and intervals around each answer by running the scheduler from a new card.
// The answers must stand in time order, since each step starts from the card the one before it
// left. When the scheduler gives no next card the old one stays, and the interval after the answer
// equals the one before it.
void ReplayAnswers(const fsrs::TScheduler& scheduler, QList<TExportAnswer>& answers) {
    fsrs::TCard card;
    for (TExportAnswer& a : answers) {
        a.StateBefore = int(card.State);
        a.LastIntervalDays = card.ScheduledDays;
        if (const std::optional<fsrs::TCard> next = scheduler.Next(card, a.At, a.Rating))
            card = *next;
        a.IntervalDays = card.ScheduledDays;
    }
}

bool ReadScopeWords(TDM& dm, const TExportScope& scope, QList<TeWord>& words, int* repeats,
                    QString* error) {
    return readWords(dm, scope, kTextColumns, words, repeats, error);
}

// Uses the same reading as the export, so the number includes the dropping of blanks and repeats;
// -1 means the read failed.
int CountScopeNotes(TDM& dm, const TExportScope& scope, QString* error) {
    QList<TeWord> words;
    if (!readWords(dm, scope, QStringLiteral("N, word"), words, nullptr, error))
        return -1;
    return int(words.size());
}

// Counts all five scopes in one pass over the base: place 0 is the set, 1 to 3 are the collections
// and 4 is the whole base. A word with theme1 and theme3 that is also in the set adds to places 0,
// 1, 3 and 4, each of which has its own record of texts seen.
bool CountScopes(TDM& dm, const QList<int32_t>& setNumbers, std::array<int, 5>& counts,
                 QString* error) {
    counts.fill(0);
    const QSet<int32_t> set(setNumbers.cbegin(), setNumbers.cend());
    std::array<QSet<QString>, 5> seen; // each scope's texts: one note a text
    const auto take = [&](size_t scope, const QString& text) {
        if (!seen[scope].contains(text)) {
            seen[scope].insert(text);
            ++counts[scope];
        }
    };
    return dm.ExportWords(
        QStringLiteral("select N, word, theme1, theme2, theme3 from words"),
        [&](const TeWord& w) {
            if (w.word.trimmed().isEmpty())
                return;
            if (set.contains(w.N))
                take(0, w.word);
            const bool themes[] = {w.theme1, w.theme2, w.theme3};
            for (size_t k = 0; k < 3; ++k)
                if (themes[k])
                    take(k + 1, w.word);
            take(4, w.word);
        },
        error);
}

bool ReadExportNotes(TDM& dm, const TExportScope& scope, const fsrs::TParameters& parameters,
                     TNotesRead& out, QString* error,
                     const std::function<bool(qint64, qint64)>& progress) {
    out = TNotesRead{};
    if (!ReadScopeWords(dm, scope, out.Words, &out.Repeats, error))
        return false;
    QHash<int32_t, fsrs::TCard> schedules;
    QHash<int32_t, QList<TExportAnswer>> answers;
    // Without a ready schedule the notes still go out, with their texts but no card or answers.
    if (dm.ScheduleReady()) {
        QList<TDM::TReview> reviews;
        if (!dm.ReadAllSchedules(schedules, error) || !dm.ReadAllReviews(reviews, error))
            return false;
        // Reviews are read for the whole base, so those of words outside the scope are filtered
        // out by number.
        QSet<int32_t> numbers;
        for (const TeWord& w : std::as_const(out.Words))
            numbers.insert(w.N);
        // By word in time order, as the store reads them.
        for (const TDM::TReview& r : std::as_const(reviews))
            if (numbers.contains(r.N))
                answers[r.N] << TExportAnswer{r.At, r.Rating, r.DurationMs};
    }
    const fsrs::TScheduler scheduler(parameters);
    out.Notes.reserve(out.Words.size());
    const qint64 total = out.Words.size();
    for (const TeWord& w : std::as_const(out.Words)) {
        TExportNote note = NoteOfWord(w);
        // The card comes from the stored schedule, not from the replay; a word without one keeps
        // the note's default card.
        if (const auto card = schedules.constFind(w.N); card != schedules.cend())
            note.Card = CardOf(*card);
        note.Answers = answers.value(w.N);
        // Just the values around each answer are computed here; a word never answered has an empty
        // list and passes straight through.
        ReplayAnswers(scheduler, note.Answers);
        out.Notes << std::move(note);
        if (progress && !progress(out.Notes.size(), total)) {
            // Clearing the error tells a stop by the caller from a failed read.
            if (error)
                error->clear();
            return false;
        }
    }
    return true;
}

qint64 EstimateTextBytes(const QList<TExportNote>& notes) {
    qint64 bytes = 200; // the header lines
    // Sizes are taken in UTF-8 because QString::size counts UTF-16 units: a Cyrillic letter is one
    // unit but two bytes.
    for (const TExportNote& n : notes)
        bytes += n.Word.toUtf8().size() + n.Transcription.toUtf8().size() +
                 n.Translation.toUtf8().size() + n.Forms.toUtf8().size() + n.Note.toUtf8().size() +
                 6; // the tabs and the line's end
    return bytes;
}

// ---------------------------------------------------------------- sound

namespace {

constexpr int kPauseMs = 300; // between the word and each form
constexpr int kMarginMs = 20; // kept before and after each part's speech
constexpr int kQuiet = 328;   // about -40 dB of full scale: below it is silence

} // namespace

QString SoundFileName(const QString& word) {
    // The name depends on the text alone, so the same word gives the same file name again. Eight
    // bytes of the hash make 16 hex digits, which also keeps characters of the word that a file
    // name cannot hold out of it.
    const QByteArray hash = QCryptographicHash::hash(word.toUtf8(), QCryptographicHash::Sha1);
    return QStringLiteral("lexaro-%1.wav").arg(QString::fromLatin1(hash.left(8).toHex()));
}

QStringList SpokenParts(const TeWord& word) {
    QStringList parts;
    for (const QString* text : {&word.word, &word.verb2, &word.verb3}) {
        QString t = text->trimmed();
        // A slash between variants becomes a comma, so "was/were" is spoken as "was, were".
        t.replace(QLatin1Char('/'), QStringLiteral(", "));
        if (!t.isEmpty())
            parts << t;
    }
    return parts;
}

QByteArray WavBytes(const QList<qint16>& samples, int sampleRate) {
    const quint32 dataBytes = quint32(samples.size()) * 2;
    QByteArray out;
    out.reserve(44 + qsizetype(dataBytes));
    const auto u32 = [&out](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    const auto u16 = [&out](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    out.append("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 bytes of header less 8 is 36. For 22050
    // samples dataBytes is 44100 and this field 44136.
    u32(36 + dataBytes);
    out.append("WAVEfmt ", 8);
    u32(16);                      // the format chunk's size
    u16(1);                       // PCM
    u16(1);                       // mono
    u32(quint32(sampleRate));     // samples a second
    u32(quint32(sampleRate) * 2); // bytes a second
    u16(2);                       // bytes a frame
    u16(16);                      // bits a sample
    out.append("data", 4);
    u32(dataBytes);
    for (const qint16 s : samples)
        u16(quint16(s));
    return out;
}

QList<qint16> TrimSilence(const QList<qint16>& samples, int sampleRate) {
    // Widening to int first matters for -32768, whose absolute value does not fit in 16 bits.
    const auto loud = [](qint16 s) { return std::abs(int(s)) > kQuiet; };
    const auto first = std::find_if(samples.cbegin(), samples.cend(), loud);
    if (first == samples.cend())
        return {};
    // base() of the reverse iterator points one past the last loud sample, so the end is
    // exclusive, as mid needs below.
    const auto last = std::find_if(samples.crbegin(), samples.crend(), loud).base();
    // At 22050 samples a second the margin is 441 samples; the two limits below keep it inside the
    // recording.
    const qsizetype margin = qsizetype(sampleRate) * kMarginMs / 1000;
    const qsizetype from = std::max<qsizetype>(0, (first - samples.cbegin()) - margin);
    const qsizetype to = std::min<qsizetype>(samples.size(), (last - samples.cbegin()) + margin);
    return samples.mid(from, to - from);
}

bool WriteSpeech(TSpVoice& voice, const QStringList& parts, const QString& path, QString* error) {
    QList<qint16> all;
    int rate = 0;
    for (const QString& part : parts) {
        QList<qint16> samples;
        if (!voice.SynthesizeSamples(part, samples, &rate) || rate <= 0) {
            if (error)
                *error = QStringLiteral("the voice could not say \"%1\"").arg(part);
            return false;
        }
        // Each part is trimmed before joining, so the voice's own silence does not lengthen the
        // pause.
        samples = TrimSilence(samples, rate);
        if (samples.isEmpty())
            continue;
        // The pause goes in only between parts that have sound, never before the first. At 22050
        // samples a second it is 6615 zero samples.
        if (!all.isEmpty())
            all.resize(all.size() + qsizetype(rate) * kPauseMs / 1000, 0);
        all += samples;
    }
    // The rate is still 0 here only when there were no parts, since a failed part has already
    // returned.
    if (rate <= 0) {
        if (error)
            *error = QStringLiteral("nothing to say");
        return false;
    }
    return textfile::WriteBytes(path, WavBytes(all, rate), error);
}

bool MakeSounds(TNotesRead& read, const QString& dir, const TExportVoice& choice, QString* error,
                const std::function<bool(qint64, qint64)>& progress) {
    TSpVoice voice;
    // A negative number leaves the voice as it is; the message below counts from 1, while Voice
    // counts from 0.
    if (choice.Voice >= 0 && !voice.SetVoice(choice.Voice)) {
        if (error)
            *error = QStringLiteral("the voice %1 is not installed").arg(choice.Voice + 1);
        return false;
    }
    voice.SetRate(choice.Rate);
    voice.SetVolume(100);
    const qint64 total = read.Notes.size();
    for (qsizetype i = 0; i < read.Notes.size(); ++i) {
        // The word's row and its note share the index i.
        const TeWord& word = read.Words[i];
        const QString path = QDir(dir).filePath(SoundFileName(word.word));
        QString why;
        if (!WriteSpeech(voice, SpokenParts(word), path, &why)) {
            if (error)
                *error = QStringLiteral("\"%1\": %2").arg(word.word, why);
            return false;
        }
        // Set only after the file has been written, so a note does not name a file that failed.
        // Files made before a failure or a stop are left in dir for the caller to deal with.
        read.Notes[i].Sounds = QStringList{path};
        if (progress && !progress(i + 1, total)) {
            if (error)
                error->clear();
            return false;
        }
    }
    return true;
}

qint64 EstimateSoundBytes(const TeWord& word, int rate) {
    const QStringList parts = SpokenParts(word);
    qint64 letters = 0;
    for (const QString& p : parts)
        letters += p.size();
    // Fitted on 1,000 words of the CEFR-J list spoken by espeak's English at 22,050
    // samples a second, the silence around each part cut: about kMsPerLetter of speech
    // a letter plus kMsPerPart a part, at the normal rate (the sum within 2%).
    constexpr double kMsPerLetter = 52, kMsPerPart = 130;
    const double slower = double(TSpVoice::WordsPerMinute(0)) / TSpVoice::WordsPerMinute(rate);
    // The rate stretches the speech but not the pauses. "go", "went" and "gone" have 10 letters in
    // 3 parts: 520 + 390 ms of speech at rate 0, plus two pauses of 300, make 1510 ms.
    const double ms = (letters * kMsPerLetter + parts.size() * kMsPerPart) * slower +
                      std::max<qsizetype>(0, parts.size() - 1) * kPauseMs;
    // Two bytes a sample plus the 44 of the header: 1510 ms give 33295 samples and 66634 bytes.
    // The sample rate is assumed, so a voice with another one gives a different size.
    return 44 + qint64(ms * 22050 / 1000) * 2;
}

} // namespace anki
