// The import of an Anki deck: the package or text export is read by a job, the learner
// maps its note types' fields to the word's parts and picks the decks, then a job adds
// the words with their review history in one transaction.
#pragma once

#include "uAnkiImport.h"
#include "uExchangeCommands.h"
#include "uJobHost.h"

#include <QDialog>

#include <QSet>

#include <atomic>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTableWidget;

void InstallAnkiImport(TExchangeHost* host);

class TfAnkiImport : public QDialog, public TDialogJobHost {
    Q_OBJECT
public:
    TfAnkiImport(TJobHost* main, QString fileName, QWidget* parent);
    ~TfAnkiImport() override;

    // Reads the file in a job; the mapping is shown when it is read.
    void Start();

    // The job host: the progress bar and the stop button are the window's.
    QWidget* HostWindow() override { return this; }
    void AddLogLine(const QString& line) override { main_->AddLogLine(line); }
    void ShowLog() override { main_->ShowLog(); }
    void ShowMyDoneMessage() override {}
    bool StopPressed() override { return stop_.load(); }
    void ResetStop() override { stop_ = false; }

    // Steps the jobs call on the main thread.
    void TakeCollection(std::shared_ptr<anki::TCollection> c, const QString& error);
    void ImportEnded(const QString& report, bool changed);

    // For the tests and the look of it.
    QListWidget* Types() const { return types_; }
    QListWidget* Decks() const { return decks_; }
    QComboBox* RoleBox(anki::TRole role) const;
    QComboBox* Existing() const { return existing_; }
    QComboBox* Collection() const { return collection_; }
    QTableWidget* Samples() const { return samples_; }
    QLabel* Preview() const { return preview_; }
    QPushButton* ImportButton() const { return import_; }
    QPushButton* StopButton() const { return stopButton_; }
    bool Running() const { return running_ > 0; }
    const anki::TImportChoice& Choice() const { return choice_; }
    qint64 SkippedAnswers() const;
    void Import();

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void showType(int row);
    void roleChosen(anki::TRole role, int index);
    void refreshPreview();
    void setRunning(bool on);
    void updateControls();
    void rememberChoice();
    bool mayClose();

    QString fileName_;
    std::shared_ptr<anki::TCollection> collection_data_;
    anki::TImportChoice choice_;
    anki::TImportRows rows_;
    std::optional<QSet<QString>> stored_; // the base's word texts, read once
    qint64 typeShown_ = 0;
    bool filling_ = false;
    std::atomic<bool> stop_ = false; // read by the jobs' threads
    int running_ = 0;
    bool imported_ = false;

    QLabel* file_ = nullptr;
    QListWidget* types_ = nullptr;
    QListWidget* decks_ = nullptr;
    QComboBox* roles_[4] = {};
    QTableWidget* samples_ = nullptr;
    QComboBox* existing_ = nullptr;
    QComboBox* collection_ = nullptr;
    QLabel* preview_ = nullptr;
    QPushButton* import_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QPushButton* close_ = nullptr;
};
