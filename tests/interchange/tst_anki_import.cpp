// An Anki deck's notes into the word base: the rows the learner's choice makes, the
// words and their answers written in one transaction with each word's schedule
// replayed, the remembered roles, and the import window, on real bases.
#include "JobWait.h"
#include "ProgramFolder.h"
#include "QuietJobHost.h"
#include "ScheduleStore.h"
#include "TestBase.h"
#include "store/uDM.h"
#include "uAnkiExport.h"
#include "uAnkiImport.h"
#include "uAnkiImportDlg.h"
#include "uFsrs.h"
#include "uGlobals.h"
#include "uMain.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTimeZone>
#include <QtTest>

using anki::TRole;

// QtTest keeps data columns as QVariants, so the choice struct must be a known metatype before
// addColumn and QFETCH can carry it.
Q_DECLARE_METATYPE(anki::TImportChoice)

namespace {

constexpr qint64 kBasic = 1001, kVocab = 1002, kDeckA = 11, kDeckB = 12;
// Times here are milliseconds: a day is 86,400,000.
constexpr qint64 kDay = 24LL * 3600 * 1000;
// Taken in UTC, so the answers fall at the same instants whatever time zone the tests run in.
const qint64 kStart = QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC).toMSecsSinceEpoch();

// The card number is derived from the note's, so note 6 has card 60. The answers in deck() refer
// to the note number instead.
anki::TNote note(qint64 id, qint64 type, qint64 deck, QStringList fields) {
    anki::TNote n;
    n.Id = id;
    n.TypeId = type;
    n.DeckId = deck;
    n.CardId = id * 10;
    n.Fields = std::move(fields);
    return n;
}

// Two note types, two decks; "dog" has three answers, "cat" comes twice.
anki::TCollection deck() {
    anki::TCollection c;
    c.Types = {{kBasic, "Basic", {"Front", "Back"}, false},
               {kVocab, "Vocab", {"Word", "IPA", "Meaning", "Example"}, false}};
    c.Decks = {{kDeckA, "English"}, {kDeckB, "English::Extra"}};
    // Note 4 holds only a non-breaking space as its word, which makes it the one empty note. Note
    // 6 repeats the word of note 2 from the other type, which makes it the one repeated note.
    c.Notes = {note(1, kBasic, kDeckA, {"<b>dog</b>", "собака<br>пёс"}),
               note(2, kBasic, kDeckA, {"cat", "кошка"}),
               note(3, kBasic, kDeckB, {"sun", "солнце"}),
               note(4, kBasic, kDeckA, {"&nbsp;", "пусто"}),
               note(5, kVocab, kDeckA, {"bird", "/bɜːd/", "птица", "A bird sings."}),
               note(6, kVocab, kDeckA, {"cat", "[kæt]", "кот", ""})};
    // Three answers belong to note 1: two ten minutes apart and one a day after the first. The
    // last belongs to note 6, the repeated "cat", so it counts only if the import carries it over
    // to the word made from note 2.
    c.Answers = {{1, kStart, 3, 4000},
                 {1, kStart + 600000, 3, 3000},
                 {1, kStart + kDay, 4, 2000},
                 {6, kStart + 2 * kDay, 1, 9000}};
    return c;
}

// Roles go by position, one for each field of the type: Vocab's second role, Transcription,
// belongs to its second field, IPA. The tests copy this choice and change one thing at a time.
anki::TImportChoice choice() {
    anki::TImportChoice ch;
    ch.Roles[kBasic] = {TRole::Word, TRole::Translation};
    ch.Roles[kVocab] = {TRole::Word, TRole::Transcription, TRole::Translation, TRole::Note};
    ch.Decks = {kDeckA, kDeckB};
    return ch;
}

} // namespace

// QtTest runs init and cleanup around each test function and each data row, so every row works on
// a store opened for it alone. Most tests turn deck() into rows with ImportRows, hand them to
// ImportWords, and then read the base with plain SQL, so that the check does not depend on the
// code that did the writing.
class TstAnkiImport : public QObject, TScheduleStore {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rowsFollowTheChoice_data();
    void rowsFollowTheChoice();
    void wordsAndHistoryAreWritten_data();
    void wordsAndHistoryAreWritten();
    void aStoppedImportLeavesTheBase();
    void rolesAreRememberedByText_data();
    void rolesAreRememberedByText();
    void windowMapsAndImports();
    void ownPackageComesBackWithItsHistory();
    void commandFollowsJobsBaseAndLanguage();

private:
    // Stores a word the ordinary way, so that an import finds it already there. Gives the word's
    // number, or -1 when the base refuses it.
    int32_t add(const QString& text, const QString& translation) {
        TeWord w;
        w.word = text;
        w.translated = translation;
        const TResult r = dm_->AddNewWord(w);
        return r.Ok ? r.N : -1;
    }
};

void TstAnkiImport::init() {
    OpenStore();
}

void TstAnkiImport::cleanup() {
    CloseStore();
}

void TstAnkiImport::rowsFollowTheChoice_data() {
    QTest::addColumn<anki::TImportChoice>("chosen");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QList<qint64>>("counts"); // notes, empty, repeated, not chosen, answers

    const anki::TImportChoice all = choice();
    // Six notes make four words: one is empty and one repeated, and 4 + 1 + 1 = 6.
    QTest::newRow("every note") << all << QStringList{"dog", "cat", "sun", "bird"}
                                << QList<qint64>{6, 1, 1, 0, 4};
    anki::TImportChoice oneDeck = all;
    oneDeck.Decks.remove(kDeckB);
    // "sun" is the only note in the second deck. It moves from the notes counted, now 5, to those
    // not chosen, and as it has no answers the answer count stays at 4.
    QTest::newRow("a deck left out")
        << oneDeck << QStringList{"dog", "cat", "bird"} << QList<qint64>{5, 1, 1, 1, 4};
    anki::TImportChoice noWord = all;
    noWord.Roles[kVocab] = {TRole::None, TRole::None, TRole::Translation, TRole::None};
    // With no word field in Vocab, "bird" and the second "cat" are not chosen, so nothing is
    // repeated any more. The answer of note 6 goes with it, which leaves the three of "dog".
    QTest::newRow("a type without a word field")
        << noWord << QStringList{"dog", "cat", "sun"} << QList<qint64>{4, 1, 0, 2, 3};
}

// Which notes become words, and what each word carries.
void TstAnkiImport::rowsFollowTheChoice() {
    QFETCH(anki::TImportChoice, chosen);
    QFETCH(QStringList, words);
    QFETCH(QList<qint64>, counts);
    // Default limits are enough here, since making the rows needs no base.
    const anki::TImportRows rows = anki::ImportRows(deck(), chosen, TTextLimits{});
    QStringList got;
    for (const TDM::TImportedWord& w : rows.Words)
        got << w.Word.word;
    QCOMPARE(got, words);
    QCOMPARE(
        (QList<qint64>{rows.Notes, rows.EmptyWord, rows.Repeated, rows.NotChosen, rows.Answers}),
        counts);
    // "dog" comes first in every data row. Its bold tags are gone, and the line break between the
    // two translations has become a semicolon.
    const TDM::TImportedWord& dog = rows.Words[0];
    QCOMPARE(dog.Word.translated, QString("собака; пёс"));
    QCOMPARE(dog.Answers.size(), 3);
    // "bird" among the expected words means that Vocab has a word field, which is also when the
    // second "cat" takes part.
    if (words.contains("bird")) {
        const TDM::TImportedWord& bird = rows.Words[words.indexOf("bird")];
        QCOMPARE(bird.Word.transkript, QString("bɜːd")); // the slashes go
        QCOMPARE(bird.Word.note, QString("A bird sings."));
        // The second "cat" joins its answer to the first.
        QCOMPARE(rows.Words[1].Answers.size(), 1);
    }
}

void TstAnkiImport::wordsAndHistoryAreWritten_data() {
    QTest::addColumn<int>("existing");
    QTest::addColumn<QString>("catTranslation");
    QTest::newRow("keep") << int(TDM::TExisting::Keep) << "кот";
    // Merging puts the deck's translation before the stored one.
    QTest::newRow("merge") << int(TDM::TExisting::Merge) << "кошка, кот";
    // The deck offers two translations for "cat". The one from the first note, "кошка", is
    // written, not that of the repeated note.
    QTest::newRow("replace") << int(TDM::TExisting::Replace) << "кошка";
}

// New words are added, a stored one is dealt with as chosen, and the answers give the
// schedule Anki's history gives.
void TstAnkiImport::wordsAndHistoryAreWritten() {
    QFETCH(int, existing);
    QFETCH(QString, catTranslation);
    // The stored translation differs from the one in the deck's first "cat", so each way of
    // treating an existing word leaves a different text.
    const int32_t cat = add("cat", "кот");
    QVERIFY(cat > 0);
    anki::TImportChoice ch = choice();
    // Collection 2 shows up in the base as theme2 = 1, which is counted below.
    ch.Collection = 2;
    const anki::TImportRows rows = anki::ImportRows(deck(), ch, dm_->TextLimits());
    anki::TImportPreview preview;
    // The preview is taken before anything is written. Afterwards all four words would be stored
    // ones.
    QVERIFY(anki::PreviewImport(*dm_, rows, preview, nullptr));
    QCOMPARE(preview.New, 3);
    QCOMPARE(preview.Stored, 1);

    TDM::TWordsImport outcome;
    const TResult r = anki::ImportWords(*dm_, rows, TDM::TExisting(existing),
                                        ScheduleSettings.Parameters(), outcome);
    QVERIFY2(r.Ok, qPrintable(r.eMessage));
    QCOMPARE(outcome.Added, 3);
    // Only "cat" was there before, so whichever way was chosen, exactly one of the three counters
    // is 1.
    QCOMPARE(outcome.Kept + outcome.Merged + outcome.Replaced, 1);
    // The answer of "cat" is written in all three modes, even when its stored text is kept. Three
    // for "dog" and one for "cat" make 4 answers on 2 words.
    QCOMPARE(outcome.Answers, 4);
    QCOMPARE(outcome.WordsWithAnswers, 2);

    QCOMPARE(base_->scalar("select translated from words where word = 'cat'").toString(),
             catTranslation);
    // Three is the number of words added: "dog", "sun" and "bird".
    QCOMPARE(base_->scalar("select count(*) from words where theme2 = 1").toInt(), 3);
    QCOMPARE(base_->scalar("select count(*) from words where word = 'cat'").toInt(), 1);

    // "dog" is due when replaying its three answers says.
    const int32_t dog = base_->scalar("select N from words where word = 'dog'").toInt();
    const fsrs::TScheduler s(ScheduleSettings.Parameters());
    fsrs::TCard card;
    // The expected schedule is built by feeding the answers one by one to a blank card. Each step
    // starts from the card the last one gave, so the answers in deck() have to stay in time order.
    for (const anki::TAnswer& a : deck().Answers)
        if (a.NoteId == 1)
            card = s.Next(card, a.At, a.Rating).value();
    const std::optional<fsrs::TCard> stored = dm_->ReadSchedule(dog);
    QVERIFY(stored);
    QCOMPARE(stored->Due, card.Due);
    QCOMPARE(stored->Reps, 3);
    QVERIFY(stored->Due > kStart + 2 * kDay); // a word in review, not due at once
}

// A stop halfway undoes every word and answer written before it.
void TstAnkiImport::aStoppedImportLeavesTheBase() {
    add("cat", "кот");
    const anki::TImportRows rows = anki::ImportRows(deck(), choice(), dm_->TextLimits());
    TDM::TWordsImport outcome;
    // Progress is reported as the import goes, and the callback refuses to go on once 3 is
    // reached. Replace is used so that the stored "cat" is also at stake, not just the added
    // words.
    const TResult r =
        anki::ImportWords(*dm_, rows, TDM::TExisting::Replace, ScheduleSettings.Parameters(),
                          outcome, [](qint64 done, qint64) { return done < 3; });
    QVERIFY(!r.Ok);
    QCOMPARE(base_->scalar("select count(*) from words").toInt(), 1);
    // No condition is needed, as the line above has shown that a single word is left.
    QCOMPARE(base_->scalar("select translated from words").toString(), QString("кот"));
    QCOMPARE(base_->scalar("select count(*) from reviews").toInt(), 0);
    QCOMPARE(base_->scalar("select count(*) from schedule").toInt(), 0);
}

void TstAnkiImport::rolesAreRememberedByText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("fields");
    QTest::addColumn<bool>("taken");
    // A dash holds the place of a field without a role, so the text has as many parts as the type
    // has fields.
    QTest::newRow("as written") << "word,-,translation" << 3 << true;
    QTest::newRow("another field count") << "word,-,translation" << 4 << false;
    // A role can belong to one field only, so a text that gives it twice is refused whole.
    QTest::newRow("a role twice") << "word,word,-" << 3 << false;
    QTest::newRow("an unknown role") << "word,meaning,-" << 3 << false;
    // An empty text means that nothing was remembered. It must not be read as a list of fields
    // without roles.
    QTest::newRow("nothing kept") << "" << 2 << false;
}

void TstAnkiImport::rolesAreRememberedByText() {
    QFETCH(QString, text);
    QFETCH(int, fields);
    QFETCH(bool, taken);
    const auto roles = anki::DecodeRoles(text, fields);
    QCOMPARE(bool(roles), taken);
    if (roles)
        QCOMPARE(anki::EncodeRoles(*roles), text);
    // The key is the type's name and fields, not its id.
    anki::TNoteType a{1, "Basic", {"Front", "Back"}, false},
        b{2, "Basic", {"Front", "Back"}, false}, c{1, "Basic", {"Front", "Back", "Extra"}, false};
    // The first two types differ only in id and share a key. The third has the first one's id and
    // name but one more field, and gets another key.
    QCOMPARE(anki::TypeKey(a), anki::TypeKey(b));
    QVERIFY(anki::TypeKey(a) != anki::TypeKey(c));
}

// The window lists the types and decks, shows a type's notes under its fields, counts
// what the choice would do, and imports it; a type's roles come back next time.
void TstAnkiImport::windowMapsAndImports() {
    TQuietJobHost main;
    {
        // The block destroys this window before the next one is made, so the roles found later
        // cannot come from a window still open.
        TfAnkiImport window(&main, QStringLiteral("deck.apkg"), nullptr);
        // The window is given a collection already in memory, so no deck.apkg has to exist.
        window.TakeCollection(std::make_shared<anki::TCollection>(deck()), QString());
        QCOMPARE(window.Types()->count(), 2);
        QCOMPARE(window.Decks()->count(), 2);
        QCOMPARE(window.Samples()->rowCount(), 4); // Basic's notes
        QCOMPARE(window.Samples()->item(0, 0)->text(), QString("dog"));
        // The guess: Front the word, Back the translation.
        QCOMPARE(window.RoleBox(TRole::Word)->currentText(), QString("Front"));
        QCOMPARE(window.RoleBox(TRole::Translation)->currentText(), QString("Back"));
        window.Types()->setCurrentRow(1);
        QCOMPARE(window.RoleBox(TRole::Word)->currentText(), QString("Word"));
        QCOMPARE(window.RoleBox(TRole::Transcription)->currentText(), QString("IPA"));
        QCOMPARE(window.RoleBox(TRole::Translation)->currentText(), QString("Meaning"));
        // The four words that both decks would give: "dog", "cat", "sun" and "bird".
        QVERIFY2(window.Preview()->text().contains("4"), qPrintable(window.Preview()->text()));

        // The learner takes the example as the note, and leaves the second deck out.
        window.RoleBox(TRole::Note)->setCurrentText("Example");
        // The second deck holds only "sun", so three words remain to import.
        window.Decks()->item(1)->setCheckState(Qt::Unchecked);
        QVERIFY(window.ImportButton()->isEnabled());
        window.Import();
        // The import runs as a job, so the window and the base can be checked only after it has
        // ended.
        waitForJobs();
        QVERIFY(!window.ImportButton()->isEnabled());
        QVERIFY2(window.Preview()->text().contains("3"), qPrintable(window.Preview()->text()));
    }
    QCOMPARE(base_->scalar("select count(*) from words").toInt(), 3);
    QCOMPARE(base_->scalar("select note from words where word = 'bird'").toString(),
             QString("A bird sings."));
    // "sun" had no answers, so leaving its deck out loses none of the four.
    QCOMPARE(base_->scalar("select count(*) from reviews").toInt(), 4);

    // The same type in another file keeps the roles given.
    TfAnkiImport again(&main, QStringLiteral("other.apkg"), nullptr);
    anki::TCollection other = deck();
    // The notes must follow their type to the new id, or Vocab would have none. With the id
    // changed, only the key made of name and fields can find the roles again.
    other.Types[1].Id = 77;
    for (anki::TNote& n : other.Notes)
        if (n.TypeId == kVocab)
            n.TypeId = 77;
    again.TakeCollection(std::make_shared<anki::TCollection>(other), QString());
    again.Types()->setCurrentRow(1);
    QCOMPARE(again.RoleBox(TRole::Note)->currentText(), QString("Example"));
}

// A deck the program wrote (both cards of each note) comes back into another base with
// its texts, its mapping guessed, and the history of the recognition card.
void TstAnkiImport::ownPackageComesBackWithItsHistory() {
    anki::TExportNote dog;
    dog.Word = "dog";
    dog.Transcription = "dɒɡ";
    dog.Translation = "собака, пёс";
    // The ampersand and the angle bracket mean something in HTML, which Anki fields hold, so this
    // text shows that they survive both writing and reading.
    dog.Note = "a pet & a friend <3";
    dog.Answers = {{kStart, 3, 4000}, {kStart + 600000, 3, 3000}, {kStart + kDay, 4, 2000}};
    anki::TExportNote cat;
    cat.Word = "cat";
    cat.Translation = "кошка";
    anki::TExportOptions options;
    // Reverse gives each note a second card. The three answers counted below show that the history
    // does not come back doubled.
    options.Reverse = true;
    options.Now = kStart + 2 * kDay;
    QTemporaryDir dir;
    const QString package = dir.filePath("lexaro.apkg");
    QString error;
    QVERIFY2(anki::WriteAnkiPackage(package, options, {dog, cat}, &error), qPrintable(error));

    anki::TCollection c;
    QVERIFY2(anki::ReadAnkiFile(package, dir.path(), c, &error), qPrintable(error));
    const anki::TImportChoice guess = anki::GuessChoice(c);
    QCOMPARE(c.Types.size(), 1);
    // The package's single type has five fields, and the guess leaves the fourth without a role.
    QCOMPARE(guess.Roles.value(c.Types[0].Id),
             (QList<TRole>{TRole::Word, TRole::Transcription, TRole::Translation, TRole::None,
                           TRole::Note}));
    const anki::TImportRows rows = anki::ImportRows(c, guess, dm_->TextLimits());
    TDM::TWordsImport outcome;
    QVERIFY(
        anki::ImportWords(*dm_, rows, TDM::TExisting::Keep, ScheduleSettings.Parameters(), outcome)
            .Ok);
    QCOMPARE(outcome.Added, 2);
    QCOMPARE(outcome.Answers, 3);
    QCOMPARE(base_
                 ->scalar("select translated || '|' || transkript || '|' || note from words "
                          "where word = 'dog'")
                 .toString(),
             QString("собака, пёс|dɒɡ|a pet & a friend <3"));
    const int32_t n = base_->scalar("select N from words where word = 'dog'").toInt();
    const fsrs::TScheduler s(ScheduleSettings.Parameters());
    fsrs::TCard card;
    for (const anki::TExportAnswer& a : dog.Answers)
        card = s.Next(card, a.At, a.Rating).value();
    // A missing schedule turns into a blank card here, so the comparison fails instead of the test
    // crashing on an empty optional.
    QCOMPARE(dm_->ReadSchedule(n).value_or(fsrs::TCard{}).Due, card.Due);
}

// The command waits while a job runs and without a base; its caption follows the
// interface language.
void TstAnkiImport::commandFollowsJobsBaseAndLanguage() {
    folder_->copyLanguageFiles();
    // The installer is passed to the window's constructor, which is how the Anki command gets into
    // the window under test.
    auto w = std::make_unique<TfMain>([](TfMain* m) { InstallAnkiImport(m); });
    w->Timer1->stop();
    CheckCommandsFollowJobsAndBase(*w, {w->actImportAnki});
    QCOMPARE(w->actImportAnki->text(), QString::fromUtf8("Импорт колоды Anki..."));
    // The guard puts the language back even when a check fails and returns early, because
    // ProgramSettings outlives this test. It is declared after the window, so it runs while the
    // window still exists.
    const auto russian = qScopeGuard([&] {
        ProgramSettings.Language = 0;
        w->ApplyLanguage(0);
    });
    ProgramSettings.Language = 1;
    w->ApplyLanguage(1);
    QCOMPARE(w->actImportAnki->text(), QString("Import an Anki deck..."));
}

// This main sets up an application with widgets, which the import window and the main window need.
// The moc file is included below it because a class with Q_OBJECT declared in a .cpp needs its
// generated code in the same file.
QTEST_MAIN(TstAnkiImport)
#include "tst_anki_import.moc"
