// One column of an in-memory table, stored by the kind of its values: integers as
// 64-bit numbers, texts as strings, anything else as variants, with one byte per
// cell telling a missing value. A table of words holds mostly small flags and a few
// texts, which variants would store at several times the size.
#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <vector>

class TColumnStore {
public:
    QVariant Get(size_t i) const;
    bool IsNull(size_t i) const { return nulls_[i] != 0; }
    // Fast paths for ordering; valid for the matching kind only.
    bool IsText() const { return kind_ == Kind::Text; }
    bool IsInteger() const { return kind_ == Kind::Int; }
    bool NoValueButTexts() const { return kind_ == Kind::Empty || kind_ == Kind::Text; }
    const QString& Text(size_t i) const { return texts_[i]; }
    qint64 Integer(size_t i) const { return ints_[i]; }

    void Push(const QVariant& v);
    // The same as Push of a missing value, a qlonglong or a text, without a variant
    // for the common case.
    void PushNull() {
        nulls_.push_back(1);
        if (kind_ != Kind::Empty) // a column never given a value holds only its flags
            pushDefault();
    }
    void PushInteger(qint64 v);
    void PushText(QString v);
    void Set(size_t i, const QVariant& v);
    void Erase(size_t i);
    void Clear();
    void Reserve(size_t n);
    size_t Size() const { return static_cast<size_t>(nulls_.size()); }

private:
    enum class Kind { Empty, Int, Text, Any };
    static bool integerType(int type);
    bool fits(const QVariant& v) const;
    void widen(); // to variants, keeping every value
    void pushDefault();
    void store(size_t i, const QVariant& v);

    Kind kind_ = Kind::Empty;
    int type_ = 0; // the metatype the integers came as
    // QLists, not vectors: a list of movable values grows by reallocating in place
    // where it can, so a large load neither copies its columns at each growth nor
    // touches fresh memory for every copy.
    QList<quint8> nulls_;
    QList<qint64> ints_;
    QList<QString> texts_;
    QList<QVariant> any_;
};
