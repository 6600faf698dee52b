// lexaro-starter: writes the starter word base (the most frequent English headwords
// with transcription, translation, parts of speech and irregular forms) as a word
// exchange file, from Mueller's dictionary in dictd form, a frequency list and CEFR
// word lists.
#include "uStarterBase.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

// Checks the whole command line first, then runs the work as one straight pipeline: frequency rows
// and CEFR levels are read, the base is opened on the dictionary and given the levels, and the
// words it selects are written out. The run-time dictionary is an optional second product made
// from the same base and rows. Each stage stops the program at its first failure, so a later stage
// can count on the earlier ones. The exit code is 2 for arguments rejected here, 1 for a failed
// read or write and 0 otherwise.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lexaro-starter"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes the starter word base as a word exchange file."));
    parser.addHelpOption();
    const QCommandLineOption dict(QStringLiteral("dict"),
                                  QStringLiteral("Mueller's dictionary data (.dict.dz)."),
                                  QStringLiteral("FILE"));
    const QCommandLineOption index(QStringLiteral("index"),
                                   QStringLiteral("The dictionary's index (.index)."),
                                   QStringLiteral("FILE"));
    const QCommandLineOption frequencies(
        QStringLiteral("frequencies"),
        QStringLiteral("The frequency list, \"word TAB count\" lines."), QStringLiteral("FILE"));
    const QCommandLineOption out(QStringLiteral("out"),
                                 QStringLiteral("The exchange file to write (.csve)."),
                                 QStringLiteral("FILE"));
    // The default is text and goes through the same number check as a typed value.
    const QCommandLineOption count(QStringLiteral("count"),
                                   QStringLiteral("How many words (default 5000)."),
                                   QStringLiteral("N"), QStringLiteral("5000"));
    const QCommandLineOption cefr(
        QStringLiteral("cefr"),
        QStringLiteral("A CEFR word list (headword,pos,CEFR columns); may be given more than "
                       "once. Without one the words get no level."),
        QStringLiteral("FILE"));
    const QCommandLineOption dictionary(
        QStringLiteral("dictionary"),
        QStringLiteral("Also write the program's run-time dictionary (lexaro.dict)."),
        QStringLiteral("FILE"));
    // Has no default value, so that its absence can be told apart and the sum taken instead.
    const QCommandLineOption corpus(
        QStringLiteral("corpus-total"),
        QStringLiteral("The running words of the whole frequency corpus, for shares of it "
                       "(default: the sum of the list's counts)."),
        QStringLiteral("N"));
    parser.addOptions({dict, index, frequencies, out, count, dictionary, corpus, cefr});
    // Does not return after --help or an unknown option: Qt prints its message and ends the
    // process itself, with code 1 for an error rather than the 2 used below.
    parser.process(app);

    // Hands the code back so that a caller can report and leave main in one return statement.
    const auto fail = [](const QString& message, int code) {
        std::fprintf(stderr, "lexaro-starter: %s\n", qPrintable(message));
        return code;
    };
    for (const QCommandLineOption& o : {dict, index, frequencies, out})
        if (!parser.isSet(o))
            return fail(QStringLiteral("--%1 is missing (see --help)").arg(o.names().first()), 2);
    // An option takes one value, so "--cefr a.csv b.csv" leaves b.csv over and ends here; the
    // option has to be repeated for each file.
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument %1").arg(parser.positionalArguments()[0]),
                    2);
    bool ok = false;
    // toInt clears ok for text such as "50x" or a number too large for int, while "0" and "-5"
    // convert and are caught by the range test.
    const int n = parser.value(count).toInt(&ok);
    if (!ok || n <= 0)
        return fail(
            QStringLiteral("--count wants a positive number, not \"%1\"").arg(parser.value(count)),
            2);

    // Zero means "not given". The check below refuses zero from the user, so the two cases cannot
    // be confused.
    qint64 corpusTotal = 0;
    if (parser.isSet(corpus)) {
        corpusTotal = parser.value(corpus).toLongLong(&ok);
        if (!ok || corpusTotal <= 0)
            return fail(QStringLiteral("--corpus-total wants a positive number, not \"%1\"")
                            .arg(parser.value(corpus)),
                        2);
    }

    QElapsedTimer timer;
    timer.start();
    QString error;
    QList<TFrequencyRow> rows;
    if (!ReadFrequencies(parser.value(frequencies), rows, &error))
        return fail(error, 1);
    TCefrLevels levels;
    // The loop does not run when the option is absent, which leaves the levels empty without an
    // error.
    for (const QString& file : parser.values(cefr))
        if (!levels.Load(file, &error))
            return fail(error, 1);
    TStarterBase base;
    if (!base.Open(parser.value(dict), parser.value(index), &error))
        return fail(error, 1);
    base.SetCefrLevels(levels);
    TStarterCounts counts;
    const QList<TeWord> words = base.Select(rows, n, &counts);
    // Too few words is a warning only: the shorter list is still written and the exit code is not
    // affected.
    if (words.size() < n)
        std::fprintf(stderr, "lexaro-starter: only %d words found\n", int(words.size()));
    if (!WriteExchangeFile(parser.value(out), words, &error))
        return fail(error, 1);
    int levelled = 0;
    for (const TeWord& w : words)
        levelled += w.C2;
    std::printf("%s: %d words, %d with a translation, %d with a transcription (%d of them and "
                "%d verb forms' by espeak-ng), %d with a CEFR level (%d spellings listed); "
                "%d inflected forms and %d regular forms folded "
                "into their base, %d fragments, %d names, %d coarse words and %d unknown rows "
                "passed over; "
                "%lld ms\n",
                qPrintable(parser.value(out)), counts.words, counts.translations,
                counts.transcriptions, counts.espeak, counts.espeakForms, levelled,
                levels.WordCount(), counts.pointerForms, counts.regularForms, counts.fragments,
                counts.names, counts.vulgar, counts.missing, qint64(timer.elapsed()));
    // The exchange file is already written by now and stays in place if this part fails with code
    // 1.
    if (parser.isSet(dictionary)) {
        QList<TDictForm> forms;
        const QList<TDictEntry> entries = base.DictionaryEntries(rows, &forms);
        // Adds up every row read, not just the selected words: counts of 700, 200 and 100 give
        // 1000 even with --count 1.
        if (corpusTotal == 0)
            for (const TFrequencyRow& r : rows)
                corpusTotal += r.count;
        if (!WriteDictionary(parser.value(dictionary), entries, forms, corpusTotal, &error))
            return fail(error, 1);
        // The timer is never restarted, so this time includes the earlier work: 900 ms above and
        // 1400 ms here mean about 500 ms for the dictionary.
        std::printf("%s: %d entries, %d forms; %lld ms\n", qPrintable(parser.value(dictionary)),
                    int(entries.size()), int(forms.size()), qint64(timer.elapsed()));
    }
    return 0;
}
