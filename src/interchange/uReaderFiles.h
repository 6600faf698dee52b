// The words a learner looked up on an e-reader, read from the reader's own SQLite file:
// Kindle's vocab.db, KOReader's vocabulary_builder.sqlite3, Kobo's KoboReader.sqlite.
// The file is opened read-only and immutable, so it is never changed, and everything
// taken from it is capped before it is kept.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

enum class TReaderKind { Kindle, KOReader, Kobo };

struct TLookedUpWord {
    QString word;    // as the learner will add it (Kindle: the stem)
    QString context; // the sentence it was met in ("" when unknown)
    QString book;    // the book's title ("" when unknown)
    QDateTime when;  // when it was looked up (UTC), invalid when unknown
};

struct TReaderLookups {
    TReaderKind kind = TReaderKind::Kindle;
    QList<TLookedUpWord> words; // in the reader's order (oldest first), each word once
    int skipped = 0;            // rows passed over (another language, empty word, ...)
    QString skippedWhy;         // a short Russian reason for the count, for the learner
    int merged = 0;             // later look-ups of a word already listed: kept in its first entry
    int notRead = 0;            // look-ups past kMaxReaderLookups, not read at all
    int otherLanguage = 0;      // of skipped: words of another language
    int noWord = 0;             // of skipped: empty, too long or without a letter
};

// What is read of one file at most; the rest is counted in notRead.
constexpr int kMaxReaderLookups = 200000;
// Longer texts (words, contexts, titles) are cut to this many characters.
constexpr int kMaxReaderText = 2000;
// A longer word is not a word.
constexpr int kMaxReaderWord = 100;

// The reader's name as the learner knows it.
QString ReaderName(TReaderKind kind);

// The note a looked-up word gets: the sentence and the book, e.g. "«…sentence…» — Book".
QString NoteOf(const TLookedUpWord& w);

// Reads a reader's look-up file; false with a clear Russian message (file named) when the
// file is missing, not SQLite, damaged, encrypted, empty, locked, or none of the three kinds.
// progress(done, total) may be called now and then; returning false stops the read
// (false, error "" then).
bool ReadReaderLookups(const QString& path, TReaderLookups& out, QString* error,
                       const std::function<bool(qint64, qint64)>& progress = {});
