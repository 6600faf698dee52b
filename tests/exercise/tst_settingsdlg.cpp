// The settings dialog with real widgets on the offscreen platform: what it shows
// for the settings, what "Ok" stores, that nothing else stores anything, the
// pickers, the voice lists, the language preview and the own look.
#include "platform/sapi/SpVoice.h"
#include "platform/textfile/TextFile.h"
#include "uGlobals.h"
#include "uLanguage.h"
#include "uMain.h"
#include "uSettings.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "ProgramFolder.h"

#include <functional>
#include <tuple>

namespace {

// Runs `answer` on the modal window of type T that the next call opens.
template <class T> void whenModal(std::function<void(T*)> answer) {
    // The zero timer fires once the opened window runs its event loop, so the answer is armed
    // before the blocking call. The function object is copied into the timer, but what its lambda
    // captures by reference is not: those locals must live until the call returns.
    QTimer::singleShot(0, [answer] {
        // The cast gives null both when no modal window is open and when the open one is of
        // another type, so an answer meant for a picker is not run on the settings dialog behind
        // it.
        auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!w) {
            // A fresh timer is armed instead of looping here, because the awaited window can only
            // appear once control is back in the event loop.
            whenModal<T>(answer);
            return;
        }
        // The answer has to close the window itself; until then the call that opened it stays
        // blocked and the test hangs.
        answer(w);
    });
}

// A program folder of its own for each test, with the shipped language files.
struct LanguageFolder : ProgramFolder {
    LanguageFolder() { copyLanguageFiles(); }
};

int voiceCount() {
    // Counted once per run, so the data rows, the sample settings and the skip condition work with
    // the same number.
    static const int n = static_cast<int>(TSpVoice::GetVoices().size());
    return n;
}

// Settings unlike the defaults in every field the dialog edits, and in some it does not.
TProgramSettings sampleSettings() {
    // Starts from the defaults, so a field not assigned below, such as DSetW, keeps its default
    // value.
    TProgramSettings s;
    // Both volumes are multiples of ten because the bars move in tens: 70 is shown as 7 and stored
    // as 70 again. A value like 75 would change on "Ok" and upset the comparisons of untouched
    // fields.
    s.sVolume1 = 70;
    s.sVolume2 = 30;
    s.sRate1 = -3;
    s.sRate2 = 4;
    // Voice 0 means no voice and installed voices count from 1. Without any voice a stored 1 would
    // come back as 0 after "Ok", so the sample then uses 0.
    s.languageFirst = voiceCount() > 0 ? 1 : 0;
    s.languageSecond = 0;
    s.Language = 0;
    s.OtherLanguage = QStringLiteral("/nowhere/mine.lng");
    s.TeFont = {QStringLiteral("Times New Roman"), 36, 4608629, false, false};
    s.TrFont = {QStringLiteral("Times New Roman"), 28, 8421376, false, true};
    s.FonColor = 0x00F0E0D0;
    s.lsequence = QStringLiteral("409419");
    s.DSetE = 17;
    return s;
}

auto fields(const TProgramSettings& s) {
    // The tuple holds references, not copies: compare it while both settings objects are alive,
    // and never build it from a temporary. Fields the dialog has no part in are listed too, so
    // that a change to them is noticed.
    return std::tie(s.sVolume1, s.sVolume2, s.sRate1, s.sRate2, s.languageFirst, s.languageSecond,
                    s.lsequence, s.Language, s.OtherLanguage, s.DSetW, s.DSetE, s.TeFont, s.TrFont,
                    s.FonColor);
}

// Reads one numeric field by the name used in the data rows, so one test body can serve them.
int field(const TProgramSettings& s, const QString& name) {
    if (name == "sVolume1")
        return s.sVolume1;
    if (name == "sVolume2")
        return s.sVolume2;
    if (name == "sRate1")
        return s.sRate1;
    if (name == "sRate2")
        return s.sRate2;
    if (name == "languageFirst")
        return s.languageFirst;
    if (name == "languageSecond")
        return s.languageSecond;
    // Any other name means Language, so the names in the rows must be spelled exactly as above.
    return s.Language;
}

// The counterpart of field(), with the same fallback to Language. Volumes, voices and the language
// are narrowed to 16 bits, so a row can store at most 65535 in them; rates are assigned as they
// are because they can be negative.
void setField(TProgramSettings& s, const QString& name, int v) {
    if (name == "sVolume1")
        s.sVolume1 = static_cast<uint16_t>(v);
    else if (name == "sVolume2")
        s.sVolume2 = static_cast<uint16_t>(v);
    else if (name == "sRate1")
        s.sRate1 = v;
    else if (name == "sRate2")
        s.sRate2 = v;
    else if (name == "languageFirst")
        s.languageFirst = static_cast<uint16_t>(v);
    else if (name == "languageSecond")
        s.languageSecond = static_cast<uint16_t>(v);
    else
        s.Language = static_cast<uint16_t>(v);
}

// What the control of a field shows: a bar's position, a list's item, the index of
// the checked language button (-1 none).
int shown(const TfSettings& d, const QString& name) {
    if (name == "sVolume1")
        return d.tbVolume1->value();
    if (name == "sVolume2")
        return d.tbVolume2->value();
    if (name == "sRate1")
        return d.tbRate1->value();
    if (name == "sRate2")
        return d.tbRate2->value();
    // A combo box with nothing selected gives -1, which is how a stored voice number beyond the
    // list shows up.
    if (name == "languageFirst")
        return d.cbLanguage1->currentIndex();
    if (name == "languageSecond")
        return d.cbLanguage2->currentIndex();
    // The buttons count 0, 1, 2 like the stored Language value; -1 is left for a stored value that
    // checks none of them.
    return d.rbRU->isChecked() ? 0 : d.rbEn->isChecked() ? 1 : d.rbOther->isChecked() ? 2 : -1;
}

// The text of each language position; when a position feeds several controls that
// disagree, their texts joined by "|".
QStringList dialogTexts(const TfSettings& d) {
    // The texts agree when the first one occurs as often as the list is long. {"a", "a"} gives
    // "a", while {"a", "b"} gives "a|b", so a control that missed its text spoils the comparison.
    // The list must not be empty.
    const auto one = [](const QStringList& targets) {
        return targets.count(targets.first()) == targets.size() ? targets.first()
                                                                : targets.join('|');
    };
    // The "..." button comes first, so its hint leads the joined text when the hints differ.
    const auto hints = [&d] {
        QStringList out;
        for (QPushButton* b : {d.btOtherLang, d.btTextColor, d.btTextFont, d.btTransColor,
                               d.btTransFont, d.btFonColor})
            out << b->toolTip();
        return out;
    };
    // The order here is the order of lines in the <settings> section: entry i is what line i
    // fills, 20 in total, with the hints at index 7. The tests index into this list, so an entry
    // added or moved here has to move in the language files too. The "Ok" button is left out
    // because its text does not follow the language.
    return {d.windowTitle(),
            d.PageControl1->tabText(0),
            d.PageControl1->tabText(1),
            d.GroupBox1->title(),
            d.rbRU->text(),
            d.rbEn->text(),
            d.rbOther->text(),
            one(hints()),
            d.btCancel->text(),
            d.GroupBox3->title(),
            d.GroupBox2->title(),
            one({d.lbVoice1->text(), d.lbVoice2->text()}),
            one({d.lbVolumeCaption1->text(), d.lbVolumeCaption2->text()}),
            one({d.lbRateCaption1->text(), d.lbRateCaption2->text()}),
            d.PageControl1->tabText(2),
            one({d.btTextColor->text(), d.btTransColor->text(), d.btFonColor->text()}),
            one({d.btTextFont->text(), d.btTransFont->text()}),
            d.lbTextCaption->text(),
            d.lbTransCaption->text(),
            d.lbFonCaption->text()};
}

// The lines come back without the header, so index 0 is the window title, matching dialogTexts().
QStringList section(const QString& file) {
    QStringList t;
    ReadLanguageSection(file, QStringLiteral("<settings>"), t);
    return t;
}

QColor textColor(const QLabel* l) {
    // A label draws plain text in the WindowText colour of its palette, so this is the colour the
    // preview shows.
    return l->palette().color(QPalette::WindowText);
}

} // namespace

// The tests reach the dialog in two ways. Those about "Ok", cancelling and the pickers go through
// EditSettings(), with whenModal() armed first to act as the user. The others build TfSettings
// directly and need no modal loop. In both cases the LanguageFolder comes first, because the
// dialog takes its texts from the files there when it is constructed.
class TstSettingsDlg : public QObject {
    Q_OBJECT

private slots:
    void loadAndApply_data();
    void loadAndApply();
    void okStoresWhatWasEdited();
    void nothingChangesWithoutOk_data();
    void nothingChangesWithoutOk();
    void pageByArgument_data();
    void pageByArgument();
    void trackBarNumbers_data();
    void trackBarNumbers();

    void voiceLists_data();
    void voiceLists();

    void fontPicker_data();
    void fontPicker();
    void colourPickers_data();
    void colourPickers();

    void everyPositionReachesItsControl();
    void builtInTextsMatchTheRussianFile();
    void languagePreview_data();
    void languagePreview();
    void otherFileFromThePicker();

    void ownLook_data();
    void ownLook();
};

// ------------------------------------------------------------ load and "Ok"

void TstSettingsDlg::loadAndApply_data() {
    // Each row names a field, the value stored before opening, what its control then shows, and
    // what an immediate "Ok" writes back.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("shownAs");
    QTest::addColumn<int>("afterOk");
    // The bar holds a tenth of the volume, with halves rounded to the even neighbour: 55 is 5.5
    // and becomes 6, stored as 60, whereas 45 is 4.5 and becomes 4, stored as 40.
    QTest::newRow("volume 55 rounds up") << "sVolume1" << 55 << 6 << 60;
    QTest::newRow("volume 45 half to even") << "sVolume2" << 45 << 4 << 40;
    QTest::newRow("volume 65 half to even") << "sVolume1" << 65 << 6 << 60;
    QTest::newRow("volume 100") << "sVolume2" << 100 << 10 << 100;
    QTest::newRow("volume 0") << "sVolume1" << 0 << 0 << 0;
    // 150 would be position 15; the bar ends at 10, so "Ok" stores 100.
    QTest::newRow("volume 150 stops at the end") << "sVolume1" << 150 << 10 << 100;
    QTest::newRow("rate -10") << "sRate1" << -10 << -10 << -10;
    QTest::newRow("rate 10") << "sRate2" << 10 << 10 << 10;
    QTest::newRow("rate 3") << "sRate1" << 3 << 3 << 3;
    // With no voices installed n is 0, and the "last voice" row turns into a second "no voice" row
    // that still holds.
    const int n = voiceCount();
    QTest::newRow("no voice") << "languageFirst" << 0 << 0 << 0;
    QTest::newRow("last voice") << "languageSecond" << n << n << n;
    // The list has the "no voice" entry plus n voices, so its last index is n and n + 1 is the
    // first that selects nothing. An empty selection is stored as 0.
    QTest::newRow("voice just beyond the list") << "languageFirst" << n + 1 << -1 << 0;
    QTest::newRow("voice far beyond the list") << "languageSecond" << 65535 << -1 << 0;
    QTest::newRow("Russian") << "Language" << 0 << 0 << 0;
    QTest::newRow("English") << "Language" << 1 << 1 << 1;
    QTest::newRow("other file") << "Language" << 2 << 2 << 2;
    // An unknown number checks no button, and "Ok" with no button checked stores 2.
    QTest::newRow("unknown language is the other file") << "Language" << 7 << -1 << 2;
}

void TstSettingsDlg::loadAndApply() {
    QFETCH(QString, name);
    QFETCH(int, stored);
    QFETCH(int, shownAs);
    QFETCH(int, afterOk);
    LanguageFolder folder;
    TProgramSettings s = sampleSettings();
    setField(s, name, stored);
    // The expected settings differ from the stored ones in the tested field alone, so the final
    // comparison also catches a field that moved along with it.
    TProgramSettings expected = s;
    setField(expected, name, afterOk);

    // No row expects -100, so the test fails if the answer never ran.
    int seen = -100;
    whenModal<TfSettings>([&](TfSettings* d) {
        seen = shown(*d, name);
        d->btOk->click();
    });
    QVERIFY(EditSettings(nullptr, 0, s));
    QCOMPARE(seen, shownAs);
    QCOMPARE(field(s, name), afterOk);
    QVERIFY(fields(s) == fields(expected));
}

void TstSettingsDlg::okStoresWhatWasEdited() {
    LanguageFolder folder;
    // The test picks index 2 in a voice list, which exists only with "no voice" and two voices in
    // it.
    if (voiceCount() < 2)
        QSKIP("needs two installed voices");
    // The path must be stored as typed even though English is the chosen language and the test
    // writes no such file.
    const QString other = folder.file("mine.lng");
    TProgramSettings s = sampleSettings();
    whenModal<TfSettings>([&](TfSettings* d) {
        d->cbLanguage1->setCurrentIndex(2);
        d->cbLanguage2->setCurrentIndex(1);
        d->tbVolume1->setValue(3);
        d->tbVolume2->setValue(9);
        d->tbRate1->setValue(-7);
        d->tbRate2->setValue(10);
        d->rbEn->click();
        d->edOtherLang->setText(other);
        // The sample transcription font is italic and this one is not, so the italic flag has to
        // be cleared as well as bold set.
        QFont bold(QStringLiteral("DejaVu Sans"));
        bold.setPointSize(20);
        bold.setBold(true);
        d->SetTransFont(bold);
        d->SetTextColor(QColor(1, 2, 3));
        d->SetFonColor(QColor(200, 100, 50));
        d->btOk->click();
    });
    QVERIFY(EditSettings(nullptr, 1, s));
    QCOMPARE(s.languageFirst, 2);
    QCOMPARE(s.languageSecond, 1);
    QCOMPARE(s.sVolume1, 30);
    QCOMPARE(s.sVolume2, 90);
    QCOMPARE(s.sRate1, -7);
    QCOMPARE(s.sRate2, 10);
    QCOMPARE(s.Language, 1);
    QCOMPARE(s.OtherLanguage, other);
    // Name, size and styles come from the new font while the colour stays the sample's 8421376,
    // since a font carries no colour.
    QCOMPARE(s.TrFont, (TFontParams{QStringLiteral("DejaVu Sans"), 20, 8421376, true, false}));
    // Setting a colour must leave the rest of the font alone, hence the check of the name next to
    // it.
    QCOMPARE(s.TeFont.Color, ColorToInt(QColor(1, 2, 3)));
    QCOMPARE(s.TeFont.Name, QStringLiteral("Times New Roman"));
    QCOMPARE(s.FonColor, ColorToInt(QColor(200, 100, 50)));
    QCOMPARE(s.lsequence, QStringLiteral("409419"));
    QCOMPARE(s.DSetE, 17);
}

void TstSettingsDlg::nothingChangesWithoutOk_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("cancel button") << "cancel";
    QTest::newRow("Esc") << "escape";
    QTest::newRow("close box") << "close";
}

void TstSettingsDlg::nothingChangesWithoutOk() {
    QFETCH(QString, how);
    LanguageFolder folder;
    ProgramSettings = sampleSettings();
    // A real copy is needed, because the dialog is handed the global ProgramSettings itself below.
    const TProgramSettings before = ProgramSettings;
    const TSharedTexts textsBefore = SharedTexts;
    bool englishShown = false;
    whenModal<TfSettings>([&](TfSettings* d) {
        d->cbLanguage1->setCurrentIndex(0);
        d->tbVolume1->setValue(1);
        d->tbRate2->setValue(-9);
        d->rbEn->click();
        // Read while the dialog is open: it proves that the click did switch the texts, without
        // which the unchanged shared texts below would prove nothing.
        englishShown = d->windowTitle() == QLatin1String("Settings");
        d->edOtherLang->setText(QStringLiteral("/else/where.lng"));
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setBold(true);
        f.setItalic(true);
        d->SetTextFont(f);
        d->SetTransColor(Qt::red);
        d->SetFonColor(Qt::black);
        if (how == "cancel")
            d->btCancel->click();
        else if (how == "escape")
            QTest::keyClick(d, Qt::Key_Escape);
        else
            d->close();
    });
    // Passing the global, as opposed to a local copy, shows that the edits do not reach the
    // settings in force before "Ok".
    QVERIFY(!EditSettings(nullptr, 0, ProgramSettings));
    QVERIFY(englishShown); // the dialog's own texts did change while it was open
    QVERIFY(fields(ProgramSettings) == fields(before));
    // Two of the shared texts stand in for the rest: previewing a language in the dialog must not
    // translate the program around it.
    QCOMPARE(SharedTexts.OpenTitle, textsBefore.OpenTitle);
    QCOMPARE(SharedTexts.Welcome, textsBefore.Welcome);
}

void TstSettingsDlg::pageByArgument_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("sheet");
    // The page argument counts from 0 and the sheet names from 1, so page 0 is TabSheet1.
    QTest::newRow("menu: general") << 0 << "TabSheet1";
    QTest::newRow("trainer: speech") << 1 << "TabSheet2";
}

void TstSettingsDlg::pageByArgument() {
    QFETCH(int, page);
    QFETCH(QString, sheet);
    LanguageFolder folder;
    TProgramSettings s = sampleSettings();
    QString current;
    whenModal<TfSettings>([&](TfSettings* d) {
        current = d->PageControl1->currentWidget()->objectName();
        d->btCancel->click();
    });
    QVERIFY(!EditSettings(nullptr, page, s));
    QCOMPARE(current, sheet);
}

void TstSettingsDlg::trackBarNumbers_data() {
    QTest::addColumn<QString>("bar");
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    // The bars start at volume 100 and rate 0.
    QTest::newRow("volume 1 one step down") << "tbVolume1"
                                            << "lbVolume1" << int(Qt::Key_Left) << "90";
    // Home goes to the bar's minimum, which is 0 for a volume and -10 for a rate.
    QTest::newRow("volume 2 to the start") << "tbVolume2"
                                           << "lbVolume2" << int(Qt::Key_Home) << "0";
    QTest::newRow("rate 1 to the start") << "tbRate1"
                                         << "lbRate1" << int(Qt::Key_Home) << "-10";
    // A page step on the rate bar is 2, so from 0 the label reads 2.
    QTest::newRow("rate 2 a page up") << "tbRate2"
                                      << "lbRate2" << int(Qt::Key_PageUp) << "2";
}

void TstSettingsDlg::trackBarNumbers() {
    QFETCH(QString, bar);
    QFETCH(QString, number);
    QFETCH(int, key);
    QFETCH(QString, text);
    LanguageFolder folder;
    // Built directly and not run modally, so the test can send keys and read the labels in plain
    // sequence.
    TfSettings d(nullptr, ProgramSettings);
    d.LoadFrom(TProgramSettings{});
    d.ShowPage(1);
    auto* slider = d.findChild<QSlider*>(bar);
    auto* label = d.findChild<QLabel*>(number);
    QVERIFY(slider && label);
    // The volume label shows ten times the bar's position: the bar stands at 10 for "100", and one
    // step left makes it 9 and the label "90". The rate label shows the position unchanged.
    QCOMPARE(label->text(), bar.contains("Volume") ? QString("100") : QString("0"));
    QTest::keyClick(slider, Qt::Key(key));
    QCOMPARE(label->text(), text);
}

// ------------------------------------------------------------ voice lists

void TstSettingsDlg::voiceLists_data() {
    QTest::addColumn<QStringList>("descriptions"); // "name=language"
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("shownAs");
    QTest::addColumn<int>("afterOk");
    // The part after "=" is the language, which the list shows after a bar: "Anna=419" becomes
    // "Anna | 419". Entry 0 is always "no voice", so Anna is voice 1 and David voice 2.
    const QStringList two{"Anna=419", "David=409"};
    const QStringList twoItems{"no voice", "Anna | 419", "David | 409"};
    QTest::newRow("none installed") << QStringList() << QStringList{"no voice"} << 0 << 0 << 0;
    QTest::newRow("none installed, one stored")
        << QStringList() << QStringList{"no voice"} << 1 << -1 << 0;
    QTest::newRow("second of two") << two << twoItems << 2 << 2 << 2;
    QTest::newRow("no voice of two") << two << twoItems << 0 << 0 << 0;
    // Voice 3 was stored but the list now ends at index 2: nothing is selected, and storing writes
    // 0 instead of keeping the stale number.
    QTest::newRow("removed voice") << two << twoItems << 3 << -1 << 0;
}

void TstSettingsDlg::voiceLists() {
    QFETCH(QStringList, descriptions);
    QFETCH(QStringList, items);
    QFETCH(int, stored);
    QFETCH(int, shownAs);
    QFETCH(int, afterOk);
    LanguageFolder folder;
    QList<TVoiceInfo> voices;
    // Made-up voices keep the result independent of the machine. The name is also used for the
    // third field of TVoiceInfo.
    for (const QString& d : descriptions)
        voices << TVoiceInfo{d.section('=', 0, 0), d.section('=', 1), d.section('=', 0, 0)};
    TfSettings d(nullptr, ProgramSettings);
    // The lists must be filled before LoadFrom(), which can only select an entry that is already
    // there.
    d.FillVoiceLists(voices);
    for (QComboBox* list : {d.cbLanguage1, d.cbLanguage2}) {
        QStringList got;
        for (int i = 0; i < list->count(); ++i)
            got << list->itemText(i);
        QCOMPARE(got, items);
        // Entry 0 is selected once there are voices; without any nothing is yet.
        QCOMPARE(list->currentIndex(), voices.isEmpty() ? -1 : 0);
    }
    // The same number goes to both languages, so one row checks both lists.
    TProgramSettings s;
    s.languageFirst = static_cast<uint16_t>(stored);
    s.languageSecond = static_cast<uint16_t>(stored);
    d.LoadFrom(s);
    QCOMPARE(d.cbLanguage1->currentIndex(), shownAs);
    QCOMPARE(d.cbLanguage2->currentIndex(), shownAs);
    // Writes over the settings just loaded, so a stored number that matches no entry must be
    // replaced and not merely left alone.
    d.StoreTo(s);
    QCOMPARE(s.languageFirst, afterOk);
    QCOMPARE(s.languageSecond, afterOk);
}

// ------------------------------------------------------------ pickers

void TstSettingsDlg::fontPicker_data() {
    QTest::addColumn<QString>("row"); // which "Шрифт..." button
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<QStringList>("choices"); // styles picked one after the other
    QTest::addColumn<bool>("boldAfter");
    QTest::addColumn<bool>("italicAfter");
    // The second picker opens on the bold font just chosen; picking regular must then clear what
    // the first choice set.
    QTest::newRow("bold then regular clears both")
        << "text" << false << false << QStringList{"bold", "regular"} << false << false;
    QTest::newRow("bold italic") << "trans" << false << false << QStringList{"bold italic"} << true
                                 << true;
    QTest::newRow("bold alone") << "text" << false << true << QStringList{"bold"} << true << false;
    QTest::newRow("italic alone") << "trans" << true << false << QStringList{"italic"} << false
                                  << true;
    QTest::newRow("cancel keeps") << "text" << true << true << QStringList{"cancel"} << true
                                  << true;
}

void TstSettingsDlg::fontPicker() {
    QFETCH(QString, row);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(QStringList, choices);
    QFETCH(bool, boldAfter);
    QFETCH(bool, italicAfter);
    LanguageFolder folder;
    TProgramSettings s = sampleSettings();
    // A reference into s, so after EditSettings() it reads the newly stored font; the values from
    // before need the copy below.
    TFontParams& font = row == "text" ? s.TeFont : s.TrFont;
    font = {QStringLiteral("Liberation Serif"), 24, 4608629, bold, italic};
    const TFontParams before = font;

    QStringList presets; // "bold italic size" the picker opened with, per choice
    QString preview;
    QFont previewFont;
    whenModal<TfSettings>([&](TfSettings* d) {
        QPushButton* open = row == "text" ? d->btTextFont : d->btTransFont;
        QLabel* label = row == "text" ? d->lbText : d->lbTrans;
        // The picker's answer is armed before each click because the click does not return until
        // the picker has closed. That also keeps the captured choice valid while the answer runs.
        for (const QString& choice : choices) {
            whenModal<QFontDialog>([&](QFontDialog* f) {
                QFont cur = f->currentFont();
                // The flags print as 1 or 0, so a bold, upright font of 20 points reads
                // "Liberation Serif 1 0 20".
                presets << QStringLiteral("%1 %2 %3 %4")
                               .arg(cur.family())
                               .arg(cur.bold())
                               .arg(cur.italic())
                               .arg(cur.pointSize());
                if (choice == "cancel") {
                    f->reject();
                    return;
                }
                cur.setStyleName(QString()); // else the style name wins over the flags
                cur.setBold(choice.contains("bold"));
                cur.setItalic(choice.contains("italic"));
                // Regular gets its own size, so the size found afterwards tells which choice was
                // the last to take effect.
                cur.setPointSize(choice == "regular" ? 18 : 20);
                f->setCurrentFont(cur);
                f->accept();
            });
            open->click();
        }
        // The preview has to be read before "Ok" ends the dialog.
        preview = label->text();
        previewFont = label->font();
        d->btOk->click();
    });
    QVERIFY(EditSettings(nullptr, 2, s));
    // Each opening shows the values in force: the first those stored, later ones the
    // previous choice.
    QCOMPARE(presets.first(), QStringLiteral("Liberation Serif %1 %2 24").arg(bold).arg(italic));
    // In the row with two choices the first is bold at 20 points, and the second picker must open
    // on exactly that.
    if (choices.size() > 1)
        QCOMPARE(presets[1], QStringLiteral("Liberation Serif 1 0 20"));
    QCOMPARE(font.isBold, boldAfter);
    QCOMPARE(font.isItalic, italicAfter);
    // The font picker must not touch the colour, which is stored in the same TFontParams.
    QCOMPARE(font.Color, before.Color);
    QCOMPARE(font.Name, QStringLiteral("Liberation Serif"));
    // The last choice decides: cancelling leaves the stored 24, regular gives 18 and the other
    // styles 20.
    const int size = choices.last() == "cancel" ? 24 : choices.last() == "regular" ? 18 : 20;
    QCOMPARE(font.Size, size);
    QCOMPARE(preview, QStringLiteral("Liberation Serif, %1").arg(size));
    QCOMPARE(previewFont.bold(), boldAfter);
    QCOMPARE(previewFont.italic(), italicAfter);
    QCOMPARE(previewFont.pointSize(), size);
}

void TstSettingsDlg::colourPickers_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("accept");
    QTest::newRow("text colour") << "btTextColor" << true;
    QTest::newRow("transcription colour") << "btTransColor" << true;
    QTest::newRow("background") << "btFonColor" << true;
    QTest::newRow("background cancelled") << "btFonColor" << false;
    QTest::newRow("text colour cancelled") << "btTextColor" << false;
}

void TstSettingsDlg::colourPickers() {
    QFETCH(QString, button);
    QFETCH(bool, accept);
    LanguageFolder folder;
    TProgramSettings s = sampleSettings();
    const TProgramSettings before = s;
    // Also a reference into s: it gives the old colour here, the new one after EditSettings(), and
    // lets the test put the old one back at the end.
    int& stored = button == "btTextColor"    ? s.TeFont.Color
                  : button == "btTransColor" ? s.TrFont.Color
                                             : s.FonColor;
    const QColor old = ColorFromInt(stored);
    // The three channels differ, so a mix-up of red and blue on the way to the stored number would
    // show.
    const QColor chosen(12, 140, 250);

    QColor preset, previewColour;
    whenModal<TfSettings>([&](TfSettings* d) {
        // Armed while the settings dialog is already the active modal window; the type check in
        // whenModal() makes it wait for the colour picker.
        whenModal<QColorDialog>([&](QColorDialog* c) {
            preset = c->currentColor();
            c->setCurrentColor(chosen);
            if (accept)
                c->accept();
            else
                c->reject();
        });
        d->findChild<QPushButton*>(button)->click();
        // The text colours are read from the label's palette, but the background is painted into a
        // picture, so one pixel is sampled there. It must lie inside the picture and on plain
        // background.
        if (button == "btTextColor")
            previewColour = textColor(d->lbText);
        else if (button == "btTransColor")
            previewColour = textColor(d->lbTrans);
        else
            previewColour = d->Image1->pixmap().toImage().pixelColor(100, 60);
        d->btOk->click();
    });
    QVERIFY(EditSettings(nullptr, 2, s));
    QCOMPARE(preset, old);
    const QColor expected = accept ? chosen : old;
    QCOMPARE(previewColour, expected);
    QCOMPARE(stored, ColorToInt(expected));
    // With the one expected change taken back, the settings must equal the copy made at the start.
    stored = ColorToInt(old);
    QVERIFY(fields(s) == fields(before)); // nothing else moved
}

// ------------------------------------------------------------ language

void TstSettingsDlg::everyPositionReachesItsControl() {
    LanguageFolder folder;
    // The file is the header followed by t0 to t19, written over the English one. As each line is
    // unique, a text that lands in the wrong control gives itself away by its number, and a
    // control sharing a position but missed shows up as a joined text.
    QStringList lines{"<settings>"};
    QStringList expected;
    for (int i = 0; i < 20; ++i)
        expected << QStringLiteral("t%1").arg(i);
    QVERIFY(textfile::WriteLines(folder.file("Lexaro_en.lng"), lines + expected));
    // Set before the dialog is built, because the constructor picks the language file.
    ProgramSettings.Language = 1;
    TfSettings d(nullptr, ProgramSettings);
    QCOMPARE(dialogTexts(d), expected);
    QCOMPARE(d.btOk->text(), QStringLiteral("Ok"));
}

void TstSettingsDlg::builtInTextsMatchTheRussianFile() {
    LanguageFolder folder;
    // With the file gone from the program folder, the dialog is left with the texts built into it.
    QFile::remove(folder.file("Lexaro_ru.lng"));
    TfSettings d(nullptr, ProgramSettings);
    QStringList builtIn = dialogTexts(d);
    // Read through ResourceFile(), since the copy in the test's folder was just removed.
    QStringList russian = section(ResourceFile("Lexaro_ru.lng"));
    QCOMPARE(russian.size(), 20);
    // The built-in hints are "Выбрать..." on "..." and "Выбрать" on the others.
    QCOMPARE(builtIn[7], QString::fromUtf8("Выбрать...|Выбрать|Выбрать|Выбрать|Выбрать|Выбрать"));
    // The hints differ on purpose and were checked above. Removing index 7 from both lists keeps
    // the remaining positions aligned.
    builtIn.removeAt(7);
    russian.removeAt(7);
    QCOMPARE(builtIn, russian);
    QCOMPARE(d.windowTitle(), QString::fromUtf8("Настройки"));
}

void TstSettingsDlg::languagePreview_data() {
    QTest::addColumn<int>("opened");     // the language in force when the dialog opens
    QTest::addColumn<QString>("click");  // the radio button clicked
    QTest::addColumn<QString>("other");  // "short": a file of three lines, "missing", ""
    QTest::addColumn<QString>("source"); // the file the texts must come from, "" unchanged
    QTest::newRow("Russian to English") << 0 << "rbEn"
                                        << ""
                                        << "en";
    QTest::newRow("English to Russian") << 1 << "rbRU"
                                        << ""
                                        << "ru";
    // Clicking the language already shown must give the same texts again.
    QTest::newRow("English again") << 1 << "rbEn"
                                   << ""
                                   << "en";
    // A file with three lines replaces positions 0 to 2; the other controls keep the English they
    // had.
    QTest::newRow("other file, short section") << 1 << "rbOther"
                                               << "short"
                                               << "short";
    QTest::newRow("other file missing") << 1 << "rbOther"
                                        << "missing"
                                        << "";
    QTest::newRow("other path empty") << 0 << "rbOther"
                                      << ""
                                      << "";
    // "noru" deletes the Russian file after the dialog has opened in English; the click then finds
    // nothing to read and the English texts stay.
    QTest::newRow("Russian file missing") << 1 << "rbRU"
                                          << "noru"
                                          << "";
}

void TstSettingsDlg::languagePreview() {
    QFETCH(int, opened);
    QFETCH(QString, click);
    QFETCH(QString, other);
    QFETCH(QString, source);
    LanguageFolder folder;
    const QString shortFile = folder.file("mine.txt");
    QVERIFY(textfile::WriteLines(shortFile, {"<settings>", "Mine", "Page A", "Page B"}));
    ProgramSettings.Language = static_cast<uint16_t>(opened);
    TfSettings d(nullptr, ProgramSettings);
    d.LoadFrom(ProgramSettings);
    // Taken before the files are tampered with below, so it is the complete set of opening texts
    // and the base for what is expected.
    const QStringList openedWith = dialogTexts(d);
    QCOMPARE(openedWith[0], opened == 1 ? QString("Settings") : QString::fromUtf8("Настройки"));
    if (other == "short")
        d.edOtherLang->setText(shortFile);
    else if (other == "missing")
        d.edOtherLang->setText(folder.file("gone.lng"));
    else if (other == "noru")
        QFile::remove(folder.file("Lexaro_ru.lng"));

    d.findChild<QRadioButton*>(click)->click();

    QStringList expected = openedWith;
    const QStringList lines = source == "en"      ? section(folder.file("Lexaro_en.lng"))
                              : source == "ru"    ? section(folder.file("Lexaro_ru.lng"))
                              : source == "short" ? section(shortFile)
                                                  : QStringList();
    // Overlays the file's lines on the opening texts. For the short file, entries 0 to 2 become
    // "Mine", "Page A" and "Page B" and entries 3 to 19 stay; with no source the list is empty and
    // nothing changes. A section must not have more than the 20 lines dialogTexts() lists.
    for (int i = 0; i < lines.size(); ++i)
        expected[i] = lines[i];
    QCOMPARE(dialogTexts(d), expected);
    QCOMPARE(d.btOk->text(), QStringLiteral("Ok"));
    QCOMPARE(ProgramSettings.Language, opened); // only "Ok" stores the choice
}

void TstSettingsDlg::otherFileFromThePicker() {
    LanguageFolder folder;
    const QString mine = folder.file("mine.txt");
    QVERIFY(textfile::WriteLines(mine, {"<settings>", "Mine"}));
    TProgramSettings s = sampleSettings();
    QString title, picked;
    whenModal<TfSettings>([&](TfSettings* d) {
        whenModal<QFileDialog>([&](QFileDialog* f) {
            f->selectFile(mine);
            QMetaObject::invokeMethod(f, "accept"); // protected in QFileDialog
        });
        // Returns only after the picker was accepted, so the path is in the edit box by the next
        // line.
        d->btOtherLang->click();
        picked = d->edOtherLang->text();
        // Comes after the path is filled in, since this click is what reads the file and changes
        // the title.
        d->rbOther->click();
        title = d->windowTitle();
        d->btOk->click();
    });
    QVERIFY(EditSettings(nullptr, 0, s));
    QCOMPARE(picked, mine);
    QCOMPARE(title, QStringLiteral("Mine"));
    QCOMPARE(s.Language, 2);
    QCOMPARE(s.OtherLanguage, mine);
}

// ------------------------------------------------------------ look

void TstSettingsDlg::ownLook_data() {
    QTest::addColumn<bool>("own");
    QTest::newRow("own look") << true;
    QTest::newRow("system look") << false;
}

void TstSettingsDlg::ownLook() {
    QFETCH(bool, own);
    LanguageFolder folder;
    // The flag is changed only while the dialog is constructed, which is when it counts, and put
    // back before the first check. A failed check returns from the function at once and would
    // otherwise leave the flag changed for later tests.
    const bool saved = OwnDrawLook;
    OwnDrawLook = own;
    TfSettings d(nullptr, ProgramSettings);
    OwnDrawLook = saved;
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    const QImage shot = d.grab().toImage();
    // A point 4 pixels in from the panel's lower left corner, to miss its border and buttons.
    const QColor panel =
        shot.pixelColor(d.Panel1->geometry().left() + 4, d.Panel1->geometry().bottom() - 4);
    TOwnTabBar* tabs = d.PageControl1->Tabs();
    const QRect tab = tabs->tabRect(1); // not the current one
    const QImage tabShot = tabs->grab().toImage();
    // Near the left edge at half height, to hit the tab's fill and not its frame or caption.
    const QColor tabFill = tabShot.pixelColor(tab.left() + 5, tab.center().y());
    // Comparing with the flag checks both directions: the own look must use OwnColor() and the
    // system look must not.
    QCOMPARE(panel == OwnColor(), own);
    QCOMPARE(tabFill == OwnColor(), own);
    // The tab width is expected to be the same in both looks.
    QCOMPARE(tab.width(), 125);
}

// Supplies main() with an application object for the widgets. The moc file is included below
// because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TstSettingsDlg)
#include "tst_settingsdlg.moc"
