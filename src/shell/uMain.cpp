#include "uMain.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/ib/IBX.h"
#include "platform/sapi/SpVoice.h"
#include "platform/textfile/TextFile.h"
#include "store/uDM.h"
#include "uControls.h"
#include "uGlobals.h"
#include "uHelp.h"
#include "uJobMark.h"
#include "uKillVistaColors.h"
#include "uLanguage.h"
#include "uLog.h"
#include "uMainLanguage.h"
#include "uMyMessage.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyleOptionTab>
#include <QTableView>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kDesignClientWidth = 1016;
constexpr int kDesignClientHeight = 580;
constexpr int kButtonHeight = 38;
constexpr int kButtonWidth = 39;
constexpr int kDropDownExtra = 14; // room for the drop-down arrow

QIcon themeIcon(const char* name) {
    return QIcon::fromTheme(QLatin1String(name));
}

QFont tahoma() {
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    return f;
}

QFont timesPx(int px) {
    QFont f(QStringLiteral("Times New Roman"));
    f.setPixelSize(px);
    return f;
}

void setLabelColor(QLabel* l, const QColor& c) {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c);
    l->setPalette(p);
}

} // namespace

// ---------------------------------------------------------------- tabs

TOwnTabBar::TOwnTabBar(bool outer, int tabLength, QWidget* parent)
    : QTabBar(parent), outer_(outer), tabLength_(tabLength) {
    setExpanding(false);
    setDrawBase(false);
    setFocusPolicy(Qt::NoFocus); // the page controls are not tab stops
}

QSize TOwnTabBar::tabSizeHint(int index) const {
    const QSize base = QTabBar::tabSizeHint(index);
    const int thickness = fontMetrics().height() + 8;
    if (outer_)
        return QSize(thickness, tabLength_);
    return QSize(tabLength_, std::max(base.height(), thickness));
}

void TOwnTabBar::paintEvent(QPaintEvent* e) {
    if (!OwnerDraw) {
        QTabBar::paintEvent(e);
        return;
    }
    QPainter p(this);
    for (int i = 0; i < count(); ++i) {
        QRect r = tabRect(i);
        const bool selected = i == currentIndex();
        QStyleOptionTab opt;
        initStyleOption(&opt, i);
        opt.text.clear();
        opt.icon = QIcon();
        style()->drawControl(QStyle::CE_TabBarTabShape, &opt, &p, this);
        // The own colour fills the tab; the selected one keeps the style's raised edge.
        const QRect fill = r.adjusted(2, 2, selected ? -1 : -2, selected ? -1 : -2);
        p.fillRect(fill, OwnColor());
        p.setPen(Qt::black);
        p.setFont(font());
        const QString text = QString(tabText(i)).remove(QLatin1Char('&'));
        if (outer_) {
            // Upwards from near the bottom-left of the tab.
            p.save();
            p.setClipRect(r);
            p.translate(r.left() + 4 + fontMetrics().ascent(), r.bottom() - 5);
            p.rotate(-90);
            p.drawText(0, 0, text);
            p.restore();
        } else {
            const QFontMetrics fm(font());
            const int x = r.center().x() - fm.horizontalAdvance(text) / 2;
            const int y = r.center().y() - fm.height() / 2;
            p.drawText(QRect(x, y, fm.horizontalAdvance(text) + 1, fm.height()),
                       Qt::AlignLeft | Qt::AlignTop, text);
        }
    }
}

TPageControl::TPageControl(bool outer, int tabLength, QWidget* parent) : QTabWidget(parent) {
    tabs_ = new TOwnTabBar(outer, tabLength, this);
    setTabBar(tabs_);
    setTabPosition(outer ? QTabWidget::West : QTabWidget::North);
    setFocusPolicy(Qt::NoFocus);
    setDocumentMode(false);
}

void TPageControl::SetOwnerDraw(bool on) {
    tabs_->OwnerDraw = on;
    tabs_->update();
}

// ---------------------------------------------------------------- construction

TfMain::TfMain(const PageInstaller& installPages, QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("fMain"));
    setFont(tahoma());
    setAttribute(Qt::WA_DeleteOnClose, false);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &TfMain::Timer1Timer);
    DelayTimer = new QTimer(this);
    DelayTimer->setObjectName(QStringLiteral("DelayTimer"));
    DelayTimer->setInterval(50);
    Timer4 = new QTimer(this);
    Timer4->setObjectName(QStringLiteral("Timer4"));
    Timer4->setInterval(10);
    connect(Timer4, &QTimer::timeout, this, [this] {
        Timer4->stop();
        if (DM && !DM->SetEmpty())
            actNextWord->trigger();
    });

    OD = {false, QStringLiteral("text files (*.txt)|*.txt|all files (*.*)|*.*"), {}, {}};
    ODSet = {false, QStringLiteral("set files (*.cds)|*.cds|All files (*.*)|*.*"), {}, {}};
    SDSet = {true, QStringLiteral("set files (*.cds)|*.cds|All files (*.*)|*.*"), {}, {}};
    SDTxt = {true, QStringLiteral("txt files (*.txt)|*.txt|All files (*.*)|*.*"), {}, {}};
    ODCsv = {false, QStringLiteral("csve files (*.csve)|*.csve"), {}, {}};
    SDExport = {true, QStringLiteral("csve files (*.csve)|*.csve|All files (*.*)|*.*"), {}, {}};
    ODCsv3 = {false, QStringLiteral("csv3 files (*.csv3)|*.csv3"), {}, {}};
    SDExport3Col = {true,
                    QStringLiteral("csv3 files (*.csv3)|*.csv3|csv files (*.csv)|*.csv|All files "
                                   "(*.*)|*.*"),
                    {},
                    {}};

    createActions();
    createMenus();
    createPages();
    createStatusBar();
    if (installPages)
        installPages(this);
    // The design height is also the smallest the window may get.
    setMinimumSize(624, DesignSize().height());
    FormCreate();
}

TfMain::~TfMain() {
    FormDestroy();
    // The pages go while this is still a whole TfMain: once QWidget's destructor
    // deletes the widgets, their last events would reach the pages' filters, which
    // read the widgets through this window.
    for (auto it = pages_.rbegin(); it != pages_.rend(); ++it)
        delete it->data();
}

void TfMain::AdoptPage(QObject* page) {
    page->setParent(this);
    pages_.append(page);
}

void TfMain::createActions() {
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
    actCopyWordToBuffer->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_1));
    actCopyTransToBuffer->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_2));
    // Their work (word files, collection and learned lists from files, printing, the
    // maintenance window) is not in the program yet.
    for (QAction* a : {actExportToCSV, actExroptToCSVWithParams, actExportToCSV3, actImportFromCsv,
                       actImportEdits, actImport3Col, actDeleteAll, actAddWordsToTheme1,
                       actAddWordsToTheme2, actAddWordsToTheme3, actLoadLearnedFromFile,
                       actRemoveAllLerntMarks, actPrint, actImpInfoShow})
        MarkPending(a);
    connect(actQuit, &QAction::triggered, this, &TfMain::actQuitExecute);
    connect(actHelp, &QAction::triggered, this, &TfMain::actHelpExecute);
    connect(actShowLog, &QAction::triggered, this, &TfMain::actShowLogExecute);
}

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
    N6->addAction(actDeleteAll);
    mmiBase->addSeparator();
    N12 = mmiBase->addMenu(QString::fromUtf8("Выученные слова"));
    N12->setObjectName(QStringLiteral("N12"));
    N12->addActions({actSaveLearnedToFile, actLoadLearnedFromFile});
    N12->addSeparator();
    N12->addAction(actRemoveAllLerntMarks);
    File1->addSeparator();
    File1->addAction(actSettings);
    File1->addSeparator();
    File1->addAction(actQuit);

    mmiTemp = bar->addMenu(QStringLiteral("Temp"));
    mmiTemp->setObjectName(QStringLiteral("mmiTemp"));
    mmiTemp->addActions({actImpInfoShow, actMarkAllAsLearned, actShowLog});
    mmiTemp->menuAction()->setVisible(false);

    mmiHelp = bar->addMenu(QString::fromUtf8("&Помощь"));
    mmiHelp->setObjectName(QStringLiteral("mmiHelp"));
    mmiHelp->addAction(actHelp);
    mmiHelp->addSeparator();
    mmiHelp->addAction(actAbout);

    const auto popup = [this](const char* name) {
        auto* m = new QMenu(this);
        m->setObjectName(QLatin1String(name));
        return m;
    };
    // Menus of the word list grid; which one shows depends on the column.
    const auto wordListItems = [this](QMenu* m) {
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
    StatusFilterGroup->setExclusive(true);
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
    pmiUnLernedOnly->setChecked(true);
}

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

// Gives the tool bar's action buttons the design size once they exist.
static void sizeButtons(QToolBar* bar) {
    const int width = bar->property("buttonWidth").toInt();
    for (QAction* a : bar->actions()) {
        if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a))) {
            // Tool buttons never take the focus, so page keys (arrows, Enter) reach
            // their actions.
            b->setFocusPolicy(Qt::NoFocus);
            if (b->popupMode() == QToolButton::MenuButtonPopup)
                b->setFixedSize(width + kDropDownExtra, kButtonHeight);
            else
                b->setFixedSize(width, kButtonHeight);
        }
    }
}

QToolButton* TfMain::addDropDown(QToolBar* bar, const QString& name, QAction* action, QMenu* menu,
                                 int) {
    auto* b = new QToolButton(bar);
    b->setObjectName(name);
    b->setFocusPolicy(Qt::NoFocus);
    b->setPopupMode(QToolButton::MenuButtonPopup);
    b->setIconSize(QSize(32, 32));
    b->setMenu(menu);
    if (action) {
        b->setIcon(action->icon());
        b->setToolTip(action->toolTip());
    }
    bar->addWidget(b);
    return b;
}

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

static QWidget* newPage(const char* name) {
    auto* w = new QWidget;
    w->setObjectName(QLatin1String(name));
    return w;
}

static QVBoxLayout* pageLayout(QWidget* page, int l = 0, int t = 0, int r = 0, int b = 0) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(l, t, r, b);
    layout->setSpacing(0);
    return layout;
}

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

    createTrainerPage();
    createSetPage();
    createWordListPage();
    createSqlPage();
    createStatPage();

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("Central"));
    pageLayout(central, 3, 3, 3, 3)->addWidget(PageControl1);
    setCentralWidget(central);

    for (TPageControl* pc : {PageControl1, PageControl2, PageControl3, PageControl4})
        connect(pc, &QTabWidget::currentChanged, this, &TfMain::PageControl1Change);
}

void TfMain::createTrainerPage() {
    ToolBar2 = newToolBar(QStringLiteral("ToolBar2"), kButtonWidth);
    ToolBar2->addActions(
        {actPrevWord, actFirstWord, actSecondWord, actNextWord, actPlaySoundOneTime});
    ToolButton18 = addDropDown(ToolBar2, QStringLiteral("ToolButton18"), actEditWordFromSet,
                               PopupMenu4, kButtonWidth);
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
    connect(ToolButton25, &QToolButton::clicked, this, [this] { SetWordStatusFilter(1); });
    sizeButtons(ToolBar2);
    for (QToolButton* b : {ToolButton18, ToolButton25})
        b->setFixedSize(kButtonWidth + kDropDownExtra, kButtonHeight);
    for (QToolButton* b : {tbtSequence, tbtAudio1, tbtAudio2})
        b->setFixedSize(kButtonWidth, kButtonHeight);

    playPanel = new QFrame;
    playPanel->setObjectName(QStringLiteral("playPanel"));
    playPanel->setAutoFillBackground(true);
    const auto trainerLabel = [this](const char* name, int px, const QColor& color) {
        auto* l = new QLabel(playPanel);
        l->setObjectName(QLatin1String(name));
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        l->setAttribute(Qt::WA_TranslucentBackground);
        l->setFont(timesPx(px));
        setLabelColor(l, color);
        return l;
    };
    lbWord = trainerLabel("lbWord", 48, QColor(117, 82, 70));
    lbTranskr = trainerLabel("lbTranskr", 48, QColor(0, 128, 128));
    lbWelcome = trainerLabel("lbWelcome", 25, QColor(35, 114, 209));
    lbWord->hide();
    lbTranskr->hide();
    // The trainer places the labels itself (their heights follow the text).
    lbWelcome->setContentsMargins(20, 20, 20, 20);
    lbWelcome->setGeometry(0, 0, 600, 200);

    QVBoxLayout* layout = pageLayout(TabSheet5);
    layout->addWidget(ToolBar2);
    layout->addWidget(playPanel, 1);
}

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
    connect(DBGrid2, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu2->popup(DBGrid2->viewport()->mapToGlobal(p)); });
    QVBoxLayout* layout = pageLayout(TabSheet2);
    layout->addWidget(ToolBar1);
    layout->addWidget(DBGrid2, 1);
}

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
    tbtRefresh->setToolTip(QString::fromUtf8("Обновить"));
    sizeButtons(ToolBar3);
    ToolButton49->setFixedSize(kButtonWidth, kButtonHeight);
    tbtRefresh->setFixedSize(kButtonWidth + kDropDownExtra, kButtonHeight);

    ViewPanel = new QFrame;
    ViewPanel->setObjectName(QStringLiteral("ViewPanel"));
    ViewPanel->setFixedHeight(94);
    ViewPanel->setAutoFillBackground(true);
    QPalette white = ViewPanel->palette();
    white.setColor(QPalette::Window, Qt::white);
    ViewPanel->setPalette(white);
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

void TfMain::createSqlPage() {
    ToolBar4 = newToolBar(QStringLiteral("ToolBar4"), 41);
    ToolBar4->addActions({actSaveSQLText, actOpenSQLText, actClearSQLText});
    sizeButtons(ToolBar4);
    MemoSQL = new TStatementEdit(kMaxStatementBytes);
    MemoSQL->setObjectName(QStringLiteral("MemoSQL"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(16);
    MemoSQL->setFont(f);
    MemoSQL->setPlainText(QStringLiteral("select * from words"));
    Panel2 = new QFrame;
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(41);
    btApplySQL = new QPushButton(QString::fromUtf8("Применить"), Panel2);
    btApplySQL->setObjectName(QStringLiteral("btApplySQL"));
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
    QVBoxLayout* layout = pageLayout(TabSheet7);
    layout->addWidget(ToolBar5);
    layout->addWidget(lbStat, 1);
}

void TfMain::createStatusBar() {
    QStatusBar* sb = statusBar();
    sb->setObjectName(QStringLiteral("SB"));
    sb->setSizeGripEnabled(false);
    sb->setStyleSheet(QStringLiteral("QStatusBar::item { border: none; }"));
    SBPanel0 = new QLabel(sb);
    SBPanel0->setObjectName(QStringLiteral("SBPanel0"));
    SBPanel0->setFixedWidth(500);
    SBPanel1 = new QLabel(sb);
    SBPanel1->setObjectName(QStringLiteral("SBPanel1"));
    SBPanel1->setFixedWidth(160);
    sb->addWidget(SBPanel0);
    sb->addWidget(SBPanel1);
}

QSize TfMain::DesignSize() const {
    return QSize(kDesignClientWidth, kDesignClientHeight + menuBar()->sizeHint().height());
}

// ---------------------------------------------------------------- lifecycle

void TfMain::FormCreate() {
    SpeechOn = false;
    NextWord = TNextWord{};
    CurrentWordN = -1;
    WelcomeShown = false;
    ImportIsRunning = false;
    runningJobs_ = 0;
    setWindowTitle(QStringLiteral("Lexaro"));
    OwnDrawLook = IsVistaFamily();
    for (TPageControl* pc : {PageControl1, PageControl2, PageControl3, PageControl4})
        pc->SetOwnerDraw(OwnDrawLook);
    {
        // Selecting first pages must not run the page handler before the frame is set.
        const QSignalBlocker b1(PageControl1), b2(PageControl2), b3(PageControl3), b4(PageControl4);
        PageControl3->setCurrentIndex(0);
        PageControl4->setCurrentIndex(0);
        PageControl2->setCurrentIndex(0);
        PageControl1->setCurrentIndex(0);
    }
    ClearDisplays();
    if (OwnDrawLook) {
        KillColorsAll();
        for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(Panel2),
                           static_cast<QWidget*>(statusBar())}) {
            QPalette p = w->palette();
            p.setColor(QPalette::Window, OwnColor());
            w->setPalette(p);
            w->setAutoFillBackground(true);
        }
    }
    QPalette white = playPanel->palette();
    white.setColor(QPalette::Window, Qt::white);
    playPanel->setPalette(white);
    {
        const QSignalBlocker b1(PageControl1), b3(PageControl3), b4(PageControl4);
        PageControl1->setCurrentIndex(0);
        PageControl3->setCurrentIndex(0);
        PageControl4->setCurrentIndex(0);
    }
    FindVoices();
    LoadSettings();
    ApplyQtTranslations(QtLocaleOfLanguage(0)); // as the built-in texts, until a file replaces them
    ApplyLanguage(ProgramSettings.Language);
    ApplyPageShortcuts();
    WarmUpSpeech();
    Timer1->start();
}

void TfMain::ClearDisplays() {
    for (QLabel* l : {lbWord, lbTranskr, lbWelcome, LabelWord, LabelTransk, LabelTransl, LabelVerb2,
                      LabelTransk2, LabelVerb3, LabelTransk3})
        if (l)
            l->clear();
    // Grid columns beyond the first seven (and the set's hidden and N) are hidden
    // by the grids' models when they are attached.
}

void TfMain::Timer1Timer() {
    Timer1->stop();
    TResult r;
    if (DM) {
        r = DM->ConnectToDataBase();
        if (!r.Ok)
            ShowMyMessage(this, ConnectFailureText(r));
    }
    ShowStartNotes();
    if (DM)
        emit StoreConnected(r.Ok);
    // The exercise is reloaded here once the exercise pages exist.
}

void TfMain::ShowStartNotes() {
    // The window is shown by now; its frame is known, so it is fitted again.
    FitIntoScreen();
    if (!ProgramDirWritable()) {
        ShowMyMessage(this, SharedTexts.ReadOnlyFolder + QLatin1Char('\n') +
                                QDir::toNativeSeparators(ProgramDir()));
        return;
    }
    // Notes of jobs the last close stopped, and of jobs a crash cut off, shown once.
    // A copy that did not get the base leaves the marks to the copy that has it.
    QStringList notes;
    if (textfile::ReadLines(StoppedJobFileName(), notes))
        QFile::remove(StoppedJobFileName());
    if (DM && DM->Connected())
        notes << CutOffJobsNote();
    notes.removeAll(QString());
    if (!notes.isEmpty())
        ShowMyMessage(this, notes.join(QLatin1Char('\n')));
}

void TfMain::ReportUnsavedFiles() {
    UnsavedFiles.removeDuplicates();
    if (UnsavedFiles.isEmpty())
        return;
    QStringList lines{SharedTexts.NotSaved};
    for (const QString& f : std::as_const(UnsavedFiles))
        lines << QDir::toNativeSeparators(f);
    UnsavedFiles.clear();
    ShowMyMessage(nullptr, lines.join(QLatin1Char('\n'))); // not shown while terminating
}

void TfMain::closeEvent(QCloseEvent* e) {
    // The first tick must not connect and start the exercise once the close began.
    Timer1->stop();
    // A running job finishes its line first, so the exercise and the base it writes
    // are whole when the exercise is saved and the store goes away.
    if (OnStopJobs)
        OnStopJobs();
    DoWriteWordSet();
    e->accept();
}

void TfMain::ShowWelcomeMessage() {
    if (!DM || DM->SetEmpty()) {
        lbWelcome->setText(SharedTexts.NoExercise);
        wMessg = 20;
        lbWelcome->show();
        if (OnLayoutWelcome)
            OnLayoutWelcome();
        return;
    }
    if (WelcomeShown) {
        Timer4->start();
        return;
    }
    lbWelcome->setText(SharedTexts.Welcome);
    wMessg = 19;
    lbWelcome->show();
    WelcomeShown = true;
    if (OnLayoutWelcome)
        OnLayoutWelcome();
}

void TfMain::doNext() {
    if (OnDoNext)
        OnDoNext();
}

void TfMain::DoWriteWordSet() {
    if (OnDoWriteWordSet)
        OnDoWriteWordSet();
}

void TfMain::ReloadLastSet() {
    if (OnReloadLastSet)
        OnReloadLastSet();
}

void TfMain::FormDestroy() {
    SaveSettings();
}

// Jobs nest: several jobs reload the exercise at their end, and that reload is a
// job of its own that outlives them. The flag stays up until the last one ends.
void TfMain::ImportProcessOn() {
    ++runningJobs_;
    ImportIsRunning = true;
    emit ImportStateChanged();
}

void TfMain::ImportProcessOff() {
    if (runningJobs_ > 0)
        --runningJobs_;
    ImportIsRunning = runningJobs_ > 0;
    emit ImportStateChanged();
}

void TfMain::ShowMyDoneMessage() {
    QThread::msleep(100);
    ShowMyDone(this);
}

void TfMain::RefreshList() {
    if (DM)
        DM->RefreshTable(-1, QString(), QString());
}

void TfMain::SetStatusText(const QString& text) {
    SBPanel0->setText(text);
}

void TfMain::ProgressShow() {
    if (!prBar_) {
        QStatusBar* sb = statusBar();
        auto* bar = new QProgressBar(sb);
        bar->setObjectName(QStringLiteral("PrBar"));
        bar->setTextVisible(false);
        QPalette p = bar->palette();
        p.setColor(QPalette::Highlight, Qt::blue);
        bar->setPalette(p);
        const int top = 3;
        bar->setGeometry(SBPanel0->width() + 3, top, SBPanel1->width(), sb->height() - top - 3);
        prBar_ = bar;
    }
    prBar_->setRange(0, 100);
    prBar_->setValue(0);
    prBar_->show();
}

void TfMain::ProgressMax(int max) {
    if (prBar_)
        prBar_->setMaximum(std::max(max, 1));
}

void TfMain::ProgressPos(int pos) {
    if (prBar_)
        prBar_->setValue(pos);
}

void TfMain::ProgressHide() {
    if (prBar_) {
        prBar_->setValue(0);
        delete prBar_;
    }
}

void TfMain::AddLogLine(const QString& line) {
    if (fLog)
        fLog->AddLine(line);
}

void TfMain::ShowLog() {
    if (!fLog || Terminating)
        return;
    // A report must be seen: in front, beside the main window.
    fLog->ShowBeside(this);
}

bool TfMain::EnsureConnected() {
    if (!DM)
        return false;
    const TResult r = DM->ConnectToDataBase();
    if (r.Ok)
        return true;
    ShowMyMessage(this, ConnectFailureText(r));
    return false;
}

QString TfMain::ConnectFailureText(const TResult& r) const {
    const QString why = BaseFaultSentence(DM ? DM->LastFault() : TBaseFault::Other);
    // The user's sentence first; the engine's own text below it for whoever helps.
    return why + QStringLiteral("\n\n") + r.eMessage;
}

void TfMain::actQuitExecute() {
    close();
}

void TfMain::actHelpExecute() {
    const QString name = HelpFileName();
    if (!name.isEmpty())
        THelpWindow::ShowHelp(this, name);
    else
        ShowMyMessage(this, QStringLiteral("Help.htm ") + SharedTexts.HelpNotFound);
}

void TfMain::actShowLogExecute() {
    if (fLog) {
        fLog->ShowBeside(this);
        fLog->activateWindow();
    }
}

// ---------------------------------------------------------------- voices

void TfMain::FindVoices() {
    TwoLanguages.native = -1;
    TwoLanguages.target = -1;
    QStringList languages;
    for (const TVoiceInfo& v : TSpVoice::GetVoices())
        languages << v.Language;
    TwoLanguages.native = FindVoiceByLanguage(languages, 419);
    TwoLanguages.target = FindVoiceByLanguage(languages, 409);
    TwoLanguages.lsequence = VoiceLanguageSignature(languages);
}

void TfMain::WarmUpSpeech() {
    // Loading the engine's data once now keeps the first spoken word quick.
    QThreadPool::globalInstance()->start([] { TSpVoice::WarmUp(); });
}

// ---------------------------------------------------------------- settings

int TfMain::WordStatusFilter() const {
    if (pmiUnLernedOnly->isChecked())
        return 1;
    if (pmiLernedOnly->isChecked())
        return 2;
    return 3;
}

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

void TfMain::applyMainSettingsToControls() {
    tbtSequence->setChecked(MainSettings.sequence);
    tbtAudio1->setChecked(MainSettings.audio1);
    tbtAudio2->setChecked(MainSettings.audio2);
    ToolButton49->setChecked(MainSettings.ipanel);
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

static TFontParams designFont(const QLabel* l) {
    TFontParams f;
    f.Name = l->font().family();
    f.Size = 36; // the labels' design size, 48 pixels
    f.Color = ColorToInt(l->palette().color(QPalette::WindowText));
    f.isBold = false;
    f.isItalic = false;
    return f;
}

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
    FirstRun = MainSettings.rtf;
    applyMainSettingsToControls();
    emit SettingsLoaded();
    ApplyTrainerLook();
}

void TfMain::SaveSettings() {
    TIniFile ini(SettingsFileName());
    if (!isMaximized()) {
        TWindowPosition p;
        p.Left = x();
        p.Top = y();
        p.Width = width();
        p.Height = height();
        WritePosition(ini, p);
    } else {
        WriteMaximized(ini, true);
    }
    readControlsIntoMainSettings();
    emit SettingsSaving();
    WriteMainSection(ini, MainSettings, ProgramSettings, TwoLanguages.lsequence);
    QString error;
    if (!ini.UpdateFile(&error)) {
        qWarning("settings not written: %s", qPrintable(error));
        UnsavedFiles << SettingsFileName();
    }
}

QMargins TfMain::frameMargins() const {
    // Sizes and places are of the frame; before the window is shown it has none.
    return QMargins(geometry().left() - frameGeometry().left(),
                    geometry().top() - frameGeometry().top(),
                    frameGeometry().right() - geometry().right(),
                    frameGeometry().bottom() - geometry().bottom());
}

void TfMain::FitIntoScreen() {
    if (isMaximized())
        return; // the window system places it; its normal place was fitted on load
    FitIntoScreen(QRect(frameGeometry().topLeft(), size()));
}

void TfMain::FitIntoScreen(const QRect& wanted) {
    const QMargins frame = frameMargins();
    const QRect fitted = ::FitIntoScreen(QRect(wanted.topLeft(), wanted.size().grownBy(frame)),
                                         minimumSize().grownBy(frame));
    move(fitted.topLeft());
    resize(fitted.size().shrunkBy(frame));
}

void TfMain::ApplyTrainerLook() {
    QPalette p = playPanel->palette();
    p.setColor(QPalette::Window, ColorFromInt(ProgramSettings.FonColor));
    playPanel->setPalette(p);
    const auto apply = [](QLabel* l, const TFontParams& fp) {
        QFont f(fp.Name);
        f.setPointSize(std::max<int>(1, fp.Size));
        f.setBold(fp.isBold);
        f.setItalic(fp.isItalic);
        l->setFont(f);
        setLabelColor(l, ColorFromInt(fp.Color));
    };
    apply(lbWord, ProgramSettings.TeFont);
    apply(lbTranskr, ProgramSettings.TrFont);
}

// ---------------------------------------------------------------- language

void TfMain::ApplyLanguage(int language) {
    // Where the system locale gives no collation, the word list sorts by the
    // rules of the interface language.
    SetFallbackCollationLocale(InterfaceLocale(language));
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
    if (fLog)
        fLog->setWindowTitle(SharedTexts.LogCaption);
    ApplyQtTranslations(QtLocaleOfLanguage(language));
    if (wMessg == 19)
        lbWelcome->setText(SharedTexts.Welcome);
    else if (wMessg == 20)
        lbWelcome->setText(SharedTexts.NoExercise);
    if (wMessg != 0 && OnLayoutWelcome)
        OnLayoutWelcome();
    emit LanguageApplied();

    QStringList stat;
    ReadLanguageSectionFromLines(lines, QStringLiteral("<stat>"), stat);
    if (stat.isEmpty())
        return;
    for (int i = 0; i < stat.size() && i < SharedTexts.Stat.size(); ++i)
        SharedTexts.Stat[i] = stat[i];

    QStringList dialogs;
    ReadLanguageSectionFromLines(lines, QStringLiteral("<dialogs>"), dialogs);
    if (dialogs.isEmpty())
        return;
    SharedTexts.OpenTitle = dialogs[0];
    if (dialogs.size() > 1)
        SharedTexts.SaveTitle = dialogs[1];
}

void TfMain::ApplySearchLanguage() {
    // Re-applied to an open search window once it exists.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("TfSearch"))
            QMetaObject::invokeMethod(w, "ApplyLanguage");
}

// ---------------------------------------------------------------- page shortcuts

void TfMain::PageControl1Change() {
    ApplyPageShortcuts();
}

void TfMain::ApplyPageShortcuts() {
    for (QAction* a : Actions)
        if (a != actCopyWordToBuffer && a != actCopyTransToBuffer)
            a->setShortcuts({});

    const auto key = [](QAction* a, QList<QKeySequence> keys) { a->setShortcuts(keys); };
    const bool exercise = PageControl1->currentIndex() == 0;
    const bool base = PageControl1->currentIndex() == 1;
    if (exercise && PageControl3->currentWidget() == TabSheet5) {
        key(actNextWord, {Qt::Key_Right});
        key(actPrevWord, {Qt::Key_Left});
        key(actFirstWord, {Qt::Key_Up});
        key(actSecondWord, {Qt::Key_Down});
        key(actPlaySoundOneTime, {Qt::Key_Return, Qt::Key_Enter});
        key(actMarkAsLearnedInSet, {QKeySequence(Qt::CTRL | Qt::Key_L)});
        key(actEditWordFromSet, {Qt::Key_F4});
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
        key(actSaveSQLText, {QKeySequence(Qt::CTRL | Qt::Key_S)});
        key(actOpenSQLText, {QKeySequence(Qt::CTRL | Qt::Key_O)});
    }
}
