// A list of words typed or pasted by the learner: one word a line, or
// "word;translation", or "word<TAB>translation". The text is walked once, line by
// line, so a huge paste never turns into as many strings as it has lines.
#pragma once

#include "store/uTypes.h"

#include <QList>
#include <QString>
#include <QStringView>

// One word of the list.
struct TListRow {
    QString word;
    QString translation; // empty when the line gives none
    int line = 0;        // 1 for the text's first line
};

// A line that gives no row, and why.
struct TListRefusal {
    enum Why { WordTooLong, TranslationTooLong };
    int line = 0;
    Why why = WordTooLong;
    QString excerpt; // the line's first characters, to recognise it by
};

struct TListLimits {
    int maxRows = 10000;
    int maxWord = 100;
    int maxTranslation = kLongColumnLength; // the base's translation column
};

struct TParsedList {
    QList<TListRow> rows;
    int lines = 0;      // lines of the text
    int empty = 0;      // lines with nothing left once cleaned
    int duplicates = 0; // lines repeating an earlier row's word (case ignored)
    int leftOut = 0;    // lines with a word past the cap on rows, not read
    QList<TListRefusal> refused;
};

// Blanks and control characters go from both ends, control characters (and a
// byte-order mark, a lone surrogate) from inside, and runs of blanks inside become
// one blank.
TParsedList ParseWordList(QStringView text, const TListLimits& limits = {});

// The same cleaning for one text (a cell the learner edits).
QString CleanListText(QStringView text);
