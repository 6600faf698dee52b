#include "uExerciseFile.h"

#include "platform/textfile/TextFile.h"

#include <QSet>

bool ReadExerciseFile(const QString& fileName, QStringList& words) {
    // Line by line: memory follows the distinct words, not the size of the file.
    words.clear();
    textfile::LineReader in;
    if (!in.Open(fileName))
        return false;
    QSet<QString> seen;
    QString line;
    while (in.Next(line)) {
        if (line.isEmpty())
            continue; // asks for no word
        QString key = line.toCaseFolded();
        if (seen.contains(key))
            continue;
        seen.insert(std::move(key));
        words << line;
    }
    return !in.Failed();
}
