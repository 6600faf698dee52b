// The word exchange file (36 fields) and the three-column file: writing a line from a
// word, reading a word from a line, and the comparisons the imports make.
#pragma once

#include "store/uTypes.h"

#include <QString>

// What writing a word's line had to change or could not keep.
struct TLineWriteNotes {
    bool lineBreak = false; // a text held a line break, written as one blank
    bool semicolon = false; // a text held ";", which will not read back intact
};

// The 36-field line: seven texts, 28 flags ("1" or nothing), the note.
QString ExchangeLine(const TeWord& w, TLineWriteNotes* notes = nullptr);
// The three-column line: word, transcription, translation.
QString ThreeColumnLine(const TeWord& w, TLineWriteNotes* notes = nullptr);

// Reads a 36-field line into w (emptied first, N kept). False when the trimmed line
// holds no ";": such a line is not a word. Pieces 1..7 are the texts, 8..35 the flags
// (true exactly when "1"), pieces after the 35th are dropped, the text after the last
// ";" is the note. Each piece loses its leading blanks and keeps its trailing ones.
bool ParseExchangeLine(const QString& line, TeWord& w);

// A line of a three-column file.
struct TTreeWords {
    QString word, transkr, transl, Part;
    bool Complete = false; // the line holds its second ";"
    // A word with a transcription or a translation. A line without its second ";"
    // cannot tell a transcription from a translation, so it is none.
    bool Usable() const {
        return !word.isEmpty() && Complete && !(transkr.isEmpty() && transl.isEmpty());
    }
};
// Every field trimmed; further ";" stay in the translation. A field is cut only where
// the base's column could not hold it (to its length in characters).
TTreeWords ParseThreeColumnLine(const QString& line, const TTextLimits& limits = TTextLimits{});

// Equal when they differ at most in the case of the Latin letters A to Z.
bool SameIgnoringLatinCase(const QString& a, const QString& b);

// The file's word and the stored one agree in the seven texts (exactly), the 27 flags
// from irregular to theme3 and the note; N and hidden do not count.
bool SameWordContent(const TeWord& a, const TeWord& b);
// The file's word with each empty text (but the word) taken from the stored one.
TeWord MergeWord(const TeWord& fromFile, const TeWord& stored);

// The name a three-column export writes for the filter chosen in the save dialog
// (1: ".csv3", 2: ".csv", otherwise as typed).
QString ThreeColumnExportName(const QString& chosen, int filterIndex);
// The name an exchange-file export writes: always ending in ".csve".
QString ExchangeExportName(const QString& chosen);
