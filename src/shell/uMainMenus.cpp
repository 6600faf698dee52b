// The main window's actions, menus and tool bar buttons.
#include "uMain.h"

#include "uControls.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

namespace {

// A name the current icon theme lacks gives an empty icon, not an error, so the action is still
// created and is known by its tool tip. The name is read as Latin-1, so it has to stay plain
// ASCII.
QIcon themeIcon(const char* name) {
    return QIcon::fromTheme(QLatin1String(name));
}

} // namespace

// Has to run before createMenus and createPages, because both hand the action pointers set here to
// menus, tool bars and signal connections. The actions are also collected in Actions, which
// ApplyPageShortcuts walks to clear the keys of the page just left.
void TfMain::createActions() {
// Each table entry becomes an assignment to a member of the same name, so a new entry also needs a
// TfMain member. The object name is that member's name. The tool tip takes the hint unless the
// hint is empty: caption "Copy" with hint "" tests a terminating zero and so shows "Copy". The
// hint is dereferenced, so it may be empty but not null.
#define LEXARO_CREATE_ACTION(name, category, caption, hint, icon)                                  \
    name = new QAction(themeIcon(icon), QString::fromUtf8(caption), this);                         \
    name->setObjectName(QStringLiteral(#name));                                                    \
    name->setProperty("category", QStringLiteral(category));                                       \
    name->setToolTip(QString::fromUtf8(*(hint) ? (hint) : (caption)));                             \
    Actions << name;
    LEXARO_ACTIONS(LEXARO_CREATE_ACTION)
#undef LEXARO_CREATE_ACTION
    // Every action belongs to the window, so its shortcut works wherever it is shown.
    addActions(Actions);
    // These three keys hold on every page. ApplyPageShortcuts exempts exactly these actions when
    // it clears shortcuts; any other key set here would be lost at the first page change unless
    // its action joins that exemption.
    actCopyWordToBuffer->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_1));
    actCopyTransToBuffer->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_2));
    actAddList->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    // Their work (word files, collection and learned lists from files, printing, the
    // maintenance window) is not in the program yet.
    for (QAction* a : {actExportToCSV,
                       actExroptToCSVWithParams,
                       actExportToCSV3,
                       actImportFromCsv,
                       actImportEdits,
                       actImport3Col,
                       actDeleteAll,
                       actAddWordsToTheme1,
                       actAddWordsToTheme2,
                       actAddWordsToTheme3,
                       actLoadLearnedFromFile,
                       actRemoveAllLerntMarks,
                       actPrint,
                       actImpInfoShow,
                       actExportHistory,
                       actImportHistory,
                       actAddList,
                       actImportAnki,
                       actExportAnki,
                       actExportAnkiText})
        MarkPending(a);
    connect(actQuit, &QAction::triggered, this, &TfMain::actQuitExecute);
    connect(actHelp, &QAction::triggered, this, &TfMain::actHelpExecute);
    connect(actShowLog, &QAction::triggered, this, &TfMain::actShowLogExecute);
}

// Needs the actions from createActions and has to precede createPages, whose drop-down buttons
// take the popup menus built here. One QAction may sit in several menus and tool bars at once, so
// a change to its text or enabled state shows in all of them.
void TfMain::createMenus() {
    QMenuBar* bar = menuBar();
    File1 = bar->addMenu(QString::fromUtf8("&Файл"));
    File1->setObjectName(QStringLiteral("File1"));
    N3 = File1->addMenu(QString::fromUtf8("Коллекции"));
    N3->setObjectName(QStringLiteral("N3"));
    N3->addActions({actAddWordsToTheme1, actAddWordsToTheme2, actAddWordsToTheme3});
    N3->addSeparator();
    N3->addActions({actSaveTheme1ToFile, actSaveTheme2ToFile, actSaveTheme3ToFile});
    N3->addSeparator();
    N3->addActions({actClearTheme1, actClearTheme2, actClearTheme3});
    File1->addSeparator();
    mmiBase = File1->addMenu(QString::fromUtf8("База слов"));
    mmiBase->setObjectName(QStringLiteral("mmiBase"));
    N6 = mmiBase->addMenu(QString::fromUtf8("Экспорт - Импорт - Удаление"));
    N6->setObjectName(QStringLiteral("N6"));
    N6->addActions({actExportToCSV, actExroptToCSVWithParams, actExportToCSV3});
    N6->addSeparator();
    N6->addActions({actImportFromCsv, actImportEdits, actImport3Col});
    N6->addSeparator();
    N6->addActions({actExportHistory, actImportHistory});
    N6->addSeparator();
    N6->addAction(actDeleteAll);
    mmiBase->addSeparator();
    N12 = mmiBase->addMenu(QString::fromUtf8("Выученные слова"));
    N12->setObjectName(QStringLiteral("N12"));
    N12->addActions({actSaveLearnedToFile, actLoadLearnedFromFile});
    N12->addSeparator();
    N12->addAction(actRemoveAllLerntMarks);
    File1->addAction(actAddList);
    File1->addSeparator();
    File1->addActions({actImportAnki, actExportAnki, actExportAnkiText});
    File1->addSeparator();
    File1->addAction(actSettings);
    File1->addSeparator();
    File1->addAction(actQuit);

    mmiTemp = bar->addMenu(QStringLiteral("Temp"));
    mmiTemp->setObjectName(QStringLiteral("mmiTemp"));
    mmiTemp->addActions({actImpInfoShow, actMarkAllAsLearned, actShowLog});
    // The bar shows a menu through its menuAction, so hiding the entry means hiding that action.
    // Hiding the QMenu itself would only close its popup and leave the caption in the bar.
    mmiTemp->menuAction()->setVisible(false);

    mmiHelp = bar->addMenu(QString::fromUtf8("&Помощь"));
    mmiHelp->setObjectName(QStringLiteral("mmiHelp"));
    mmiHelp->addAction(actHelp);
    mmiHelp->addSeparator();
    mmiHelp->addAction(actAbout);

    // These menus are children of the window, which deletes them, and they have no entry in the
    // menu bar. They open from a drop-down button or from a context menu request.
    const auto popup = [this](const char* name) {
        auto* m = new QMenu(this);
        m->setObjectName(QLatin1String(name));
        return m;
    };
    // Menus of the word list grid; which one shows depends on the column.
    const auto wordListItems = [this](QMenu* m) {
        // Sets the copy action, added beforehand, apart from the rest. PopupMenu1 has nothing
        // before it, and there QMenu by default drops the separator because it would lead the
        // menu.
        m->addSeparator();
        m->addActions({actMarkAsLearned, actUnMarkAsLearned});
        m->addSeparator();
        m->addAction(actAddWordToSet);
        m->addSeparator();
        m->addActions({actAddWordToTheme1, actRemoveWordFromTheme1});
        m->addSeparator();
        m->addActions({actAddWordToTheme2, actRemoveWordFromTheme2});
        m->addSeparator();
        m->addActions({actAddWordToTheme3, actRemoveWordFromTheme3});
    };
    pmPM1andCopy = popup("pmPM1andCopy");
    pmPM1andCopy->addAction(actCopyWordToBuffer);
    wordListItems(pmPM1andCopy);
    pmPM1andCopyTrans = popup("pmPM1andCopyTrans");
    pmPM1andCopyTrans->addAction(actCopyTransToBuffer);
    wordListItems(pmPM1andCopyTrans);
    PopupMenu1 = popup("PopupMenu1");
    wordListItems(PopupMenu1);

    // PopupMenu2 opens on a right click in DBGrid2. PopupMenu3, PopupMenu4, mpUnmark and ddMenu
    // hang under the arrows of tool bar buttons made in createPages.
    PopupMenu2 = popup("PopupMenu2");
    PopupMenu2->addActions({actMarkAsLearnedInSet, actUnMarkAsLearnedInSet});
    PopupMenu2->addSeparator();
    PopupMenu2->addActions({actFindInBase, actEditWordFromSet, actRemoveFromSet});
    PopupMenu3 = popup("PopupMenu3");
    PopupMenu3->addActions({actRemoveFromSet, actRemoveOneFromSetAndBase});
    PopupMenu3->addSeparator();
    PopupMenu3->addAction(actRemoveLearnedFromSet);
    PopupMenu4 = popup("PopupMenu4");
    PopupMenu4->addActions({actEditWordFromSet, actFindInBase});
    PopupMenu4->addSeparator();
    PopupMenu4->addActions({actRemoveFromSet, actRemoveOneFromSetAndBase});
    mpUnmark = popup("mpUnmark");
    mpUnmark->addActions({actUnMarkAsLearnedInSet, actUnmarkLearnedFromWordSet});
    ddMenu = popup("ddMenu");
    ddMenu->addActions({actRefresh, actRefreshWithFilters});

    pmWordStatusFilter = popup("pmWordStatusFilter");
    StatusFilterGroup = new QActionGroup(this);
    // Exclusive, so checking one item unchecks the other two. SetWordStatusFilter relies on this
    // and sets only the item it wants.
    StatusFilterGroup->setExclusive(true);
    // The menu creates and owns these items. They do not go into Actions, so ApplyPageShortcuts
    // does not touch them.
    const auto radioItem = [this](const char* name, const char* caption) {
        QAction* a = pmWordStatusFilter->addAction(QString::fromUtf8(caption));
        a->setObjectName(QLatin1String(name));
        a->setCheckable(true);
        StatusFilterGroup->addAction(a);
        return a;
    };
    pmiUnLernedOnly = radioItem("pmiUnLernedOnly", "Невыученные");
    pmiLernedOnly = radioItem("pmiLernedOnly", "Выученные");
    pmiLernedAndUnlerned = radioItem("pmiLernedAndUnlerned", "Все");
    // Gives the group a defined state before settings are loaded: WordStatusFilter returns 1 from
    // here on, and a status outside 1 to 3 leaves this choice in place.
    pmiUnLernedOnly->setChecked(true);
}

// The bar goes into a page's layout rather than a tool bar area of the window, so moving and
// floating are switched off. The button width travels with the bar as a property because the
// buttons do not exist yet; sizeButtons reads it after the bar is filled.
QToolBar* TfMain::newToolBar(const QString& name, int buttonWidth) {
    auto* bar = new QToolBar(this);
    bar->setObjectName(name);
    bar->setIconSize(QSize(32, 32));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setProperty("buttonWidth", buttonWidth);
    return bar;
}

// Makes a split button: the main part emits clicked, the arrow opens the menu. The action lends
// only its icon and tool tip as they are now, so the caller connects the click, and later changes
// to the action do not reach the button.
QToolButton* TfMain::addDropDown(QToolBar* bar, const QString& name, QAction* action, QMenu* menu,
                                 int) {
    auto* b = new QToolButton(bar);
    b->setObjectName(name);
    b->setFocusPolicy(Qt::NoFocus);
    b->setPopupMode(QToolButton::MenuButtonPopup);
    b->setIconSize(QSize(32, 32));
    b->setMenu(menu);
    // ToolButton25 stands for no single action: it passes null and sets its own icon and tool tip.
    if (action) {
        b->setIcon(action->icon());
        b->setToolTip(action->toolTip());
    }
    bar->addWidget(b);
    return b;
}

// The button has no QAction behind it and holds its on or off state itself.
// applyMainSettingsToControls sets that state and readControlsIntoMainSettings reads it back.
QToolButton* TfMain::addCheckButton(QToolBar* bar, const QString& name, const QString& hint,
                                    const QString& icon, int) {
    auto* b = new QToolButton(bar);
    b->setObjectName(name);
    b->setFocusPolicy(Qt::NoFocus);
    b->setCheckable(true);
    b->setAutoRaise(true);
    b->setIconSize(QSize(32, 32));
    b->setIcon(QIcon::fromTheme(icon));
    b->setToolTip(hint);
    bar->addWidget(b);
    return b;
}
