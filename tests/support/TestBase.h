// A fresh word base in a temporary folder, plus a second connection of the test's
// own for looking at what the store really wrote.
#pragma once

#include "platform/ib/IBX.h"

#include <QTemporaryDir>
#include <QVariant>

class TestBase {
public:
    // withSchema false gives an empty database without any table or generator.
    explicit TestBase(bool withSchema = true);

    QString path() const { return path_; }
    QString dir() const { return dir_.path(); }
    bool ok() const { return ok_; }
    QString error() const { return error_; }

    // Runs a statement on a connection of its own and commits it.
    void exec(const QString& sql);
    // The first column of the first row, null when the value or the row is missing.
    QVariant scalar(const QString& sql) { return ScalarAt(path_, sql); }
    static QVariant ScalarAt(const QString& path, const QString& sql);

private:
    QTemporaryDir dir_;
    QString path_;
    bool ok_ = false;
    QString error_;
};
