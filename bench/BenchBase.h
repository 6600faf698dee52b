// What the benchmarks share: a generated word base, peak memory, and isql-fb runs
// measured from outside.
#pragma once

#include <QString>

// Creates a base at path holding n generated words (one transaction). Roughly a
// quarter are learned, a tenth have a second form, half are nouns; every word has a
// translation and a transcription and belongs to the 1000 most frequent words.
bool MakeBenchBase(const QString& path, int n);
// The word numbered i in such a base.
QString BenchWord(int i);

// This process's peak resident memory in KiB.
long PeakKiB();

struct TIsqlRun {
    double ms = -1;
    long peakKiB = -1;
};
// Runs the script with isql-fb (its own peak memory measured by GNU time).
TIsqlRun RunIsql(const QString& scriptPath, const QString& script);
