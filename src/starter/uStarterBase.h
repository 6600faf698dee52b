// The starter word base: the most frequent English headwords with what Mueller's
// dictionary gives about them, written as a word exchange file.
#pragma once

#include "store/uTypes.h"
#include "uCefr.h"
#include "uDictd.h"
#include "uDictionary.h"
#include "uMueller.h"
#include "uTranscription.h"

#include <QHash>
#include <QList>
#include <QString>

struct TFrequencyRow {
    QString word;
    qint64 count = 0;
};

// Reads "word TAB count" lines; false with a message when the file is missing,
// unreadable or holds no row.
bool ReadFrequencies(const QString& path, QList<TFrequencyRow>& rows, QString* error);

// What the selection did with the frequency rows and what the words got.
struct TStarterCounts {
    int words = 0;
    int translations = 0;   // words with a translation
    int transcriptions = 0; // words with a transcription
    int espeak = 0;         // words whose transcription espeak-ng made
    int espeakForms = 0;    // verb forms whose transcription espeak-ng made
    int pointerForms = 0;   // rows whose entry only points to a base word, folded into it
    int regularForms = 0;   // rows the dictionary lacks, folded into their regular base
    int fragments = 0;      // contraction fragments and lone letters passed over
    int names = 0;          // people's names passed over
    int vulgar = 0;         // words whose whole entry is marked coarse, passed over
    int missing = 0;        // rows the dictionary lacks altogether
};

// Contraction fragments ("s", "t", "don", "didn" ...) and single letters other than
// "a" and "I": pieces of the list's tokenizer, not words.
bool IsFragment(const QString& lowerWord);

class TStarterBase {
public:
    // Reads the dictionary and learns its part-of-speech marks from its header entries.
    bool Open(const QString& dictFile, const QString& indexFile, QString* error);

    // The CEFR lists the words' levels come from; without them no level is set.
    void SetCefrLevels(const TCefrLevels& levels) { cefr_ = levels; }

    // The base's word for a headword (any case): spelling, transcription, translation,
    // parts of speech, irregular forms and the level flags of its main part of speech
    // (the one its translation starts with); rank flags unset. An empty word when the
    // dictionary lacks the headword.
    // senses receives the other senses' equivalents for a learner to pick from, one
    // short text per sense in the dictionary's order (the passed-over ones last), none
    // repeating an item of the translation; level the CEFR level found.
    // The translation passes over senses marked dialectal, obsolete, rare, slang or
    // coarse when the entry has others, and starts with the part of speech the word's
    // forms and the CEFR list agree on.
    TeWord Word(const QString& headword, QStringList* senses = nullptr,
                TCefrLevel* level = nullptr);

    // The headword a frequency row counts for: itself, the base its entry points to
    // ("went" -> "go"), or the regular base of a form the dictionary lacks ("asked" ->
    // "ask"); empty when the row is passed over. Lower case.
    // count is the row's; what the forms tell of the base's use (a verb's past, the
    // homonym an entry points to) orders the base's translation.
    // A word whose whole entry the dictionary marks coarse ("_груб.") is passed over:
    // a learner's first words should not be swear words.
    QString CountsFor(const QString& word, TStarterCounts* counts = nullptr, qint64 count = 0);

    // The count most frequent headwords, in order, with their rank flags.
    QList<TeWord> Select(const QList<TFrequencyRow>& rows, int count,
                         TStarterCounts* counts = nullptr);

    // The run-time dictionary: every headword as an entry, ranked as Select ranks them
    // and with the count their rows add up to, and in forms the words that point to
    // one: the dictionary's own forms ("went") and the list's regular ones ("asked").
    QList<TDictEntry> DictionaryEntries(const QList<TFrequencyRow>& rows, QList<TDictForm>* forms,
                                        TStarterCounts* counts = nullptr);

    // The transcription of a word the dictionary may hold ("went"), else espeak-ng's.
    // For a verb's form, the one of the entry part that names the verb ("wound" of
    // "wind" is not the "wound" of a cut).
    QString TranscriptionOf(const QString& word, bool* fromEspeak = nullptr,
                            const QString& formOf = {});

    // The part of speech a mark stands for, as the header entries give it.
    TPartOfSpeech PartOfSpeech(const QString& mark) const;

private:
    // A headword the frequency rows count for, with their counts added up.
    struct TCandidate {
        QString key;
        qint64 count = 0;
        int first = 0;
    };
    // The headwords the rows count for, most frequent first.
    QList<TCandidate> Candidates(const QList<TFrequencyRow>& rows, TStarterCounts* counts);
    enum class TKind { Missing, Word, Form };
    struct TLookup {
        TKind kind = TKind::Missing;
        QString key;  // the index headword
        QString base; // for a form: the word it points to
        TReference form;
    };
    // Rows folded into a word that tell which of its parts they come from.
    struct TUsage {
        TReference part;
        qint64 count = 0;
    };
    // What the forms tell of a word's use: the part of speech of its most used part, and
    // whether that part takes half the word's count or more.
    struct TUse {
        TPartOfSpeech pos = TPartOfSpeech::None;
        bool strong = false;
    };
    const QList<TArticle>& Articles(const QString& key);
    QString countsFor(const QString& word, TStarterCounts* counts, qint64 count);
    bool isCoarse(const QString& key);
    QString IndexKey(const QString& lowerWord) const;
    TLookup Lookup(const QString& lowerWord);
    QList<TArticle> ContentOrder(const QString& key, const QString& lowerWord);
    QString TranslationOf(const QList<TPart>& parts, bool phrases) const;
    QString ReferencedTranslation(TeWord& w, const QList<TPart>& parts, bool phrases);
    TUse PreferUsed(const QString& key, QList<TPart>& parts) const;
    void PreferLevelled(QList<TPart>& parts, const QList<TCefrRow>& rows, const TUse& use) const;
    TPartOfSpeech PartOfSpeechOf(const TPart& part) const;
    QStringList SensesOf(const QList<TArticle>& articles, const QString& translated) const;
    void AddPartsOfSpeech(TeWord& w, const QList<TPart>& parts) const;
    QList<TPart> ReferencedParts(const TReference& ref);

    TDictd dict_;
    QHash<QString, TPartOfSpeech> marks_;
    QHash<QString, QList<TArticle>> articles_;
    QHash<QString, TLookup> lookups_;
    QHash<QString, QList<TUsage>> usage_;
    QHash<QString, qint64> totals_;
    QHash<QString, qint64> rowCounts_; // each row's count, by its lower-case word
    TEspeakIpa espeak_;
    TCefrLevels cefr_;
    int espeakWords_ = 0;
    int espeakForms_ = 0;
};

// Writes the words as an exchange file: UTF-8 with a BOM, one line per word ended by
// CR LF. Written under a temporary name and renamed, so a failed run leaves no half file.
bool WriteExchangeFile(const QString& path, const QList<TeWord>& words, QString* error);
