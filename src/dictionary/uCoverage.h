// How much of running English the learner's words cover, by the dictionary's frequency
// counts: each known word stands for its headword and every form counted with it.
#pragma once

#include "uDictionary.h"

#include <QList>
#include <QStringList>

struct TCoverage {
    qint64 known = 0; // running words of the corpus the known headwords make up
    qint64 total = 0; // running words of the whole corpus
    int knownHeadwords = 0;
    // The ranked headwords not known, most frequent first: those that would raise the
    // share most.
    QList<int> gains;
    double Percent() const { return total > 0 ? 100.0 * double(known) / double(total) : 0.0; }
};

// The share the words cover; words the dictionary lacks (phrases, names) add nothing.
TCoverage CoverageOf(const TDictionary& dict, const QStringList& knownWords, int gainCount = 20);
