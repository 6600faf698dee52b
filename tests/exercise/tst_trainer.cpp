// The trainer on a real exercise: the two sides, moving with wrap and the word
// filter, the 250 ms rule, the single waiting text, and the label arithmetic.
#include "MainWindowFixture.h"
#include "Modal.h"
#include "TestBase.h"
#include "platform/textfile/TextFile.h"
#include "store/uDM.h"
#include "uControls.h"
#include "uGlobals.h"
#include "uJob.h"
#include "uMain.h"
#include "uMyMessage.h"
#include "uSettings.h"
#include "uTrainer.h"
#include "uWordList.h"
#include "uWordSet.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <memory>

namespace {

// One recorded speech request: the voice number and the text handed to StartSpeech.
struct Spoken {
    quint16 voice;
    QString text;
};

// Main window with the browser, exercise and trainer pages installed and speech replaced by a
// recorder. Since nothing really plays, no speech ever ends by itself, and a test that needs a
// speech in progress sets that state with SetSpeechOn and SetSpeechOff.
struct Fixture : MainWindowFixture {
    TTrainerPage* trainer = nullptr;
    // Requests in the order they were made; tests compare both the order and the count.
    QList<Spoken> spoken;

    Fixture()
        : MainWindowFixture([](TfMain* m) {
              InstallBrowser(m);
              InstallExercise(m);
              InstallTrainer(m);
          }) {
        // A no-op, so whatever calls it leaves the rows built by set() alone.
        w->findChild<TWordSetPage*>()->AddWordsToSet = [] {};
        trainer = w->findChild<TTrainerPage*>();
        trainer->StartSpeech = [this](quint16 voice, quint16, int, const QString& text) {
            spoken << Spoken{voice, text};
        };
        // The voice passed on is the language number less one: 2 gives voice 1 and 5 gives voice
        // 4, as sidesAndSequence checks.
        ProgramSettings.languageFirst = 2;  // voice 1
        ProgramSettings.languageSecond = 5; // voice 4
        w->resize(1016, 620);
    }
    // Rows: word;verb2;verb3;transk;transk2;transk3;translated;hidden
    void set(const QStringList& rows) {
        // The table is rebuilt from nothing, so set() can be called again in the middle of a test,
        // as nextAndPrevious does.
        dm.cdsSetWords.Close();
        dm.CreateSetWordsTable();
        // N counts from 1 in row order, so a test can name a word by its place: the fourth row has
        // N 4.
        int n = 1;
        for (const QString& r : rows) {
            // split() keeps empty fields, and f[7] is read below, so each row needs seven
            // semicolons even when its tail is empty.
            const QStringList f = r.split(';');
            TSetWords s;
            s.N = n++;
            s.Word = f[0];
            s.Verb2 = f[1];
            s.Verb3 = f[2];
            s.Transkript = f[3];
            s.Transkript2 = f[4];
            s.Transkript3 = f[5];
            s.Translated = f[6];
            s.hidden = f[7] == "1" ? 1 : 0;
            dm.AppendSetRow(s);
        }
        // Tests count their moves from the first row, so the cursor must stand there after the
        // appends.
        dm.cdsSetWords.First();
    }
    QString shown() const { return w->lbWord->text(); }
    QStringList texts() const {
        QStringList out;
        for (const Spoken& s : spoken)
            out << s.text;
        return out;
    }
};

} // namespace

class TstTrainer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { UseIconTheme(); }

    // Qt Test does not run a slot ending in _data as a test; it calls it to fill the table for the
    // slot of the same name.
    void studiedSide_data();
    void studiedSide();
    void sidesAndSequence();
    void nextAndPrevious_data();
    void nextAndPrevious();
    void onlyAWordThatStaysIsSpoken();
    void waitingSlotAndEnter();
    void cardFollowsTheSetsCurrentRow_data();
    void cardFollowsTheSetsCurrentRow();
    void settingsDialogAppliesOnOkOnly();
    void wrappedLines_data();
    void wrappedLines();
    void labelLayout();
};

// The expected strings are exact to the blank, because the composed lines go straight to the
// labels.
void TstTrainer::studiedSide_data() {
    QTest::addColumn<QString>("row"); // word;verb2;verb3;transk;transk2;transk3
    QTest::addColumn<QString>("sep");
    QTest::addColumn<QString>("wordLine");
    QTest::addColumn<QString>("transkLine");
    QTest::addColumn<QString>("voice");
    QTest::newRow("no forms") << "cat;;;kæt;;" << " | " << "cat" << "[kæt]" << "cat";
    QTest::newRow("both forms") << "go;went;gone;gəʊ;went;gɒn" << " | " << "go (went | gone)"
                                << "[gəʊ (went | gɒn)]" << "go, went, gone";
    // Same word as the row above with another separator: both visible lines change, while the
    // spoken text still joins the forms with a comma.
    QTest::newRow("second side separator") << "go;went;gone;gəʊ;went;gɒn" << "; "
                                           << "go (went; gone)" << "[gəʊ (went; gɒn)]"
                                           << "go, went, gone";
    // With form 3 missing the separator is dropped. The word line keeps a blank before the bracket
    // and the transcription line does not.
    QTest::newRow("form 2 only") << "burn;burnt;;bɜːn;bɜːnt;" << " | " << "burn (burnt )"
                                 << "[bɜːn (bɜːnt)]" << "burn, burnt";
    // A missing form 2 leaves one blank in its place, so with the separator's own leading blank
    // two stand after the bracket.
    QTest::newRow("form 3 only") << "bid;;bidden;bɪd;;bɪdn" << " | " << "bid (  | bidden)"
                                 << "[bɪd (  | bɪdn)]" << "bid, bidden";
    // Without a transcription the line is empty, not a pair of empty brackets.
    QTest::newRow("no transcription") << "x;;;;;" << " | " << "x" << "" << "x";
}

void TstTrainer::studiedSide() {
    QFETCH(QString, row);
    QFETCH(QString, sep);
    QFETCH(QString, wordLine);
    QFETCH(QString, transkLine);
    QFETCH(QString, voice);
    const QStringList f = row.split(';');
    const TStudiedSide s = ComposeStudiedSide({f[0], f[1], f[2], f[3], f[4], f[5], ""}, sep);
    QCOMPARE(s.wordLine, wordLine);
    QCOMPARE(s.transkLine, transkLine);
    QCOMPARE(s.wordForVoice, voice);
}

void TstTrainer::sidesAndSequence() {
    Fixture f;
    f.set({"go;went;gone;gəʊ;went;gɒn;идти;", "cat;;;kæt;;;;"});
    f.w->tbtAudio1->setChecked(true);
    f.w->tbtAudio2->setChecked(true);
    f.w->actFirstWord->trigger();
    QCOMPARE(f.shown(), QString("go (went | gone)"));
    // isVisible() is false for a child of a window that is not shown, so the label's own state
    // counts only when the window is visible.
    QVERIFY(f.w->lbWord->isVisible() || !f.w->isVisible());
    f.w->actSecondWord->trigger();
    QCOMPARE(f.shown(), QString::fromUtf8("идти"));
    // The translation side must clear the transcription left by the word side.
    QCOMPARE(f.w->lbTranskr->text(), QString());
    // Reversed: Up shows the translation, Down the word with "; ".
    f.w->tbtSequence->setChecked(true);
    f.w->actFirstWord->trigger();
    QCOMPARE(f.shown(), QString::fromUtf8("идти"));
    f.w->actSecondWord->trigger();
    QCOMPARE(f.shown(), QString("go (went; gone)"));
    // First/second side speak at once, with the voice of the side's language.
    QCOMPARE(f.texts(), (QStringList{"go, went, gone", QString::fromUtf8("идти"),
                                     QString::fromUtf8("идти"), "go, went, gone"}));
    QCOMPARE(f.spoken[1].voice, 4);
    QCOMPARE(f.spoken[0].voice, 1);
    // An empty translation shows less and says nothing.
    f.w->tbtSequence->setChecked(false);
    // Moves to "cat", whose translation is empty. A move only starts the wait and no ticks are
    // given here, so "cat" is not spoken and the count stays at 4.
    f.w->actNextWord->trigger();
    f.w->actSecondWord->trigger();
    QCOMPARE(f.shown(), QString());
    QCOMPARE(f.spoken.size(), 4);
}

// Filter 3 walks all words, 1 the unlearned and 2 the learned. The start "a" is not part of
// visits: with b and d learned, filter 1 goes from a over b to c, then over d and round to a,
// giving "caca".
void TstTrainer::nextAndPrevious_data() {
    QTest::addColumn<QStringList>("hidden"); // learned marks of a, b, c, d
    QTest::addColumn<int>("filter");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<QString>("visits"); // words shown by four presses from "a"
    QTest::newRow("all, forward wraps") << QStringList{"", "", "", ""} << 3 << true << "bcda";
    QTest::newRow("all, backward wraps") << QStringList{"", "", "", ""} << 3 << false << "dcba";
    QTest::newRow("unlearned skip") << QStringList{"", "1", "", "1"} << 1 << true << "caca";
    QTest::newRow("learned only") << QStringList{"", "1", "", "1"} << 2 << true << "bdbd";
    // No word passes the filter, so the move must end on the word it started from instead of
    // searching forever or blanking the card.
    QTest::newRow("unlearned, all learned: shown anyway")
        << QStringList{"1", "1", "1", "1"} << 1 << true << "aaaa";
}

void TstTrainer::nextAndPrevious() {
    QFETCH(QStringList, hidden);
    QFETCH(int, filter);
    QFETCH(bool, forward);
    QFETCH(QString, visits);
    Fixture f;
    QStringList rows;
    for (int i = 0; i < 4; ++i)
        rows << QString("%1;;;;;;t;%2").arg(QChar('a' + i)).arg(hidden[i]);
    f.set(rows);
    f.w->SetWordStatusFilter(filter);
    QString seen;
    for (int i = 0; i < 4; ++i) {
        (forward ? f.w->actNextWord : f.w->actPrevWord)->trigger();
        seen += f.shown();
    }
    QCOMPARE(seen, visits);
    // DSetE has to follow the set's cursor: after "bcda" both stand on N 1.
    QCOMPARE(ProgramSettings.DSetE, f.dm.cdsSetWords.FieldValue("N").toInt());

    // A set of one word shows it again.
    f.set({"solo;;;;;;;1"});
    // The filter of the data row is still in force and "solo" is marked learned, so under filter 1
    // it is shown although it does not pass.
    f.w->actNextWord->trigger();
    QCOMPARE(f.shown(), QString("solo"));
}

void TstTrainer::onlyAWordThatStaysIsSpoken() {
    Fixture f;
    f.set({"a;;;;;;;", "b;;;;;;;", "c;;;;;;;", "d;;;;;;;", "e;;;;;;;", "f;;;;;;;"});
    f.w->tbtAudio1->setChecked(true);
    f.w->DelayTimer->stop(); // the ticks are driven by hand
    // Five presses lead from a to f with one tick each. Five ticks pass in all, but no single word
    // gets five, so nothing may be spoken.
    for (int i = 0; i < 5; ++i) {
        f.w->actNextWord->trigger();
        f.trainer->DelayTimerTick(); // a press within 250 ms restarts the count
    }
    QVERIFY(f.spoken.isEmpty());
    // "f" already had one tick in the loop above; three more make four, one short of speech.
    for (int i = 0; i < 3; ++i)
        f.trainer->DelayTimerTick();
    QVERIFY(f.spoken.isEmpty());
    f.trainer->DelayTimerTick(); // the fifth tick of the same word
    QCOMPARE(f.texts(), QStringList{"f"});
    // The timer stops itself once the word is spoken, otherwise later ticks could say it again.
    QVERIFY(!f.w->DelayTimer->isActive());

    // With its audio button up nothing is said.
    f.w->tbtAudio1->setChecked(false);
    // Wraps from f to a. Five ticks would be enough to speak, so only the raised button keeps the
    // count at 1.
    f.w->actNextWord->trigger();
    for (int i = 0; i < 5; ++i)
        f.trainer->DelayTimerTick();
    QCOMPARE(f.spoken.size(), 1);
}

void TstTrainer::waitingSlotAndEnter() {
    Fixture f;
    f.set({"a;;;;;;x;", "b;;;;;;y;", "c;;;;;;z;"});
    f.w->tbtAudio1->setChecked(true);
    f.w->actFirstWord->trigger(); // speaks "a"
    f.w->SetSpeechOn();           // ... and is still speaking
    f.w->actNextWord->trigger();
    for (int i = 0; i < 5; ++i)
        f.trainer->DelayTimerTick(); // "b" waits
    f.w->actNextWord->trigger();
    for (int i = 0; i < 5; ++i)
        f.trainer->DelayTimerTick(); // "c" replaces it
    // Neither word reached StartSpeech while the speaking state was on.
    QCOMPARE(f.texts(), QStringList{"a"});
    // The state is cleared before doNext, which then hands over the waiting text. There is one
    // slot, so "c" has overwritten "b" and "b" is never spoken.
    f.w->SetSpeechOff();
    f.w->doNext();
    QCOMPARE(f.texts(), (QStringList{"a", "c"}));
    f.w->doNext(); // nothing waits any more
    QCOMPARE(f.spoken.size(), 2);

    // Enter during a speech speaks the side once more afterwards, audio button or not.
    f.w->tbtAudio1->setChecked(false);
    f.w->SetSpeechOn();
    f.w->actPlaySoundOneTime->trigger();
    QCOMPARE(f.spoken.size(), 2);
    f.w->SetSpeechOff();
    f.w->doNext();
    QCOMPARE(f.texts().last(), QString("c"));
    // "c" was already the last text before Enter, so it is the count going from 2 to 3 that proves
    // the repeat.
    QCOMPARE(f.spoken.size(), 3);
}

void TstTrainer::cardFollowsTheSetsCurrentRow_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("card"); // the word then shown, empty for none
    QTest::newRow("F8 removes the word on the card") << "remove" << "cow";
    // "bee" is the only learned row, so this ends on the same card as removing it directly.
    QTest::newRow("learned words removed") << "remove learned" << "cow";
    QTest::newRow("another row chosen in the set's grid") << "grid" << "dog";
    QTest::newRow("exercise cleared") << "clear" << "";
    // The word list marks the set's copy of a word without moving the set.
    QTest::newRow("another set word marked from the word list") << "mark by N" << "bee";
}

void TstTrainer::cardFollowsTheSetsCurrentRow() {
    QFETCH(QString, change);
    QFETCH(QString, card);
    Fixture f;
    f.set({"ant;;;;;;a;", "bee;;;;;;b;1", "cow;went;gone;;;;c;", "dog;;;;;;d;"});
    f.w->SetWordStatusFilter(3);
    f.w->actNextWord->trigger();
    QCOMPARE(f.shown(), QString("bee"));

    // Must be called before the action is triggered: trigger() returns only after the confirmation
    // is closed, so the answer has to be waiting already.
    const auto yes = [] {
        whenModal([](QWidget* m) { static_cast<TfMyMessageDlg*>(m)->btYes->click(); });
    };
    if (change == "remove") {
        yes();
        f.w->actRemoveFromSet->trigger();
    } else if (change == "remove learned") {
        yes();
        f.w->actRemoveLearnedFromSet->trigger();
    } else if (change == "grid") {
        // Model rows count from 0, so row 3 is "dog", the fourth word.
        f.w->DBGrid2->setCurrentIndex(f.w->DBGrid2->model()->index(3, 0));
    } else if (change == "clear") {
        yes();
        f.w->actClear->trigger();
    } else if (change == "mark by N") {
        // N 4 and N 1 lie on either side of the card's N 2, so a cursor moved in either direction
        // would show up below.
        QVERIFY(f.dm.MarkAsLearnedInSet(4).Ok);
        QVERIFY(f.dm.UnMarkAsLearnedInSet(1).Ok);
    }

    // An empty set has no current row to compare with; the card must be blank and CurrentWordN
    // must be -1.
    if (card.isEmpty()) {
        QVERIFY(f.dm.SetEmpty());
        QCOMPARE(f.shown(), QString());
        QCOMPARE(f.w->CurrentWordN, -1);
        return;
    }
    // The card is the row that F4, Ctrl+L, F7 and F8 act on now.
    const TClientDataSet& set = f.dm.cdsSetWords;
    QCOMPARE(set.FieldValue("word").toString(), card);
    QCOMPARE(f.w->CurrentWordN, set.FieldValue("N").toInt());
    // Only "cow" has verb forms, which shows that the card is composed afresh for the new row and
    // not just given its bare word.
    const QString line = card == "cow" ? "cow (went | gone)" : card;
    QCOMPARE(f.shown(), line);
}

void TstTrainer::settingsDialogAppliesOnOkOnly() {
    Fixture f;
    const auto answer = [](bool ok) {
        // Queued before the action is triggered, so it runs inside the dialog's own event loop
        // while trigger() is still blocked.
        QTimer::singleShot(0, [ok] {
            auto* d = qobject_cast<TfSettings*>(QApplication::activeModalWidget());
            QVERIFY(d);
            d->SetFonColor(QColor(10, 20, 30));
            d->SetTextColor(QColor(200, 0, 0));
            if (ok)
                d->btOk->click();
            else
                d->reject();
        });
    };
    answer(false);
    f.w->actSettings->trigger();
    // The colours were edited in the dialog before it was rejected, yet the stored one must not
    // change.
    QCOMPARE(ProgramSettings.FonColor, 16777215);
    answer(true);
    // A different action from the one above, but it has to open the same TfSettings dialog, or the
    // cast in answer fails.
    f.w->actSpeechSettings->trigger();
    QCOMPARE(ProgramSettings.FonColor, ColorToInt(QColor(10, 20, 30)));
    // OK also recolours the open page at once, not only the stored settings.
    QCOMPARE(f.w->playPanel->palette().color(QPalette::Window), QColor(10, 20, 30));
    QCOMPARE(f.w->lbWord->palette().color(QPalette::WindowText), QColor(200, 0, 0));
}

void TstTrainer::wrappedLines_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lines");
    // Every character measures 10.
    QTest::newRow("empty") << 50 << "" << 1;
    // Lines break only at blanks, so a single word 160 wide stays on one line of 50.
    QTest::newRow("no blank, too wide") << 50 << "abcdefghijklmnop" << 1;
    QTest::newRow("fits") << 100 << "ab cd" << 1;
    QTest::newRow("two lines") << 50 << "abcd efgh" << 2;
    QTest::newRow("runs of blanks count once") << 100 << "ab    cd" << 1;
    QTest::newRow("middle word needs room below the width") << 50 << "ab cd e" << 2;
    // "ab cd" measures exactly 50, and the last word may reach the limit itself.
    QTest::newRow("last word may fill the width") << 50 << "ab cd" << 1;
    // Two words with their blank measure 50, over the limit of 30, so each word takes its own
    // line.
    QTest::newRow("three lines") << 30 << "aa bb cc" << 3;
}

void TstTrainer::wrappedLines() {
    QFETCH(int, width);
    QFETCH(QString, text);
    QFETCH(int, lines);
    // A fixed measure of 10 per character keeps the counts independent of the fonts installed.
    QCOMPARE(CountWrappedLines(width, text, [](const QString& t) { return int(t.size()) * 10; }),
             lines);
}

void TstTrainer::labelLayout() {
    TLabelBox w{}, t{};
    // Two word lines of 55 make 110 and one transcription line makes 55, 165 together. The top is
    // (500 - 165 - 5) / 2 = 165, and the transcription starts one pixel below the word, at 165 +
    // 110 + 1 = 276.
    FitWordLayout(800, 500, 55, 2, 55, 1, w, t);
    QCOMPARE(w, (TLabelBox{10, 165, 780, 110}));
    QCOMPARE(t, (TLabelBox{10, 276, 780, 55}));
    FitWordLayout(800, 501, 55, 2, 55, 1, w, t); // (501-165-5)/2 = 165.5 -> 166
    QCOMPARE(w.top, 166);
    // Halves round to the even neighbour: 165.5 goes up to 166 and 166.5 down to 166. Rounding
    // halves up would give 167 here.
    FitWordLayout(800, 503, 55, 2, 55, 1, w, t); // 166.5 -> 166
    QCOMPARE(w.top, 166);
    QCOMPARE(WelcomeWidth(800), 700);
    QCOMPARE(WelcomeWidth(1500), 1000);
    QCOMPARE(WelcomeLayout(800, 500, 30, 6), (TLabelBox{60, 190, 700, 120}));
    // Centring the 120 high box in 100 would put its top at -10; it is held at 20 instead.
    QCOMPARE(WelcomeLayout(800, 100, 30, 6).top, 20);

    // On the page: a long translation wraps and the pair stays centred.
    Fixture f;
    f.set({QString("w;;;;;;%1;").arg(QString("долгий перевод ").repeated(20))});
    f.w->show();
    // The window has to be on screen so that the panel and labels have their real sizes before
    // they are measured.
    QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
    f.w->actSecondWord->trigger();
    const int h = QFontMetrics(f.w->lbWord->font()).height();
    QVERIFY(f.w->lbWord->height() >= 2 * h);
    // The label is a whole number of text lines high, so no line is cut.
    QCOMPARE(f.w->lbWord->height() % h, 0);
    const int middle = f.w->lbWord->y() + (f.w->lbWord->height() + f.w->lbTranskr->height()) / 2;
    // The tolerance covers the 5 pixels taken off before halving, the gap between the labels and
    // rounding. In the first case above the middle is 165 + 82 = 247 against 250.
    QVERIFY(std::abs(middle - f.w->playPanel->height() / 2) <= 4);
}

// QTEST_MAIN supplies main() with a QApplication, which the widgets need. The moc output is
// included after it because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_MAIN(TstTrainer)
#include "tst_trainer.moc"
