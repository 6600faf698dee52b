/*
 * Drives the word list: it shows the rows of DM->cdsWords in a grid, repeats the current row in an
 * info panel and connects the commands that read or change words. The cursor of that shared data
 * set decides which word a command means. A change to a single existing word first compares the
 * row with the store, then writes through DM and reloads the list; the cursor move that follows
 * refreshes the panel and the enabled actions. Plain refresh, filters, the SQL page and the query
 * constructor differ mainly in the statement they hand to RefreshTable. InstallBrowser builds the
 * page and plugs the constructor into it through SelectTextSource, which the page tests before
 * calling.
 */
#include "uWordList.h"

#include "About.h"
#include "uConstructor.h"
#include "uSearch.h"
#include "uWord.h"

#include "platform/dataset/DataSetModel.h"
#include "platform/textfile/TextFile.h"
#include "store/uDM.h"
#include "uControls.h"
#include "uGlobals.h"
#include "uJobHost.h"
#include "uMyMessage.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The first two colours mark a learned row that is current while the grid has the focus; the third
// is the background of other learned rows, which keep the normal text colour.
const QColor kLearnedFocusedText(255, 255, 0);
const QColor kLearnedFocusedBackground(255, 125, 190);
const QColor kLearnedBackground(208, 249, 193);
const QColor kInactiveCaptionText(67, 78, 84);

// The size is in pixels, not points, because the info panel places its labels at fixed pixel
// positions: 21-pixel text has to fit labels 28 pixels high whatever the screen's resolution.
QFont timesPx(int px) {
    QFont f(QStringLiteral("Times New Roman"));
    f.setPixelSize(px);
    return f;
}

} // namespace

// ---------------------------------------------------------------- pure helpers

std::optional<TCellColors> LearnedCellColors(const QVariant& hidden, bool focusedRow) {
    // Null, a value that is not a number and a number other than 1 all mean "not learned",
    // answered with no colours so that the caller paints the cell normally. The order of the tests
    // matters: toInt sets ok, so !ok has to be read after it.
    bool ok = false;
    if (hidden.isNull() || hidden.toInt(&ok) != 1 || !ok)
        return std::nullopt;
    if (focusedRow)
        return TCellColors{kLearnedFocusedText, kLearnedFocusedBackground};
    return TCellColors{QApplication::palette().color(QPalette::WindowText), kLearnedBackground};
}

// Splits the free width between two columns and keeps one pixel of each for its grid line, so the
// results add up to freeWidth - 2 however the half is rounded. For 300 the half is 150 and both
// columns get 149. At 65 or less there is no result, and the caller leaves the widths as they are.
std::optional<std::pair<int, int>> FitPairWidths(int freeWidth) {
    if (freeWidth <= 65)
        return std::nullopt;
    const int half = RoundHalfEven(freeWidth * 0.5);
    return std::make_pair(half - 1, freeWidth - half - 1);
}

// Stretches two columns over the width the others leave free. Take a grid 801 wide without a row
// header, a 17-pixel scroll bar and five other columns of 80, 70, 70, 70 and 70: the others take
// 365 with their grid lines, the reserve is 18, so 418 remain and both columns become 208 wide.
void FitColumnPair(QTableView* grid, const QString& first, const QString& second) {
    auto* model = grid->model();
    if (!model)
        return;
    const int bar = grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Room for the vertical scroll bar is kept even while it is not showing, so its appearance
    // does not cover the last column. With a row header the reserve is doubled, to leave space for
    // the header too.
    const int reserve = !grid->verticalHeader()->isHidden() ? 2 * bar + 2 : bar + 1;
    const auto fieldOf = [&](int c) {
        // The field name identifies a column independently of the language of its title. A model
        // of another type has no field names, so its header text is compared instead.
        auto* dm = qobject_cast<TDataSetModel*>(model);
        return dm ? dm->ColumnField(c) : model->headerData(c, Qt::Horizontal).toString();
    };
    int others = 0, firstCol = -1, secondCol = -1;
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString f = fieldOf(c);
        const bool isFirst = f.compare(first, Qt::CaseInsensitive) == 0;
        const bool isSecond = f.compare(second, Qt::CaseInsensitive) == 0;
        if (isFirst && firstCol < 0)
            firstCol = c;
        else if (isSecond && secondCol < 0)
            secondCol = c;
        // A visible column costs its width plus one pixel of grid line. A hidden one adds -1 + 1,
        // which is nothing.
        if (!isFirst && !isSecond)
            others += (grid->isColumnHidden(c) ? -1 : grid->columnWidth(c)) + 1;
    }
    // Both columns must be present. With one missing, nothing is resized, since the split would
    // leave an unused half.
    if (firstCol < 0 || secondCol < 0)
        return;
    const auto widths = FitPairWidths(grid->width() - others - reserve);
    if (!widths)
        return;
    grid->setColumnWidth(firstCol, widths->first);
    grid->setColumnWidth(secondCol, widths->second);
}

// Builds a word from whatever columns the list has. A column that is absent leaves its field at
// the default, so the result may be incomplete and is no basis for writing a word back; the
// commands below start from storedCurrentWord instead. A flag counts as set when its column holds
// exactly 1.
TeWord CurrentListWord(const TClientDataSet& list) {
    TeWord w;
    const int row = list.RecNo();
    if (const int i = list.FieldIndex(QStringLiteral("N")); i >= 0)
        w.N = list.Value(row, i).toInt();
    for (const auto& t : kWordTexts)
        if (const int i = list.FieldIndex(QLatin1String(t.column)); i >= 0)
            w.*t.field = list.AsString(row, i);
    for (const auto& f : kWordFlags)
        if (const int i = list.FieldIndex(QLatin1String(f.column)); i >= 0)
            w.*f.field = list.Value(row, i).toInt() == 1;
    return w;
}

// ---------------------------------------------------------------- painting

TLearnedRowDelegate::TLearnedRowDelegate(TClientDataSet* data, QTableView* grid)
    : QStyledItemDelegate(grid), data_(data), grid_(grid) {}

// Paints learned cells in their own colours and leaves the others to the base class. The current
// row is taken from the data set's cursor, not from the view's selection, and it stands out only
// while the grid has the focus; the event filter repaints the viewport on focus changes for that
// reason.
void TLearnedRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const bool focusedRow = grid_->hasFocus() && index.row() == data_->RecNo();
    const auto colors = LearnedCellColors(
        data_->Value(index.row(), data_->FieldIndex(QStringLiteral("hidden"))), focusedRow);
    if (!colors) {
        QStyledItemDelegate::paint(p, option, index);
        return;
    }
    // The style paints the cell as any other, with the learned colours in place of
    // the row's and the selection's: same margins, grid lines and elision.
    QStyleOptionViewItem opt(option);
    // The option is filled from the model first, because this step also sets the brush and text
    // that the lines below override. Clearing the selected and focus states afterwards keeps the
    // style from drawing its selection over the learned background.
    initStyleOption(&opt, index);
    opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    opt.backgroundBrush = colors->background;
    opt.palette.setColor(QPalette::Text, colors->text);
    opt.palette.setColor(QPalette::HighlightedText, colors->text);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, p, widget);
}

namespace {

// The list may hold any columns of a statement, so a command that writes a word
// starts from the word stored under the current row's number, and only when it is
// the word the row shows (see StoredWordOf).
std::optional<TeWord> storedCurrentWord(QWidget* owner) {
    const TClientDataSet& list = DM->cdsWords;
    return StoredWordOf(owner, *DM, list.FieldValue(QStringLiteral("N")).toInt(),
                        list.FieldValue(QStringLiteral("word")).toString());
}

} // namespace

// ---------------------------------------------------------------- the page

TWordListPage::TWordListPage(TWordListHost* host)
    : QObject(host->HostWindow()), host_(host), a_(host->Commands()), s_(host->State()),
      w_(host->WordListWidgets()) {
    // The page is a child of the host window, which deletes it. The connections below use the page
    // as context, so they end with it.
    setObjectName(QStringLiteral("WordListPage"));
    host_->AdoptPage(this);
    const QStringList& titles = SharedTexts.ColumnTitles;
    // Titles are matched by position: entry 0 belongs to "word", entry 6 to "transkript3".
    // ColumnTitles therefore needs at least seven entries in this order in every language, also
    // for the SetTitles call after a language change.
    model_ = new TDataSetModel(&DM->cdsWords,
                               {{"word", titles[0], 70},
                                {"transkript", titles[1], 80},
                                {"translated", titles[2], 100},
                                {"verb2", titles[3], 70},
                                {"transkript2", titles[4], 70},
                                {"verb3", titles[5], 70},
                                {"transkript3", titles[6], 70}},
                               this);
    model_->Attach(w_.DBGrid1);
    // A view does not take ownership of its delegate, so the grid is passed as the parent that
    // deletes it.
    w_.DBGrid1->setItemDelegate(new TLearnedRowDelegate(&DM->cdsWords, w_.DBGrid1));
    // Both objects are watched because their events differ: keys and the resize that refits the
    // columns come from the grid, while the hint is placed by the size of the viewport.
    w_.DBGrid1->installEventFilter(this);
    w_.DBGrid1->viewport()->installEventFilter(this);
    // A long load shows the wait cursor; input is dropped meanwhile.
    DM->ListBusy = [](bool busy) {
        // Override cursors form a stack in Qt, so every call with true needs one with false; a
        // missing one would leave the wait cursor on for the whole program.
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    emptyHint_ = new QLabel(SharedTexts.WordListNotLoaded, w_.DBGrid1->viewport());
    emptyHint_->setObjectName(QStringLiteral("lbWordListNotLoaded"));
    emptyHint_->setWordWrap(true);
    emptyHint_->setAlignment(Qt::AlignCenter);
    emptyHint_->setForegroundRole(QPalette::PlaceholderText);
    // The hint lies over the viewport, so mouse events must pass through it for clicks and the
    // context menu to reach the grid.
    emptyHint_->setAttribute(Qt::WA_TransparentForMouseEvents);
    emptyHint_->setVisible(!DM->cdsWords.Active());
    // Opening or closing the list resets the model, so the hint follows the list's active state
    // here and needs no call from the commands.
    connect(model_, &QAbstractItemModel::modelReset, this,
            [this] { emptyHint_->setVisible(!DM->cdsWords.Active()); });
    placeEmptyHint();
    connect(host_->Events(), &TFrameEvents::LanguageApplied, this, [this] {
        model_->SetTitles(SharedTexts.ColumnTitles);
        emptyHint_->setText(SharedTexts.WordListNotLoaded);
        placeEmptyHint();
    });
    connect(model_, &TDataSetModel::CurrentChanged, this, [this] {
        fillInfoPanel();
        UpdateActions();
    });
    connect(w_.DBGrid1, &QWidget::customContextMenuRequested, this, &TWordListPage::showGridMenu);
    // Has to run before the model next reports a cursor move, since fillInfoPanel writes to the
    // labels without testing the pointers.
    createInfoPanel();

    connect(a_.actRefresh, &QAction::triggered, this, &TWordListPage::actRefreshExecute);
    connect(w_.tbtRefresh, &QToolButton::clicked, this, &TWordListPage::actRefreshExecute);
    connect(a_.actRefreshWithFilters, &QAction::triggered, this,
            &TWordListPage::actRefreshWithFiltersExecute);
    connect(a_.actDelete, &QAction::triggered, this, &TWordListPage::actDeleteExecute);
    // The word is marked in the store first; the hook then repeats the mark in the current set.
    // The hook is tested when the action runs, not when it is connected, so it may be assigned
    // after the page has been built.
    connect(a_.actMarkAsLearned, &QAction::triggered, this, [this] {
        RunOnCurrentWord([](int n) { return DM->MarkAsLearned(n); },
                         [this](int n) {
                             if (MarkAsLearnedInSet)
                                 MarkAsLearnedInSet(n);
                         });
    });
    connect(a_.actUnMarkAsLearned, &QAction::triggered, this, [this] {
        RunOnCurrentWord([](int n) { return DM->UnMarkAsLearned(n); },
                         [this](int n) {
                             if (UnMarkAsLearnedInSet)
                                 UnMarkAsLearnedInSet(n);
                         });
    });
    const QAction* addTheme[3] = {a_.actAddWordToTheme1, a_.actAddWordToTheme2,
                                  a_.actAddWordToTheme3};
    const QAction* removeTheme[3] = {a_.actRemoveWordFromTheme1, a_.actRemoveWordFromTheme2,
                                     a_.actRemoveWordFromTheme3};
    const QAction* clearTheme[3] = {a_.actClearTheme1, a_.actClearTheme2, a_.actClearTheme3};
    const QAction* saveTheme[3] = {a_.actSaveTheme1ToFile, a_.actSaveTheme2ToFile,
                                   a_.actSaveTheme3ToFile};
    // The lambdas capture k by value, so each action keeps its own collection number, 1 to 3,
    // while the arrays are indexed from 0.
    for (uint16_t k = 1; k <= 3; ++k) {
        connect(addTheme[k - 1], &QAction::triggered, this,
                [this, k] { RunOnCurrentWord([k](int n) { return DM->AddWordToTheme(n, k); }); });
        connect(removeTheme[k - 1], &QAction::triggered, this, [this, k] {
            RunOnCurrentWord([k](int n) { return DM->RemoveWordFromTheme(n, k); });
        });
        // The explicit this-> is needed: the local arrays clearTheme and saveTheme hide the
        // methods of the same names within this function.
        connect(clearTheme[k - 1], &QAction::triggered, this, [this, k] { this->clearTheme(k); });
        connect(saveTheme[k - 1], &QAction::triggered, this, [this, k] { this->saveTheme(k); });
    }
    connect(a_.actSaveLearnedToFile, &QAction::triggered, this, &TWordListPage::saveLearned);
    connect(a_.actMarkAllAsLearned, &QAction::triggered, this, [this] {
        const TResult r = DM->MarkAllAsLearned();
        if (!r.Ok)
            ShowMyMessage(host_->HostWindow(), r.eMessage);
    });
    connect(a_.actCopyWordToBuffer, &QAction::triggered, this, [this] { copyField("word"); });
    connect(a_.actCopyTransToBuffer, &QAction::triggered, this,
            [this] { copyField("translated"); });

    // The word editor's three flows; each reloads the list on the word it stored.
    connect(a_.actNew, &QAction::triggered, this, [this] {
        const TResult r = RunNewWord(host_->HostWindow(), *DM);
        if (r.Ok && !r.wasCancel)
            RefreshAfterChange(r.N);
    });
    connect(a_.actEdit, &QAction::triggered, this, [this] {
        if (!hasCurrentWord())
            return;
        const std::optional<TeWord> current = storedCurrentWord(host_->HostWindow());
        if (!current)
            return;
        TeWord stored;
        // Starts as Failed so that the test for a deleted word holds only when RunEditWord reports
        // one.
        TEditEnd end = TEditEnd::Failed;
        const TResult r =
            RunEditWord(host_->HostWindow(), *DM, *current, &stored, TWordTexts::Trimmed, &end);
        // The row shown no longer exists in the store, so the list is reloaded without a word to
        // return to. No version was stored in these two cases, and the next test ends the command.
        if (end == TEditEnd::Gone || end == TEditEnd::Discarded)
            RefreshAfterChange(-1); // someone else deleted it
        if (!r.Ok || r.wasCancel)
            return;
        // Here stored holds what the base has now, either the learner's version or another user's
        // that was accepted. The set's row is brought up to date from it, and the list returns to
        // r.N, which differs from the old number when the word was saved as a new one.
        DM->UpdateSetRow(stored);
        RefreshAfterChange(r.N);
    });
    connect(a_.actCopy, &QAction::triggered, this, [this] {
        if (!hasCurrentWord())
            return;
        const std::optional<TeWord> current = storedCurrentWord(host_->HostWindow());
        if (!current)
            return;
        const TResult r = RunCopyWord(host_->HostWindow(), *DM, *current);
        if (r.Ok && !r.wasCancel)
            RefreshAfterChange(r.N);
    });
    connect(a_.actSearchForm, &QAction::triggered, this, [this] {
        // Looked up before ShowSearch, which may create the window. Connecting again to a window
        // that already exists would run two searches for one request and skip over a match.
        const bool existed = host_->HostWindow()->findChild<TfSearch*>() != nullptr;
        TfSearch* search = TfSearch::ShowSearch(host_->HostWindow());
        if (!existed)
            connect(search, &TfSearch::SearchRequested, this,
                    [this](quint16 field, const QString& text, bool down) {
                        down ? SearchDown(field, text) : SearchUp(field, text);
                    });
    });
    connect(a_.actAbout, &QAction::triggered, this,
            [this] { TAboutBox::Execute(host_->HostWindow()); });

    connect(a_.actApplySQL, &QAction::triggered, this, &TWordListPage::applySQL);
    connect(a_.actSaveSQLText, &QAction::triggered, this, &TWordListPage::saveSQLText);
    connect(a_.actOpenSQLText, &QAction::triggered, this, &TWordListPage::openSQLText);
    connect(a_.actClearSQLText, &QAction::triggered, w_.MemoSQL, &QPlainTextEdit::clear);

    // Actions are enabled as the list and the jobs allow, checked whenever either
    // changes (the list's cursor moves after every reload too).
    connect(host_->Events(), &TFrameEvents::ImportStateChanged, this,
            &TWordListPage::UpdateActions);
    connect(host_->Events(), &TFrameEvents::StoreConnected, this, &TWordListPage::UpdateActions);
    UpdateActions();
}

void TWordListPage::createInfoPanel() {
    QFrame* panel = w_.ViewPanel;
    // The panel is a fixed grid of three columns, at x = 6, 255 and 476, and text rows at y = 2,
    // 32 and 62. A label in the first column is 236 wide and so ends at 242, just before the bar
    // at 244; the other columns are 208 wide, and 255 + 208 = 463 stops before the bar at 466.
    const auto label = [panel](const char* name, int x, int y, const QColor& color) {
        auto* l = new QLabel(panel);
        l->setObjectName(QLatin1String(name));
        l->setFont(timesPx(21));
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, color);
        l->setPalette(p);
        // Words and translations are data: without the plain format a text containing tags would
        // be shown as rich text.
        l->setTextFormat(Qt::PlainText);
        l->move(x, y);
        l->resize(x == 6 ? 236 : 208, 28);
        return l;
    };
    const QColor brown(117, 82, 70), teal(0, 128, 128);
    info_.LabelWord = label("LabelWord", 6, 2, brown);
    info_.LabelVerb2 = label("LabelVerb2", 255, 2, brown);
    info_.LabelVerb3 = label("LabelVerb3", 476, 2, brown);
    info_.LabelTransk = label("LabelTransk", 6, 32, teal);
    info_.LabelTransk2 = label("LabelTransk2", 255, 32, teal);
    info_.LabelTransk3 = label("LabelTransk3", 476, 32, teal);
    info_.LabelTransl = label("LabelTransl", 6, 62, kInactiveCaptionText);
    // The translation has its row to itself, so it is widened across all three columns.
    info_.LabelTransl->resize(900, 28);
    for (int x : {244, 466})
        for (int y : {2, 32}) {
            auto* bar = new QLabel(QStringLiteral("|"), panel);
            QFont f(QStringLiteral("Tahoma"));
            f.setPixelSize(19);
            bar->setFont(f);
            QPalette p = bar->palette();
            p.setColor(QPalette::WindowText, kInactiveCaptionText);
            bar->setPalette(p);
            bar->move(x, y);
        }
    host_->SetInfoLabels(info_);
}

void TWordListPage::fillInfoPanel() {
    const TClientDataSet& list = DM->cdsWords;
    const int row = list.RecNo();
    const auto text = [&](const char* field) {
        return list.AsString(row, list.FieldIndex(QLatin1String(field)));
    };
    // An empty transcription gives an empty label instead of a bare "[]".
    const auto bracketed = [&](const char* field) {
        const QString t = text(field);
        return t.isEmpty() ? QString() : QLatin1Char('[') + t + QLatin1Char(']');
    };
    info_.LabelWord->setText(text("word"));
    info_.LabelTransk->setText(bracketed("transkript"));
    info_.LabelVerb2->setText(text("verb2"));
    info_.LabelVerb3->setText(text("verb3"));
    info_.LabelTransk2->setText(bracketed("transkript2"));
    info_.LabelTransk3->setText(bracketed("transkript3"));
    info_.LabelTransl->setText(text("translated"));
}

// True when the cursor is on a row that has a word number. The list may come from any statement,
// so an open list with a current row is not enough: commands that write need N.
bool TWordListPage::hasCurrentWord() const {
    const TClientDataSet& list = DM->cdsWords;
    return list.Active() && list.RecNo() >= 0 && !list.FieldValue(QStringLiteral("N")).isNull();
}

// Sorts the actions into three groups: a new word needs a connection, commands on one word need a
// current row, and the rest need neither. All of them are off while an import runs. Both the row
// test and the import flag are read afresh, so the method can be called at any time.
void TWordListPage::UpdateActions() {
    const bool free = !s_.ImportIsRunning;
    const bool row = free && hasCurrentWord();
    // A new word needs no current row: an empty base must be able to take its first.
    EnableAction(a_.actNew, free && DM && DM->Connected());
    for (QAction* a :
         {a_.actEdit, a_.actCopy, a_.actDelete, a_.actMarkAsLearned, a_.actUnMarkAsLearned,
          a_.actSearchForm, a_.actAddWordToSet, a_.actAddWordToTheme1, a_.actAddWordToTheme2,
          a_.actAddWordToTheme3, a_.actRemoveWordFromTheme1, a_.actRemoveWordFromTheme2,
          a_.actRemoveWordFromTheme3})
        EnableAction(a, row);
    for (QAction* a : {a_.actRefresh,
                       a_.actRefreshWithFilters,
                       a_.actAddWordsToSet,
                       a_.actGetStat,
                       a_.actRemoveAllLerntMarks,
                       a_.actSaveLearnedToFile,
                       a_.actLoadLearnedFromFile,
                       a_.actApplySQL,
                       a_.actApplyConstr,
                       a_.actExportToCSV,
                       a_.actExroptToCSVWithParams,
                       a_.actClearTheme1,
                       a_.actClearTheme2,
                       a_.actClearTheme3,
                       a_.actAddWordsToTheme1,
                       a_.actAddWordsToTheme2,
                       a_.actAddWordsToTheme3,
                       a_.actImportFromCsv,
                       a_.actImportEdits,
                       a_.actDeleteAll,
                       a_.actSaveTheme1ToFile,
                       a_.actSaveTheme2ToFile,
                       a_.actSaveTheme3ToFile})
        EnableAction(a, free);
}

bool TWordListPage::eventFilter(QObject* watched, QEvent* event) {
    QTableView* grid = w_.DBGrid1;
    if (watched == grid && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Insert || key->key() == Qt::Key_Delete) {
            QAction* a = key->key() == Qt::Key_Insert ? a_.actNew : a_.actDelete;
            // The state is refreshed first because trigger is to follow what holds at this moment.
            // The key is consumed even when its action is disabled, so the grid does not handle it
            // as well.
            UpdateActions();
            if (a->isEnabled())
                a->trigger();
            return true;
        }
    }
    // The grid already has its new width when this event arrives, so the columns can be fitted at
    // once. The event is passed on afterwards, and the grid still does its own layout.
    if (watched == grid && event->type() == QEvent::Resize)
        FitColumnPair(grid, QStringLiteral("translated"), QStringLiteral("word"));
    if (watched == grid->viewport() && event->type() == QEvent::Resize)
        placeEmptyHint();
    if ((watched == grid || watched == grid->viewport()) &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        grid->viewport()->update(); // the learned row's colours follow the focus
    return QObject::eventFilter(watched, event);
}

// Keeps the hint 24 pixels inside the viewport and as tall as its wrapped text needs, but no
// taller than the area. In a viewport 40 pixels high the area is 40 - 48 = -8, and the last step
// turns that into 0. It has to run again when the viewport or the text changes.
void TWordListPage::placeEmptyHint() {
    const QRect area = w_.DBGrid1->viewport()->rect().adjusted(24, 24, -24, -24);
    const int height = std::min(area.height(), emptyHint_->heightForWidth(area.width()));
    emptyHint_->setGeometry(area.left(), area.top(), area.width(), std::max(height, 0));
}

void TWordListPage::showGridMenu(const QPoint& pos) {
    QTableView* grid = w_.DBGrid1;
    const QModelIndex at = grid->indexAt(pos);
    // The menu is chosen by field, not by column number. A click beside the cells gives no valid
    // index and an empty field, which leads to the general menu.
    const QString field = at.isValid() ? model_->ColumnField(at.column()) : QString();
    QMenu* menu = w_.PopupMenu1;
    if (field == QLatin1String("word"))
        menu = w_.pmPM1andCopy;
    else if (field == QLatin1String("translated"))
        menu = w_.pmPM1andCopyTrans;
    UpdateActions();
    // For a scroll area the requested position is in viewport coordinates; mapping it from the
    // grid would shift the menu by the size of the headers.
    menu->popup(grid->viewport()->mapToGlobal(pos));
}

// ---------------------------------------------------------------- refresh

void TWordListPage::RefreshAfterChange(int n) {
    DM->RefreshTable(n, QString(), QString());
}

namespace {
// Gives the text of the current word, or an empty string without one, as the place to return to.
// It has to be read before the reload, which replaces the rows it comes from.
QString rememberedWord() {
    const TClientDataSet& list = DM->cdsWords;
    if (!list.Active() || list.RecNo() < 0)
        return QString();
    return list.FieldValue(QStringLiteral("word")).toString();
}
} // namespace

void TWordListPage::actRefreshExecute() {
    DM->RefreshTable(-1, QStringLiteral("select * from words"), rememberedWord());
}

void TWordListPage::actRefreshWithFiltersExecute() {
    if (w_.PageControl1->currentIndex() != 1)
        return;
    const QString word = rememberedWord();
    // Without a source of filters the whole table is read, ordered by word.
    const QString select =
        SelectTextSource ? SelectTextSource() : QStringLiteral("select * from words order by word");
    DM->RefreshTable(-1, select, word);
}

// ---------------------------------------------------------------- commands

void TWordListPage::RunOnCurrentWord(const std::function<TResult(int n)>& command,
                                     const std::function<void(int n)>& afterSuccess) {
    // hasCurrentWord comes first because the second check reads the row's number. That check
    // reports a mismatch to the user itself, so the command ends here without another message.
    if (!hasCurrentWord() || !storedCurrentWord(host_->HostWindow()))
        return;
    // The number is copied before the command runs, because the reload at the end moves the cursor
    // that it was read from.
    const int n = DM->cdsWords.FieldValue(QStringLiteral("N")).toInt();
    const TResult r = command(n);
    if (!r.Ok) {
        ShowMyMessage(host_->HostWindow(), r.eMessage);
        return;
    }
    // Runs after the store has accepted the change, so a refused command leaves the set untouched,
    // and before the list is reloaded.
    if (afterSuccess)
        afterSuccess(n);
    RefreshAfterChange(n);
}

void TWordListPage::actDeleteExecute() {
    if (!hasCurrentWord())
        return;
    const QString word = DM->cdsWords.FieldValue(QStringLiteral("word")).toString();
    const QString question =
        SharedTexts.DeleteWordOpening + QStringLiteral(" \"") + word + QStringLiteral("\"?");
    // The stored word is compared after the user has answered, not before: the question may stay
    // open for a while, and the word could be changed or removed in the meantime. A refusal skips
    // the read altogether.
    if (!MyMessageDlg(host_->HostWindow(), question) || !storedCurrentWord(host_->HostWindow()))
        return;
    const int n = DM->cdsWords.FieldValue(QStringLiteral("N")).toInt();
    const TResult r = DM->DeleteWord(n);
    if (r.Ok)
        RefreshAfterChange(-1);
    else
        ShowMyMessage(host_->HostWindow(), r.eMessage);
}

void TWordListPage::clearTheme(int k) {
    const TResult r = DM->ClearTheme(k);
    if (!r.Ok) {
        ShowMyMessage(host_->HostWindow(), r.eMessage);
        return;
    }
    DM->RefreshTable(-1, QString(), QString());
    ShowMyDone(host_->HostWindow());
}

void TWordListPage::saveTheme(int k) {
    // FileName works both ways: it carries the proposed name into the dialog and the chosen path
    // out of it. The dialog object is shared by several commands, so each sets the name before
    // opening it.
    host_->FileDialogs().SDTxt.FileName =
        QStringLiteral("collection_") + FileStamp() + QStringLiteral(".txt");
    if (!host_->FileDialogs().SDTxt.Execute(host_->HostWindow()))
        return;
    const TResult r =
        DM->SaveThemeToFile(host_->FileDialogs().SDTxt.FileName, static_cast<uint16_t>(k));
    if (r.Ok)
        ShowMyDone(host_->HostWindow());
    else
        ShowMyMessage(host_->HostWindow(), r.eMessage);
}

void TWordListPage::saveLearned() {
    host_->FileDialogs().SDTxt.FileName =
        QStringLiteral("learned_") + FileStamp() + QStringLiteral(".txt");
    if (!host_->FileDialogs().SDTxt.Execute(host_->HostWindow()))
        return;
    const TResult r = DM->SaveLearned(host_->FileDialogs().SDTxt.FileName);
    if (r.Ok)
        host_->Jobs()->ShowMyDoneMessage();
    else
        ShowMyMessage(host_->HostWindow(), r.eMessage);
}

// Copies one field of the current row. A null value leaves the clipboard as it was, while an empty
// text that is not null does replace its content.
void TWordListPage::copyField(const char* field) {
    const TClientDataSet& list = DM->cdsWords;
    if (!list.Active() || list.RecNo() < 0)
        return;
    const QVariant v = list.FieldValue(QLatin1String(field));
    if (v.isNull())
        return;
    QApplication::clipboard()->setText(v.toString());
}

// ---------------------------------------------------------------- SQL page

void TWordListPage::applySQL() {
    const QString text = w_.MemoSQL->toPlainText();
    if (text.isEmpty())
        return;
    // A refused statement keeps the user on the page to mend it.
    if (!DM->RefreshTable(-1, text, QString()))
        return;
    w_.PageControl2->setCurrentWidget(w_.TabSheet4);
    host_->ApplyPageShortcuts();
}

void TWordListPage::saveSQLText() {
    // Cleared because the shared dialog may still hold the name from saving a collection or the
    // learned words, which would be proposed for the query.
    host_->FileDialogs().SDTxt.FileName.clear();
    if (!host_->FileDialogs().SDTxt.Execute(host_->HostWindow()))
        return;
    QString error;
    // The text is split at line feeds here and joined with them in openSQLText, so a query keeps
    // its lines on the way to the file and back.
    if (!textfile::WriteLines(host_->FileDialogs().SDTxt.FileName,
                              w_.MemoSQL->toPlainText().split(QLatin1Char('\n')), &error))
        QMessageBox::critical(host_->HostWindow(), QStringLiteral("Lexaro"),
                              host_->FileDialogs().SDTxt.FileName + QStringLiteral(": ") + error);
}

void TWordListPage::openSQLText() {
    if (!host_->FileDialogs().OD.Execute(host_->HostWindow()))
        return;
    QStringList lines;
    QString error;
    // The memo is replaced after a successful read, so a file that cannot be read leaves the query
    // on the page unchanged.
    if (!textfile::ReadLines(host_->FileDialogs().OD.FileName, lines, &error)) {
        QMessageBox::critical(host_->HostWindow(), QStringLiteral("Lexaro"),
                              host_->FileDialogs().OD.FileName + QStringLiteral(": ") + error);
        return;
    }
    w_.MemoSQL->setPlainText(lines.join(QLatin1Char('\n')));
}

// ---------------------------------------------------------------- search

void TWordListPage::walk(quint16 field, const QString& text, bool down) {
    if (text.isEmpty())
        return;
    static const char* const fields[] = {"word", "translated", "verb2", "verb3"};
    TClientDataSet& list = DM->cdsWords;
    if (!list.Active())
        return;
    const int col = list.FieldIndex(QLatin1String(fields[field < 4 ? field : 0]));
    const QLocale locale;
    const auto matches = [&] {
        // The cell is lowered but the text is not, so the caller has to pass it in lower case:
        // "cat" matches a cell "Cat", while "Cat" would match nothing. RecNo is read on each call
        // and so follows the cursor.
        return locale.toLower(list.AsString(list.RecNo(), col)).contains(text);
    };
    // Nothing between this call and EnableControls may return early, or the controls would stay
    // disabled.
    list.DisableControls();
    if (down) {
        // Stepping off the current row before the first comparison lets a repeated search go on to
        // the next match instead of finding the same row again.
        if (!list.Eof())
            list.Next();
        while (!list.Eof() && !matches())
            list.Next();
    } else {
        if (!list.Bof())
            list.Prior();
        while (!list.Bof() && !matches())
            list.Prior();
    }
    list.EnableControls();
}

void TWordListPage::SearchDown(quint16 field, const QString& text) {
    walk(field, text, true);
}

void TWordListPage::SearchUp(quint16 field, const QString& text) {
    walk(field, text, false);
}

// ---------------------------------------------------------------- installing

void InstallBrowser(TWordListHost* host) {
    // The copy of the widget pointers is captured by value in the lambdas below, because this
    // local is gone by the time they run.
    const TWordListWidgets w = host->WordListWidgets();
    QAction* applyConstr = host->Commands().actApplyConstr;
    auto* page = new TWordListPage(host);

    auto* constructor = new TConstructorPage(applyConstr, w.TabSheet10);
    constructor->setObjectName(QStringLiteral("ConstructorPage"));
    auto* layout = new QVBoxLayout(w.TabSheet10);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(constructor);
    // From here on the filter refresh takes its statement from the constructor. The text is built
    // at each call, so it reflects the filters as they are set at that moment.
    page->SelectTextSource = [constructor] { return constructor->SelectText(); };
    // The constructor page loads and saves its state on the host's settings events, reading
    // MainSettings when the event arrives and not when the connection is made.
    QObject::connect(host->Events(), &TFrameEvents::SettingsLoaded, constructor,
                     [host, constructor] { constructor->LoadState(host->State().MainSettings); });
    QObject::connect(host->Events(), &TFrameEvents::SettingsSaving, constructor,
                     [host, constructor] { constructor->SaveState(host->State().MainSettings); });
    // Runs the constructor's statement directly, without going through the SQL memo, and then
    // brings the list page to the front with its shortcuts.
    QObject::connect(applyConstr, &QAction::triggered, page, [host, w, constructor] {
        DM->RefreshTable(-1, constructor->SelectText(), QString());
        w.PageControl2->setCurrentWidget(w.TabSheet4);
        host->ApplyPageShortcuts();
    });
    QObject::connect(constructor, &TConstructorPage::ShowTextRequested, page,
                     [w](const QString& text) {
                         w.MemoSQL->clear();
                         w.MemoSQL->setPlainText(text);
                         w.PageControl4->setCurrentWidget(w.TabSheet11);
                     });
}
