/*
 * Presents the table to a grid as text cells and keeps the grid's current row and the table's
 * cursor equal. The table calls in through four callbacks set by the constructor: a reset
 * remembers the view, rebuilds the column list and lays the columns out again, while a cursor move
 * selects and places the row. Moves made in the grid travel the other way, through the selection
 * model. Shared flags stop a move from echoing back and keep widths set during layout from being
 * stored as chosen ones.
 */
#include "DataSetModel.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

TDataSetModel::TDataSetModel(TClientDataSet* data, QList<TGridColumn> designed, QObject* parent)
    : QAbstractTableModel(parent), data_(data), designed_(std::move(designed)) {
    for (const TGridColumn& c : designed_)
        fields_ << c.field;
    data_->OnBeforeReset = [this] {
        // The scroll position and row offset must be read while the old rows are still there; the
        // flag then holds until layoutColumns clears it.
        rememberView();
        layingOut_ = true;
        beginResetModel();
    };
    data_->OnAfterReset = [this] {
        fields_.clear();
        for (const TGridColumn& c : designed_)
            fields_ << c.field;
        for (const QString& f : data_->FieldNames()) {
            bool designedField = false;
            // With designed columns A and B and table fields b and c, the model's columns become
            // A, B, c.
            for (const TGridColumn& c : designed_)
                designedField = designedField || c.field.compare(f, Qt::CaseInsensitive) == 0;
            if (!designedField)
                fields_ << f;
        }
        endResetModel();
        layoutColumns();
    };
    data_->OnRowChanged = [this](int recNo) {
        emit dataChanged(index(recNo, 0), index(recNo, columnCount() - 1));
        emit headerDataChanged(Qt::Vertical, recNo, recNo);
    };
    data_->OnAfterScroll = [this] {
        syncGridToCursor();
        emit CurrentChanged();
    };
}

TDataSetModel::~TDataSetModel() {
    // The callbacks capture this model, so the table must not keep them after it is gone.
    data_->OnBeforeReset = nullptr;
    data_->OnAfterReset = nullptr;
    data_->OnRowChanged = nullptr;
    data_->OnAfterScroll = nullptr;
}

int TDataSetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : data_->RecordCount();
}

int TDataSetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(fields_.size());
}

QString TDataSetModel::ColumnField(int column) const {
    return fields_.value(column);
}

QVariant TDataSetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    // Model columns follow the designed order, not the table's, so the field is looked up by name.
    const int field = data_->FieldIndex(fields_.value(index.column()));
    return data_->AsString(index.row(), field);
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole)
        return QVariant();
    if (o == Qt::Vertical) // the indicator column marks the current row
        return section == data_->RecNo() ? QStringLiteral("\u25B6") : QString();
    return section < designed_.size() ? designed_[section].title : fields_.value(section);
}

void TDataSetModel::SetTitles(const QStringList& titles) {
    for (int i = 0; i < designed_.size() && i < titles.size(); ++i)
        designed_[i].title = titles[i];
    emit headerDataChanged(Qt::Horizontal, 0, static_cast<int>(designed_.size()) - 1);
}

void TDataSetModel::Attach(QTableView* grid) {
    grid_ = grid;
    grid->setModel(this);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setWordWrap(false);
    grid->setMouseTracking(true);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->verticalHeader()->setFixedWidth(14);
    grid->horizontalHeader()->setSectionsClickable(true);
    grid->horizontalHeader()->setHighlightSections(false);
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int size) {
                // Hiding a column reports size 0, which must not replace its remembered width.
                if (!layingOut_ && grid_ && size > 0 && column < designed_.size() &&
                    !grid_->isColumnHidden(column))
                    widths_.insert(fields_.value(column).toLower(), size);
            });
    // setModel gives the grid a new selection model, so this connection has to come after it.
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (syncing_ || !current.isValid())
                    return;
                // SetRecNo can call back into syncGridToCursor, which returns at once under this
                // flag; the indicator is therefore repainted here.
                syncing_ = true;
                data_->SetRecNo(current.row());
                syncing_ = false;
                repaintIndicator();
            });
    layoutColumns();
}

void TDataSetModel::layoutColumns() {
    if (!grid_) {
        // OnBeforeReset sets the flag even without a grid, so it is cleared on this path too.
        layingOut_ = false;
        return;
    }
    layingOut_ = true;
    for (int c = 0; c < columnCount(); ++c) {
        const bool designed = c < designed_.size();
        grid_->setColumnHidden(c, !designed);
        if (designed)
            grid_->setColumnWidth(c,
                                  widths_.value(designed_[c].field.toLower(), designed_[c].width));
    }
    layingOut_ = false;
    syncGridToCursor();
}

void TDataSetModel::rememberView() {
    // Several resets in one go (close and open, reload and position) keep the view
    // of the first; the next turn of the event loop ends the go.
    if (!grid_ || viewPending_)
        return;
    viewPending_ = true;
    QTimer::singleShot(0, this, [this] { viewPending_ = false; });
    anchorScroll_ = grid_->verticalScrollBar()->value();
    anchorY_ = -1;
    const int row = data_->RecNo();
    if (row < 0 || row >= rowCount())
        return;
    const int y = grid_->rowViewportPosition(row);
    // Only a fully visible row is anchored: in a 200-pixel viewport a 20-pixel row counts at y 180
    // but not at 190.
    if (y >= 0 && y + grid_->rowHeight(row) <= grid_->viewport()->height())
        anchorY_ = y;
}

void TDataSetModel::placeCurrentRow(int row, int column) {
    if (!viewPending_) {
        grid_->scrollTo(index(row, column));
        return;
    }
    grid_->doItemsLayout(); // the scroll range of the new rows
    QScrollBar* bar = grid_->verticalScrollBar();
    if (anchorY_ < 0) {
        // The current row was off screen: the view stays, unless the row is not in it.
        bar->setValue(anchorScroll_);
        grid_->scrollTo(index(row, column));
        return;
    }
    const int shift = grid_->rowViewportPosition(row) - anchorY_;
    // Scrolling per item moves the bar in rows, otherwise in pixels: a row now at 100 that stood
    // at 40 needs 60 pixels, which is 3 steps at height 20. The minimum of 1 prevents a division
    // by zero.
    const int step = grid_->verticalScrollMode() == QAbstractItemView::ScrollPerItem
                         ? std::max(1, grid_->rowHeight(row))
                         : 1;
    bar->setValue(bar->value() + shift / step);
    grid_->scrollTo(index(row, column)); // a row at the end may not reach its old place
}

void TDataSetModel::syncGridToCursor() {
    if (!grid_ || syncing_)
        return;
    syncing_ = true;
    const int row = data_->RecNo();
    if (row >= 0 && row < rowCount()) {
        const QModelIndex current = grid_->currentIndex();
        // The grid's current column is kept; a grid without a current cell, as after a reset,
        // starts at column 0.
        const int column = current.isValid() ? current.column() : 0;
        grid_->selectionModel()->setCurrentIndex(
            index(row, column), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // Selecting may scroll the grid by itself, so the row is placed afterwards.
        placeCurrentRow(row, column);
    }
    syncing_ = false;
    repaintIndicator();
}

void TDataSetModel::repaintIndicator() {
    // Attach gave the indicator column a fixed width and the rows fixed heights, so
    // a moved mark changes no geometry: painting the header again is enough. A
    // header-data signal would make the grid lay out every row anew before it
    // next places one, on each move of the cursor.
    if (grid_)
        grid_->verticalHeader()->viewport()->update();
    else
        emit headerDataChanged(Qt::Vertical, 0, std::max(0, rowCount() - 1));
}
