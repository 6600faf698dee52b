// The statistics page on a real word base: the counting rules, the page's lines,
// the exercise counts, and the background job filling a real main window.
#include "ProgramFolder.h"
#include "QuietJobHost.h"
#include "TestBase.h"
#include "browser/uStatisticThread.h"
#include "store/uDM.h"
#include "store/uFunctions.h"
#include "uControls.h"
#include "uGlobals.h"
#include "uMain.h"

#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

using Lines = QMap<int, QString>; // line index -> text

// Converted once here so that the expected lists can name the separator; linesInOrderAndWording
// also spells it out as 39 equals signs, so a changed constant fails there.
const QString kSep = QString::fromLatin1(kStatSeparator);

// Null and empty differ on purpose: a null QString becomes the SQL word null, an empty one becomes
// ''. Quotes are doubled, so it's becomes 'it''s'. The inner QString(t) is a copy, because replace
// changes the string it is called on.
QString sqlText(const QString& t) {
    return t.isNull() ? QStringLiteral("null") : "'" + QString(t).replace("'", "''") + "'";
}

// Inserts a word as a plain row: null texts stay NULL, flags are 1 or NULL.
void insertWord(TestBase& base, int n, const TeWord& w) {
    // Both lists grow together, so position i of the columns belongs to position i of the values;
    // add to one and the other must follow.
    QStringList cols{"N"}, vals{QString::number(n)};
    for (const auto& t : kWordTexts) {
        cols << t.column;
        vals << sqlText(w.*t.field);
    }
    for (const auto& f : kWordFlags) {
        cols << f.column;
        // A cleared flag is written as NULL and not as 0, which makes the counters meet NULL
        // columns here.
        vals << (w.*f.field ? "1" : "null");
    }
    base.exec("insert into words (" + cols.join(", ") + ") values (" + vals.join(", ") + ")");
}

// Builds a word in memory for insertWord. The defaults for the last two texts are null strings, so
// W("a") stores NULL as its translation while W("b", {}, "") stores an empty text; the counting
// rows depend on that difference.
TeWord W(const char* word, std::initializer_list<bool TeWord::*> flags = {},
         const QString& translated = QString(), const QString& transkript = QString()) {
    TeWord w;
    w.word = QString::fromUtf8(word);
    for (bool TeWord::*f : flags)
        w.*f = true;
    w.translated = translated;
    w.transkript = transkript;
    return w;
}

// Exactly one argument is true when list is one of the seven sizes, and none is for another
// number. The arguments run from 5000 down to 100, so a swapped pair would compile and mark the
// wrong list.
TeWord ranked(const char* word, int list) {
    TeWord w = W(word);
    SetRankFlags(w, list == 5000, list == 3000, list == 2000, list == 1000, list == 500,
                 list == 200, list == 100);
    return w;
}

// Here the arguments run upwards from A1 to C2, the reverse direction of the sizes in ranked. An
// unknown level text leaves every argument false.
TeWord leveled(const char* word, const QString& level) {
    TeWord w = W(word);
    SetLevelFlags(w, level == "A1", level == "A2", level == "B1", level == "B2", level == "C1",
                  level == "C2");
    return w;
}

// A row for the exercise set: hidden is 1 for a learned word and 0 for one still to learn, and
// number 7 gets the text w7.
TSetWords setRow(int n, bool learned) {
    TSetWords r;
    r.N = n;
    r.Word = QStringLiteral("w%1").arg(n);
    r.hidden = learned ? 1 : 0;
    return r;
}

// A fresh base and a connected store.
struct Base {
    // Declared before dm because dm is built from base.path(); members are destroyed in reverse,
    // so the store goes before the base it points to.
    TestBase base;
    TDM dm;
    Base() : dm(base.path()) {}
    bool connect() { return dm.ConnectToDataBase().Ok; }
    // Numbers the rows 1, 2, 3 in list order and writes them through the test base, not through
    // dm, so it can run before connect() as well as after it.
    void words(const QList<TeWord>& list) {
        int n = 1;
        for (const TeWord& w : list)
            insertWord(base, n++, w);
    }
};

// A real main window over a fresh base, in a program folder of its own.
struct MainFixture : Base {
    ProgramFolder folder;
    std::unique_ptr<TfMain> w;
    // The global DM must point at this store, and the store must be connected, before TfMain is
    // constructed.
    MainFixture() {
        DM = &dm;
        connect();
        w = std::make_unique<TfMain>();
    }
    // The order matters: jobs first, since their callbacks reach into the window, then the window,
    // and DM last. The store itself lives in the Base part, which is destroyed after this body has
    // run, so DM is cleared before the store it names is gone.
    ~MainFixture() {
        TStatisticThread::StopAll();
        w.reset();
        DM = nullptr;
    }
    QStringList shown() const {
        QStringList out;
        for (int i = 0; i < w->lbStat->count(); ++i)
            out << w->lbStat->item(i)->text();
        return out;
    }
};

// A host of the page's own, without a main window: the job flag is counted.
struct StatisticHost : TStatisticHost, TQuietJobHost {
    // The list is a member, not a child of a window, so the host has to stay alive until its job
    // has ended; countOnAHostOfItsOwn waits for that before it returns.
    QListWidget list;
    int on = 0, off = 0;
    // The host is its own job host, which is how the two counters below get to see the calls.
    TJobHost* Jobs() override { return this; }
    QListWidget* StatList() override { return &list; }
    void ImportProcessOn() override { ++on; }
    void ImportProcessOff() override { ++off; }
};

// What a job handed over, through the callbacks.
struct Recorder {
    int on = 0, off = 0;
    QStringList lines;
    // The three callbacks are, in order, the start mark, the end mark and one line of text. They
    // capture this, so the recorder must stay at its address and outlive the job that holds them.
    TStatisticOutput output() {
        return {[this] { ++on; }, [this] { ++off; }, [this](const QString& l) { lines << l; }};
    }
};

} // namespace

// Qt Test runs the private slots in the order of their declaration and takes the rows of a test
// from the slot with the same name plus _data, so the two names have to change together. Each test
// builds its own base or store, so none depends on rows left by another.
class TstStatistic : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void linesInOrderAndWording();
    void emptyBaseCountsZero();
    void countingRules_data();
    void countingRules();
    void stoppedWalkLeavesStoreUsable();

    void exerciseCounts_data();
    void exerciseCounts();

    void jobFillsTheMainWindow();
    void countOnAHostOfItsOwn();
    void englishTexts();
    void failureGivesOneLine_data();
    void failureGivesOneLine();
    void stopAllEndsRunningJobs();
    void stopAllBeforeTheWindowCloses();
};

// Runs once before the first test, so the setting is in place when the first main window is built.
void TstStatistic::initTestCase() {
    UseIconTheme();
}

// ------------------------------------------------------------ lines

void TstStatistic::linesInOrderAndWording() {
    // Every counter distinct, so a swapped line shows.
    TStatisticSet s;
    // The values are 1 to 28, 31 and 32, each used once. If the lines for lists 200 and 500 were
    // exchanged, for example, they would read 9 and 8 where 8 and 9 are expected.
    s.translated = 31;
    s.transkript = 32;
    s.A1 = 1, s.A2 = 2, s.B1 = 3, s.B2 = 4, s.C1 = 5, s.C2 = 6;
    s.top100 = 7, s.top200 = 8, s.top500 = 9, s.top1000 = 10, s.top2000 = 11, s.top3000 = 12,
    s.top5000 = 13;
    s.noun = 14, s.verb = 15, s.irregular = 16, s.pverb = 17, s.adjective = 18, s.adverb = 19,
    s.numeral = 20, s.pronoun = 21, s.preposition = 22, s.phr = 23, s.other = 24;
    s.theme1 = 25, s.theme2 = 26, s.theme3 = 27;
    s.hidden = 28;
    // These 40 entries fix the indexes used by countingRules_data: 0 to 2 totals, 5 to 10 levels,
    // 13 to 19 lists, 22 to 32 parts of speech, 35 to 37 collections and 39 learned words. A line
    // added in the middle moves all the later ones.
    const QStringList expected = {
        "Всего в базе 12345 слов.",
        "Имеют перевод 31 слов",
        "Имеют транскрипцию 32 слов",
        kSep,
        "Все слова распределены по уровням CEFR следующим образом :",
        "A1 : 1",
        "A2 : 2",
        "B1 : 3",
        "B2 : 4",
        "C1 : 5",
        "C2 : 6",
        kSep,
        "Распределение по рейтингам :",
        "Топ 100 : 7",
        "Топ 200 : 8",
        "Топ 500 : 9",
        "Топ 1000 : 10",
        "Топ 2000 : 11",
        "Топ 3000 : 12",
        "Топ 5000 : 13",
        kSep,
        "Распределение по частям речи :",
        "Существительные : 14",
        "Глаголы : 15",
        "В т. ч. неправильные глаголы : 16",
        "Фразовые глаголы : 17",
        "Прилагательные : 18",
        "Наречия : 19",
        "Числительные : 20",
        "Местоимения : 21",
        "Предлоги : 22",
        "Фразы : 23",
        "Прочее : 24",
        kSep,
        "Распределение по коллекциям :",
        "Коллекция 1 : 25",
        "Коллекция 2 : 26",
        "Коллекция 3 : 27",
        kSep,
        "Выучено слов : 28",
    };
    QCOMPARE(kSep, QString(39, QLatin1Char('=')));
    QCOMPARE(StatisticLines(12345, s, TSharedTexts::DefaultStatTexts()), expected);
}

void TstStatistic::emptyBaseCountsZero() {
    Base b;
    QVERIFY(b.connect());
    const QStringList lines = BaseStatisticLines(b.dm, TSharedTexts::DefaultStatTexts());
    QCOMPARE(lines.size(), 40);
    QCOMPARE(lines.first(), QString("Всего в базе 0 слов."));
    QCOMPARE(lines.last(), QString("Выучено слов : 0"));
    // Comparing with the formatted empty set covers the lines between first and last too: with no
    // rows, the walk must leave the counters as a new TStatisticSet has them.
    QCOMPARE(lines, StatisticLines(0, TStatisticSet{}, TSharedTexts::DefaultStatTexts()));
}

// Each row pairs the stored words with a map from line index to text. Lines that are not in the
// map are not compared, so a row states just the counters its rule is about.
void TstStatistic::countingRules_data() {
    QTest::addColumn<QList<TeWord>>("words");
    QTest::addColumn<Lines>("expected");
    using T = TeWord;
    // Of the four words one has a NULL translation and one an empty text, which leaves c and d: 2
    // of 4.
    QTest::newRow("translation: null and empty do not count")
        << QList<TeWord>{W("a"), W("b", {}, ""), W("c", {}, "перевод"), W("d", {}, "x")}
        << Lines{{0, "Всего в базе 4 слов."},
                 {1, "Имеют перевод 2 слов"},
                 {2, "Имеют транскрипцию 0 слов"}};
    QTest::newRow("transcription: null and empty do not count")
        << QList<TeWord>{W("a", {}, {}, ""), W("b", {}, {}, "ˈbiːtə"), W("c")}
        << Lines{{1, "Имеют перевод 0 слов"}, {2, "Имеют транскрипцию 1 слов"}};
    QTest::newRow("list 500 counts from 500 up")
        << QList<TeWord>{ranked("a", 500)}
        << Lines{{13, "Топ 100 : 0"},  {14, "Топ 200 : 0"},  {15, "Топ 500 : 1"},
                 {16, "Топ 1000 : 1"}, {17, "Топ 2000 : 1"}, {18, "Топ 3000 : 1"},
                 {19, "Топ 5000 : 1"}};
    // The word in list 100 counts in all seven lines; the word in list 2000 joins from 2000 on, so
    // the counts step from 1 to 2 there. The word without a list adds nothing.
    QTest::newRow("lists 100 and 2000 together")
        << QList<TeWord>{ranked("a", 100), ranked("b", 2000), W("c")}
        << Lines{{13, "Топ 100 : 1"},  {14, "Топ 200 : 1"},  {15, "Топ 500 : 1"},
                 {16, "Топ 1000 : 1"}, {17, "Топ 2000 : 2"}, {18, "Топ 3000 : 2"},
                 {19, "Топ 5000 : 2"}};
    // The A1 word counts from A1 on, the B1 word joins at B1 and the C2 word at C2, which gives 1,
    // 1, 2, 2, 2, 3.
    QTest::newRow("levels B1 and A1 count upwards")
        << QList<TeWord>{leveled("a", "B1"), leveled("b", "A1"), leveled("c", "C2")}
        << Lines{{5, "A1 : 1"}, {6, "A2 : 1"}, {7, "B1 : 2"},
                 {8, "B2 : 2"}, {9, "C1 : 2"}, {10, "C2 : 3"}};
    // One word may count in several lines: go is a noun, a verb and an irregular verb. The verbs
    // are go, walk and y, so 3; give up is a phrasal verb and a phrase but has no verb flag, so it
    // is not among them.
    QTest::newRow("parts of speech")
        << QList<TeWord>{W("go", {&T::verb, &T::irregular, &T::noun}), W("walk", {&T::verb}),
                         W("give up", {&T::pverb, &T::phr}),
                         W("x", {&T::adjective, &T::adverb, &T::numeral, &T::pronoun,
                                 &T::preposition, &T::other}),
                         W("y", {&T::verb, &T::other})}
        << Lines{{22, "Существительные : 1"},
                 {23, "Глаголы : 3"},
                 {24, "В т. ч. неправильные глаголы : 1"},
                 {25, "Фразовые глаголы : 1"},
                 {26, "Прилагательные : 1"},
                 {27, "Наречия : 1"},
                 {28, "Числительные : 1"},
                 {29, "Местоимения : 1"},
                 {30, "Предлоги : 1"},
                 {31, "Фразы : 1"},
                 {32, "Прочее : 2"}};
    QTest::newRow("collections and learned words")
        << QList<TeWord>{W("a", {&T::hidden, &T::theme1}),
                         W("b", {&T::hidden, &T::theme1, &T::theme2}), W("c", {&T::theme3}), W("d")}
        << Lines{{0, "Всего в базе 4 слов."},
                 {35, "Коллекция 1 : 2"},
                 {36, "Коллекция 2 : 1"},
                 {37, "Коллекция 3 : 1"},
                 {39, "Выучено слов : 2"}};
}

void TstStatistic::countingRules() {
    QFETCH(QList<TeWord>, words);
    QFETCH(Lines, expected);
    Base b;
    b.words(words);
    QVERIFY(b.connect());
    const QStringList lines = BaseStatisticLines(b.dm, TSharedTexts::DefaultStatTexts());
    // Checked before the loop because QCOMPARE leaves the test on failure, so the indexing below
    // stays inside the list.
    QCOMPARE(lines.size(), 40);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(lines[it.key()], it.value());
}

void TstStatistic::stoppedWalkLeavesStoreUsable() {
    Base b;
    b.words({W("a"), W("b"), W("c"), W("d"), W("e")});
    QVERIFY(b.connect());
    // The -1 is a value no count can give, so the later comparison shows that CountBase really
    // wrote rows.
    int rows = -1, asked = 0;
    TStatisticSet stat;
    QString error;
    // The stop question answers false on calls one and two and true on call three, so two rows are
    // counted. That fits one question ahead of each row.
    QVERIFY(!CountBase(b.dm, rows, stat, &error, [&] { return ++asked > 2; }));
    QCOMPARE(rows, 2);
    // The query was closed: the next walk sees every row.
    QVERIFY(CountBase(b.dm, rows, stat, &error));
    // A second walk into the same variables gives 5 and not 7: the earlier 2 is replaced, not
    // added to.
    QCOMPARE(rows, 5);
}

// ------------------------------------------------------------ exercise

void TstStatistic::exerciseCounts_data() {
    QTest::addColumn<bool>("created");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("learned");
    QTest::addColumn<QStringList>("expected");
    // With created false the set's table does not exist at all. The wording must be the same as
    // for an existing but empty set, the next row.
    QTest::newRow("closed set") << false << 0 << 0
                                << QStringList{"Число слов в упражнении : 0", "0 из них невыучено",
                                               "0 выучено", kSep, kSep};
    QTest::newRow("empty set") << true << 0 << 0
                               << QStringList{"Число слов в упражнении : 0", "0 из них невыучено",
                                              "0 выучено", kSep, kSep};
    QTest::newRow("50 words, 10 learned")
        << true << 50 << 10
        << QStringList{"Число слов в упражнении : 50", "40 из них невыучено", "10 выучено", kSep,
                       kSep};
    QTest::newRow("all learned") << true << 3 << 3
                                 << QStringList{"Число слов в упражнении : 3", "0 из них невыучено",
                                                "3 выучено", kSep, kSep};
}

// Row i is marked learned where i * learned / total steps up. With 50 and 10 that is i / 5 in
// whole numbers, so the steps fall at i = 4, 9, 14 and so on to 49, ten in all. With total 0 the
// loop does not run, so nothing is divided by zero.
void TstStatistic::exerciseCounts() {
    QFETCH(bool, created);
    QFETCH(int, total);
    QFETCH(int, learned);
    QFETCH(QStringList, expected);
    TDM dm;
    if (created)
        QVERIFY(dm.CreateSetWordsTable().Ok);
    // Learned rows spread evenly through the set.
    for (int i = 0; i < total; ++i)
        dm.AppendSetRow(setRow(100 + i, i * learned / total != (i + 1) * learned / total));
    // Moves the cursor away from where the appending left it, so a count that walked the set
    // without going back would be noticed.
    if (total > 1)
        dm.cdsSetWords.SetRecNo(1);
    const int keep = dm.cdsSetWords.RecNo();

    const TTwoInteger c = NumberWordsInSet(dm);
    QCOMPARE(c.number1, total);
    // The second number is the words still to learn, not the learned ones: 50 with 10 learned
    // gives 40.
    QCOMPARE(c.number2, total - learned);
    QCOMPARE(dm.cdsSetWords.RecNo(), keep); // the set's cursor stays
    QCOMPARE(ExerciseLines(c, TSharedTexts::DefaultStatTexts()), expected);
}

// ------------------------------------------------------------ the job

void TstStatistic::jobFillsTheMainWindow() {
    MainFixture f;
    // Three words, two with a translation and one learned; the checks further down expect exactly
    // 3, 2 and 1. The two set rows after it give the exercise lines.
    f.words({W("a", {&TeWord::hidden}, "альфа"), W("b", {}, "бета"), W("c")});
    QVERIFY(f.dm.CreateSetWordsTable().Ok);
    f.dm.AppendSetRow(setRow(1, true));
    f.dm.AppendSetRow(setRow(2, false));

    f.w->lbStat->addItem("from an earlier run");
    // One entry per line, taken at the moment the list model reports the insertion; looking at the
    // flag afterwards could not tell which lines arrived while it was set.
    QList<bool> runningAtLine;
    connect(f.w->lbStat->model(), &QAbstractItemModel::rowsInserted, f.w.get(),
            [&](const QModelIndex&, int first, int last) {
                for (int i = first; i <= last; ++i)
                    runningAtLine << f.w->ImportIsRunning;
            });

    GetStat(f.w.get(), f.dm);
    // The exercise lines are there at once; the job's come later.
    const QStringList exercise = {"Число слов в упражнении : 2", "1 из них невыучено", "1 выучено",
                                  kSep, kSep};
    QCOMPARE(f.shown(), exercise);
    // The job is still registered here because the event loop has not run since GetStat returned.
    QCOMPARE(TStatisticThread::Count(), 1);

    // 45 is 5 exercise lines plus 40 lines of the job. QTRY_COMPARE keeps the event loop turning,
    // which the job needs to deliver its lines to the window.
    QTRY_COMPARE(f.w->lbStat->count(), 45);
    QTRY_VERIFY(!f.w->ImportIsRunning);
    QTRY_COMPARE(TStatisticThread::Count(), 0);
    // The same lines worked out directly, with the texts the window uses, serve as the expected
    // result of the job.
    const QStringList base = BaseStatisticLines(f.dm, SharedTexts.Stat);
    QCOMPARE(f.shown(), exercise + base);
    QCOMPARE(base.first(), QString("Всего в базе 3 слов."));
    QCOMPARE(base[1], QString("Имеют перевод 2 слов"));
    QCOMPARE(base.last(), QString("Выучено слов : 1"));
    // Every line of the job arrived while the job held the running mark.
    QCOMPARE(runningAtLine.mid(0, 5), QList<bool>(5, false));
    QCOMPARE(runningAtLine.mid(5), QList<bool>(40, true));

    // A second press starts over on an emptied list.
    f.base.exec("update words set translated='гамма' where word='c'");
    // Without this the entries of the second run would follow the 45 of the first.
    runningAtLine.clear();
    GetStat(f.w.get(), f.dm);
    QCOMPARE(f.w->lbStat->count(), 5);
    QTRY_COMPARE(TStatisticThread::Count(), 0);
    QCOMPARE(f.w->lbStat->count(), 45);
    // Index 6 is the job's second line behind the 5 exercise lines. It now counts the word updated
    // just before, so the job read the base again.
    QCOMPARE(f.shown()[6], QString("Имеют перевод 3 слов"));
    QVERIFY(!f.w->ImportIsRunning);
}

// The page needs only its host: the list fills, the flag rises once and falls once.
void TstStatistic::countOnAHostOfItsOwn() {
    Base b;
    b.words({W("a", {}, "альфа"), W("b", {&TeWord::hidden})});
    QVERIFY(b.connect());
    StatisticHost host;
    host.list.addItem(QStringLiteral("old line"));
    GetStat(&host, b.dm);
    QCOMPARE(host.list.count(), 5); // the old line went, the exercise lines came
    // Waiting for the job to end also keeps the host valid, since it is a local of this test.
    QTRY_COMPARE(TStatisticThread::Count(), 0);
    QCOMPARE(host.list.count(), 45);
    QCOMPARE(host.list.item(5)->text(), QString("Всего в базе 2 слов."));
    QCOMPARE(host.on, 1);
    QCOMPARE(host.off, 1);
}

void TstStatistic::englishTexts() {
    MainFixture f;
    f.words({ranked("a", 500), W("b", {&TeWord::hidden, &TeWord::noun}, "бэ")});
    const QString en = ResourceFile("Lexaro_en.lng");
    QVERIFY(QFile::copy(en, f.folder.file("Lexaro_en.lng")));
    f.w->ApplyLanguage(1);
    // Checked first, so that a language section of another length fails here and not as a shifted
    // line below.
    QCOMPARE(SharedTexts.Stat.size(), 34);

    GetStat(f.w.get(), f.dm);
    QTRY_COMPARE(TStatisticThread::Count(), 0);
    const QStringList lines = f.shown();
    QCOMPARE(lines.size(), 45);
    // The job's indexes are those of the Russian list plus 5: list 500 stands at 15 + 5 = 20,
    // nouns at 22 + 5 = 27 and learned words at 39 + 5 = 44. No exercise set was created, hence
    // the zeros at the top.
    const Lines expected = {{0, "Words in the exercise : 0"},
                            {1, "0 of them unlearned"},
                            {2, "0 learned"},
                            {5, "The base holds 2 words."},
                            {6, "With translation: 1 words"},
                            {7, "With transcription: 0 words"},
                            {9, "All words by CEFR level:"},
                            {10, "A1 : 0"},
                            {17, "Distribution by frequency rank:"},
                            {20, "Top 500: 1"},
                            {27, "Nouns: 1"},
                            {44, "Learned words : 1"}};
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(lines[it.key()], it.value());
}

void TstStatistic::failureGivesOneLine_data() {
    QTest::addColumn<bool>("withSchema");
    QTest::addColumn<bool>("connected");
    QTest::newRow("store not connected") << true << false;
    QTest::newRow("no table of words") << false << true;
}

void TstStatistic::failureGivesOneLine() {
    QFETCH(bool, withSchema);
    QFETCH(bool, connected);
    TestBase base(withSchema);
    QVERIFY(base.ok());
    TDM dm(base.path());
    if (connected)
        QVERIFY(dm.ConnectToDataBase().Ok);
    Recorder r;
    // The guarded pointer turns null when the job object is deleted, so the wait below proves that
    // a failed job also removes itself.
    QPointer<TStatisticThread> job = TStatisticThread::Start(dm, r.output());
    QTRY_VERIFY(job.isNull());
    // Both marks are expected once even though the query never opened; a job that left out the
    // second would keep its host marked as busy.
    QCOMPARE(r.on, 1);
    QCOMPARE(r.off, 1);
    QCOMPARE(r.lines.size(), 1);
    const QString prefix = "qStatistic.Open error : ";
    // The text must go on after the prefix, so a failure reported without its reason does not
    // pass.
    QVERIFY2(r.lines[0].startsWith(prefix) && r.lines[0].size() > prefix.size(),
             qPrintable(r.lines[0]));
}

void TstStatistic::stopAllEndsRunningJobs() {
    Base b;
    // Joining the system table rdb$types with itself gives enough rows to number 5000 of them in
    // one statement.
    b.base.exec("insert into words (N, word, translated, top5000) select first 5000 "
                "row_number() over (), 'w' || row_number() over (), 't', 1 "
                "from rdb$types a cross join rdb$types b");
    QVERIFY(b.connect());
    const QStringList full = BaseStatisticLines(b.dm, SharedTexts.Stat);
    QCOMPARE(full.first(), QString("Всего в базе 5000 слов."));

    // Two jobs at once, so that StopAll has more than one to end.
    Recorder r1, r2;
    TStatisticThread::Start(b.dm, r1.output());
    TStatisticThread::Start(b.dm, r2.output());
    TStatisticThread::StopAll();
    // Zero straight after the call, with no waiting: StopAll must return only when the jobs are
    // gone.
    QCOMPARE(TStatisticThread::Count(), 0);
    // Each job cleared its mark, and what it handed over was the start of its lines.
    for (const Recorder* r : {&r1, &r2}) {
        QCOMPARE(r->on, 1);
        QCOMPARE(r->off, 1);
        QVERIFY(r->lines.size() <= full.size());
        // How far a job got depends on timing, so its lines are compared with an equally long
        // beginning of the full list. No lines and all 40 are both valid.
        QCOMPARE(r->lines, full.mid(0, r->lines.size()));
    }
    // Nothing is left to arrive later.
    QCoreApplication::processEvents();
    QCOMPARE(r1.off + r2.off, 2);
}

void TstStatistic::stopAllBeforeTheWindowCloses() {
    // Held by pointer so that the window and the store can be destroyed in the middle of the test.
    auto f = std::make_unique<MainFixture>();
    f->base.exec("insert into words (N, word) select first 3000 row_number() over (), "
                 "'w' || row_number() over () from rdb$types a cross join rdb$types b");
    GetStat(f->w.get(), f->dm);
    TStatisticThread::StopAll();
    QCOMPARE(TStatisticThread::Count(), 0);
    QVERIFY(!f->w->ImportIsRunning);
    // The 5 exercise lines are there before the job starts and its 40 follow, so a stop at some
    // point in between leaves 5 to 45.
    QVERIFY(f->w->lbStat->count() >= 5 && f->w->lbStat->count() <= 45);
    f.reset(); // window and store go; nothing of the job is left to touch them
    // A call still queued for the destroyed window would be delivered here, inside the test, and
    // not at some later moment.
    QCoreApplication::processEvents();
}

// Supplies main with an application object. The generated moc code is included after it because
// the class with Q_OBJECT is declared in this .cpp and not in a header.
QTEST_MAIN(TstStatistic)
#include "tst_statistic.moc"
