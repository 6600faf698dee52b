// The English-Russian dictionary the program carries: a compact file built with the
// starter words from the same sources, opened read-only and memory-mapped. It fills
// the word editor and the list window and tells how often words occur.
#pragma once

#include "store/uTypes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>

// CEFR levels, A1 the easiest.
enum class TCefrLevel : quint8 { None, A1, A2, B1, B2, C1, C2 };

// One headword with what the dictionary gives about it.
struct TDictEntry {
    // Spelling, transcription, translation, irregular forms with their transcriptions,
    // part-of-speech flags, and the rank and level flags (cumulative); N 0, in no
    // collection, not learned.
    TeWord word;
    // Other translations to pick from, in the dictionary's order, none repeating the
    // translation's own.
    QStringList senses;
    int rank = 0;     // among the ranked headwords, 1 the most frequent; 0 not ranked
    qint64 count = 0; // occurrences in the frequency corpus, its forms' included
    TCefrLevel level = TCefrLevel::None;
};

// How a word reached an entry.
struct TDictHit {
    int entry = -1; // -1: the dictionary lacks the word
    // For a form ("went", "children", "studies"): the base headword, in lower case.
    QString base;
    bool Found() const { return entry >= 0; }
    bool IsForm() const { return !base.isEmpty(); }
};

class TDictionary {
public:
    TDictionary();
    ~TDictionary();
    TDictionary(const TDictionary&) = delete;
    TDictionary& operator=(const TDictionary&) = delete;

    // Maps the file and checks it whole; false with a message when it is missing,
    // unreadable, of another format or damaged. The dictionary is then empty.
    bool Open(const QString& path, QString* error);
    bool IsOpen() const;

    // A word in any case: its own headword, else a form the dictionary knows ("went"),
    // else a regular form of a headword ("stopped"). Safe from any thread.
    TDictHit Find(QStringView word) const;
    TDictEntry Entry(int index) const;
    // The entry's headword in lower case, without decoding the rest.
    QString Key(int index) const;
    qint64 Count(int index) const;
    int EntryCount() const;
    // The ranked entries, most frequent first.
    QList<int> RankOrder() const;
    // The running words of the frequency corpus, for shares of it.
    qint64 CorpusTotal() const;

private:
    struct TData;
    std::unique_ptr<TData> d_;
};

// What the writer takes: entries, and forms pointing to a base headword (lower case).
struct TDictForm {
    QString form;
    QString base;
};
// Writes the dictionary under a temporary name and renames it, so a failed run leaves
// no half file.
bool WriteDictionary(const QString& path, const QList<TDictEntry>& entries,
                     const QList<TDictForm>& forms, qint64 corpusTotal, QString* error);

// The rank and level flags a rank and level give, cumulative like the word editor's.
void SetDictionaryFlags(TeWord& w, int rank, TCefrLevel level);

// The bases a regular form may come from, the likelier first ("stopped" -> "stopp",
// "stop"; "studies" -> "study"; "hoping" -> "hope", "hop"). Lower-case input.
QStringList RegularBases(const QString& lowerWord);

// The program's own dictionary, one for every window; the main window opens it at
// start from the program folder. Closed (finding nothing) when that failed.
TDictionary& ProgramDictionary();
// Opens it; the reason it failed stays for the windows to tell.
bool OpenProgramDictionary(const QString& path);
QString ProgramDictionaryError();

// The file's name in the program folder.
inline constexpr const char* kDictionaryFileName = "lexaro.dict";
