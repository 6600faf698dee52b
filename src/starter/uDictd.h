// A dictd dictionary (the index and the dictzip data) read whole into memory.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class TDictd {
public:
    // Reads both files; false with a message when one is missing or unreadable.
    bool Open(const QString& dataFile, const QString& indexFile, QString* error);

    // The entries filed under a headword, in index order. The index keeps its
    // headwords in lower case; each entry's first line holds the real spelling.
    QStringList Entries(const QString& headword) const;
    bool Contains(const QString& headword) const { return index_.contains(headword); }
    // Every headword of the index.
    QStringList Headwords() const { return index_.keys(); }

private:
    struct TSpan {
        qint64 offset = 0;
        qint64 length = 0;
    };
    QByteArray data_;
    QHash<QString, QList<TSpan>> index_;
};

// A number of the index in dictd's base64 ("A-Za-z0-9+/", most significant digit first);
// -1 when a character is not a digit.
qint64 DictdNumber(QByteArrayView text);
