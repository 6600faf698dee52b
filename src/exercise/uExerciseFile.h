// The one-column exercise file: one word a line, looked up in the base as it stands.
#pragma once

#include <QString>
#include <QStringList>

// The words an exercise file asks for, in its order: each non-empty line as it
// stands (the look-up wants the exact word), the repeats dropped. False when the file cannot be
// read whole; words then holds what was read, if anything.
bool ReadExerciseFile(const QString& fileName, QStringList& words);
