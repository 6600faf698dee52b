// The statistics page: the exercise counts taken at once, and a background job
// that counts over the whole word base and appends its lines to the page's list.
#pragma once

#include "store/uTypes.h"

#include <QString>
#include <QStringList>
#include <QThread>

#include <functional>

class QListWidget;
class TDM;
class TJobHost;

// What the statistics page's count needs of the main window: the job flag and the
// list the lines go into.
class TStatisticHost {
public:
    virtual ~TStatisticHost() = default;
    virtual TJobHost* Jobs() = 0;
    virtual QListWidget* StatList() = 0;
};

// Counters by column of the table of words.
struct TStatisticSet {
    int transkript = 0, translated = 0;
    int irregular = 0, noun = 0, verb = 0, adjective = 0, adverb = 0, numeral = 0, pronoun = 0,
        preposition = 0, pverb = 0, phr = 0, other = 0;
    int top100 = 0, top200 = 0, top500 = 0, top1000 = 0, top2000 = 0, top3000 = 0, top5000 = 0;
    int A1 = 0, A2 = 0, B1 = 0, B2 = 0, C1 = 0, C2 = 0;
    int theme1 = 0, theme2 = 0, theme3 = 0;
    int hidden = 0;

    // Adds one word: a text counts when it is not empty, a flag when it is 1.
    void Add(const TeWord& w);

    bool operator==(const TStatisticSet&) const = default;
};

// The fixed line between the groups of the page.
inline constexpr const char* kStatSeparator = "=======================================";

// The 40 lines of the base counts; texts are the 34 statistics texts.
QStringList StatisticLines(int rowCount, const TStatisticSet& s, const QStringList& texts);
// The single line shown instead when the base cannot be read.
QString StatisticErrorLine(const QString& error);
// The five lines of the exercise counts (number1 total, number2 unlearned).
QStringList ExerciseLines(const TTwoInteger& counts, const QStringList& texts);

// Rows of the exercise set and how many of them are not learned; 0 and 0 when the
// set is empty or closed. Main thread only.
TTwoInteger NumberWordsInSet(TDM& dm);

// Walks the whole base under the store's lock. Returns false with the error text
// when the walk fails or stop() asked it to end.
bool CountBase(TDM& dm, int& rowCount, TStatisticSet& stat, QString* error,
               const std::function<bool()>& stop = {});
// What the job appends: the 40 lines, or the error line.
QStringList BaseStatisticLines(TDM& dm, const QStringList& texts);

// Where the job's steps go; each runs on the main thread while the job waits.
struct TStatisticOutput {
    std::function<void()> ProcessOn;
    std::function<void()> ProcessOff;
    std::function<void(const QString&)> AddLine;
};

// The base counting job. It deletes itself when it ends; nothing waits for it
// except StopAll at shutdown.
class TStatisticThread : public QThread {
    Q_OBJECT
public:
    // Starts a job whose steps go to the main window: ImportProcessOn, each line
    // into the list, ImportProcessOff. Call on the main thread.
    static TStatisticThread* Start(TJobHost* own, QListWidget* list, TDM& dm);
    // The same with steps of the caller's choice.
    static TStatisticThread* Start(TDM& dm, TStatisticOutput output);

    // Asks every running job to stop and waits for each; steps a job has already
    // handed over are still run. Call on the main thread before the main window
    // or the store goes away.
    static void StopAll();
    // Jobs started and not yet deleted.
    static int Count();

    ~TStatisticThread() override;

protected:
    void run() override;

private:
    TStatisticThread(TDM& dm, TStatisticOutput output, const QStringList& texts);
    void step(const std::function<void()>& f);

    TDM& dm_;
    TStatisticOutput out_;
    QStringList texts_; // taken on the main thread when the job starts
};

// actGetStat: empties the list, adds the exercise lines and starts the job.
void GetStat(TJobHost* own, QListWidget* list, TDM& dm);
void GetStat(TStatisticHost* host, TDM& dm);
