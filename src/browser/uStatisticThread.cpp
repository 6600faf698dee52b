/*
 * Counts the words of the base by their marks and turns the counts into the lines of a list.
 * GetStat puts in the exercise counts at once on the main thread, then starts a TStatisticThread,
 * whose run walks the base with CountBase, formats the result with StatisticLines and hands the
 * lines back one by one. The job touches the window through step, which makes it wait while the
 * main thread runs the function. Jobs enter a shared set when constructed and leave it when
 * destroyed; StopAll ends whatever is still in it.
 */
#include "uStatisticThread.h"

#include "store/uDM.h"
#include "uGlobals.h"
#include "uJobHost.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QListWidget>
#include <QPointer>
#include <QSet>

namespace {

// Jobs alive, touched on the main thread only (start, deletion, StopAll).
QSet<TStatisticThread*>& liveJobs() {
    static QSet<TStatisticThread*> jobs;
    return jobs;
}

QString text(const QStringList& texts, int i) {
    // value gives an empty string past the end of the list, so a short set of texts leaves a
    // caption blank instead of failing.
    return texts.value(i);
}

QString num(int n) {
    return QString::number(n);
}

} // namespace

// ---------------------------------------------------------------- counting and lines

void TStatisticSet::Add(const TeWord& w) {
    // The counters overlap: a word marked noun, verb and top100 raises three of them, so a group's
    // counts need not add up to the row count.
    const auto flag = [](int& counter, bool on) { counter += on ? 1 : 0; };
    flag(transkript, !w.transkript.isEmpty());
    flag(translated, !w.translated.isEmpty());
    flag(irregular, w.irregular);
    flag(noun, w.noun);
    flag(verb, w.verb);
    flag(adjective, w.adjective);
    flag(adverb, w.adverb);
    flag(numeral, w.numeral);
    flag(pronoun, w.pronoun);
    flag(preposition, w.preposition);
    flag(pverb, w.pverb);
    flag(phr, w.phr);
    flag(other, w.other);
    flag(top100, w.top100);
    flag(top200, w.top200);
    flag(top500, w.top500);
    flag(top1000, w.top1000);
    flag(top2000, w.top2000);
    flag(top3000, w.top3000);
    flag(top5000, w.top5000);
    flag(A1, w.A1);
    flag(A2, w.A2);
    flag(B1, w.B1);
    flag(B2, w.B2);
    flag(C1, w.C1);
    flag(C2, w.C2);
    flag(theme1, w.theme1);
    flag(theme2, w.theme2);
    flag(theme3, w.theme3);
    flag(hidden, w.hidden);
}

QStringList StatisticLines(int rowCount, const TStatisticSet& s, const QStringList& texts) {
    const QString sep = QString::fromLatin1(kStatSeparator);
    const auto T = [&texts](int i) { return text(texts, i); };
    const auto item = [&T](int i, int n) { return T(i) + QLatin1Char(' ') + num(n); };
    QStringList out;
    out << T(0) + QLatin1Char(' ') + num(rowCount) + QLatin1Char(' ') + T(1)
        << T(2) + QLatin1Char(' ') + num(s.translated) + QLatin1Char(' ') + T(30)
        << T(3) + QLatin1Char(' ') + num(s.transkript) + QLatin1Char(' ') + T(30) << sep << T(4);
    // The level prefixes are the same in every language.
    out << QStringLiteral("A1 : ") + num(s.A1) << QStringLiteral("A2 : ") + num(s.A2)
        << QStringLiteral("B1 : ") + num(s.B1) << QStringLiteral("B2 : ") + num(s.B2)
        << QStringLiteral("C1 : ") + num(s.C1) << QStringLiteral("C2 : ") + num(s.C2);
    out << sep << T(5) << item(6, s.top100) << item(7, s.top200) << item(8, s.top500)
        << item(9, s.top1000) << item(10, s.top2000) << item(11, s.top3000) << item(12, s.top5000);
    out << sep << T(13) << item(14, s.noun) << item(15, s.verb) << item(16, s.irregular)
        << item(17, s.pverb) << item(18, s.adjective) << item(19, s.adverb) << item(20, s.numeral)
        << item(21, s.pronoun) << item(22, s.preposition) << item(23, s.phr) << item(24, s.other);
    out << sep << T(25) << item(26, s.theme1) << item(27, s.theme2) << item(28, s.theme3);
    out << sep << T(29) + QLatin1Char(' ') + T(30) + QStringLiteral(" : ") + num(s.hidden);
    return out;
}

QString StatisticErrorLine(const QString& error) {
    return QStringLiteral("qStatistic.Open error : ") + error;
}

QStringList ExerciseLines(const TTwoInteger& counts, const QStringList& texts) {
    const QString sep = QString::fromLatin1(kStatSeparator);
    // Counts of {10, 4} give 10 with text 31, 4 with text 32 and 6 with text 33. The two
    // separators set off the base lines the job appends below.
    return {text(texts, 31) + QStringLiteral(" : ") + num(counts.number1),
            num(counts.number2) + QLatin1Char(' ') + text(texts, 32),
            num(counts.number1 - counts.number2) + QLatin1Char(' ') + text(texts, 33), sep, sep};
}

TTwoInteger NumberWordsInSet(TDM& dm) {
    // Counted by row index, so the set's cursor and its grid stay where they are.
    const TCountRows c = dm.GountHidden();
    // 10 rows of which 6 are hidden give {10, 4}.
    return {c.Total, c.Total - c.Hidden};
}

bool CountBase(TDM& dm, int& rowCount, TStatisticSet& stat, QString* error,
               const std::function<bool()>& stop) {
    // Both results start from zero because the walk adds to them. After a stop or a failure they
    // hold the part counted so far, so they are complete only when the return value is true.
    rowCount = 0;
    stat = TStatisticSet{};
    return dm.ForEachWord(
        [&](const TeWord& w) {
            // The store closes its query on its own error type, so a stop leaves
            // the walk the same way a failure does.
            if (stop && stop())
                throw EIBError(QStringLiteral("stopped"));
            ++rowCount;
            stat.Add(w);
        },
        error);
}

QStringList BaseStatisticLines(TDM& dm, const QStringList& texts) {
    int rows = 0;
    TStatisticSet stat;
    QString error;
    // No stop function is passed, so false here means a failed walk.
    if (!CountBase(dm, rows, stat, &error))
        return {StatisticErrorLine(error)};
    return StatisticLines(rows, stat, texts);
}

// ---------------------------------------------------------------- the job

TStatisticThread::TStatisticThread(TDM& dm, TStatisticOutput output, const QStringList& texts)
    : dm_(dm), out_(std::move(output)), texts_(texts) {
    liveJobs().insert(this);
}

TStatisticThread::~TStatisticThread() {
    liveJobs().remove(this);
}

TStatisticThread* TStatisticThread::Start(TJobHost* own, QListWidget* list, TDM& dm) {
    // The steps are skipped once the window or its list has gone.
    const QPointer<QWidget> window(own->HostWindow());
    const QPointer<QListWidget> lines(list);
    TStatisticOutput out;
    // own is held as a plain pointer and used once the window proves alive, so the host must live
    // at least as long as its window.
    out.ProcessOn = [window, own] {
        if (window)
            own->ImportProcessOn();
    };
    out.ProcessOff = [window, own] {
        if (window)
            own->ImportProcessOff();
    };
    out.AddLine = [window, lines](const QString& line) {
        if (window && lines)
            lines->addItem(line);
    };
    return Start(dm, std::move(out));
}

TStatisticThread* TStatisticThread::Start(TDM& dm, TStatisticOutput output) {
    auto* job = new TStatisticThread(dm, std::move(output), SharedTexts.Stat);
    job->setObjectName(QStringLiteral("TStatisticThread"));
    // The job object belongs to the thread that created it, so its deletion is carried out by the
    // main event loop, not by the thread that is ending.
    connect(job, &QThread::finished, job, &QObject::deleteLater);
    job->start();
    return job;
}

void TStatisticThread::StopAll() {
    // A copy, because each delete below takes its job out of the set. All jobs are asked before
    // the first wait, so they wind down side by side.
    const QList<TStatisticThread*> jobs = liveJobs().values();
    for (TStatisticThread* job : jobs)
        job->requestInterruption();
    for (TStatisticThread* job : jobs) {
        // A job may be blocked handing a step to this thread; run its steps while
        // waiting, or neither side would ever go on.
        while (!job->wait(QDeadlineTimer(20)))
            QCoreApplication::sendPostedEvents(job, QEvent::MetaCall);
        // Deleted directly, so the job does not depend on the event loop coming round again for
        // its deleteLater.
        delete job;
    }
}

int TStatisticThread::Count() {
    // A job that has ended still counts until its deferred deletion has run.
    return static_cast<int>(liveJobs().size());
}

void TStatisticThread::step(const std::function<void()>& f) {
    if (!f)
        return;
    // The job object lives on the main thread, so the call is queued there. Blocking keeps f and
    // what it refers to alive until the call is done; made from the main thread itself, the call
    // would deadlock.
    QMetaObject::invokeMethod(
        this, [&f] { f(); }, Qt::BlockingQueuedConnection);
}

void TStatisticThread::run() {
    step(out_.ProcessOn);
    try {
        int rows = 0;
        TStatisticSet stat;
        QString error;
        QStringList lines;
        // An interrupted walk returns false just as a failed one does. The second test tells them
        // apart, so a stop leaves the list of lines empty and shows no error.
        if (CountBase(dm_, rows, stat, &error, [this] { return isInterruptionRequested(); }))
            lines = StatisticLines(rows, stat, texts_);
        else if (!isInterruptionRequested())
            lines << StatisticErrorLine(error);
        for (const QString& line : lines) {
            if (isInterruptionRequested())
                break;
            if (out_.AddLine)
                step([this, &line] { out_.AddLine(line); });
        }
    } catch (...) {
        // The running mark is cleared below whatever went wrong.
    }
    step(out_.ProcessOff);
}

// ---------------------------------------------------------------- actGetStat

void GetStat(TJobHost* own, QListWidget* list, TDM& dm) {
    list->clear();
    list->addItems(ExerciseLines(NumberWordsInSet(dm), SharedTexts.Stat));
    // Started last, so the five exercise lines stand above whatever the job appends.
    TStatisticThread::Start(own, list, dm);
}

void GetStat(TStatisticHost* host, TDM& dm) {
    GetStat(host->Jobs(), host->StatList(), dm);
}
