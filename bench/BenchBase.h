// What the benchmarks share: a generated word base, peak memory, and isql-fb runs
// measured from outside.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

struct TeWord;

class QRandomGenerator;

// Creates a base at path holding n generated words (one transaction). Roughly a
// quarter are learned, a tenth have a second form, half are nouns; every word has a
// translation and a transcription and belongs to the 1000 most frequent words.
bool MakeBenchBase(const QString& path, int n);
// n pieces drawn from the set, joined: the words, transcriptions and translations
// the generators make.
QString Syllables(QRandomGenerator& rng, const char* const* set, int setSize, int n);

// The word numbered i in such a base.
QString BenchWord(int i);

// The middle value (upper middle of an even count); 0 for none.
double Median(std::vector<double> v);

// This process's peak resident memory in KiB.
long PeakKiB();

struct TIsqlRun {
    double ms = -1;
    long peakKiB = -1;
};
// A text as an SQL string literal.
QString IsqlText(const QString& s);
// An isql-fb insert of every column the program's full insert writes (the learned mark
// not among them), with number as the text of N; ends in ";" and a line break.
QString IsqlInsert(const TeWord& w, const QString& number);

// Runs the script with isql-fb (its own peak memory measured by GNU time).
TIsqlRun RunIsql(const QString& scriptPath, const QString& script);

// The floor under any reader of the base: the client API alone attaches, then for
// each statement prepares, executes and fetches every row into its buffers, touching
// nothing else. Times the statements, from the first prepare to the last fetch
// (the attach is not counted, as the program's reloads do not count it either).
struct TBareFetch {
    double ms = -1;
    long rows = 0;
};
// Who attaches: the embedded bases' owner unless told otherwise (a server's user).
struct TBareLogin {
    QString user = QStringLiteral("sysdba");
    QString password = QStringLiteral("plumtrove");
};
// path may also be a server's connection string.
TBareFetch BareFetch(const QString& path, const QStringList& statements,
                     const TBareLogin& login = {});
// The same for one statement with a single text parameter, prepared once and run
// for each value in turn (the way the program's look-ups run); countAttach also
// times the attach, for comparisons that include connecting.
// The exercise's look-up of one word, with "?" for the word.
inline constexpr char kBenchLookup[] =
    "select N, word, verb2, verb3, transkript, transkript2, transkript3, translated, hidden "
    "from words where word=?";
TBareFetch BareLookups(const QString& path, const QString& statement, const QStringList& values,
                       bool countAttach = false);
// The floor under an export: BareFetch of one statement that also writes each row to
// outFile as one line of its column values separated by ";" (texts as stored, numbers
// in decimal, null as nothing), CR LF after each, behind a UTF-8 byte-order mark.
// Times from the prepare to the file's close.
TBareFetch BareExport(const QString& path, const QString& statement, const QString& outFile);

// Runs one statement (an EXECUTE BLOCK, say) through the bare client API in a write
// transaction of its own, committed when it succeeds.
bool ExecuteImmediate(const QString& path, const QString& sql);
