#include "uExerciseFile.h"

#include "platform/textfile/TextFile.h"

#include <QSet>

QStringList DropRepeatedLines(const QStringList& lines) {
    QStringList out;
    QSet<QString> seen;
    for (const QString& l : lines) {
        const QString key = l.toCaseFolded();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        out << l;
    }
    return out;
}

bool ReadExerciseFile(const QString& fileName, QStringList& words) {
    QStringList lines;
    const bool whole = textfile::ReadLines(fileName, lines);
    words = DropRepeatedLines(lines);
    return whole;
}
