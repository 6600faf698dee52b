// The word lists the maintenance window reads: their line parsers, and the merging
// of a file's comma-separated translations with the stored ones.
#pragma once

#include "uExchangeFormat.h"

#include <QLocale>
#include <QString>
#include <QStringList>

// Trimmed, split at ",", each piece trimmed, empty pieces dropped, at most 10 kept.
QStringList SplitCommaList(const QString& text);

// The file's entries found among the stored ones (case ignored, by the locale's lower
// case) first, then the file's other entries, then the stored ones not found, joined
// by ", ".
QString MergeTranslations(const QString& fromFile, const QString& stored,
                          const QLocale& locale = QLocale());

// A form and its transcription from "form [transcription]".
struct TMyTwoWords {
    QString w, t;
    bool operator==(const TMyTwoWords&) const = default;
};
TMyTwoWords SplitFormEntry(const QString& entry);

// The first variant, then ", " and each further non-empty one.
QString JoinVariants(const QStringList& variants);

// A line of the three-column list: word (trailing blanks kept), transcription,
// translation. Without ";" the word stays empty.
TTreeWords ParseThreeColumnList(const QString& line);
// A line of the four-column list: part of speech, word, transcription ("-" none),
// translation.
TTreeWords ParseFourColumnLine(const QString& line);
// Sets the one part-of-speech flag the list's part text names; false when none.
bool SetPartFlag(const QString& part, TeWord& w);

// A line of the levels list: number; word; parts of speech; (dropped); level; note.
// Parts are found by case-sensitive substrings, the level only when exactly "A1" to
// "C2" (and every higher level with it).
TeWord ParseLevelsLine(const QString& line);

// A line of the irregular verbs list.
struct TWordFromIrreg {
    QString word, transkript, translated;
    TMyTwoWords verb2[3]; // the English, American and other variants
    TMyTwoWords verb3[3];
};
TWordFromIrreg ParseIrregLine(const QString& line);
// The line written again in its clean form; index is the line's number from 0.
QString RebuiltIrregLine(const TWordFromIrreg& v, int index);
