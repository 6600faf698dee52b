/*
 * Reads a one-column exercise file into its distinct words, codes a word's line breaks so that it
 * fits on one line, and describes the rows a set snapshot may hold. ReadExerciseFile returns lines
 * as they stand; WordOfExerciseLine then undoes what ExerciseLineOf did.
 */
#include "uExerciseFile.h"

#include "platform/textfile/TextFile.h"

#include <QSet>

bool ReadExerciseFile(const QString& fileName, QStringList& words, QList<int>* lineNumbers) {
    // Line by line: memory follows the distinct words, not the size of the file.
    words.clear();
    if (lineNumbers)
        lineNumbers->clear();
    textfile::LineReader in;
    if (!in.Open(fileName))
        return false;
    QSet<QString> seen;
    QString line;
    int number = 0;
    while (in.Next(line)) {
        // Counts skipped lines too: "cat", "", "Cat", "dog" give the words cat and dog with the
        // numbers 1 and 4.
        ++number;
        if (line.isEmpty())
            continue; // asks for no word
        QString key = line.toCaseFolded();
        if (seen.contains(key))
            continue;
        seen.insert(std::move(key));
        words << line;
        if (lineNumbers)
            *lineNumbers << number;
    }
    // After a read failure the lists keep what was read before it, so the result must be checked.
    return !in.Failed();
}

namespace {
constexpr QChar kCodedLf(0x2028);
constexpr QChar kCodedCr(0x2029);
} // namespace

QString ExerciseLineOf(const QString& word) {
    if (!word.contains(QLatin1Char('\n')) && !word.contains(QLatin1Char('\r')))
        return word;
    QString line = word;
    // CR and LF get separate codes, so a CR LF pair comes back exactly.
    line.replace(QLatin1Char('\n'), kCodedLf).replace(QLatin1Char('\r'), kCodedCr);
    return line;
}

QString WordOfExerciseLine(const QString& line) {
    QString word = line;
    word.replace(kCodedLf, QLatin1Char('\n')).replace(kCodedCr, QLatin1Char('\r'));
    return word;
}

TSnapshotShape SetSnapshotShape(const QList<TFieldDef>& fields) {
    TSnapshotShape shape;
    // Keeps a pointer, not a copy: the caller's list must outlive the shape.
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
