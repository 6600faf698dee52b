// An in-memory table: named fields, rows of values, a cursor, and one optional
// index on a field that is the table's order. Observers hear about reloads (one
// reset per reload, however many rows) and about moves of the cursor.
#pragma once

#include "ColumnStore.h"

#include <QByteArrayView>
#include <QCollator>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

// Texts of an index are ordered by the default locale's collation. The C/POSIX
// locale has none (it orders by code point: "Zebra" before "apple"), so under it
// the fallback locale's rules apply instead; the program sets its interface
// language's locale here.
void SetFallbackCollationLocale(const QLocale& locale);
QLocale CollationLocale();

// A field of a table created with a fixed structure (the exercise table).
struct TFieldDef {
    QString name;
    QMetaType::Type type = QMetaType::QString; // QString, Int or UShort
    int size = 0;                              // characters, for texts
    bool operator==(const TFieldDef&) const = default;
};

class TClientDataSet;
class TLoadWorker;

// Rows gathered for a table, stored as compactly as the table stores them, so a
// large result can be read without holding it twice in a bulkier form.
class TTableLoader {
public:
    explicit TTableLoader(const QStringList& fields);
    // Rows for the given table, stored on a thread of their own while they arrive
    // and, when the table's index is on one of these fields, put in its order
    // there too: opening the table neither converts nor sorts them.
    TTableLoader(const QStringList& fields, const TClientDataSet& table);
    ~TTableLoader();
    TTableLoader(const TTableLoader&) = delete;
    TTableLoader& operator=(const TTableLoader&) = delete;

    void Add(const QList<QVariant>& row);
    // A row one field at a time, every field in order, then EndRow: the typed
    // calls keep what Add would of a missing value, a qlonglong or a text, which
    // may also come as its UTF-8 bytes.
    void AddNull(int field);
    void AddInteger(int field, qint64 v);
    void AddText(int field, const QString& v);
    void AddUtf8(int field, QByteArrayView utf8);
    void AddValue(int field, const QVariant& v);
    void EndRow();
    int Count() const { return count_; }

private:
    friend class TClientDataSet;
    QStringList fields_;
    std::vector<TColumnStore> cols_; // the worker's, while there is one
    int count_ = 0;
    int indexCol_ = -1;
    std::unique_ptr<TLoadWorker> worker_;
};

class TClientDataSet {
public:
    using Row = QList<QVariant>;

    TClientDataSet();

    // Structure and content.
    void Open(const QStringList& fields, std::vector<Row> rows); // rows in any order
    void Open(TTableLoader&& loaded);
    // Creates an empty, open table with a fixed structure.
    void CreateDataSet(const QList<TFieldDef>& defs);
    const QList<TFieldDef>& FieldDefs() const { return defs_; }
    void Close();
    bool Active() const { return active_; }
    const QStringList& FieldNames() const { return fields_; }
    int FieldIndex(const QString& name) const; // case-insensitive, -1 when missing
    int RecordCount() const { return static_cast<int>(order_.size()); }

    // The index: rows are kept ordered by this field (ascending, case-sensitive,
    // by the collation of CollationLocale() taken at each sort); empty keeps the
    // order rows arrived in.
    void SetIndexFieldName(const QString& field);
    QString IndexFieldName() const { return indexField_; }

    // Cursor over the index order. RecNo is 0-based, -1 when the table is empty.
    int RecNo() const { return recNo_; }
    void SetRecNo(int recNo); // clamped into the table
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    void First();
    void Last();
    void Next();
    void Prior();

    // Values of the current row, or of a row in index order.
    QVariant FieldValue(const QString& field) const;
    QVariant Value(int recNo, int field) const;
    QString AsString(int recNo, int field) const; // null reads as empty

    // Moves to the first row whose field equals value exactly (strings compare
    // case-sensitively); false leaves the cursor where it was.
    bool Locate(const QString& field, const QVariant& value);
    // The same over the index, by binary search.
    bool FindKey(const QString& key);

    // All rows in storage order (for saving a snapshot).
    std::vector<Row> Rows() const;

    // Editing (the exercise table): appends a row and makes it current; sets a value
    // of the current row; deletes the current row.
    void Append(const Row& row);
    void SetFieldValue(const QString& field, const QVariant& value);
    void Delete();
    void EmptyDataSet();

    // While controls are disabled, cursor moves are not reported; enabling them
    // reports the row the cursor ended on once.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disabled_ > 0; }

    // Around many changes: observers hear of one reset for all of them.
    void BeginBulkChange();
    void EndBulkChange();

    std::function<void()> OnBeforeReset; // the rows are about to be replaced
    std::function<void()> OnAfterReset;  // the rows were replaced
    std::function<void()> OnAfterScroll; // the current row changed
    std::function<void(int recNo)> OnRowChanged; // a value of a row changed

private:
    struct MadeOrder;
    void rebuildOrder(MadeOrder* made = nullptr);
    void scrolled();
    bool less(const QVariant& a, const QVariant& b) const;

    bool active_ = false;
    QStringList fields_;
    QList<TFieldDef> defs_;
    QVariant cell(int storage, int col) const { return cols_[col].Get(storage); }
    std::vector<TColumnStore> cols_; // storage, arrival order, one store per field
    int count_ = 0;
    std::vector<int> order_;  // index order -> storage
    QString indexField_;
    int indexCol_ = -1;
    int recNo_ = -1;
    bool eof_ = true, bof_ = true;
    void beforeReset();
    void afterReset();
    int disabled_ = 0;
    int bulk_ = 0;
    bool scrollPending_ = false;
    QCollator collator_;
};
