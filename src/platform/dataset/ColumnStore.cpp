/*
 * Stores each cell as a null flag plus an entry in the one value list that matches the column's
 * kind; the flags alone give the size. The first real value fixes the kind, and a later value of
 * another type moves the whole column to variants, from which only Clear brings it back. The list
 * in use stays as long as the flags, so adding and erasing change both together.
 */
#include "ColumnStore.h"

bool TColumnStore::integerType(int type) {
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool TColumnStore::fits(const QVariant& v) const {
    if (!v.isValid())
        return true; // a missing value fits any column
    switch (kind_) {
    case Kind::Empty:
        return true;
    case Kind::Int:
        // The exact metatype must match: a UShort sent to an Int column widens it, since Get could
        // not otherwise return each value as its own type.
        return v.typeId() == type_;
    case Kind::Text:
        return v.typeId() == QMetaType::QString;
    case Kind::Any:
        return true;
    }
    return false;
}

QVariant TColumnStore::Get(size_t i) const {
    if (nulls_[i])
        return QVariant();
    switch (kind_) {
    case Kind::Int: {
        QVariant v(ints_[i]);
        // Gives back the type that came in: a UShort 5 is held as a 64-bit 5 and leaves as a
        // UShort.
        v.convert(QMetaType(type_));
        return v;
    }
    case Kind::Text:
        return texts_[i];
    case Kind::Any:
        return any_[i];
    case Kind::Empty:
        break;
    }
    return QVariant();
}

void TColumnStore::widen() {
    // Get reads by the current kind, so the values are collected before the old lists are emptied
    // and the kind changes.
    QList<QVariant> values;
    values.reserve(Size());
    for (size_t i = 0; i < Size(); ++i)
        values.push_back(Get(i));
    ints_.clear();
    ints_.squeeze();
    texts_.clear();
    texts_.squeeze();
    any_ = std::move(values);
    kind_ = Kind::Any;
}

// Cell i must already exist and v must fit the kind; a missing value leaves a neutral filler
// behind its flag.
void TColumnStore::store(size_t i, const QVariant& v) {
    nulls_[i] = v.isValid() ? 0 : 1;
    switch (kind_) {
    case Kind::Int:
        ints_[i] = v.isValid() ? v.toLongLong() : 0;
        break;
    case Kind::Text:
        texts_[i] = v.isValid() ? v.toString() : QString();
        break;
    case Kind::Any:
        any_[i] = v;
        break;
    case Kind::Empty:
        break;
    }
}

void TColumnStore::Push(const QVariant& v) {
    if (kind_ == Kind::Empty && v.isValid()) {
        // The first value decides the kind; earlier cells were all missing.
        if (integerType(v.typeId())) {
            kind_ = Kind::Int;
            type_ = v.typeId();
            // Two missing cells followed by Int 7 give 0, 0, 7, so indexes keep matching the
            // flags.
            ints_.fill(0, Size());
        } else if (v.typeId() == QMetaType::QString) {
            kind_ = Kind::Text;
            texts_.fill(QString(), Size());
        } else {
            kind_ = Kind::Any;
            any_.fill(QVariant(), Size());
        }
    } else if (!fits(v)) {
        widen();
    }
    nulls_.push_back(1);
    pushDefault();
    store(Size() - 1, v);
}

void TColumnStore::pushDefault() {
    switch (kind_) {
    case Kind::Int:
        ints_.push_back(0);
        break;
    case Kind::Text:
        texts_.emplace_back();
        break;
    case Kind::Any:
        any_.emplace_back();
        break;
    case Kind::Empty:
        break;
    }
}

void TColumnStore::PushInteger(qint64 v) {
    // A column of another integer type goes through Push, which widens it instead of mislabelling
    // the number.
    if (kind_ != Kind::Int || type_ != QMetaType::LongLong) {
        Push(QVariant(v));
        return;
    }
    nulls_.push_back(0);
    ints_.push_back(v);
}

void TColumnStore::PushText(QString v) {
    if (kind_ != Kind::Text) {
        Push(QVariant(v));
        return;
    }
    nulls_.push_back(0);
    texts_.push_back(std::move(v));
}

void TColumnStore::Set(size_t i, const QVariant& v) {
    if (kind_ == Kind::Empty && v.isValid()) {
        // Give the column its kind through a value pushed and taken back.
        const size_t n = Size();
        Push(v);
        Erase(n);
    } else if (!fits(v)) {
        widen();
    }
    store(i, v);
}

// Later cells move down by one, so indexes held above i go stale.
void TColumnStore::Erase(size_t i) {
    nulls_.remove(static_cast<qsizetype>(i));
    switch (kind_) {
    case Kind::Int:
        ints_.remove(static_cast<qsizetype>(i));
        break;
    case Kind::Text:
        texts_.remove(static_cast<qsizetype>(i));
        break;
    case Kind::Any:
        any_.remove(static_cast<qsizetype>(i));
        break;
    case Kind::Empty:
        break;
    }
}

void TColumnStore::Clear() { *this = TColumnStore(); }

void TColumnStore::Reserve(size_t n) {
    nulls_.reserve(n);
}
