// Snapshot files (".cds") of an in-memory table with a fixed structure: the field
// list and every row, in a versioned binary form of our own with a checksum.
#pragma once

#include "ClientDataSet.h"

#include <QString>

#include <functional>

// Writes the table's structure and rows atomically (a failure leaves no file and
// keeps an older one as it was). Returns false and sets error (one line, Russian,
// naming the file) when the table cannot be written.
bool SaveSnapshot(const TClientDataSet& table, const QString& fileName, QString* error);

// What a snapshot must be to be taken: exactly these fields (when given), and rows
// that checkRow accepts (it returns why a row is not one of the table's).
struct TSnapshotShape {
    const QList<TFieldDef>* fields = nullptr;
    QString foreign; // the reason given for a file of other fields
    std::function<QString(const TClientDataSet::Row&)> checkRow;
};

// Replaces the table's structure and rows with the file's, only after the whole file
// has been read and checked (files of the version without a checksum are still
// read); the index field stays, the first row becomes current.
// Returns false and sets error (as above) when the file is refused; the table is
// then untouched.
bool LoadSnapshot(TClientDataSet& table, const QString& fileName, QString* error,
                  const TSnapshotShape& shape = {});
