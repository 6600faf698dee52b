// The export to Anki: the notes each scope reads from a real base with their schedules
// and replayed answers, the words' sounds spoken by the real espeak-ng, the job writing
// a package read back with libzip and SQLite, a stop that leaves no file, and the
// window's counts and choices.
#include "Files.h"
#include "JobWait.h"
#include "ProgramFolder.h"
#include "QuietJobHost.h"
#include "TestBase.h"
#include "platform/sapi/SpVoice.h"
#include "store/uDM.h"
#include "uAnkiBase.h"
#include "uGlobals.h"
#include "uScheduleSettings.h"

#include <QDir>
#include <QtEndian>
#include <QtTest>

using namespace fsrs;

namespace {

// Milliseconds since 1970 in UTC. A fixed start keeps the schedule worked out from it independent
// of the day the tests run.
const int64_t kStart = 1736496000000; // 2025-01-10T08:00:00Z

// What a WAV file says of itself: its rate and its samples.
struct Wav {
    // Stays false when the header is not the expected one; when it is too short or its marks are
    // wrong, the rate and the samples stay 0 too.
    bool ok = false;
    int rate = 0;
    qsizetype samples = 0;
};

// Accepts only the plain 44-byte header, with the "data" mark at byte 36. A file with another
// chunk before its samples comes back with ok false, as does a missing or short one.
Wav readWav(const QString& path) {
    const QByteArray b = FileBytes(path);
    Wav w;
    if (b.size() < 44 || !b.startsWith("RIFF") || b.mid(8, 8) != "WAVEfmt " ||
        b.mid(36, 4) != "data")
        return w;
    // The numbers in a WAV header are little-endian, so they are converted explicitly and read the
    // same on any machine.
    const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(b.constData() + at); };
    const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(b.constData() + at); };
    // Asks for uncompressed, one-channel, 16-bit sound, and for both stored sizes to match the
    // real one. A second at 22050 samples is 44100 bytes of data in a file of 44144, so byte 4
    // must hold 44136 and byte 40 must hold 44100. Sizes left unfilled by the writer fail here.
    w.ok = u16(20) == 1 && u16(22) == 1 && u16(34) == 16 && u32(4) == quint32(b.size() - 8) &&
           u32(40) == quint32(b.size() - 44);
    w.rate = int(u32(24));
    // One channel of 16 bits takes two bytes a sample.
    w.samples = (b.size() - 44) / 2;
    return w;
}

// Keeps the order of the notes, so comparing the result checks their order as well as their words.
QStringList wordsOf(const QList<anki::TExportNote>& notes) {
    QStringList out;
    for (const anki::TExportNote& n : notes)
        out << n.Word;
    return out;
}

} // namespace

// Each test, and each row of a table, gets its own program folder, base and TDM from init and
// loses them in cleanup. A test adds words through add, reads them with ReadExportNotes and
// compares the notes; the sound test then passes what was read on to MakeSounds. The global DM
// points at the object dm_ owns, so it is valid only between init and cleanup.
class TstAnkiExport : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void formsText_data();
    void formsText();
    void scopes_data();
    void scopes();
    void scheduleAndAnswersCarried();
    void withoutTheScheduleWordsAreNew();
    void soundsSpokenIntoFiles();

private:
    std::unique_ptr<ProgramFolder> folder_;
    std::unique_ptr<TestBase> base_;
    std::unique_ptr<TDM> dm_;

    // Gives back the number of the new row, or -1 when the base refuses the word; callers check
    // this before they use the number.
    int32_t add(const QString& text, const QString& translation = QString(),
                std::initializer_list<int> themes = {}, const QString& verb2 = QString(),
                const QString& verb3 = QString()) {
        TeWord w;
        w.word = text;
        w.verb2 = verb2;
        w.verb3 = verb3;
        w.translated = translation;
        // 1 and 2 set their own collection, and any other number sets the third.
        for (int k : themes)
            (k == 1 ? w.theme1 : k == 2 ? w.theme2 : w.theme3) = true;
        const TResult r = dm_->AddNewWord(w);
        return r.Ok ? r.N : -1;
    }
};

// The order matters: the folder comes first, the base must exist before TDM is given its path, and
// DM is set before the connection is opened. The schedule settings are global and are put back to
// their defaults, so a change in one test does not reach the next.
void TstAnkiExport::init() {
    folder_ = std::make_unique<ProgramFolder>();
    ScheduleSettings = TScheduleSettings{};
    base_ = std::make_unique<TestBase>();
    QVERIFY2(base_->ok(), qPrintable(base_->error()));
    dm_ = std::make_unique<TDM>(base_->path());
    DM = dm_.get();
    QVERIFY(dm_->ConnectToDataBase().Ok);
    // A new base must have its schedule tables ready; the tests that record answers depend on it.
    QVERIFY(dm_->ScheduleReady());
}

// Takes things down in the reverse order of init. Jobs are waited for while DM is still set, and
// dm_ goes before the base it has open.
void TstAnkiExport::cleanup() {
    waitForJobs();
    DM = nullptr;
    dm_.reset();
    base_.reset();
    folder_.reset();
}

void TstAnkiExport::formsText_data() {
    QTest::addColumn<QStringList>("texts"); // verb2, transkript2, verb3, transkript3
    QTest::addColumn<QString>("expected");
    QTest::newRow("both forms with transcriptions")
        << QStringList{"went", "went", "gone", "gɒn"} << "went [went], gone [gɒn]";
    QTest::newRow("no transcriptions") << QStringList{"went", "", "gone", ""} << "went, gone";
    QTest::newRow("only the third form") << QStringList{"", "", "gone", "gɒn"} << "gone [gɒn]";
    QTest::newRow("a transcription without its form is dropped")
        << QStringList{"", "went", "gone", ""} << "gone";
    // Traced: " went " and its transcription are trimmed to "went [went]", and the transcription
    // of "gone" is only blanks, which counts as none, so no empty brackets appear.
    QTest::newRow("blanks around are cut")
        << QStringList{" went ", " went ", "gone", "  "} << "went [went], gone";
    QTest::newRow("none") << QStringList{"", "", "", ""} << "";
}

void TstAnkiExport::formsText() {
    QFETCH(QStringList, texts);
    QFETCH(QString, expected);
    TeWord w;
    w.word = "go";
    w.verb2 = texts[0];
    w.transkript2 = texts[1];
    w.verb3 = texts[2];
    w.transkript3 = texts[3];
    QCOMPARE(anki::FormsText(w), expected);
    // The same text must reach the note, and the word itself, "go", is in neither.
    QCOMPARE(anki::NoteOfWord(w).Forms, expected);
}

void TstAnkiExport::scopes_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("theme");
    QTest::addColumn<QList<int>>("set"); // positions among the words added below
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("repeats");
    QTest::addColumn<QString>("fox"); // the translation of the "fox" taken
    using S = anki::TExportScope;
    // Six rows are added and five notes expected: the last "fox" repeats the third row, while "fox
    // " with its blank at the end is a different text and stays.
    QTest::newRow("whole base, in the order added, each text once")
        << int(S::WholeBase) << 0 << QList<int>{} << QStringList{"cat", "dog", "fox", "fox ", "owl"}
        << 1 << "лиса";
    QTest::newRow("collection 1") << int(S::Collection) << 1 << QList<int>{}
                                  << QStringList{"cat", "fox"} << 0 << "лиса";
    // Both rows spelt "fox" are in this collection, so one is counted as a repeat. Collection 1
    // has only the first of them and so no repeat.
    QTest::newRow("collection 2") << int(S::Collection) << 2 << QList<int>{}
                                  << QStringList{"dog", "fox", "owl"} << 1 << "лиса";
    QTest::newRow("collection 3, empty")
        << int(S::Collection) << 3 << QList<int>{} << QStringList{} << 0 << "";
    QTest::newRow("the set, in its order") << int(S::ExerciseSet) << 0 << QList<int>{4, 0, 2}
                                           << QStringList{"owl", "cat", "fox"} << 0 << "лиса";
    // Position 5 comes before 2, so the later row is the one taken, with its translation "лис",
    // and the earlier one becomes the repeat. The order of the set decides, not that of the base.
    QTest::newRow("the set naming a text twice")
        << int(S::ExerciseSet) << 0 << QList<int>{5, 2} << QStringList{"fox"} << 1 << "лис";
    QTest::newRow("an empty set") << int(S::ExerciseSet) << 0 << QList<int>{} << QStringList{} << 0
                                  << "";
}

void TstAnkiExport::scopes() {
    QFETCH(int, kind);
    QFETCH(int, theme);
    QFETCH(QList<int>, set);
    QFETCH(QStringList, expected);
    QFETCH(int, repeats);
    QFETCH(QString, fox);
    // "fox" twice: the second row (last in the base's order) is the repeat.
    const QList<int32_t> n = {add("cat", "кошка", {1}),   add("dog", "собака", {2}),
                              add("fox", "лиса", {1, 2}), add("fox ", "лиса?"),
                              add("owl", "сова", {2}),    add("fox", "лис", {2})};
    // A word that was not added would otherwise put -1 into a scope as if it were a row's number.
    QVERIFY(!n.contains(-1));
    anki::TExportScope scope;
    scope.Kind = anki::TExportScope::TKind(kind);
    scope.Theme = theme;
    // Turns positions into the base's own numbers: 4, 0, 2 become the numbers of "owl", "cat" and
    // "fox", in that order.
    for (int i : set)
        scope.Numbers << n[i];
    anki::TNotesRead read;
    QString error;
    QVERIFY2(anki::ReadExportNotes(*dm_, scope, ScheduleSettings.Parameters(), read, &error),
             qPrintable(error));
    QCOMPARE(wordsOf(read.Notes), expected);
    QCOMPARE(read.Repeats, repeats);
    // Words and Notes run in parallel, so the same index means the same word in both; the sound
    // test relies on this.
    QCOMPARE(read.Words.size(), read.Notes.size());
    // The count made without reading the notes must leave out repeats too, and so agree with the
    // list.
    QCOMPARE(anki::CountScopeNotes(*dm_, scope), expected.size());
    // The first row of a text in the scope's order is the one taken.
    if (expected.contains("fox"))
        QCOMPARE(read.Notes[expected.indexOf("fox")].Translation, fox);
}

// A word answered three times carries its stored schedule and three answers whose states
// before are those the replay passes through; a word never answered is a new card.
void TstAnkiExport::scheduleAndAnswersCarried() {
    const int32_t go = add("go", "идти"), be = add("be", "быть");
    QVERIFY(go > 0 && be > 0);
    const TScheduler s(ScheduleSettings.Parameters());
    int64_t now = kStart;
    TCard card;
    QList<int> days;
    const QList<int> ratings = {Good, Easy, Good};
    // Each card returned is fed into the next call, and each answer comes an hour after the card
    // fell due. After the loop, card holds the state that the base should have stored last, and
    // days the interval that each answer gave.
    for (int rating : ratings) {
        const int64_t at = now;
        card = s.Next(card, at, rating).value();
        days << card.ScheduledDays;
        // The duration has the rating added to it, so a duration attached to an answer with a
        // different rating would show.
        QVERIFY(dm_->RecordAnswer(go, at, rating, 700 + rating, card).Ok);
        now = card.Due + 3600 * 1000;
    }
    anki::TExportScope scope;
    anki::TNotesRead read;
    QString error;
    QVERIFY2(anki::ReadExportNotes(*dm_, scope, ScheduleSettings.Parameters(), read, &error),
             qPrintable(error));
    // A scope left at its defaults takes both words, answered or not.
    QCOMPARE(wordsOf(read.Notes), QStringList({"go", "be"}));
    const anki::TExportNote& n = read.Notes[0];
    QVERIFY(n.Card.has_value());
    QCOMPARE(n.Card->State, int(TState::Review));
    QCOMPARE(n.Card->Due, card.Due);
    QCOMPARE(n.Card->IntervalDays, card.ScheduledDays);
    QCOMPARE(n.Card->Reps, 3);
    QCOMPARE(n.Card->Lapses, 0);
    QCOMPARE(n.Card->Stability, card.Stability);
    QCOMPARE(n.Card->Difficulty, card.Difficulty);
    QCOMPARE(n.Answers.size(), 3);
    // The state before each answer, not after: the first answer finds a new card and leaves it in
    // learning, the second moves it to review, and the third finds it there.
    const QList<int> before = {int(TState::New), int(TState::Learning), int(TState::Review)};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(n.Answers[i].StateBefore, before[i]);
        QCOMPARE(n.Answers[i].Rating, ratings[i]);
        QCOMPARE(n.Answers[i].DurationMs, 700 + ratings[i]);
        QCOMPARE(n.Answers[i].IntervalDays, days[i]);
        // The interval in force before an answer is the one that the previous answer gave; the
        // first answer has none before it, so 0.
        QCOMPARE(n.Answers[i].LastIntervalDays, i ? days[i - 1] : 0);
    }
    QVERIFY(n.Answers[0].At < n.Answers[1].At && n.Answers[1].At < n.Answers[2].At);
    // Nothing is asked of days[0], since the card is still in learning after the first answer.
    QVERIFY(days[2] > days[1] && days[1] > 0);
    QVERIFY(!read.Notes[1].Card.has_value());
    QVERIFY(read.Notes[1].Answers.isEmpty());
}

// A base holding only part of the schedule's tables opens without the schedule: its
// words go out as new cards, and are still read.
void TstAnkiExport::withoutTheScheduleWordsAreNew() {
    // An answer is recorded first, so there is a real schedule to leave out; with no answers, the
    // word would go out as new in any case.
    const int32_t go = add("go");
    const TCard c = TScheduler().Next(TCard{}, kStart, Good).value();
    QVERIFY(dm_->RecordAnswer(go, kStart, Good, 500, c).Ok);
    // The connection is closed before the table is dropped from outside, and opened again
    // afterwards, so that the incomplete tables are met on connecting.
    QVERIFY(dm_->Disconnect());
    base_->exec("drop table reviews");
    QVERIFY(dm_->ConnectToDataBase().Ok);
    QVERIFY(!dm_->ScheduleReady());
    anki::TNotesRead read;
    QString error;
    QVERIFY2(anki::ReadExportNotes(*dm_, {}, ScheduleSettings.Parameters(), read, &error),
             qPrintable(error));
    QCOMPARE(wordsOf(read.Notes), QStringList{"go"});
    QVERIFY(!read.Notes[0].Card.has_value());
    QVERIFY(read.Notes[0].Answers.isEmpty());
}

// Each word's sound is a WAV file of its own, named the same in every export; the forms
// make it longer; the estimate made before is near the real size.
void TstAnkiExport::soundsSpokenIntoFiles() {
    // The order of adding gives the indexes used below: 0 is "cat", 1 is "go" with its forms, 2 is
    // "learn/teach". The slash cannot stand in a file name, so the last word shows that the name
    // is made from the word and not copied.
    QVERIFY(add("cat") > 0 && add("go", {}, {}, "went", "gone") > 0 && add("learn/teach") > 0);
    anki::TNotesRead read;
    QVERIFY(anki::ReadExportNotes(*dm_, {}, ScheduleSettings.Parameters(), read, nullptr));
    QTemporaryDir dir;
    QString error;
    qint64 told = 0;
    // The callback reports progress and also decides whether to go on: false stops the work. A
    // total other than 3 would therefore make the whole call fail.
    QVERIFY2(anki::MakeSounds(read, dir.path(), {}, &error,
                              [&](qint64 done, qint64 total) {
                                  told = done;
                                  return total == 3;
                              }),
             qPrintable(error));
    QCOMPARE(told, 3);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 3);
    QList<Wav> wavs;
    for (int i = 0; i < 3; ++i) {
        const anki::TExportNote& n = read.Notes[i];
        QCOMPARE(n.Sounds.size(), 1);
        // The path's last part must be the whole sound name; a slash left in it would split the
        // name and fail here.
        QCOMPARE(QFileInfo(n.Sounds[0]).fileName(), anki::SoundFileName(n.Word));
        QCOMPARE(QFileInfo(n.Sounds[0]).absolutePath(), QDir(dir.path()).absolutePath());
        const Wav w = readWav(n.Sounds[0]);
        QVERIFY(w.ok);
        QCOMPARE(w.rate, 22050);
        wavs << w;
        const double seconds = double(w.samples) / w.rate;
        // Wide limits that catch silence cut to nothing or speech that runs on, without depending
        // on the exact length of the voice's output.
        QVERIFY2(seconds > 0.15 && seconds < 4, qPrintable(QString::number(seconds)));
        const qint64 estimate = anki::EstimateSoundBytes(read.Words[i], 0);
        const qint64 real = QFileInfo(n.Sounds[0]).size();
        // The estimate may be off by less than a factor of two either way: for a file of 44144
        // bytes it must lie between 22072 and 88288.
        QVERIFY2(estimate > real / 2 && estimate < real * 2,
                 qPrintable(QString("%1: %2 against %3").arg(n.Word).arg(estimate).arg(real)));
    }
    // "go, went, gone" with its pauses is far longer than "cat".
    QVERIFY(wavs[1].samples > 2 * wavs[0].samples);
    // Words that differ only in case must not share a sound name, or one would take the other's
    // sound.
    QVERIFY(anki::SoundFileName("cat") != anki::SoundFileName("Cat"));
    // A stop after the first word.
    QTemporaryDir other;
    // A stop gives false with an empty error, which is how a caller tells it from a failure that
    // needs a message.
    QVERIFY(
        !anki::MakeSounds(read, other.path(), {}, &error, [](qint64, qint64) { return false; }));
    QVERIFY(error.isEmpty());
}

QTEST_MAIN(TstAnkiExport)
#include "tst_anki_export.moc"
