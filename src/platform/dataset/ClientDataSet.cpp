#include "ClientDataSet.h"

#include <QLocale>

#include <algorithm>
#include <numeric>

TClientDataSet::TClientDataSet() : collator_(QLocale()) {
    collator_.setCaseSensitivity(Qt::CaseSensitive);
    collator_.setNumericMode(false);
}

int TClientDataSet::FieldIndex(const QString& name) const {
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool TClientDataSet::less(const QVariant& a, const QVariant& b) const {
    // Nulls first, then strings by the locale's case-sensitive collation; other
    // values by their natural order.
    if (a.isNull() != b.isNull())
        return a.isNull();
    if (a.isNull())
        return false;
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString) {
        const int c = collator_.compare(a.toString(), b.toString());
        return c != 0 ? c < 0 : a.toString() < b.toString();
    }
    return QVariant::compare(a, b) == QPartialOrdering::Less;
}

void TClientDataSet::rebuildOrder() {
    order_.resize(rows_.size());
    std::iota(order_.begin(), order_.end(), 0);
    indexCol_ = indexField_.isEmpty() ? -1 : FieldIndex(indexField_);
    if (indexCol_ < 0)
        return;
    // Sort keys once; comparing them is much cheaper than collating each time.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(rows_.size());
    for (const Row& r : rows_)
        keys.push_back(collator_.sortKey(r[indexCol_].toString()));
    const int col = indexCol_;
    std::stable_sort(order_.begin(), order_.end(), [&](int x, int y) {
        const QVariant& a = rows_[x][col];
        const QVariant& b = rows_[y][col];
        if (a.isNull() != b.isNull())
            return a.isNull();
        const int c = keys[x].compare(keys[y]);
        return c != 0 ? c < 0 : a.toString() < b.toString();
    });
}

void TClientDataSet::Open(const QStringList& fields, std::vector<Row> rows) {
    if (OnBeforeReset)
        OnBeforeReset();
    fields_ = fields;
    rows_ = std::move(rows);
    for (Row& r : rows_)
        r.resize(fields_.size());
    active_ = true;
    rebuildOrder();
    recNo_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
    if (OnAfterReset)
        OnAfterReset();
    scrolled();
}

void TClientDataSet::Close() {
    if (OnBeforeReset)
        OnBeforeReset();
    active_ = false;
    fields_.clear();
    rows_.clear();
    order_.clear();
    recNo_ = -1;
    bof_ = eof_ = true;
    if (OnAfterReset)
        OnAfterReset();
    scrolled();
}

void TClientDataSet::SetIndexFieldName(const QString& field) {
    if (OnBeforeReset)
        OnBeforeReset();
    const int storage = recNo_ >= 0 ? order_[recNo_] : -1;
    indexField_ = field;
    rebuildOrder();
    if (storage >= 0)
        recNo_ = static_cast<int>(std::find(order_.begin(), order_.end(), storage) - order_.begin());
    if (OnAfterReset)
        OnAfterReset();
    scrolled();
}

void TClientDataSet::scrolled() {
    if (disabled_ > 0) {
        scrollPending_ = true;
        return;
    }
    if (OnAfterScroll)
        OnAfterScroll();
}

void TClientDataSet::SetRecNo(int recNo) {
    if (order_.empty())
        return;
    recNo_ = std::clamp(recNo, 0, RecordCount() - 1);
    bof_ = eof_ = false;
    scrolled();
}

void TClientDataSet::First() {
    recNo_ = order_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = order_.empty();
    scrolled();
}

void TClientDataSet::Last() {
    recNo_ = RecordCount() - 1;
    eof_ = true;
    bof_ = order_.empty();
    scrolled();
}

void TClientDataSet::Next() {
    if (recNo_ < RecordCount() - 1) {
        ++recNo_;
        bof_ = eof_ = false;
        scrolled();
    } else {
        eof_ = true;
    }
}

void TClientDataSet::Prior() {
    if (recNo_ > 0) {
        --recNo_;
        bof_ = eof_ = false;
        scrolled();
    } else {
        bof_ = true;
    }
}

QVariant TClientDataSet::Value(int recNo, int field) const {
    if (recNo < 0 || recNo >= RecordCount() || field < 0 || field >= fields_.size())
        return QVariant();
    return rows_[order_[recNo]][field];
}

QString TClientDataSet::AsString(int recNo, int field) const {
    const QVariant v = Value(recNo, field);
    return v.isNull() ? QString() : v.toString();
}

QVariant TClientDataSet::FieldValue(const QString& field) const {
    return Value(recNo_, FieldIndex(field));
}

bool TClientDataSet::Locate(const QString& field, const QVariant& value) {
    const int col = FieldIndex(field);
    if (col < 0)
        return false;
    for (int i = 0; i < RecordCount(); ++i) {
        const QVariant& v = rows_[order_[i]][col];
        if (v.isNull() || value.isNull())
            continue;
        const bool equal = (v.typeId() == QMetaType::QString || value.typeId() == QMetaType::QString)
                               ? v.toString() == value.toString()
                               : v == value;
        if (equal) {
            SetRecNo(i);
            return true;
        }
    }
    return false;
}

bool TClientDataSet::FindKey(const QString& key) {
    if (indexCol_ < 0)
        return Locate(indexField_, key);
    const QVariant k(key);
    const auto it = std::lower_bound(order_.begin(), order_.end(), k, [&](int row, const QVariant& v) {
        return less(rows_[row][indexCol_], v);
    });
    // Several texts may collate alike; only the exact one counts.
    for (auto i = it; i != order_.end(); ++i) {
        const QVariant& v = rows_[*i][indexCol_];
        if (v.isNull())
            continue;
        if (v.toString() == key) {
            SetRecNo(static_cast<int>(i - order_.begin()));
            return true;
        }
        if (collator_.compare(v.toString(), key) != 0)
            break;
    }
    return false;
}

void TClientDataSet::Append(const Row& row) {
    if (OnBeforeReset)
        OnBeforeReset();
    Row r = row;
    r.resize(fields_.size());
    rows_.push_back(r);
    const int storage = static_cast<int>(rows_.size()) - 1;
    rebuildOrder();
    recNo_ = static_cast<int>(std::find(order_.begin(), order_.end(), storage) - order_.begin());
    bof_ = eof_ = false;
    if (OnAfterReset)
        OnAfterReset();
    scrolled();
}

void TClientDataSet::SetFieldValue(const QString& field, const QVariant& value) {
    const int col = FieldIndex(field);
    if (col < 0 || recNo_ < 0)
        return;
    rows_[order_[recNo_]][col] = value;
    if (col == indexCol_) {
        if (OnBeforeReset)
            OnBeforeReset();
        const int storage = order_[recNo_];
        rebuildOrder();
        recNo_ = static_cast<int>(std::find(order_.begin(), order_.end(), storage) - order_.begin());
        if (OnAfterReset)
            OnAfterReset();
    } else if (OnRowChanged) {
        OnRowChanged(recNo_);
    }
}

void TClientDataSet::Delete() {
    if (recNo_ < 0)
        return;
    if (OnBeforeReset)
        OnBeforeReset();
    const int storage = order_[recNo_];
    rows_.erase(rows_.begin() + storage);
    rebuildOrder();
    recNo_ = std::min(recNo_, RecordCount() - 1);
    bof_ = eof_ = order_.empty();
    if (OnAfterReset)
        OnAfterReset();
    scrolled();
}

void TClientDataSet::EmptyDataSet() {
    if (OnBeforeReset)
        OnBeforeReset();
    rows_.clear();
    order_.clear();
    recNo_ = -1;
    bof_ = eof_ = true;
    if (OnAfterReset)
        OnAfterReset();
    scrolled();
}

void TClientDataSet::DisableControls() { ++disabled_; }

void TClientDataSet::EnableControls() {
    if (disabled_ > 0 && --disabled_ == 0 && scrollPending_) {
        scrollPending_ = false;
        scrolled();
    }
}
