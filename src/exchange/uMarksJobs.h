// The jobs that read a list of words back into the base: learned marks restored
// from a learned-words file, and words put into a collection from any file whose
// lines begin with a word.
#pragma once

#include "uJob.h"

#include <QStringList>

#include <functional>

// What such a job did, for its lines in the log window.
struct TWordListReport {
    QString file;
    qint64 lines = 0;    // lines in the file
    qint64 done = 0;     // words marked, or added to the collection
    qint64 already = 0;  // already marked, or already in the collection
    qint64 notFound = 0; // no stored word holds exactly the line's word
    QStringList missing; // the first kShown words not found (and failed look-ups)

    static constexpr int kShown = 100;
    void Missing(const QString& line);
    QStringList LogLines(const QString& summary) const;
};

namespace textfile {
class LineReader;
}

// What the two jobs share: opening the list, walking its lines with the progress and
// the close's stop, and the report in the log window.
class TWordListJob : public TJob {
    Q_OBJECT
public:
    using TJob::TJob;

protected:
    bool OpenList(textfile::LineReader& in, const QString& fileName);
    // handle returns whether the line counts for the progress.
    void Walk(textfile::LineReader& in, const QString& status,
              const std::function<bool(const QString&)>& handle);
    void Report(const QString& summary);
    TWordListReport report_;
};

// Marks the words a learned-words file lists (a line each, taken as it is).
class TImportLearnedMarksThreadFile : public TWordListJob {
    Q_OBJECT
public:
    TImportLearnedMarksThreadFile(TJobHost* own, QString fileName);

protected:
    void Execute() override;

private:
    QString fName_;
};

// Puts the listed words into collection 1, 2 or 3: the text before a line's first
// ";" (or the whole trimmed line) is the word.
class TImportThemeThread : public TWordListJob {
    Q_OBJECT
public:
    TImportThemeThread(TJobHost* own, QString fileName, int themeNum);
    // The pause after every look-up, so that the windows stay lively (ms).
    static inline int LookupPause = 10;

protected:
    void Execute() override;

private:
    QString fName_;
    int ThemeNum;
};
