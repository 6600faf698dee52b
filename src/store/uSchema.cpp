/*
 * Lays out an empty word base. WordBaseSchema derives the statements, taking the flag columns from
 * kWordFlags, and CreateWordBase creates the database and then runs them in list order. An engine
 * error comes back as false with its message in error, and one raised after the creation also
 * removes the file.
 */
#include "uSchema.h"

#include "platform/ib/IBX.h"
#include "uTypes.h"

#include <QFile>
#include <QFileInfo>

namespace {

// An index key may take up to a quarter of a page, 4096 bytes here; a word of 1000 characters at
// four bytes needs 4000, so a smaller page would not do.
constexpr int kPageSize = 16384;
constexpr int kWordLength = kWordColumnLength;
constexpr int kShortTextLength = kShortColumnLength;
constexpr int kLongTextLength = kLongColumnLength;

} // namespace

QStringList WordBaseSchema() {
    QStringList columns;
    columns << QStringLiteral("N INTEGER NOT NULL");
    columns << QStringLiteral("word VARCHAR(%1)").arg(kWordLength);
    for (const char* c : {"transkript", "verb2", "transkript2", "verb3", "transkript3"})
        columns << QStringLiteral("%1 VARCHAR(%2)").arg(QLatin1String(c)).arg(kShortTextLength);
    for (const char* c : {"translated", "note"})
        columns << QStringLiteral("%1 VARCHAR(%2)").arg(QLatin1String(c)).arg(kLongTextLength);
    // A flag added to kWordFlags gets its column here without a further change.
    for (const auto& f : kWordFlags)
        columns << QStringLiteral("%1 SMALLINT").arg(QLatin1String(f.column));
    for (const char* c : {"conjunction", "exclaim", "det", "article"})
        columns << QStringLiteral("%1 SMALLINT").arg(QLatin1String(c));
    columns << QStringLiteral("CONSTRAINT PK_WORDS PRIMARY KEY (N)");

    return {
        QStringLiteral("CREATE TABLE words (\n  ") + columns.join(QStringLiteral(",\n  ")) +
            QStringLiteral("\n)"),
        QStringLiteral("CREATE INDEX IDX_WORDS_WORD ON words (word)"),
        QStringLiteral("CREATE TABLE learned (word VARCHAR(%1))").arg(kWordLength),
        QStringLiteral("CREATE GENERATOR NUMWORD"),
        QStringLiteral("GRANT SELECT ON words TO USER %1").arg(QLatin1String(kWordListReader)),
    };
}

bool CreateWordBase(const QString& path, QString* error, const QString& userName,
                    const QString& password) {
    const auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (QFileInfo::exists(path))
        return fail(QStringLiteral("%1 already exists; it was left as it is.").arg(path));
    const QStringList params = {QStringLiteral("user_name=") + userName,
                                QStringLiteral("password=") + password,
                                QStringLiteral("lc_ctype=UTF8")};
    // Creation has a try block of its own: when it fails, nothing is removed, because the file may
    // not be ours.
    try {
        TIBDatabase::CreateDatabase(path, params, QStringLiteral("UTF8"), kPageSize);
    } catch (const EIBError& e) {
        return fail(e.Message());
    }
    // From here the file is ours: remove it again if the schema cannot be laid out.
    try {
        TIBDatabase db;
        db.DatabaseName = path;
        db.Params = params;
        db.Open();
        TIBTransaction tr(&db, {QStringLiteral("write"), QStringLiteral("concurrency")});
        for (const QString& ddl : WordBaseSchema()) {
            // Each statement is committed by itself, so the table exists for the index and the
            // grant that name it.
            tr.StartTransaction();
            TIBSQL q(&db, &tr);
            q.SetSQL(ddl);
            q.ExecQuery();
            tr.Commit();
        }
        db.Close();
    } catch (const EIBError& e) {
        // db and tr are local to the try block and already destroyed here, so the connection
        // object is gone before the file is removed.
        QFile::remove(path);
        return fail(e.Message());
    }
    return true;
}
