// The export to Anki as a background job: reads the notes, makes their sounds in a
// temporary folder, writes the package (or Anki's text file) whole or not at all, and
// reports in one log line.
#pragma once

#include "schedule/uFsrs.h"
#include "uAnkiBase.h"
#include "uJob.h"

#include <QElapsedTimer>

#include <optional>

struct TAnkiExportRequest {
    QString FileName;
    anki::TExportScope Scope;
    anki::TExportOptions Options;
    bool Text = false;  // Anki's text file instead of a package
    bool Sound = false; // a package only
    anki::TExportVoice Voice;
    fsrs::TParameters Parameters;
    // The scope's notes when the window has read them already; else the job reads them.
    std::optional<anki::TNotesRead> Notes;
};

class TAnkiExportJob : public TJob {
    Q_OBJECT
public:
    TAnkiExportJob(TJobHost* own, TAnkiExportRequest request);

protected:
    void Execute() override;

private:
    // The steps; false when the export ends there (failed or stopped).
    bool readNotes(anki::TNotesRead& read);
    bool makeSounds(anki::TNotesRead& read, const QString& dir);
    bool write(const anki::TNotesRead& read);
    bool stopped();
    void fail(const QString& why);

    TAnkiExportRequest request_;
    QString shown_; // the file's name as the report shows it
    bool failed_ = false;
    QElapsedTimer asked_; // when the window's stop button was last asked
};
