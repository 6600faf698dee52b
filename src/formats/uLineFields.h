// Fields of the import files' lines: cutting at ";", trimming, flag texts.
#pragma once

#include "store/uTypes.h"

#include <QString>

// Cuts the next field off rest (see the import files' format): the text before the
// first ";" cleaned by OneLineText, rest becomes what follows, trimmed. Without a ";" the whole
// rest is the field and rest becomes empty; hasMore tells whether a ";" was found.
QString CutField(QString& rest, bool* hasMore = nullptr);
// "1" for true, nothing for false.
QString FlagText(bool flag);
// Trims characters up to code 32 from both ends.
QString TrimLine(const QString& line);
// Clears every text and flag of the word; N stays.
void EmptyWord(TeWord& w);
// The word a collection file's line gives: the trimmed line up to its first ";"
// (blanks before that ";" stay).
QString CollectionLineWord(const QString& line);
// A text from a file as a report shows it: each control, format or line-breaking
// character as <U+XXXX>, so that a log line stays one line and nothing in it hides.
QString VisibleText(const QString& s);
