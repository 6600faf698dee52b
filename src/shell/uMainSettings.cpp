// The main window's voices, settings, screen fitting, trainer look, language and page shortcuts.
#include "uMain.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/sapi/SpVoice.h"
#include "platform/textfile/TextFile.h"
#include "uGlobals.h"
#include "uLanguage.h"
#include "uLog.h"
#include "uMainLanguage.h"
#include "uMainPrivate.h"
#include "uScheduleTexts.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QTableView>
#include <QThreadPool>
#include <QToolButton>

#include <algorithm>

// ---------------------------------------------------------------- voices

void TfMain::FindVoices() {
    // Both start at -1, so no choice from an earlier search survives. The list built below keeps
    // the order of GetVoices, so a position in it means the same voice in both. Run this before
    // LoadSettings, which passes the result and the signature to ReadMainSection.
    TwoLanguages.native = -1;
    TwoLanguages.target = -1;
    QStringList languages;
    for (const TVoiceInfo& v : TSpVoice::GetVoices())
        languages << v.Language;
    TwoLanguages.native = FindVoiceByLanguage(languages, 419);
    TwoLanguages.target = FindVoiceByLanguage(languages, 409);
    TwoLanguages.lsequence = VoiceLanguageSignature(languages);
}

// Only queues the work on a pool thread and returns at once. The task captures nothing, so it does
// not depend on the window still existing when it runs.
void TfMain::WarmUpSpeech() {
    // Loading the engine's data once now keeps the first spoken word quick.
    QThreadPool::globalInstance()->start([] { TSpVoice::WarmUp(); });
}

// ---------------------------------------------------------------- settings

int TfMain::WordStatusFilter() const {
    // Returns 1 for unlearned, 2 for learned and 3 for all. 3 is also the answer if no item is
    // checked. SetWordStatusFilter takes the same numbers, so both have to change together.
    if (pmiUnLernedOnly->isChecked())
        return 1;
    if (pmiLernedOnly->isChecked())
        return 2;
    return 3;
}

// Checking one item clears the others through the exclusive group. A number outside 1 to 3, such
// as 7 from an edited settings file, changes nothing.
void TfMain::SetWordStatusFilter(int status) {
    switch (status) {
    case 1:
        pmiUnLernedOnly->setChecked(true);
        break;
    case 2:
        pmiLernedOnly->setChecked(true);
        break;
    case 3:
        pmiLernedAndUnlerned->setChecked(true);
        break;
    default:
        break; // the design state stays
    }
}

// The counterpart of readControlsIntoMainSettings; a setting held by a control has to appear in
// both, or saving would write back a stale value.
void TfMain::applyMainSettingsToControls() {
    tbtSequence->setChecked(MainSettings.sequence);
    tbtAudio1->setChecked(MainSettings.audio1);
    tbtAudio2->setChecked(MainSettings.audio2);
    ToolButton49->setChecked(MainSettings.ipanel);
    // Set directly as well, because the button emits toggled only when its state changes: a button
    // already in the wanted state would leave the panel as it was.
    ViewPanel->setVisible(MainSettings.ipanel);
    SetWordStatusFilter(MainSettings.status);
}

void TfMain::readControlsIntoMainSettings() {
    MainSettings.sequence = tbtSequence->isChecked();
    MainSettings.audio1 = tbtAudio1->isChecked();
    MainSettings.audio2 = tbtAudio2->isChecked();
    MainSettings.ipanel = ToolButton49->isChecked();
    MainSettings.status = WordStatusFilter();
}

// Reads family and colour from the label as it looks now, so it gives the design values only
// before ApplyTrainerLook has changed the labels.
static TFontParams designFont(const QLabel* l) {
    TFontParams f;
    f.Name = l->font().family();
    f.Size = 36; // the labels' design size, 48 pixels
    f.Color = ColorToInt(l->palette().color(QPalette::WindowText));
    f.isBold = false;
    f.isItalic = false;
    return f;
}

// Expects FindVoices, createMenus and createPages to have run: it uses the voices found, the menu
// bar's height and the labels' first look. Every section is read before the controls are set and
// SettingsLoaded is emitted, so a receiver finds settings and controls in agreement.
void TfMain::LoadSettings() {
    const TIniFile ini(SettingsFileName());
    TWindowPosition design;
    design.Width = DesignSize().width();
    design.Height = DesignSize().height();
    const TWindowPosition pos = ReadPosition(ini, design);
    // A saved size or place may not fit this screen (another monitor, a damaged
    // file): the window is fitted into the screen's work area before it is sized.
    FitIntoScreen(BoundedRect(pos.Left, pos.Top, pos.Width, pos.Height));
    // Shown as it was left; restoring it gives the saved normal place back.
    if (pos.Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);

    TVoiceDefaults voices;
    voices.found = TwoLanguages;
    voices.signature = TwoLanguages.lsequence;
    ReadMainSection(ini, voices, designFont(lbWord), designFont(lbTranskr), MainSettings,
                    ProgramSettings);
    ScheduleSettings = fsrs::ReadScheduleSettings(ini);
    BuilderFilter = fsrs::ReadBuilderFilter(ini);
    BaseSettings = ReadBaseSettings(ini, SecretsFileName());
    // Keeps the value as it was read, so a later change of MainSettings.rtf does not alter it
    // during this run.
    FirstRun = MainSettings.rtf;
    applyMainSettingsToControls();
    emit SettingsLoaded();
    ApplyTrainerLook();
}

// The ini file is opened from its present contents, changed in memory and written once by
// UpdateFile. Secrets go to a file of their own.
void TfMain::SaveSettings() {
    TIniFile ini(SettingsFileName());
    if (!isMaximized()) {
        TWindowPosition p;
        // Left and top are the frame's corner, while width and height leave the frame out.
        // LoadSettings hands them to FitIntoScreen, which expects exactly this mix.
        p.Left = x();
        p.Top = y();
        p.Width = width();
        p.Height = height();
        WritePosition(ini, p);
    } else {
        // Only the flag is written here, so the size of the maximized window is not stored as its
        // normal size.
        WriteMaximized(ini, true);
    }
    readControlsIntoMainSettings();
    // Comes after the controls are read and before the sections are written, so a directly
    // connected receiver can still put its last values into the settings.
    emit SettingsSaving();
    WriteMainSection(ini, MainSettings, ProgramSettings, TwoLanguages.lsequence);
    fsrs::WriteScheduleSettings(ini, ScheduleSettings);
    fsrs::WriteBuilderFilter(ini, BuilderFilter);
    WriteBaseSection(ini, BaseSettings);
    // A failed write does not stop the other one. Each is logged and its file name is added to
    // UnsavedFiles.
    QString error;
    if (!ini.UpdateFile(&error)) {
        qWarning("settings not written: %s", qPrintable(error));
        UnsavedFiles << SettingsFileName();
    }
    if (!WriteSecretsFile(SecretsFileName(), BaseSettings, &error)) {
        qWarning("secrets file not written: %s", qPrintable(error));
        UnsavedFiles << SecretsFileName();
    }
}

QMargins TfMain::frameMargins() const {
    // Sizes and places are of the frame; before the window is shown it has none.
    return QMargins(geometry().left() - frameGeometry().left(),
                    geometry().top() - frameGeometry().top(),
                    frameGeometry().right() - geometry().right(),
                    frameGeometry().bottom() - geometry().bottom());
}

// Takes the corner with the frame and the size without it, the same form as a saved position.
void TfMain::FitIntoScreen() {
    if (isMaximized())
        return; // the window system places it; its normal place was fitted on load
    FitIntoScreen(QRect(frameGeometry().topLeft(), size()));
}

void TfMain::FitIntoScreen(const QRect& wanted) {
    // The fit is judged with the frame included. With margins of 8 left, right and below and 30
    // above, a client area of 1016 by 600 is tested as 1032 by 638, and the same margins are taken
    // off again before resizing. The leading :: is needed to reach the free function, since the
    // plain name would find the member.
    const QMargins frame = frameMargins();
    const QRect fitted = ::FitIntoScreen(QRect(wanted.topLeft(), wanted.size().grownBy(frame)),
                                         minimumSize().grownBy(frame));
    // move places the frame's corner but resize sets the size without the frame, which is why only
    // the size is shrunk.
    move(fitted.topLeft());
    resize(fitted.size().shrunkBy(frame));
}

// Run again after any change to ProgramSettings colours or fonts; the labels and the panel hold
// copies and do not follow by themselves.
void TfMain::ApplyTrainerLook() {
    QPalette p = playPanel->palette();
    p.setColor(QPalette::Window, ColorFromInt(ProgramSettings.FonColor));
    playPanel->setPalette(p);
    const auto apply = [](QLabel* l, const TFontParams& fp) {
        QFont f(fp.Name);
        // Qt refuses point sizes of zero or less, so such a setting is raised to 1.
        f.setPointSize(std::max<int>(1, fp.Size));
        f.setBold(fp.isBold);
        f.setItalic(fp.isItalic);
        l->setFont(f);
        mainwindow::setLabelColor(l, ColorFromInt(fp.Color));
    };
    apply(lbWord, ProgramSettings.TeFont);
    apply(lbTranskr, ProgramSettings.TrFont);
}

// ---------------------------------------------------------------- language

void TfMain::ApplyLanguage(int language) {
    // Where the system locale gives no collation, the word list sorts by the
    // rules of the interface language.
    SetFallbackCollationLocale(InterfaceLocale(language));
    // Without a file name, a readable file or a <main> section the method stops and the present
    // texts stay. The collation locale is already set by then, so sorting follows the language
    // even so.
    const QString name = LanguageFileName(language, ProgramSettings);
    if (name.isEmpty())
        return;
    QStringList lines;
    if (!textfile::ReadLines(name, lines))
        return;
    QStringList main;
    ReadLanguageSectionFromLines(lines, QStringLiteral("<main>"), main);
    if (main.isEmpty())
        return;
    ApplyMainSection(this, main);
    // The log window may not exist yet, hence the test.
    if (fLog)
        fLog->setWindowTitle(SharedTexts.LogCaption);
    ApplyQtTranslations(QtLocaleOfLanguage(language));
    // The label holds a copy of its text, so the message on show has to be set again. wMessg tells
    // which one it is; other values leave the label alone.
    if (wMessg == 19)
        lbWelcome->setText(SharedTexts.Welcome);
    else if (wMessg == 20)
        lbWelcome->setText(SharedTexts.NoExercise);
    // A translated text can need another height, and the label is in no layout, so the trainer is
    // asked to place it again. The callback is optional.
    if (wMessg != 0 && OnLayoutWelcome)
        OnLayoutWelcome();
    PageControl3->setTabText(PageControl3->indexOf(TabSheet12), ScheduleTexts().ReviewTab);
    emit LanguageApplied();

    QStringList stat;
    ReadLanguageSectionFromLines(lines, QStringLiteral("<stat>"), stat);
    if (stat.isEmpty())
        return;
    // Stops at the shorter list: 5 lines against 8 texts replace the first 5 and keep the other 3.
    for (int i = 0; i < stat.size() && i < SharedTexts.Stat.size(); ++i)
        SharedTexts.Stat[i] = stat[i];

    QStringList dialogs;
    ReadLanguageSectionFromLines(lines, QStringLiteral("<dialogs>"), dialogs);
    if (dialogs.isEmpty())
        return;
    // The emptiness test above makes the first entry certain; the second is optional, and without
    // it SaveTitle keeps its text.
    SharedTexts.OpenTitle = dialogs[0];
    if (dialogs.size() > 1)
        SharedTexts.SaveTitle = dialogs[1];
}

// Finds the window by class name and calls the method by name, so this file needs no header of
// that class. The compiler checks neither name: after a rename there the call would no longer
// happen.
void TfMain::ApplySearchLanguage() {
    // Re-applied to an open search window once it exists.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("TfSearch"))
            QMetaObject::invokeMethod(w, "ApplyLanguage");
}

// ---------------------------------------------------------------- page shortcuts

void TfMain::PageControl1Change() {
    // The index sent with the signal is not used, since it does not say which of the four controls
    // changed; the open tabs are read afresh instead.
    ApplyPageShortcuts();
}

// Clears the keys of the previous page before giving out new ones. Pages reuse keys, for example
// F4 for actEditWordFromSet and for actEdit, and Qt runs neither action when two enabled ones in a
// window share a shortcut.
void TfMain::ApplyPageShortcuts() {
    for (QAction* a : Actions)
        if (a != actCopyWordToBuffer && a != actCopyTransToBuffer && a != actAddList)
            a->setShortcuts({});

    // Replaces the action's whole list, so all keys of one action have to be given in a single
    // call.
    const auto key = [](QAction* a, QList<QKeySequence> keys) { a->setShortcuts(keys); };
    const bool exercise = PageControl1->currentIndex() == 0;
    const bool base = PageControl1->currentIndex() == 1;
    if (exercise && PageControl3->currentWidget() == TabSheet5) {
        key(actNextWord, {Qt::Key_Right});
        key(actPrevWord, {Qt::Key_Left});
        key(actFirstWord, {Qt::Key_Up});
        key(actSecondWord, {Qt::Key_Down});
        // Return and the keypad's Enter are separate keys in Qt, so both are named.
        key(actPlaySoundOneTime, {Qt::Key_Return, Qt::Key_Enter});
        key(actMarkAsLearnedInSet, {QKeySequence(Qt::CTRL | Qt::Key_L)});
        key(actEditWordFromSet, {Qt::Key_F4});
        // F7 and F8 need no button on this page, because createActions added every action to the
        // window itself.
        key(actFindInBase, {Qt::Key_F7});
        key(actRemoveFromSet, {Qt::Key_F8});
    } else if (exercise && PageControl3->currentWidget() == TabSheet2) {
        key(actSaveWordSet, {QKeySequence(Qt::CTRL | Qt::Key_S)});
        key(actLoadWordSet, {QKeySequence(Qt::CTRL | Qt::Key_O)});
        key(actMarkAsLearnedInSet, {QKeySequence(Qt::CTRL | Qt::Key_L)});
        key(actUnMarkAsLearnedInSet, {QKeySequence(Qt::CTRL | Qt::Key_K)});
        key(actFindInBase, {Qt::Key_F7});
        key(actEditWordFromSet, {Qt::Key_F4});
        key(actRemoveFromSet, {Qt::Key_F8});
        // Puts the focus into the grid so that arrow keys move through its rows right after the
        // page opens.
        DBGrid2->setFocus();
    } else if (base && PageControl2->currentWidget() == TabSheet4) {
        key(actNew, {Qt::Key_F2});
        key(actEdit, {Qt::Key_F4});
        key(actCopy, {Qt::Key_F9});
        key(actDelete, {Qt::Key_F8});
        key(actRefresh, {Qt::Key_F12});
        key(actRefreshWithFilters, {QKeySequence(Qt::CTRL | Qt::Key_F12)});
        key(actMarkAsLearned, {QKeySequence(Qt::CTRL | Qt::Key_L)});
        key(actUnMarkAsLearned, {QKeySequence(Qt::CTRL | Qt::Key_K)});
        key(actSearchForm, {Qt::Key_F7, QKeySequence(Qt::CTRL | Qt::Key_F)});
        key(actAddWordToSet, {QKeySequence(Qt::CTRL | Qt::Key_D)});
        DBGrid1->setFocus();
    } else if (base && PageControl2->currentWidget() == TabSheet9 &&
               PageControl4->currentWidget() == TabSheet11) {
        // PageControl4 keeps its current tab while it is out of sight, so the outer tabs are
        // tested as well. Pages that match no branch are left with just the three exempt
        // shortcuts.
        key(actSaveSQLText, {QKeySequence(Qt::CTRL | Qt::Key_S)});
        key(actOpenSQLText, {QKeySequence(Qt::CTRL | Qt::Key_O)});
    }
}
