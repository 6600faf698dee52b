// A Qt table model over a TClientDataSet, and the binding that keeps a grid's
// current row and the table's cursor together.
#pragma once

#include "ClientDataSet.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>

class QTableView;

struct TGridColumn {
    QString field;
    QString title;
    int width = 64;
};

class TDataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The designed columns come first; any other field of the table follows, hidden.
    TDataSetModel(TClientDataSet* data, QList<TGridColumn> designed, QObject* parent = nullptr);
    ~TDataSetModel() override; // the table outlives the model: it stops calling it

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

    TClientDataSet* DataSet() const { return data_; }
    QString ColumnField(int column) const;
    int DesignedCount() const { return designed_.size(); }
    void SetTitles(const QStringList& titles); // titles of the designed columns, in order

    // Shows the table in the grid: designed widths, other columns hidden, the grid's
    // current row following the cursor and the cursor following the grid. A width
    // given to a column later (fitted or dragged) outlives reloads, and a reload
    // keeps the current row where it was on screen.
    void Attach(QTableView* grid);

signals:
    void CurrentChanged(); // after every move of the table's cursor

private:
    void syncGridToCursor();
    void layoutColumns();
    void rememberView();
    void placeCurrentRow(int row, int column);
    void repaintIndicator(); // the current row's mark in the vertical header

    TClientDataSet* data_;
    QList<TGridColumn> designed_;
    QStringList fields_; // field of each model column
    QPointer<QTableView> grid_;
    bool syncing_ = false;
    bool layingOut_ = false;     // widths set now are not the user's or a fit's
    QHash<QString, int> widths_; // by field in lower case
    bool viewPending_ = false;   // a reset happened; the view is not placed yet
    int anchorY_ = -1;           // viewport y of the current row before it, -1: not shown
    int anchorScroll_ = 0;       // the vertical scroll position before it
};
