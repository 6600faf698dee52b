// The export to Anki: the notes each scope reads from a real base with their schedules
// and replayed answers, the words' sounds spoken by the real espeak-ng, the job writing
// a package read back with libzip and SQLite, a stop that leaves no file, and the
// window's counts and choices.
#include "Files.h"
#include "JobWait.h"
#include "ProgramFolder.h"
#include "QuietJobHost.h"
#include "ScheduleStore.h"
#include "TestBase.h"
#include "platform/sapi/SpVoice.h"
#include "store/uDM.h"
#include "uAnkiBase.h"
#include "uAnkiExportDlg.h"
#include "uAnkiExportJob.h"
#include "uAnkiExportTexts.h"
#include "uGlobals.h"
#include "uLog.h"
#include "uMain.h"
#include "uScheduleSettings.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtEndian>
#include <QtTest>

#include <sqlite3.h>
#include <zip.h>

using namespace fsrs;

namespace {

const int64_t kStart = 1736496000000; // 2025-01-10T08:00:00Z

// What a WAV file says of itself: its rate and its samples.
struct Wav {
    bool ok = false;
    int rate = 0;
    qsizetype samples = 0;
};

Wav readWav(const QString& path) {
    const QByteArray b = FileBytes(path);
    Wav w;
    if (b.size() < 44 || !b.startsWith("RIFF") || b.mid(8, 8) != "WAVEfmt " ||
        b.mid(36, 4) != "data")
        return w;
    const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(b.constData() + at); };
    const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(b.constData() + at); };
    w.ok = u16(20) == 1 && u16(22) == 1 && u16(34) == 16 && u32(4) == quint32(b.size() - 8) &&
           u32(40) == quint32(b.size() - 44);
    w.rate = int(u32(24));
    w.samples = (b.size() - 44) / 2;
    return w;
}

// A package as the test reads it back: the notes' fields, the cards, the answers and
// the media members.
struct Package {
    bool ok = false;
    QStringList notes; // each note's fields joined by "|", in the order of the words
    int cards = 0, answers = 0;
    QStringList decks;       // the names in the collection's deck list
    QList<QByteArray> media; // the members the media list names, in its order
};

QByteArray member(zip_t* z, const char* name) {
    const zip_int64_t at = zip_name_locate(z, name, 0);
    zip_stat_t st;
    if (at < 0 || zip_stat_index(z, zip_uint64_t(at), 0, &st) != 0)
        return {};
    zip_file_t* f = zip_fopen_index(z, zip_uint64_t(at), 0);
    if (!f)
        return {};
    QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
    const zip_int64_t got = zip_fread(f, bytes.data(), st.size);
    zip_fclose(f);
    return got == zip_int64_t(st.size) ? bytes : QByteArray();
}

Package readPackage(const QString& path) {
    Package p;
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!z)
        return p;
    const QByteArray collection = member(z, "collection.anki2");
    const QJsonObject media = QJsonDocument::fromJson(member(z, "media")).object();
    for (int i = 0; i < media.size(); ++i)
        p.media << member(z, QByteArray::number(i).constData());
    zip_close(z);
    QTemporaryDir dir;
    const QString file = dir.filePath("c.anki2");
    if (collection.isEmpty() || !WriteFileBytes(file, collection))
        return p;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return p;
    }
    const auto rows = [db](const char* sql) {
        QStringList out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return out;
    };
    p.notes = rows("select replace(flds, char(31), '|') from notes order by sfld");
    p.cards = rows("select count(*) from cards").value(0).toInt();
    p.answers = rows("select count(*) from revlog").value(0).toInt();
    const QJsonObject decks =
        QJsonDocument::fromJson(rows("select decks from col").value(0).toUtf8()).object();
    for (const QJsonValue& d : decks)
        p.decks << d.toObject().value("name").toString();
    sqlite3_close(db);
    p.ok = true;
    return p;
}

// The export's temporary folders left in the system's one.
QStringList tempFolders() {
    return QDir::temp().entryList({"lexaro-anki-*"}, QDir::Dirs);
}

struct LogHost : TQuietJobHost {
    QStringList log;
    QList<int> positions;
    TJob* job = nullptr;
    int stopAt = -1; // the bar's position at which the job is asked to stop
    void AddLogLine(const QString& l) override { log << l; }
    void ProgressPos(int pos) override {
        positions << pos;
        if (job && stopAt >= 0 && pos >= stopAt)
            job->RequestStop();
    }
};

QStringList wordsOf(const QList<anki::TExportNote>& notes) {
    QStringList out;
    for (const anki::TExportNote& n : notes)
        out << n.Word;
    return out;
}

} // namespace

class TstAnkiExportBase : public QObject, TScheduleStore {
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
    void jobWritesTheFile_data();
    void jobWritesTheFile();
    void stopLeavesNoFile_data();
    void stopLeavesNoFile();
    void windowCountsAndChoices();
    void commandsRunThroughTheWindow();
    void captionsFollowTheLanguage();

private:
    // Three words: "go" with its forms and three answers in the set, "cat" in
    // collection 1, "sun" in the set.
    QList<int32_t> threeWords() {
        const QList<int32_t> n = {add("go", "идти", {}, "went", "gone"), add("cat", "кошка", {1}),
                                  add("sun", "солнце")};
        const TScheduler s(ScheduleSettings.Parameters());
        TCard card;
        int64_t now = kStart;
        for (int rating : {Good, Easy, Good}) {
            card = s.Next(card, now, rating).value();
            dm_->RecordAnswer(n[0], now, rating, 900, card);
            now = card.Due + 3600 * 1000;
        }
        return n;
    }
    int32_t add(const QString& text, const QString& translation = QString(),
                std::initializer_list<int> themes = {}, const QString& verb2 = QString(),
                const QString& verb3 = QString()) {
        TeWord w;
        w.word = text;
        w.verb2 = verb2;
        w.verb3 = verb3;
        w.translated = translation;
        for (int k : themes)
            (k == 1 ? w.theme1 : k == 2 ? w.theme2 : w.theme3) = true;
        const TResult r = dm_->AddNewWord(w);
        return r.Ok ? r.N : -1;
    }
};

void TstAnkiExportBase::init() {
    OpenStore();
}

void TstAnkiExportBase::cleanup() {
    CloseStore();
}

void TstAnkiExportBase::formsText_data() {
    QTest::addColumn<QStringList>("texts"); // verb2, transkript2, verb3, transkript3
    QTest::addColumn<QString>("expected");
    QTest::newRow("both forms with transcriptions")
        << QStringList{"went", "went", "gone", "gɒn"} << "went [went], gone [gɒn]";
    QTest::newRow("no transcriptions") << QStringList{"went", "", "gone", ""} << "went, gone";
    QTest::newRow("only the third form") << QStringList{"", "", "gone", "gɒn"} << "gone [gɒn]";
    QTest::newRow("a transcription without its form is dropped")
        << QStringList{"", "went", "gone", ""} << "gone";
    QTest::newRow("blanks around are cut")
        << QStringList{" went ", " went ", "gone", "  "} << "went [went], gone";
    QTest::newRow("none") << QStringList{"", "", "", ""} << "";
}

void TstAnkiExportBase::formsText() {
    QFETCH(QStringList, texts);
    QFETCH(QString, expected);
    TeWord w;
    w.word = "go";
    w.verb2 = texts[0];
    w.transkript2 = texts[1];
    w.verb3 = texts[2];
    w.transkript3 = texts[3];
    QCOMPARE(anki::FormsText(w), expected);
    QCOMPARE(anki::NoteOfWord(w).Forms, expected);
}

void TstAnkiExportBase::scopes_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("theme");
    QTest::addColumn<QList<int>>("set"); // positions among the words added below
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("repeats");
    QTest::addColumn<QString>("fox"); // the translation of the "fox" taken
    using S = anki::TExportScope;
    QTest::newRow("whole base, in the order added, each text once")
        << int(S::WholeBase) << 0 << QList<int>{} << QStringList{"cat", "dog", "fox", "fox ", "owl"}
        << 1 << "лиса";
    QTest::newRow("collection 1") << int(S::Collection) << 1 << QList<int>{}
                                  << QStringList{"cat", "fox"} << 0 << "лиса";
    QTest::newRow("collection 2") << int(S::Collection) << 2 << QList<int>{}
                                  << QStringList{"dog", "fox", "owl"} << 1 << "лиса";
    QTest::newRow("collection 3, empty")
        << int(S::Collection) << 3 << QList<int>{} << QStringList{} << 0 << "";
    QTest::newRow("the set, in its order") << int(S::ExerciseSet) << 0 << QList<int>{4, 0, 2}
                                           << QStringList{"owl", "cat", "fox"} << 0 << "лиса";
    QTest::newRow("the set naming a text twice")
        << int(S::ExerciseSet) << 0 << QList<int>{5, 2} << QStringList{"fox"} << 1 << "лис";
    QTest::newRow("an empty set") << int(S::ExerciseSet) << 0 << QList<int>{} << QStringList{} << 0
                                  << "";
}

void TstAnkiExportBase::scopes() {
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
    QVERIFY(!n.contains(-1));
    anki::TExportScope scope;
    scope.Kind = anki::TExportScope::TKind(kind);
    scope.Theme = theme;
    for (int i : set)
        scope.Numbers << n[i];
    anki::TNotesRead read;
    QString error;
    QVERIFY2(anki::ReadExportNotes(*dm_, scope, ScheduleSettings.Parameters(), read, &error),
             qPrintable(error));
    QCOMPARE(wordsOf(read.Notes), expected);
    QCOMPARE(read.Repeats, repeats);
    QCOMPARE(read.Words.size(), read.Notes.size());
    QCOMPARE(anki::CountScopeNotes(*dm_, scope), expected.size());
    // The first row of a text in the scope's order is the one taken.
    if (expected.contains("fox"))
        QCOMPARE(read.Notes[expected.indexOf("fox")].Translation, fox);
}

// A word answered three times carries its stored schedule and three answers whose states
// before are those the replay passes through; a word never answered is a new card.
void TstAnkiExportBase::scheduleAndAnswersCarried() {
    const int32_t go = add("go", "идти"), be = add("be", "быть");
    QVERIFY(go > 0 && be > 0);
    const TScheduler s(ScheduleSettings.Parameters());
    int64_t now = kStart;
    TCard card;
    QList<int> days;
    const QList<int> ratings = {Good, Easy, Good};
    for (int rating : ratings) {
        const int64_t at = now;
        card = s.Next(card, at, rating).value();
        days << card.ScheduledDays;
        QVERIFY(dm_->RecordAnswer(go, at, rating, 700 + rating, card).Ok);
        now = card.Due + 3600 * 1000;
    }
    anki::TExportScope scope;
    anki::TNotesRead read;
    QString error;
    QVERIFY2(anki::ReadExportNotes(*dm_, scope, ScheduleSettings.Parameters(), read, &error),
             qPrintable(error));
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
    const QList<int> before = {int(TState::New), int(TState::Learning), int(TState::Review)};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(n.Answers[i].StateBefore, before[i]);
        QCOMPARE(n.Answers[i].Rating, ratings[i]);
        QCOMPARE(n.Answers[i].DurationMs, 700 + ratings[i]);
        QCOMPARE(n.Answers[i].IntervalDays, days[i]);
        QCOMPARE(n.Answers[i].LastIntervalDays, i ? days[i - 1] : 0);
    }
    QVERIFY(n.Answers[0].At < n.Answers[1].At && n.Answers[1].At < n.Answers[2].At);
    QVERIFY(days[2] > days[1] && days[1] > 0);
    QVERIFY(!read.Notes[1].Card.has_value());
    QVERIFY(read.Notes[1].Answers.isEmpty());
}

// A base holding only part of the schedule's tables opens without the schedule: its
// words go out as new cards, and are still read.
void TstAnkiExportBase::withoutTheScheduleWordsAreNew() {
    const int32_t go = add("go");
    const TCard c = TScheduler().Next(TCard{}, kStart, Good).value();
    QVERIFY(dm_->RecordAnswer(go, kStart, Good, 500, c).Ok);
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
void TstAnkiExportBase::soundsSpokenIntoFiles() {
    QVERIFY(add("cat") > 0 && add("go", {}, {}, "went", "gone") > 0 && add("learn/teach") > 0);
    // What is spoken for a file never reaches the speech's listener (nor a device).
    std::atomic<int> heard = 0;
    TSpVoice::SetSampleSink([&heard](const QString&, const QList<qint16>&, int) { ++heard; });
    anki::TNotesRead read;
    QVERIFY(anki::ReadExportNotes(*dm_, {}, ScheduleSettings.Parameters(), read, nullptr));
    QTemporaryDir dir;
    QString error;
    qint64 told = 0;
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
        QCOMPARE(QFileInfo(n.Sounds[0]).fileName(), anki::SoundFileName(n.Word));
        QCOMPARE(QFileInfo(n.Sounds[0]).absolutePath(), QDir(dir.path()).absolutePath());
        const Wav w = readWav(n.Sounds[0]);
        QVERIFY(w.ok);
        QCOMPARE(w.rate, 22050);
        wavs << w;
        const double seconds = double(w.samples) / w.rate;
        QVERIFY2(seconds > 0.15 && seconds < 4, qPrintable(QString::number(seconds)));
        const qint64 estimate = anki::EstimateSoundBytes(read.Words[i], 0);
        const qint64 real = QFileInfo(n.Sounds[0]).size();
        QVERIFY2(estimate > real / 2 && estimate < real * 2,
                 qPrintable(QString("%1: %2 against %3").arg(n.Word).arg(estimate).arg(real)));
    }
    // "go, went, gone" with its pauses is far longer than "cat".
    QVERIFY(wavs[1].samples > 2 * wavs[0].samples);
    QVERIFY(anki::SoundFileName("cat") != anki::SoundFileName("Cat"));
    QCOMPARE(heard.load(), 0);
    TSpVoice voice;
    QVERIFY(voice.Speak("cat"));
    QCOMPARE(heard.load(), 1);
    TSpVoice::SetSampleSink({});
    // A stop after the first word; a cancelled voice says nothing.
    QTemporaryDir other;
    QVERIFY(
        !anki::MakeSounds(read, other.path(), {}, &error, [](qint64, qint64) { return false; }));
    QVERIFY(error.isEmpty());
    QCOMPARE(QDir(other.path()).entryList(QDir::Files).size(), 1);
    QList<qint16> samples;
    voice.Cancel();
    QVERIFY(!voice.SynthesizeSamples("cat", samples, nullptr));
}

// The job writes what it read: the package's notes, cards, answers and sounds, or the
// text file; the temporary folder goes; one line tells what was written.
void TstAnkiExportBase::jobWritesTheFile_data() {
    QTest::addColumn<bool>("text");
    QTest::addColumn<bool>("sound");
    QTest::addColumn<bool>("reverse");
    QTest::newRow("deck with sound and the reverse card") << false << true << true;
    QTest::newRow("deck without sound") << false << false << false;
    QTest::newRow("text file") << true << false << false;
}

void TstAnkiExportBase::jobWritesTheFile() {
    QFETCH(bool, text);
    QFETCH(bool, sound);
    QFETCH(bool, reverse);
    const QList<int32_t> n = threeWords();
    const QStringList foldersBefore = tempFolders();
    TAnkiExportRequest r;
    r.FileName = folder_->file(text ? "deck.txt" : "deck.apkg");
    r.Scope.Kind = anki::TExportScope::ExerciseSet;
    r.Scope.Numbers = {n[2], n[0]};
    r.Options.DeckName = "Words::English";
    r.Options.Reverse = reverse;
    r.Options.Now = kStart + 30 * kDayMs;
    r.Text = text;
    r.Sound = sound;
    r.Parameters = ScheduleSettings.Parameters();
    LogHost host;
    TJob::Launch<TAnkiExportJob>(&host, r);
    waitForJobs();
    QCOMPARE(tempFolders(), foldersBefore);
    const QString shown = QDir::toNativeSeparators(r.FileName);
    const QString size = AnkiSizeText(QFileInfo(r.FileName).size());
    const TAnkiExportTexts& t = AnkiExportTexts();
    QCOMPARE(host.log,
             QStringList{text ? t.ExportedText.arg("2", shown, size)
                              : t.ExportedDeck.arg("2", sound ? t.WithSound : t.WithoutSound, shown,
                                                   size)});
    QCOMPARE(host.positions.isEmpty(), text); // the text file is written at once
    if (text) {
        QStringList lines;
        QVERIFY(textfile::ReadLines(r.FileName, lines));
        QVERIFY(lines.contains("#deck:Words::English"));
        QCOMPARE(lines.filter(QRegularExpression("^[^#]")),
                 QStringList({"sun\t\tсолнце\t\t", "go\t\tидти\twent, gone\t"}));
        return;
    }
    const Package p = readPackage(r.FileName);
    QVERIFY(p.ok);
    QCOMPARE(p.notes.size(), 2);
    QVERIFY2(p.notes[0].startsWith(sound ? "go[sound:" : "go|"), qPrintable(p.notes[0]));
    QVERIFY(p.notes[0].endsWith("|идти|went, gone|"));
    QVERIFY(p.notes[1].startsWith(sound ? "sun[sound:" : "sun|"));
    QCOMPARE(p.cards, reverse ? 4 : 2);
    QCOMPARE(p.answers, 3);
    QVERIFY(p.decks.contains("Words::English"));
    QCOMPARE(p.media.size(), sound ? 2 : 0);
    for (const QByteArray& m : p.media)
        QVERIFY(m.startsWith("RIFF") && m.mid(8, 4) == "WAVE" && m.size() > 5000);
}

// A stop while the words are read, spoken or written leaves no file, no temporary
// folder, and says so in the log.
void TstAnkiExportBase::stopLeavesNoFile_data() {
    QTest::addColumn<int>("stopAt"); // the bar's position; -1: at once
    QTest::newRow("reading") << -1;
    QTest::newRow("speaking") << 1;
    QTest::newRow("writing") << 801;
}

void TstAnkiExportBase::stopLeavesNoFile() {
    QFETCH(int, stopAt);
    for (int i = 0; i < 30; ++i)
        QVERIFY(add(QString("word%1").arg(i), "слово") > 0);
    const QStringList foldersBefore = tempFolders();
    TAnkiExportRequest r;
    r.FileName = folder_->file("deck.apkg");
    r.Sound = true;
    r.Parameters = ScheduleSettings.Parameters();
    LogHost host;
    host.stopAt = stopAt;
    host.job = TJob::Launch<TAnkiExportJob>(&host, r);
    if (stopAt < 0)
        host.job->RequestStop(); // before its first step: the main thread serves none yet
    waitForJobs();
    QVERIFY(!QFile::exists(r.FileName));
    QCOMPARE(QDir(folder_->dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    QCOMPARE(tempFolders(), foldersBefore);
    QCOMPARE(host.log,
             QStringList{AnkiExportTexts().Stopped.arg(QDir::toNativeSeparators(r.FileName))});
    if (stopAt > 0)
        QVERIFY(!host.positions.isEmpty() && host.positions.last() >= stopAt);
}

// The window counts each choice's words; an empty one cannot be chosen; the deck
// needs a name; the text file's window has neither sound nor reverse card.
void TstAnkiExportBase::windowCountsAndChoices() {
    const QList<int32_t> n = threeWords();
    add("go"); // a second "go": one note
    TQuietJobHost main;
    {
        TfAnkiExport w(&main, TfAnkiExport::Deck, {}, nullptr);
        QCOMPARE(w.Count(0), 0);
        QCOMPARE(w.Count(1), 1);
        QCOMPARE(w.Count(2), 0);
        QCOMPARE(w.Count(4), 3);
        QVERIFY(!w.rbScope[0]->isEnabled());
        QVERIFY(w.rbScope[1]->isEnabled());
        QVERIFY(!w.rbScope[2]->isEnabled() && !w.rbScope[3]->isEnabled());
        QVERIFY(w.rbScope[4]->isChecked());
        QCOMPARE(w.rbScope[4]->text(), AnkiExportTexts().ScopeAll.arg(3));
        QCOMPARE(w.rbScope[1]->text(), AnkiExportTexts().ScopeTheme.arg(1).arg(1));
        QCOMPARE(w.Scope().Kind, anki::TExportScope::WholeBase);
        QCOMPARE(w.edDeck->text(), QString("Lexaro"));
        QVERIFY(w.cbSound->isChecked() && w.cbSound->isEnabled() && !w.cbSound->isHidden());
        QVERIFY(w.btExport->isEnabled());
        const QString summary = AnkiExportTexts().SummaryDeck;
        QVERIFY(w.lbSummary->text().startsWith(summary.left(summary.indexOf("%2")).arg(3)));
        // The sound weighs: the estimate grows with it.
        const QString withSound = w.lbSummary->text();
        w.cbSound->setChecked(false);
        QVERIFY(w.lbSummary->text() != withSound);
        w.rbScope[1]->setChecked(true);
        QCOMPARE(w.Scope().Kind, anki::TExportScope::Collection);
        QCOMPARE(w.Scope().Theme, 1);
        QVERIFY(w.lbSummary->text().startsWith(summary.left(summary.indexOf("%2")).arg(1)));
        w.edDeck->setText("  ");
        QVERIFY(!w.btExport->isEnabled());
        w.edDeck->setText("Mine");
        QVERIFY(w.btExport->isEnabled());
    }
    {
        TfAnkiExport w(&main, TfAnkiExport::Text, {n[2], n[0]}, nullptr);
        QCOMPARE(w.Count(0), 2);
        QVERIFY(w.rbScope[0]->isEnabled() && w.rbScope[0]->isChecked());
        QCOMPARE(w.Scope().Numbers, QList<int32_t>({n[2], n[0]}));
        QVERIFY(w.cbSound->isHidden() && w.cbReverse->isHidden());
        QCOMPARE(w.edDeck->text(), QString("Mine")); // the last deck's name is kept
    }
}

// The commands wait while a job runs and without a base; one run from the menu opens
// the window, asks for the file and writes it, and the window closes.
void TstAnkiExportBase::commandsRunThroughTheWindow() {
    const QList<int32_t> n = threeWords();
    TfLog log;
    fLog = &log;
    const auto noLog = qScopeGuard([] { fLog = nullptr; });
    auto w = std::make_unique<TfMain>([](TfMain* m) { InstallAnkiExport(m); });
    w->Timer1->stop();
    CheckCommandsFollowJobsAndBase(*w, {w->actExportAnki, w->actExportAnkiText});

    const QString file = folder_->file("words.apkg");
    QTimer user;
    user.setInterval(10);
    bool sawWindow = false;
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* m = QApplication::activeModalWidget();
        if (auto* window = qobject_cast<TfAnkiExport*>(m);
            window && window->btExport->isEnabled()) {
            sawWindow = true;
            window->cbSound->setChecked(false);
            // Queued: the file dialog's own loop must run outside this timer's call.
            QMetaObject::invokeMethod(window->btExport, &QPushButton::click, Qt::QueuedConnection);
        } else if (auto* files = qobject_cast<QFileDialog*>(m)) {
            auto* edit = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(edit);
            edit->setText(file);
            QMetaObject::invokeMethod(files, "accept");
        }
    });
    user.start();
    w->actExportAnki->trigger();
    waitForJobs();
    user.stop();
    QVERIFY(sawWindow);
    QVERIFY(!QApplication::activeModalWidget());
    const Package p = readPackage(file);
    QVERIFY(p.ok);
    QCOMPARE(p.notes.size(), 3); // the set is empty: the whole base
    const TAnkiExportTexts& t = AnkiExportTexts();
    QCOMPARE(log.Lines().last(),
             t.ExportedDeck.arg("3", t.WithoutSound, QDir::toNativeSeparators(file),
                                AnkiSizeText(QFileInfo(file).size())));
    Q_UNUSED(n);
}

void TstAnkiExportBase::captionsFollowTheLanguage() {
    folder_->copyLanguageFiles();
    auto w = std::make_unique<TfMain>([](TfMain* m) { InstallAnkiExport(m); });
    w->Timer1->stop();
    QCOMPARE(w->actExportAnki->text(), QString::fromUtf8("Экспорт в колоду Anki..."));
    ProgramSettings.Language = 1;
    w->ApplyLanguage(1);
    QCOMPARE(w->actExportAnki->text(), QString("Export to an Anki deck..."));
    QCOMPARE(w->actExportAnkiText->text(), QString("Export to an Anki text file..."));
    TQuietJobHost main;
    TfAnkiExport window(&main, TfAnkiExport::Text, {}, nullptr);
    QCOMPARE(window.windowTitle(), QString("Export to an Anki text file"));
    QCOMPARE(window.btClose->text(), QString("Close"));
    ProgramSettings.Language = 0;
    w->ApplyLanguage(0);
    QCOMPARE(w->actExportAnkiText->text(), QString::fromUtf8("Экспорт в текстовый файл Anki..."));
}

QTEST_MAIN(TstAnkiExportBase)
#include "tst_anki_export_base.moc"
