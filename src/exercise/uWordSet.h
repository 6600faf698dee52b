// The exercise set page ("Набор слов"): its grid, its commands, the one-column
// exercise files, the autosave file that carries the exercise across restarts, and
// the jobs that fill the set from a file or take its learned marks away.
#pragma once

#include "uExerciseFile.h"
#include "uJob.h"
#include "uPageFrame.h"

#include "store/uTypes.h"

#include <QObject>

#include <optional>

class QLabel;
class QListWidget;
class QTabWidget;
class QTableView;
class TDataSetModel;
class TWordListPage;

// The exercise set page's widgets, made by the main window.
struct TWordSetWidgets {
    QTableView* DBGrid2 = nullptr;
    QWidget* TabSheet8 = nullptr; // the builder's page
    QTabWidget *PageControl1 = nullptr, *PageControl2 = nullptr;
    QLabel *lbWord = nullptr, *lbTranskr = nullptr; // the trainer's card, cleared with the set
};

// What the exercise pages need of the main window besides the frame.
class TWordSetHost : public virtual TPageFrame {
public:
    virtual TWordSetWidgets WordSetWidgets() = 0;
    // The statistics page's list, which actGetStat fills.
    virtual QListWidget* StatList() = 0;
    virtual bool EnsureConnected() = 0;
    // The trainer's notice: the welcome, the empty exercise, or the next word.
    virtual void ShowWelcomeMessage() = 0;
};

class TWordSetPage : public QObject {
    Q_OBJECT
public:
    TWordSetPage(TWordSetHost* host, TWordListPage* list);

    void InitWordSetTable();
    void DoWriteWordSet();
    void ReloadLastSet();
    void LoadAutosavedSet();
    // Writes the set's words in ascending N as a one-column file.
    bool WriteOneColumnFile(const QString& fileName, QString* error = nullptr);
    // Replaces the set by a snapshot file's rows once each row is matched to the base
    // (see the .cpp); false leaves the set as it was, the reason shown.
    bool LoadSetSnapshot(const QString& fileName);
    void UpdateActions();

    // The builder's add command (the builder page sets it).
    std::function<void()> AddWordsToSet;

    // The set holds a whole exercise of this run: restored or loaded completely from
    // a file, built from nothing, cleared, or loaded from a snapshot. Only such a set
    // replaces the autosave file; a partial one (a restore stopped by a close or by a
    // failing base) leaves the file as it was.
    bool SetComplete() const { return complete_; }
    void MarkSetComplete(bool complete) { complete_ = complete; }

    TDataSetModel* Model() const { return model_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool setReady() const; // open and not empty
    int currentN() const;
    QString currentWord() const;
    // The current row's word as stored, for a command that writes by its number. A word
    // someone else deleted is said so and its row leaves the set, so no command fails
    // on it again; a failed read or another word under the number is shown as such.
    std::optional<TeWord> storedRowWord();
    // Takes the row of a word gone from the base out of the set.
    void removeGoneRow(int n);
    void removeFromSet();
    void removeFromSetAndBase();
    void removeLearned();
    void clearSet();
    void saveOneColumn();
    void loadOneColumn();
    void saveSnapshot();
    void loadSnapshot();
    void markInSet();
    void unmarkInSet();
    void unmarkAll();
    void editWord();
    void findInBase();
    void addWordToSet();
    void clearTrainerLabels();

    TWordSetHost* host_;
    TMainActions& a_;
    TMainState& s_;
    const TWordSetWidgets w_;
    TWordListPage* list_;
    TDataSetModel* model_;
    bool complete_ = false;
    int fileWords_ = 0; // words of the autosave file as last read or written
};

// Where a save that would hold fewer words keeps the autosave file as it was.
QString ExerciseBackupFileName();

// Fills the set from a one-column file, looking every line up in the base. It counts
// as running from its creation, and stops at the first look-up that fails.
class TImportExerciseThread : public TJob {
    Q_OBJECT
public:
    TImportExerciseThread(TWordSetHost* own, QString fileName, int lastN);

protected:
    void Execute() override;

private:
    TWordSetHost* host_;
    QString fName_;
    int lastN_;
};

// Takes the learned mark off every learned set word, in the set and in the base.
class TDeleteLernMarksThread : public TJob {
    Q_OBJECT
public:
    TDeleteLernMarksThread(TJobHost* own, int lastN);

protected:
    void Execute() override;

private:
    int lastN_;
};

void InstallExercise(TWordSetHost* host);
