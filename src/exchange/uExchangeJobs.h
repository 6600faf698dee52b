// The jobs that write and read the word exchange file and the three-column file.
#pragma once

#include "uJob.h"

#include <QStringList>

#include <functional>
#include <optional>

class TDM;

// What an import did, for its line in the log window.
struct TImportReport {
    QString file;
    qint64 lines = 0;   // lines in the file
    qint64 handled = 0; // lines handled before the end or a stop
    qint64 added = 0, changed = 0, unchanged = 0;
    qint64 skipped = 0; // not a word: no ";", or no word before it
    qint64 refused = 0; // the store refused it (or its look-up failed)
    // Stored more than once, and no row equals the line: which one the line means
    // cannot be told, so none is written over.
    qint64 left = 0;
    bool stopped = false;
    // Why the import's writes were undone (the base is as it was); empty when they
    // are in the base.
    QString undone;
    QString copy;             // the safety copy of the words written before the import
    QStringList refusedWords; // the first kRefusedShown, with the store's text
    QStringList leftWords;    // the first kRefusedShown of those left

    static constexpr int kRefusedShown = 100;
    void Refuse(const QString& word, const QString& why);
    void Leave(const QString& word, qsizetype rows);
    // The summary line, then the refused words.
    QStringList LogLines() const;
};

namespace textfile {
class LineReader;
}

// What a look over an input file found, before an import changes the base with it.
struct TFileLook {
    qint64 lines = 0;        // lines that are not empty
    qint64 parsed = 0;       // of those, the lines the import reads as a word
    qint64 nulLines = 0;     // lines holding a NUL character
    qint64 controlLines = 0; // lines holding another control character (a tab is none)
    bool guessedUtf16 = false;
    bool unterminated = false; // no line break after the last line
    // Not like a word file: the learner is asked before the base changes. The program
    // writes every line with its line break and no control character in it, so a file
    // of its own never is.
    bool Doubtful() const {
        return nulLines > 0 || unterminated || parsed * 10 < lines * 9 ||
               controlLines * 100 > lines;
    }
};
// Reads the file to its end; isWordLine tells a line the import can use.
TFileLook LookOverFile(textfile::LineReader& in, bool (*isWordLine)(const QString&));

// What the word file jobs share: writing an export with its log line and its done
// message, opening an input file, storing a word with the outcome in the report.
class TWordFileJob : public TJob {
    Q_OBJECT
public:
    using TJob::TJob;

protected:
    using LineOf = QString (*)(const TeWord&, struct TLineWriteNotes*);
    void Export(const QString& sql, LineOf lineOf, const QString& fileName);
    bool OpenInput(textfile::LineReader& in, const QString& fileName);
    // Stores through the given store call on the main thread; counts it as added or
    // changed, or refused with the store's text. A fault of the base itself is kept
    // as the reason the import is undone.
    void Store(TResult (TDM::*write)(const TeWord&), const TeWord& w, bool isNew);
    void LogReport();
    // Finds the stored row a line's word changes. A row equal to the line (by `same`)
    // counts as unchanged; a word stored several times with no equal row is left; a
    // failed look-up is refused. True with *stored empty when the word is new, true
    // with *stored holding the one row that is to change, false otherwise.
    bool RowToChange(const QString& word, const std::function<bool(const TeWord&)>& same,
                     std::optional<TeWord>* stored);
    // The frame of the imports that change the base: the file looked over first (a
    // file unlike a word file is asked about), a safety copy of the base, the job's
    // mark, then handle for every line with every write in one transaction. A fault
    // of the base or the file, the stop button or the program's close undo them all.
    enum class TImportKind { Replace, ThreeColumns, Edits };
    void ImportWhole(const QString& fileName, TImportKind kind,
                     const std::function<void(const QString&)>& handle);
    // The program closes: the job ends after the line in hand.
    bool Closing();
    // The stop button or the program's close.
    bool StopAsked();
    TImportReport report_;

private:
    bool fileAccepted(textfile::LineReader& in, TImportKind kind);
    bool safetyCopy();
    void writeAll(textfile::LineReader& in, TImportKind kind,
                  const std::function<void(const QString&)>& handle);
    QString failure_; // why the writes are undone
};

// Exports the rows of an export query as 36-field lines into a ".csve" file.
class TExportBaseThreat : public TWordFileJob {
    Q_OBJECT
public:
    TExportBaseThreat(TJobHost* own, QString fileName, QString sqlText);

protected:
    void Execute() override;

private:
    QString fName_, sql_;
};

// Exports every word, ordered by word, as three-column lines (the name as given).
class TExport3ColThreat : public TWordFileJob {
    Q_OBJECT
public:
    TExport3ColThreat(TJobHost* own, QString fileName);

protected:
    void Execute() override;

private:
    QString fName_;
};

// Where a replacement puts its safety copy: a folder "backup" beside the program.
QString BackupFolder();
// Writes the whole base as an exchange file, its learned list and its review history
// into that folder, under names no file holds yet. Any thread.
struct TSafetyCopy {
    bool Ok = false;
    QString Words, Learned, Reviews; // the files written
    QString Message;                 // the log line: where the copies are, or why they are not
};
TSafetyCopy WriteSafetyCopy();

// Replaces every stored word by the words of an exchange file, numbered from 1.
class TImportBaseThread : public TWordFileJob {
    Q_OBJECT
public:
    TImportBaseThread(TJobHost* own, QString fileName);

protected:
    void Execute() override;

private:
    QString fName_;
};

// Adds the missing words of a three-column file and rewrites the transcription and
// translation of those that differ.
class TImport3Col : public TWordFileJob {
    Q_OBJECT
public:
    TImport3Col(TJobHost* own, QString fileName);

protected:
    void Execute() override;

private:
    QString fName_;
};

// Adds the missing words of an exchange file and merges the file's fields into the
// stored words that differ; number and learned mark stay.
class TImportEdits : public TWordFileJob {
    Q_OBJECT
public:
    TImportEdits(TJobHost* own, QString fileName);

protected:
    void Execute() override;

private:
    QString fName_;
};
