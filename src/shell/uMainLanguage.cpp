/*
 * Puts the interface texts of one language into the main window. The texts arrive as a list in
 * which a text's index is its meaning, and a fixed table says for each index which targets take
 * that text. ApplyMainSection walks the table in order and, by the kind of target, changes a named
 * action, menu, control or combo box item, or writes a string into SharedTexts. Names are looked
 * up under the window on each run, so the widgets have to exist by then, and a name that finds
 * nothing is passed over. Nothing is cached but the table, so a later run with another language
 * overwrites what the earlier one set.
 */
#include "uMainLanguage.h"

#include "uGlobals.h"
#include "uMain.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>

#include <initializer_list>
#include <vector>

namespace {

// The kind decides which branch of the switch in ApplyMainSection runs and which fields of Target
// that branch reads. A new kind therefore needs both a branch there and a helper that fills its
// fields.
enum class Kind {
    Caption, // caption of an action, or text of the control of that name
    Hint,    // hint of an action or of a control
    Item,    // item `index` of a combo box
    Column,  // title of grid column `index` (both grids)
    Shared,  // a shared text
};

// One place that takes a text. Caption and Hint read only `name`, Item reads `name` and `index`,
// Column reads only `index`, and Shared reads only `shared`; the other fields keep their defaults.
// The helpers below fill the right fields for each kind, so the table can't pair a kind with the
// wrong ones.
struct Target {
    Kind kind;
    // An object name, kept as a bare pointer without a copy. The table passes string literals,
    // which live as long as the program; a pointer into a temporary string would dangle here.
    const char* name = nullptr;
    // Counted from 0, for combo box items as well as for column titles.
    int index = 0;
    // A pointer to a member: it tells which string of TSharedTexts is meant, not where an object
    // lies. It is joined with the global SharedTexts only when a text is applied.
    QString TSharedTexts::*shared = nullptr;
};

// The same name may also be given to hint() at the same position, when an action needs the text
// both as its caption and as its tool tip.
Target cap(const char* n) {
    return {Kind::Caption, n};
}
Target hint(const char* n) {
    return {Kind::Hint, n};
}
Target item(const char* n, int i) {
    return {Kind::Item, n, i};
}
// Columns have no object name: the title goes into SharedTexts by its index, so `name` stays null.
Target column(int i) {
    return {Kind::Column, nullptr, i};
}
// The null and the 0 only fill the fields that come before `shared` in the aggregate, whose order
// this initializer depends on.
Target shared(QString TSharedTexts::*f) {
    return {Kind::Shared, nullptr, 0, f};
}

// `line` is the index of the text in the list given to ApplyMainSection, counted from 0. All
// targets of one position get the same text: position 34, for example, captions both rbBothS and
// rbBoth.
struct Position {
    int line;
    std::vector<Target> targets;
};

// Positions with their targets, in ascending order (107 is not used).
const std::vector<Position>& positions() {
    // Built on the first call and kept for the rest of the run. The numbers are explicit, so
    // leaving one out does not shift the others, but each must match the place of its text in the
    // language list. A new text therefore belongs after the last one, as 233; put in the middle it
    // would move the meaning of every text behind it. Targets of different kinds may share a
    // position: 119 fills a shared question and also the caption and hint of
    // actRemoveLearnedFromSet.
    static const std::vector<Position> table = {
        {0, {cap("File1")}},
        {1, {cap("mmiHelp"), cap("actHelp")}},
        {2, {cap("actAbout")}},
        {3, {cap("N6")}},
        {4, {cap("actExportToCSV")}},
        {5, {cap("actImportFromCsv")}},
        {6, {cap("N3")}},
        {7, {cap("actClearTheme1")}},
        {8, {cap("actClearTheme2")}},
        {9, {cap("actClearTheme3")}},
        {10, {cap("actAddWordsToTheme1")}},
        {11, {cap("actAddWordsToTheme2")}},
        {12, {cap("actAddWordsToTheme3")}},
        {13, {cap("actSettings")}},
        {14, {cap("actDeleteAll")}},
        {15, {cap("actQuit")}},
        {16, {cap("TabSheet3")}},
        {17, {cap("TabSheet1")}},
        {18, {cap("TabSheet4")}},
        {19, {hint("actNew")}},
        {20, {hint("actEdit")}},
        {21, {hint("actCopy")}},
        {22, {hint("actDelete")}},
        {23, {hint("actSearchForm")}},
        {24,
         {hint("actMarkAsLearned"), cap("actMarkAsLearned"), hint("actMarkAsLearnedInSet"),
          cap("actMarkAsLearnedInSet")}},
        {25,
         {hint("actUnMarkAsLearned"), cap("actUnMarkAsLearned"), hint("actUnMarkAsLearnedInSet"),
          cap("actUnMarkAsLearnedInSet"), hint("ToolButton10")}},
        {26, {hint("actRefresh"), cap("actRefresh"), hint("tbtRefresh")}},
        {27, {cap("actRefreshWithFilters"), hint("actRefreshWithFilters")}},
        {28, {column(0)}},
        {29, {column(1)}},
        {30, {column(2)}},
        {31, {cap("TabSheet9")}},
        {32, {cap("TabSheet10")}},
        {33, {cap("Label3")}},
        {34, {cap("rbBothS"), cap("rbBoth")}},
        {35, {cap("rbUnHiddenS"), cap("rbUnHidden")}},
        {36, {cap("rbHiddenS"), cap("rbHidden")}},
        {37, {cap("Label14")}},
        {38, {cap("Label15"), cap("Label4")}},
        {39, {cap("Label16"), cap("Label5")}},
        {40, {item("cbxTranslatedS", 0), item("cbxTranslated", 0)}},
        {41, {item("cbxTranslatedS", 1), item("cbxTranslated", 1)}},
        {42, {item("cbxTranslatedS", 2), item("cbxTranslated", 2)}},
        {43, {item("cbxTranskriptS", 0), item("cbxTranskript", 0)}},
        {44, {item("cbxTranskriptS", 1), item("cbxTranskript", 1)}},
        {45, {item("cbxTranskriptS", 2), item("cbxTranskript", 2)}},
        {46, {cap("rbAndTrS"), cap("rbAndTr")}},
        {47, {cap("rbOrTrS"), cap("rbOrTr")}},
        {48, {cap("rbByTopS"), cap("rbByTop")}},
        {49, {cap("rbByCEFRS"), cap("rbByCEFR")}},
        {50, {cap("rbByThemeS"), cap("rbByTheme")}},
        {51, {cap("rbByAllWordsS"), cap("rbByAllWords")}},
        {52, {item("cbxTopS", 0), item("cbxTop", 0)}},
        {53, {item("cbxTopS", 1), item("cbxTop", 1)}},
        {54, {item("cbxTopS", 2), item("cbxTop", 2)}},
        {55, {item("cbxTopS", 3), item("cbxTop", 3)}},
        {56, {item("cbxTopS", 4), item("cbxTop", 4)}},
        {57, {item("cbxTopS", 5), item("cbxTop", 5)}},
        {58, {item("cbxTopS", 6), item("cbxTop", 6)}},
        {59, {item("cbxTopS", 7), item("cbxTop", 7)}},
        {60, {item("cbxThemeS", 0), item("cbxTheme", 0)}},
        {61, {item("cbxThemeS", 1), item("cbxTheme", 1)}},
        {62, {item("cbxThemeS", 2), item("cbxTheme", 2)}},
        {63, {cap("rbByPartS"), cap("rbByPart")}},
        {64, {cap("rbIfNotDefined")}},
        {65, {cap("rbIfDefined")}},
        {66, {cap("chbNounS"), cap("chbNoun")}},
        {67, {cap("chbVerbS"), cap("chbVerb")}},
        {68, {cap("chbAdjectiveS"), cap("chbAdjective")}},
        {69, {cap("chbAdverbS"), cap("chbAdverb")}},
        {70, {cap("chbNumeralS"), cap("chbNumeral")}},
        {71, {cap("chbPronounS"), cap("chbPronoun")}},
        {72, {cap("chbPrepositionS"), cap("chbPreposition")}},
        {73, {cap("chbPVerbS"), cap("chbPVerb")}},
        {74, {cap("chbPhraseSS"), cap("chbPhrase")}},
        {75, {cap("chbOtherS"), cap("chbOther")}},
        {76, {cap("rbByIrregularS"), cap("rbByIrregular")}},
        {77, {cap("rbByAllPartsS"), cap("rbByAllParts")}},
        {78, {cap("btApply"), cap("btApplySQL")}},
        {79, {cap("btShowText")}},
        {80, {cap("TabSheet11")}},
        {81, {hint("actSaveSQLText")}},
        {82, {hint("actOpenSQLText")}},
        {83, {hint("actClearSQLText")}},
        {84, {cap("TabSheet7")}},
        {85, {hint("actGetStat")}},
        {86, {cap("TabSheet5")}},
        {87, {hint("actPrevWord")}},
        {88, {hint("actNextWord")}},
        {89, {hint("actFirstWord")}},
        {90, {hint("actSecondWord")}},
        {91, {hint("tbtSequence")}},
        {92, {hint("tbtAudio1")}},
        {93, {hint("tbtAudio2")}},
        {94, {hint("actSpeechSettings")}},
        {95, {cap("TabSheet8")}},
        {96, {cap("Label1")}},
        {97, {cap("Label2")}},
        {98, {cap("Label10")}},
        {99, {cap("btStart")}},
        {100, {cap("TabSheet2")}},
        {101, {hint("actSaveWordSet"), hint("actSaveWordSetOneCol")}},
        {102, {hint("actClear")}},
        {103, {hint("actPrint")}},
        {104, {shared(&TSharedTexts::Welcome)}},
        {105, {cap("mmiBase")}},
        {106, {cap("actRemoveAllLerntMarks")}},
        {108, {hint("actLoadWordSet"), hint("actLoadWordSetOneCol")}},
        {109, {hint("actEditWordFromSet"), cap("actEditWordFromSet"), hint("ToolButton18")}},
        {110, {cap("actRemoveFromSet"), hint("actRemoveFromSet"), hint("ToolButton3")}},
        {111, {cap("actRemoveOneFromSetAndBase")}},
        {112, {hint("actFindInBase"), cap("actFindInBase")}},
        {113, {cap("actAddWordToSet"), hint("actAddWordToSet")}},
        {114, {shared(&TSharedTexts::RemoveAllLearnedQuestion)}},
        {115, {shared(&TSharedTexts::DeleteWordOpening)}},
        {116, {shared(&TSharedTexts::FromExercise)}},
        {117, {shared(&TSharedTexts::FromExerciseAndBase)}},
        {118, {shared(&TSharedTexts::ClearExerciseQuestion)}},
        {119,
         {shared(&TSharedTexts::RemoveLearnedFromSetQuestion), cap("actRemoveLearnedFromSet"),
          hint("actRemoveLearnedFromSet")}},
        {120, {cap("CheckBox1")}},
        {121, {column(3)}},
        {122, {column(5)}},
        {123, {column(4)}},
        {124, {column(6)}},
        {125, {hint("ToolButton49")}},
        {126, {cap("actSaveTheme1ToFile")}},
        {127, {cap("actSaveTheme2ToFile")}},
        {128, {cap("actSaveTheme3ToFile")}},
        {129, {cap("actExroptToCSVWithParams")}},
        {130, {cap("actImportEdits")}},
        {131, {cap("N12")}},
        {132, {cap("actSaveLearnedToFile")}},
        {133, {cap("actLoadLearnedFromFile")}},
        {134, {cap("actAddWordToTheme1")}},
        {135, {cap("actRemoveWordFromTheme1")}},
        {136, {cap("actAddWordToTheme2")}},
        {137, {cap("actRemoveWordFromTheme2")}},
        {138, {cap("actAddWordToTheme3")}},
        {139, {cap("actRemoveWordFromTheme3")}},
        {140, {cap("Label6"), cap("Label11"), cap("Label12"), cap("Label8"), cap("Label9")}},
        {141, {shared(&TSharedTexts::Done)}},
        {142, {shared(&TSharedTexts::NotFoundOpening)}},
        {143, {shared(&TSharedTexts::NotFoundEnding)}},
        {144, {shared(&TSharedTexts::MessageCaption)}},
        {145, {shared(&TSharedTexts::ConfirmationCaption)}},
        {146, {shared(&TSharedTexts::LoadingExerciseStatus)}},
        {147, {shared(&TSharedTexts::RestoringLearnedStatus)}},
        {148, {shared(&TSharedTexts::CollectionImportStatus)}},
        {149, {shared(&TSharedTexts::HelpNotFound)}},
        {150, {shared(&TSharedTexts::UnmarkExerciseStatus)}},
        {151, {shared(&TSharedTexts::UnmarkExerciseQuestion), cap("actUnmarkLearnedFromWordSet")}},
        {152, {hint("ToolButton25")}},
        {153, {cap("pmiUnLernedOnly")}},
        {154, {cap("pmiLernedOnly")}},
        {155, {cap("pmiLernedAndUnlerned")}},
        {156, {hint("actPlaySoundOneTime")}},
        {157, {shared(&TSharedTexts::LengthMessage)}},
        {158, {cap("actCopyWordToBuffer")}},
        {159, {cap("actCopyTransToBuffer")}},
        {160, {cap("actImport3Col")}},
        {161, {shared(&TSharedTexts::NoExercise)}},
        {162, {cap("actExportToCSV3")}},
        {163, {shared(&TSharedTexts::NothingNewForExercise)}},
        {164, {shared(&TSharedTexts::ReadOnlyFolder)}},
        {165, {shared(&TSharedTexts::NotSaved)}},
        {166, {shared(&TSharedTexts::JobStoppedAtClose)}},
        {167, {shared(&TSharedTexts::StoredWordMissing)}},
        {168, {shared(&TSharedTexts::StoredWordDiffers)}},
        {169, {shared(&TSharedTexts::SnapshotMatched)}},
        {170, {shared(&TSharedTexts::ImportingStatus)}},
        {171, {shared(&TSharedTexts::ImportReport)}},
        {172, {shared(&TSharedTexts::ImportStopped)}},
        {173, {shared(&TSharedTexts::MoreRefused)}},
        {174, {shared(&TSharedTexts::ExportReport)}},
        {175, {shared(&TSharedTexts::ExportFailed)}},
        {176, {shared(&TSharedTexts::BackupWritten)}},
        {177, {shared(&TSharedTexts::BackupFailed)}},
        {178, {shared(&TSharedTexts::NoWordLines)}},
        {179, {shared(&TSharedTexts::FileUnreadable)}},
        {180, {shared(&TSharedTexts::ImportJobName)}},
        {181, {shared(&TSharedTexts::LearnedReport)}},
        {182, {shared(&TSharedTexts::CollectionReport)}},
        {183, {shared(&TSharedTexts::MoreNotFound)}},
        {184, {shared(&TSharedTexts::BaseMissing)}},
        {185, {shared(&TSharedTexts::BaseEmpty)}},
        {186, {shared(&TSharedTexts::BaseNotABase)}},
        {187, {shared(&TSharedTexts::BaseReadOnly)}},
        {188, {shared(&TSharedTexts::BaseInUseByLexaro)}},
        {189, {shared(&TSharedTexts::BaseInUse)}},
        {190, {shared(&TSharedTexts::BaseOther)}},
        {191, {shared(&TSharedTexts::ImportLeft)}},
        {192, {shared(&TSharedTexts::MoreLeft)}},
        {193, {shared(&TSharedTexts::LogCaption)}},
        {194, {shared(&TSharedTexts::ImportRunningQuestion)}},
        {195, {shared(&TSharedTexts::ImportStoppedAtWindowClose)}},
        {196, {shared(&TSharedTexts::SetTargetMet)}},
        {197, {shared(&TSharedTexts::WordsAddedToSet)}},
        {198, {shared(&TSharedTexts::FewerWordsAddedToSet)}},
        {199, {shared(&TSharedTexts::CaseVariantQuestion)}},
        {200, {shared(&TSharedTexts::WordListNotLoaded)}},
        {201, {shared(&TSharedTexts::BaseUnchanged)}},
        {202, {shared(&TSharedTexts::ImportStoppedWhole)}},
        {203, {shared(&TSharedTexts::WholeJobStoppedAtClose)}},
        {204, {shared(&TSharedTexts::JobCutOff)}},
        {205, {shared(&TSharedTexts::JobCutOffWhole)}},
        {206, {shared(&TSharedTexts::JobCutOffCommitted)}},
        {207, {shared(&TSharedTexts::JobCutOffParts)}},
        {208, {shared(&TSharedTexts::JobCutOffCopy)}},
        {209, {shared(&TSharedTexts::FileLookParsed)}},
        {210, {shared(&TSharedTexts::FileLookNul)}},
        {211, {shared(&TSharedTexts::FileLookControl)}},
        {212, {shared(&TSharedTexts::FileLookUnterminated)}},
        {213, {shared(&TSharedTexts::FileLookUtf16)}},
        {214, {shared(&TSharedTexts::AskReplaceAnyway)}},
        {215, {shared(&TSharedTexts::AskImportAnyway)}},
        {216, {shared(&TSharedTexts::ImportDeclined)}},
        {217, {shared(&TSharedTexts::JobCutOffCommitting)}},
        {218, {shared(&TSharedTexts::BaseDamaged)}},
        {219, {shared(&TSharedTexts::BaseForeign)}},
        {220, {shared(&TSharedTexts::BaseNotConnected)}},
        {221, {shared(&TSharedTexts::ExerciseNotFound)}},
        {222, {shared(&TSharedTexts::ExerciseBackupNote)}},
        {223, {shared(&TSharedTexts::ExerciseLine)}},
        {224, {shared(&TSharedTexts::ExerciseLineFailed)}},
        {225, {shared(&TSharedTexts::FileNotWritten)}},
        {226, {shared(&TSharedTexts::HelpDamaged)}},
        {227, {shared(&TSharedTexts::SqlTooLong)}},
        {228, {shared(&TSharedTexts::BaseServerUnreachable)}},
        {229, {shared(&TSharedTexts::BaseLoginRefused)}},
        {230, {shared(&TSharedTexts::BaseServerNoBase)}},
        {231, {shared(&TSharedTexts::BaseNoRights)}},
        {232, {shared(&TSharedTexts::BaseConnectionLost)}},
    };
    // The reference stays valid after the call because the table is static. It holds names and no
    // widget pointers, so it does not depend on the life of a window.
    return table;
}

// Tries the name as an action, then as a menu, then as some other widget, and stops at the first
// match. findChild searches the whole tree below the window but returns a single object, so of two
// objects of one type with the same name only one would get the text.
void setCaption(TfMain* w, const QString& name, const QString& text) {
    if (auto* a = w->findChild<QAction*>(name)) {
        // Menu entries and tool buttons that show this action follow its text by themselves, so
        // they need no target of their own for it.
        a->setText(text);
        return;
    }
    // This has to come before the general widget search: a QMenu is a QWidget too, but neither a
    // label nor a button, so further down its title would not be set.
    if (auto* m = w->findChild<QMenu*>(name)) {
        m->setTitle(text);
        return;
    }
    QWidget* c = w->findChild<QWidget*>(name);
    if (!c)
        return; // a control of a page that is not built
    // What the text means depends on the widget's class. A tab page has no caption of its own; its
    // title belongs to the QTabWidget, which keeps its pages in an inner stacked widget. The tab
    // widget is thus the page's grandparent, and the page is turned into a tab number with
    // indexOf. For TabSheet3 at position 16 this changes the tab's title and leaves the page
    // itself alone. A widget that fits none of the three cases stays as it is.
    if (auto* l = qobject_cast<QLabel*>(c))
        l->setText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(c))
        b->setText(text);
    else if (auto* tabs = qobject_cast<QTabWidget*>(
                 c->parentWidget() ? c->parentWidget()->parentWidget() : nullptr))
        tabs->setTabText(tabs->indexOf(c), text);
}

// An action is preferred over a widget of the same name, as in setCaption, and an unknown name is
// passed over. Menus need no step of their own here, since a tool tip is set the same way on every
// widget.
void setHint(TfMain* w, const QString& name, const QString& text) {
    if (auto* a = w->findChild<QAction*>(name))
        a->setToolTip(text);
    else if (QWidget* c = w->findChild<QWidget*>(name))
        c->setToolTip(text);
}

} // namespace

// `w` must not be null and its pages should already be built: a control created afterwards keeps
// its own text until the next call. The column titles and shared strings are only stored here;
// this function does not redraw the grids or messages that use them.
void ApplyMainSection(TfMain* w, const QStringList& texts) {
    for (const Position& p : positions()) {
        // A list may be shorter than the table. With 100 texts the last index is 99, so the loop
        // ends at position 100 and TabSheet2 and everything after it keep the texts they had.
        // Ending the loop instead of skipping one entry is right only because the table ascends;
        // an entry with too high a number placed early would cut off all those behind it.
        if (p.line >= texts.size())
            break;
        // The text is used as it stands, so an empty one in the list blanks its targets rather
        // than leaving the earlier text.
        const QString& text = texts[p.line];
        for (const Target& t : p.targets) {
            // For Column and Shared targets the null pointer gives an empty name, which their
            // branches do not use.
            const QString name = QLatin1String(t.name);
            switch (t.kind) {
            case Kind::Caption:
                setCaption(w, name, text);
                break;
            case Kind::Hint:
                setHint(w, name, text);
                break;
            case Kind::Item:
                // The text is replaced in place, so the items keep their order and the selection
                // stays. An item the box does not have is skipped: position 59 means index 7 and
                // takes effect only in a box with at least eight items.
                if (auto* box = w->findChild<QComboBox*>(name); box && t.index < box->count())
                    box->setItemText(t.index, text);
                break;
            case Kind::Column:
                // The index is not checked here, so ColumnTitles must have a place for each
                // column() in the table, which uses 0 to 6. Positions and columns do not run in
                // parallel: 122 is column 5 and 123 is column 4.
                SharedTexts.ColumnTitles[t.index] = text;
                break;
            case Kind::Shared:
                // `t.shared` is evaluated first and then selects the string inside SharedTexts. It
                // must not be null, which shared() ensures as long as it is given a real member.
                SharedTexts.*t.shared = text;
                break;
            }
        }
    }
}
