// E-reader look-up files made with SQLite itself, in the readers' own table shapes:
// small ones written row by row in the tests, a large realistic Kindle file for the
// benchmarks.
#pragma once

#include <QString>

// Kindle's vocab.db, KOReader's vocabulary_builder.sqlite3 and Kobo's KoboReader.sqlite
// (the tables the readers keep their looked-up words in).
extern const char* const kKindleSchema;
extern const char* const kKOReaderSchema;
extern const char* const kKoboSchema;

// Runs the statements (one or more, separated by ';') on the SQLite file at path,
// making it when it is not there; false with SQLite's message.
bool SqliteExec(const QString& path, const QString& sql, QString* error = nullptr);

// SQL text literal: 'it''s', or NULL for a null string.
QString SqlText(const QString& s);

// A Kindle vocab.db of `lookups` look-ups, as a reader's year of reading leaves it:
// about 3 look-ups in 4 of a new word (the rest repeat one), 1 in 50 in German, the
// words inflected with their stems beside them, 25 books, a sentence each, the times
// rising over a year from 2023-01-01. The same file for the same count.
bool MakeKindleVocabDb(const QString& path, int lookups, QString* error = nullptr);
