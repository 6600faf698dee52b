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

TSnapshotShape SetSnapshotShape(const QList<TFieldDef>& fields) {
    TSnapshotShape shape;
    shape.fields = &fields;
    shape.foreign = QString::fromUtf8("это не снимок набора слов");
    qsizetype wordCol = 0;
    while (wordCol < fields.size() && fields[wordCol].name != QLatin1String("word"))
        ++wordCol;
    // A row without a word is not a row of the set.
    shape.checkRow = [wordCol](const TClientDataSet::Row& row) {
        return row.value(wordCol).toString().isEmpty() ? QString::fromUtf8("нет слова") : QString();
    };
    return shape;
}
