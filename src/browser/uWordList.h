// The word list page: the grid over the store's in-memory list, the info panel,
// the refresh commands, the SQL page and the commands on the current word.
#pragma once

#include "store/uTypes.h"
#include "uPageFrame.h"

#include <QColor>
#include <QObject>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QTableView;
class QToolButton;
class TDataSetModel;
class TClientDataSet;

// The word list page's widgets, made by the main window.
struct TWordListWidgets {
    QTableView* DBGrid1 = nullptr;
    QFrame* ViewPanel = nullptr; // the info panel's place
    QPlainTextEdit* MemoSQL = nullptr;
    QTabWidget *PageControl1 = nullptr, *PageControl2 = nullptr, *PageControl4 = nullptr;
    QWidget *TabSheet4 = nullptr, *TabSheet10 = nullptr, *TabSheet11 = nullptr;
    QToolButton* tbtRefresh = nullptr;
    QMenu *PopupMenu1 = nullptr, *pmPM1andCopy = nullptr, *pmPM1andCopyTrans = nullptr;
};

// The info panel's labels, which the page makes.
struct TInfoLabels {
    QLabel *LabelWord = nullptr, *LabelTransk = nullptr, *LabelTransl = nullptr,
           *LabelVerb2 = nullptr, *LabelTransk2 = nullptr, *LabelVerb3 = nullptr,
           *LabelTransk3 = nullptr;
};

// What the word list page needs of the main window besides the frame.
class TWordListHost : public virtual TPageFrame {
public:
    virtual TWordListWidgets WordListWidgets() = 0;
    // The window keeps the labels the page made, to clear them with its displays.
    virtual void SetInfoLabels(const TInfoLabels& labels) = 0;
    virtual void ApplyPageShortcuts() = 0;
};

// Colours of a cell of a learned row; nothing when the row is painted the default way.
struct TCellColors {
    QColor text;
    QColor background;
};
std::optional<TCellColors> LearnedCellColors(const QVariant& hidden, bool focusedRow);

// Shares the grid's free width between two columns (first, second), as wide as
// the grid minus the other visible columns and a reserve for the scroll bar and
// the indicator column. A free width of 65 or less changes nothing.
void FitColumnPair(QTableView* grid, const QString& first, const QString& second);
// The arithmetic of it: widths of the first and second column for a free width,
// or nothing when the free width is too small.
std::optional<std::pair<int, int>> FitPairWidths(int freeWidth);

// The current row of the word list as a word record.
TeWord CurrentListWord(const TClientDataSet& list);

// Paints learned rows of a grid in their own colours.
class TLearnedRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TLearnedRowDelegate(TClientDataSet* data, QTableView* grid);
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    TClientDataSet* data_;
    QTableView* grid_;
};

class TWordListPage : public QObject {
    Q_OBJECT
public:
    explicit TWordListPage(TWordListHost* host);

    // Reloads the list with the statement in force and goes to word number n (-1: no move).
    void RefreshAfterChange(int n);
    // The walk of the search window over the list (field 0 word, 1 translated,
    // 2 verb2, 3 verb3; text already in lower case).
    void SearchDown(quint16 field, const QString& text);
    void SearchUp(quint16 field, const QString& text);
    // Enables the commands as the list, its current row and running jobs allow.
    void UpdateActions();

    TDataSetModel* Model() const { return model_; }

    // The query constructor's statement (the constructor page sets it).
    std::function<QString()> SelectTextSource;

    // Set by the exercise: keeps the exercise's copy of a word in step with the base.
    std::function<void(int n)> MarkAsLearnedInSet;
    std::function<void(int n)> UnMarkAsLearnedInSet;

    // Runs the given store command on the current word; reloads on success, shows
    // the failure otherwise.
    void RunOnCurrentWord(const std::function<TResult(int n)>& command,
                          const std::function<void(int n)>& afterSuccess = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createInfoPanel();
    void fillInfoPanel();
    bool hasCurrentWord() const;
    void actRefreshExecute();
    void actRefreshWithFiltersExecute();
    void actDeleteExecute();
    void clearTheme(int k);
    void saveTheme(int k);
    void saveLearned();
    void copyField(const char* field);
    void applySQL();
    void saveSQLText();
    void openSQLText();
    void showGridMenu(const QPoint& pos);
    void walk(quint16 field, const QString& text, bool down);

    void placeEmptyHint();

    TWordListHost* host_;
    TMainActions& a_;
    TMainState& s_;
    const TWordListWidgets w_;
    TInfoLabels info_;
    TDataSetModel* model_;
    // Over the grid until the list is first loaded: an empty grid over a full base
    // must not read as an empty base.
    QLabel* emptyHint_ = nullptr;
};

// Installs the word base pages into the main window.
void InstallBrowser(TWordListHost* host);
