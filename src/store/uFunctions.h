// Helpers for a word's fields: the cumulative rank and level flags, and clean texts.
#pragma once

#include "uTypes.h"

// Inputs in the order 5000, 3000, 2000, 1000, 500, 200, 100; the first true one wins.
void SetRankFlags(TeWord& w, bool r5000, bool r3000, bool r2000, bool r1000, bool r500, bool r200,
                  bool r100);

// Inputs in the order A1, A2, B1, B2, C1, C2; every level from the lowest chosen up is set.
// The exercise set's row of a stored word (unlearned in the set).
TSetWords SetRowOf(const TeWord& w);

void SetLevelFlags(TeWord& w, bool a1, bool a2, bool b1, bool b2, bool c1, bool c2);

// A text for a one-line field: each run of line breaks and tabs becomes one blank,
// other control characters and the bidirectional overrides are dropped. Nothing is
// trimmed. The word editor cleans what is typed or pasted with it, the imports what
// a file brings.
QString OneLineText(const QString& s);
