// The one-column exercise file: one word a line, looked up in the base as it stands.
// Also what a saved snapshot of an exercise set must be.
#pragma once

#include "platform/dataset/Snapshot.h"

#include <QString>
#include <QStringList>

// The words an exercise file asks for, in its order: each non-empty line as it
// stands (the look-up wants the exact word), the repeats dropped. False when the file cannot be
// read whole; words then holds what was read, if anything.
// lineNumbers, when given, gets each word's line in the file (counted from 1).
bool ReadExerciseFile(const QString& fileName, QStringList& words,
                      QList<int>* lineNumbers = nullptr);

// A word as one line of the file: a line break inside a stored word (LF, CR) is
// written as the Unicode line (paragraph) separator, so that it stays one line.
QString ExerciseLineOf(const QString& word);
// The word such a line stands for when its text as it stands is not stored.
QString WordOfExerciseLine(const QString& line);

// A snapshot of an exercise set: exactly these fields (the set's), a word in every row.
// fields must outlive the shape.
TSnapshotShape SetSnapshotShape(const QList<TFieldDef>& fields);
