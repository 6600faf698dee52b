// CEFR levels of English words, read from the CEFR-J Wordlist (A1..B2) and Octanove's
// C1/C2 profile: CSV files with "headword", "pos" and "CEFR" columns.
#pragma once

#include "uDictionary.h"
#include "uMueller.h"

#include <QHash>
#include <QList>
#include <QString>

struct TCefrRow {
    QString spelling; // the variant as the list writes it ("A.M.")
    TPartOfSpeech pos = TPartOfSpeech::None;
    TCefrLevel level = TCefrLevel::None;
    bool auxiliary =
        false; // "modal auxiliary", "be-verb" ...: a verb with no translation of its own
};

class TCefrLevels {
public:
    // Adds a list's rows. False with a message naming the file (and the line) when it is
    // missing, unreadable, lacks one of the three columns, holds a row without a
    // headword or with a level other than A1..C2, or no row at all; the file then adds
    // nothing.
    bool Load(const QString& path, QString* error);
    bool IsEmpty() const { return rows_.isEmpty(); }
    // Distinct spellings, each variant counted.
    int WordCount() const { return int(rows_.size()); }

    // A word's rows: those of its own spelling when the lists have that spelling ("May"
    // the month, "may" the verb), else those of any case.
    QList<TCefrRow> Rows(const QString& word) const;
    // The level of a word used as a part of speech: the row of that part of speech,
    // else the lowest; None when the lists lack the word.
    TCefrLevel Level(const QString& word, TPartOfSpeech pos = TPartOfSpeech::None) const;

    // The part of speech a list's name stands for ("modal auxiliary" is a verb,
    // "determiner" a pronoun); None for a name it does not know.
    static TPartOfSpeech PartOfSpeechOf(const QString& name);

private:
    QHash<QString, QList<TCefrRow>> rows_; // by lower-case spelling
};

// The lowest level among rows, None for none.
TCefrLevel LowestLevel(const QList<TCefrRow>& rows);
