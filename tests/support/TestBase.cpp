/*
 * Makes a database in the temporary folder, with the word base schema or empty, and reaches it
 * through short-lived connections. The constructor turns an EIBError from the empty creation into
 * error_, leaving ok_ false. exec and ScalarAt catch nothing, so their errors reach the test.
 */
#include "TestBase.h"

#include "store/uSchema.h"

namespace {
const QStringList kParams = {"user_name=sysdba", "password=plumtrove", "lc_ctype=UTF8"};
}

TestBase::TestBase(bool withSchema) {
    path_ = dir_.filePath("words.fdb");
    if (withSchema) {
        ok_ = CreateWordBase(path_, &error_);
        return;
    }
    try {
        TIBDatabase::CreateDatabase(path_, kParams, "UTF8", 16384);
        ok_ = true;
    } catch (const EIBError& e) {
        error_ = e.Message();
    }
}

void TestBase::exec(const QString& sql) {
    TIBDatabase db;
    db.DatabaseName = path_;
    db.Params = kParams;
    db.Open();
    // With nowait, a lock held by the store's own transaction raises an error at once instead of
    // hanging the test.
    TIBTransaction tr(&db, {"write", "read_committed", "rec_version", "nowait"});
    tr.StartTransaction();
    TIBSQL q(&db, &tr);
    q.SetSQL(sql);
    q.ExecQuery();
    tr.Commit();
}

QVariant TestBase::ScalarAt(const QString& path, const QString& sql) {
    TIBDatabase db;
    db.DatabaseName = path;
    db.Params = kParams;
    db.Open();
    TIBTransaction tr(&db, {"read", "read_committed", "rec_version", "nowait"});
    TIBQuery q(&db, &tr);
    q.SetSQL(sql);
    q.OpenQuery();
    const QVariant v = q.Eof() ? QVariant() : q.Fields(0).AsVariant();
    q.Close();
    tr.Commit();
    return v;
}
