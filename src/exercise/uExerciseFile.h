// The one-column exercise file: one word a line, looked up in the base as it stands.
// Also what a saved snapshot of an exercise set must be.
#pragma once

#include "platform/dataset/Snapshot.h"

#include <QString>
#include <QStringList>

// The words an exercise file asks for, in its order: each non-empty line as it
// stands (the look-up wants the exact word), the repeats dropped. False when the file cannot be
// read whole; words then holds what was read, if anything.
bool ReadExerciseFile(const QString& fileName, QStringList& words);

// A snapshot of an exercise set: exactly these fields (the set's), a word in every row.
// fields must outlive the shape.
TSnapshotShape SetSnapshotShape(const QList<TFieldDef>& fields);
