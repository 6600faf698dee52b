// The main window's page controls and the widgets of its pages and status bar.
#include "uMain.h"

#include "platform/ib/IBX.h"
#include "uControls.h"
#include "uGlobals.h"
#include "uMainPrivate.h"
#include "uScheduleTexts.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The client area without the menu bar; DesignSize adds the bar's height.
constexpr int kDesignClientWidth = 1016;
constexpr int kDesignClientHeight = 580;
constexpr int kButtonHeight = 38;
constexpr int kButtonWidth = 39;
constexpr int kDropDownExtra = 14; // room for the drop-down arrow

// Pixel sizes do not depend on the screen's resolution. For the word and transcription labels this
// is a starting look: designFont takes the family from it, and ApplyTrainerLook then sets a font
// measured in points.
QFont timesPx(int px) {
    QFont f(QStringLiteral("Times New Roman"));
    f.setPixelSize(px);
    return f;
}

} // namespace

// ---------------------------------------------------------------- pages

// Gives the tool bar's action buttons the design size once they exist.
static void sizeButtons(QToolBar* bar) {
    // The bar has to come from newToolBar: without the property this reads as 0 and the buttons
    // would have no width.
    const int width = bar->property("buttonWidth").toInt();
    for (QAction* a : bar->actions()) {
        // The cast skips separators, whose widgets are not tool buttons. Buttons put in with
        // addWidget are found too, so this has to run after the last button is added.
        if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a))) {
            // Tool buttons never take the focus, so page keys (arrows, Enter) reach
            // their actions.
            b->setFocusPolicy(Qt::NoFocus);
            // A split button needs space for its arrow: a bar with width 39 gives plain buttons 39
            // by 38 and split ones 53 by 38.
            if (b->popupMode() == QToolButton::MenuButtonPopup)
                b->setFixedSize(width + kDropDownExtra, kButtonHeight);
            else
                b->setFixedSize(width, kButtonHeight);
        }
    }
}

// Created without a parent; addTab hands the page to its page control, which then owns it.
static QWidget* newPage(const char* name) {
    auto* w = new QWidget;
    w->setObjectName(QLatin1String(name));
    return w;
}

// Installs the layout on the page and returns it for filling. A widget accepts one layout only, so
// call this once for each page; a page that already got its layout in createPages must not get
// another.
static QVBoxLayout* pageLayout(QWidget* page, int l = 0, int t = 0, int r = 0, int b = 0) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(l, t, r, b);
    layout->setSpacing(0);
    return layout;
}

// Builds the nested tabs first, then fills them. PageControl1 is the outer level, PageControl3 and
// PageControl2 lie in its two pages, and PageControl4 lies in TabSheet9 of PageControl2. Actions
// and popup menus have to exist already, since the page builders use them.
void TfMain::createPages() {
    PageControl1 = new TPageControl(true, 170);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl3 = new TPageControl(false, 185);
    PageControl3->setObjectName(QStringLiteral("PageControl3"));
    PageControl2 = new TPageControl(false, 180);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    PageControl4 = new TPageControl(false, 150);
    PageControl4->setObjectName(QStringLiteral("PageControl4"));

    TabSheet3 = newPage("TabSheet3");
    TabSheet1 = newPage("TabSheet1");
    // The order of these two tabs matters: ApplyPageShortcuts takes index 0 as the exercise side
    // and index 1 as the word base. The inner controls are compared by page widget, so their tabs
    // may be reordered.
    PageControl1->addTab(TabSheet3, QString::fromUtf8("Упражнение"));
    PageControl1->addTab(TabSheet1, QString::fromUtf8("База слов"));
    pageLayout(TabSheet3, 6, 12, 6, 6)->addWidget(PageControl3);
    pageLayout(TabSheet1, 6, 12, 6, 6)->addWidget(PageControl2);

    TabSheet5 = newPage("TabSheet5");
    TabSheet8 = newPage("TabSheet8");
    TabSheet2 = newPage("TabSheet2");
    PageControl3->addTab(TabSheet5, QString::fromUtf8("Тренажер"));
    PageControl3->addTab(TabSheet8, QString::fromUtf8("Настройки набора слов"));
    PageControl3->addTab(TabSheet2, QString::fromUtf8("Набор слов"));
    TabSheet12 = newPage("TabSheet12");
    // This caption comes from the schedule texts, and ApplyLanguage sets it again by looking up
    // TabSheet12.
    PageControl3->addTab(TabSheet12, ScheduleTexts().ReviewTab);
    pageLayout(TabSheet12, 6, 0, 6, 6);

    TabSheet4 = newPage("TabSheet4");
    TabSheet9 = newPage("TabSheet9");
    TabSheet7 = newPage("TabSheet7");
    PageControl2->addTab(TabSheet4, QString::fromUtf8("Словарная база данных"));
    PageControl2->addTab(TabSheet9, QString::fromUtf8("Настройки списка слов"));
    PageControl2->addTab(TabSheet7, QString::fromUtf8("Статистика"));
    pageLayout(TabSheet9, 6, 12, 6, 6)->addWidget(PageControl4);

    TabSheet10 = newPage("TabSheet10");
    TabSheet11 = newPage("TabSheet11");
    PageControl4->addTab(TabSheet10, QString::fromUtf8("Конструктор запросов"));
    PageControl4->addTab(TabSheet11, QString::fromUtf8("SQL-запрос"));

    // Each builder puts its layout on a TabSheet made above, so none of them can run earlier.
    createTrainerPage();
    createSetPage();
    createWordListPage();
    createSqlPage();
    createStatPage();

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("Central"));
    pageLayout(central, 3, 3, 3, 3)->addWidget(PageControl1);
    setCentralWidget(central);

    // Connected last on purpose: QTabWidget emits currentChanged when its first tab is added, and
    // the slot would then read controls and grids that do not exist yet. All four share one slot
    // because the shortcuts depend on the combination of open tabs.
    for (TPageControl* pc : {PageControl1, PageControl2, PageControl3, PageControl4})
        connect(pc, &QTabWidget::currentChanged, this, &TfMain::PageControl1Change);
}

// Needs PopupMenu4 and pmWordStatusFilter from createMenus and leaves the labels in the look that
// designFont later reads as the default.
void TfMain::createTrainerPage() {
    ToolBar2 = newToolBar(QStringLiteral("ToolBar2"), kButtonWidth);
    ToolBar2->addActions(
        {actPrevWord, actFirstWord, actSecondWord, actNextWord, actPlaySoundOneTime});
    ToolButton18 = addDropDown(ToolBar2, QStringLiteral("ToolButton18"), actEditWordFromSet,
                               PopupMenu4, kButtonWidth);
    // The button only borrowed the action's icon and tool tip, so its click is passed on here.
    // Going through the action makes button, menu item and F4 do the same work.
    connect(ToolButton18, &QToolButton::clicked, actEditWordFromSet, &QAction::trigger);
    ToolBar2->addAction(actMarkAsLearnedInSet);
    tbtSequence = addCheckButton(ToolBar2, QStringLiteral("tbtSequence"),
                                 QString::fromUtf8("Поменять порядок воспроизведения"),
                                 QStringLiteral("exchange-positions"), kButtonWidth);
    tbtAudio1 = addCheckButton(ToolBar2, QStringLiteral("tbtAudio1"),
                               QString::fromUtf8("Аудио 1 вкл. / выкл."),
                               QStringLiteral("audio-volume-high"), kButtonWidth);
    tbtAudio2 = addCheckButton(ToolBar2, QStringLiteral("tbtAudio2"),
                               QString::fromUtf8("Аудио 2 вкл. / выкл."),
                               QStringLiteral("audio-volume-medium"), kButtonWidth);
    ToolBar2->addAction(actSpeechSettings);
    ToolButton25 = addDropDown(ToolBar2, QStringLiteral("ToolButton25"), nullptr,
                               pmWordStatusFilter, kButtonWidth);
    ToolButton25->setIcon(QIcon::fromTheme(QStringLiteral("view-filter")));
    ToolButton25->setToolTip(QString::fromUtf8("Выбирать слова..."));
    // A click on the main part goes straight back to unlearned words only; the arrow offers all
    // three choices.
    connect(ToolButton25, &QToolButton::clicked, this, [this] { SetWordStatusFilter(1); });
    sizeButtons(ToolBar2);
    for (QToolButton* b : {ToolButton18, ToolButton25})
        b->setFixedSize(kButtonWidth + kDropDownExtra, kButtonHeight);
    for (QToolButton* b : {tbtSequence, tbtAudio1, tbtAudio2})
        b->setFixedSize(kButtonWidth, kButtonHeight);

    playPanel = new QFrame;
    playPanel->setObjectName(QStringLiteral("playPanel"));
    // Without this the panel would not paint the background colour that ApplyTrainerLook puts into
    // its palette.
    playPanel->setAutoFillBackground(true);
    // The labels are children of the panel but in no layout. Their translucent background lets the
    // panel's colour show through.
    const auto trainerLabel = [this](const char* name, int px, const QColor& color) {
        auto* l = new QLabel(playPanel);
        l->setObjectName(QLatin1String(name));
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        l->setAttribute(Qt::WA_TranslucentBackground);
        l->setFont(timesPx(px));
        mainwindow::setLabelColor(l, color);
        return l;
    };
    // 48 pixels match the 36 points in designFont at 96 dots per inch: 48 * 72 / 96 = 36. The
    // colours given here for lbWord and lbTranskr become the defaults passed to ReadMainSection,
    // so changing one changes the default too.
    lbWord = trainerLabel("lbWord", 48, QColor(117, 82, 70));
    lbTranskr = trainerLabel("lbTranskr", 48, QColor(0, 128, 128));
    lbWelcome = trainerLabel("lbWelcome", 25, QColor(35, 114, 209));
    // The window starts with the welcome text alone; word and transcription stay hidden until
    // there is something to show.
    lbWord->hide();
    lbTranskr->hide();
    // The trainer places the labels itself (their heights follow the text).
    lbWelcome->setContentsMargins(20, 20, 20, 20);
    lbWelcome->setGeometry(0, 0, 600, 200);

    QVBoxLayout* layout = pageLayout(TabSheet5);
    layout->addWidget(ToolBar2);
    // Only the panel has a stretch factor, so it takes all height the tool bar leaves.
    layout->addWidget(playPanel, 1);
}

// Two split buttons carry the variants of their main action: removing offers PopupMenu3, unmarking
// offers mpUnmark. Both menus come from createMenus.
void TfMain::createSetPage() {
    ToolBar1 = newToolBar(QStringLiteral("ToolBar1"), kButtonWidth);
    ToolBar1->addActions({actFindInBase, actEditWordFromSet});
    ToolButton3 = addDropDown(ToolBar1, QStringLiteral("ToolButton3"), actRemoveFromSet, PopupMenu3,
                              kButtonWidth);
    connect(ToolButton3, &QToolButton::clicked, actRemoveFromSet, &QAction::trigger);
    ToolBar1->addAction(actClear);
    ToolBar1->addSeparator();
    ToolBar1->addActions({actLoadWordSetOneCol, actSaveWordSetOneCol});
    ToolBar1->addSeparator();
    ToolBar1->addAction(actMarkAsLearnedInSet);
    ToolButton10 = addDropDown(ToolBar1, QStringLiteral("ToolButton10"), actUnMarkAsLearnedInSet,
                               mpUnmark, kButtonWidth);
    connect(ToolButton10, &QToolButton::clicked, actUnMarkAsLearnedInSet, &QAction::trigger);
    ToolBar1->addSeparator();
    ToolBar1->addAction(actPrint);
    sizeButtons(ToolBar1);
    for (QToolButton* b : {ToolButton3, ToolButton10})
        b->setFixedSize(kButtonWidth + kDropDownExtra, kButtonHeight);

    DBGrid2 = new QTableView;
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports this position in viewport coordinates, so it is mapped from the
    // viewport. Mapping from the grid itself would shift the menu by the size of the headers.
    connect(DBGrid2, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu2->popup(DBGrid2->viewport()->mapToGlobal(p)); });
    QVBoxLayout* layout = pageLayout(TabSheet2);
    layout->addWidget(ToolBar1);
    layout->addWidget(DBGrid2, 1);
}

// The info button and ViewPanel form a pair: the button holds the state, the panel follows it, and
// only the button is read when settings are saved.
void TfMain::createWordListPage() {
    ToolBar3 = newToolBar(QStringLiteral("ToolBar3"), kButtonWidth);
    ToolBar3->addActions({actNew, actEdit, actCopy});
    ToolBar3->addSeparator();
    ToolBar3->addAction(actDelete);
    ToolBar3->addSeparator();
    ToolBar3->addAction(actSearchForm);
    ToolBar3->addSeparator();
    ToolBar3->addActions({actMarkAsLearned, actUnMarkAsLearned});
    ToolBar3->addSeparator();
    ToolBar3->addAction(actAddWordToSet);
    ToolBar3->addSeparator();
    ToolButton49 =
        addCheckButton(ToolBar3, QStringLiteral("ToolButton49"), QString::fromUtf8("Инфо панель"),
                       QStringLiteral("view-list-details"), kButtonWidth);
    ToolBar3->addSeparator();
    // Not bound to the action: its click refreshes even while a job runs.
    tbtRefresh =
        addDropDown(ToolBar3, QStringLiteral("tbtRefresh"), actRefresh, ddMenu, kButtonWidth);
    // Replaces the tool tip that addDropDown copied from actRefresh.
    tbtRefresh->setToolTip(QString::fromUtf8("Обновить"));
    sizeButtons(ToolBar3);
    ToolButton49->setFixedSize(kButtonWidth, kButtonHeight);
    tbtRefresh->setFixedSize(kButtonWidth + kDropDownExtra, kButtonHeight);

    ViewPanel = new QFrame;
    ViewPanel->setObjectName(QStringLiteral("ViewPanel"));
    ViewPanel->setFixedHeight(94);
    ViewPanel->setAutoFillBackground(true);
    // White is set as the Window role, which is what the automatic background fill paints.
    QPalette white = ViewPanel->palette();
    white.setColor(QPalette::Window, Qt::white);
    ViewPanel->setPalette(white);
    // Matches the button's unchecked start. The toggled signal comes only on a change, so a panel
    // left visible here would stay so until the button was switched on and off.
    ViewPanel->hide();
    connect(ToolButton49, &QToolButton::toggled, ViewPanel, &QWidget::setVisible);

    DBGrid1 = new QTableView;
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    QVBoxLayout* layout = pageLayout(TabSheet4);
    layout->addWidget(ToolBar3);
    layout->addWidget(ViewPanel);
    layout->addWidget(DBGrid1, 1);
}

// This bar uses 41 pixel buttons instead of kButtonWidth; sizeButtons picks that up from the bar's
// property.
void TfMain::createSqlPage() {
    ToolBar4 = newToolBar(QStringLiteral("ToolBar4"), 41);
    ToolBar4->addActions({actSaveSQLText, actOpenSQLText, actClearSQLText});
    sizeButtons(ToolBar4);
    MemoSQL = new TStatementEdit(kMaxStatementBytes);
    MemoSQL->setObjectName(QStringLiteral("MemoSQL"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(16);
    MemoSQL->setFont(f);
    // Gives the editor a complete statement to start from, so it is not empty when the page is
    // first opened.
    MemoSQL->setPlainText(QStringLiteral("select * from words"));
    Panel2 = new QFrame;
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(41);
    btApplySQL = new QPushButton(QString::fromUtf8("Применить"), Panel2);
    btApplySQL->setObjectName(QStringLiteral("btApplySQL"));
    // Placed by hand, as the panel has no layout: 8 above plus 25 of button leaves 8 below in the
    // panel's 41 pixels. A change of the panel's height needs new numbers here.
    btApplySQL->setGeometry(8, 8, 120, 25);
    connect(btApplySQL, &QPushButton::clicked, actApplySQL, &QAction::trigger);
    QVBoxLayout* layout = pageLayout(TabSheet11);
    layout->addWidget(ToolBar4);
    layout->addWidget(MemoSQL, 1);
    layout->addWidget(Panel2);
}

void TfMain::createStatPage() {
    ToolBar5 = newToolBar(QStringLiteral("ToolBar5"), kButtonWidth);
    ToolBar5->addAction(actGetStat);
    sizeButtons(ToolBar5);
    lbStat = new QListWidget;
    lbStat->setObjectName(QStringLiteral("lbStat"));
    // This holder and StatCoveragePlace stay empty here; they reserve their share of the page.
    StatSchedulePlace = new QWidget;
    StatSchedulePlace->setObjectName(QStringLiteral("StatSchedulePlace"));
    StatCoveragePlace = new QWidget;
    StatCoveragePlace->setObjectName(QStringLiteral("StatCoveragePlace"));
    QVBoxLayout* layout = pageLayout(TabSheet7);
    layout->addWidget(ToolBar5);
    // The stretch factors split the height below the tool bar 1 to 2: with 600 pixels left, the
    // row with list and coverage gets about 200 and the schedule about 400, as far as minimum
    // sizes allow. Within the row both halves are equal.
    auto* top = new QHBoxLayout;
    top->addWidget(lbStat, 1);
    top->addWidget(StatCoveragePlace, 1);
    layout->addLayout(top, 1);
    layout->addWidget(StatSchedulePlace, 2);
}

// The first two panels sit on the left, where a temporary status message would cover them. SBDue
// is added as a permanent widget, so it stays at the right and remains visible during such a
// message.
void TfMain::createStatusBar() {
    QStatusBar* sb = statusBar();
    sb->setObjectName(QStringLiteral("SB"));
    sb->setSizeGripEnabled(false);
    sb->setStyleSheet(QStringLiteral("QStatusBar::item { border: none; }"));
    SBPanel0 = new QLabel(sb);
    SBPanel0->setObjectName(QStringLiteral("SBPanel0"));
    // Fixed widths keep the next panel from moving whenever this text changes.
    SBPanel0->setFixedWidth(500);
    SBPanel1 = new QLabel(sb);
    SBPanel1->setObjectName(QStringLiteral("SBPanel1"));
    SBPanel1->setFixedWidth(160);
    sb->addWidget(SBPanel0);
    sb->addWidget(SBPanel1);
    SBDue = new QLabel(sb);
    SBDue->setObjectName(QStringLiteral("SBDue"));
    sb->addPermanentWidget(SBDue);
}

// The menu bar's height depends on font and style, so it is asked for at run time: a hint of 22
// gives 1016 by 602. Call it after createMenus, since an empty bar reports a different height.
QSize TfMain::DesignSize() const {
    return QSize(kDesignClientWidth, kDesignClientHeight + menuBar()->sizeHint().height());
}
