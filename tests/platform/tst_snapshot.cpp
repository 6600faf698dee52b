// Table snapshots on real files: what is saved loads back whole, files of the
// version before the checksum still load, and foreign, damaged or newer files are
// refused without touching the table.
#include "platform/dataset/Snapshot.h"
#include "store/uDM.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Row = TClientDataSet::Row;

// An empty literal gives an empty QString, and a QVariant holding one is not null, so the tests
// can tell txt("") from QVariant().
QVariant txt(const char* s) {
    return QString::fromUtf8(s);
}
// The explicit ushort matters because the round trip compares type ids; a plain 1 would be an int.
QVariant learned() {
    return QVariant::fromValue<ushort>(1);
}

// The exercise set, rows added out of N order; nulls and empty texts both occur.
QList<Row> setRows() {
    // Storage order is N 30, 10, 20, while the index on N gives 10, 20, 30. Tests that mix up the
    // two orders fail on this set.
    return {
        {30, txt("дом"), QVariant(), QVariant(), txt("[haʊs]"), QVariant(), QVariant(),
         txt("дом, здание"), learned()},
        {10, txt("go"), txt("went"), txt("gone"), txt(""), txt(""), txt(""), txt("идти"),
         QVariant()},
        {20, txt("ёж"), txt(""), QVariant(), QVariant(), txt(""), QVariant(), txt(""), QVariant()}};
}

// Rows are appended in the order given, so Rows() keeps that order while Value(i, f) follows the
// index field.
void fill(TClientDataSet& t, const QString& index, const QList<TFieldDef>& defs,
          const QList<Row>& rows) {
    t.SetIndexFieldName(index);
    t.CreateDataSet(defs);
    for (const Row& r : rows)
        t.Append(r);
}

void fillSet(TClientDataSet& t) {
    fill(t, "N", TDM::SetWordsFields(), setRows());
}

// A file that can't be opened gives an empty array, the same as an empty file, so callers compare
// the result with known content or check its size.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The check macros return from the function they stand in, so this helper has to be void; a
// failure is recorded, but the calling test goes on. WriteOnly truncates an existing file, and the
// destructor of f closes it before the caller reads the path.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A saved exercise set, the base of the damaged files.
QByteArray goodSnapshot() {
    // The folder is deleted when dir goes out of scope, so the bytes are read into memory before
    // the return.
    QTemporaryDir dir;
    TClientDataSet t;
    fillSet(t);
    const QString path = dir.filePath("set.cds");
    QString error;
    // QVERIFY can't be used in a function that returns a value, so a failed save aborts the whole
    // run.
    if (!SaveSnapshot(t, path, &error))
        qFatal("%s", qPrintable(error));
    return readAll(path);
}

// Hand-made snapshot bytes, big-endian as the format says. They are of version 1,
// which has no checksum, so they reach the checks of the structure.
struct Bytes {
    QByteArray b;
    // The writers return the object itself so that calls chain; a chain that starts on a temporary
    // must be copied, or its b taken, within the same expression.
    Bytes& u8(quint8 v) { return raw(QByteArray(1, char(v))); }
    // High byte first: 0x0102 becomes 01 02. The u32 writer builds on this one, so the byte order
    // is decided here alone.
    Bytes& u16(quint16 v) { return u8(v >> 8).u8(v & 0xFF); }
    Bytes& u32(quint32 v) { return u16(v >> 16).u16(v & 0xFFFF); }
    Bytes& raw(const QByteArray& x) {
        b += x;
        return *this;
    }
    // One field entry takes 7 bytes plus its name: type 1, size 4, name length 2. The length
    // counts bytes, not characters, so a Cyrillic letter adds 2.
    Bytes& field(quint8 type, quint32 size, const QByteArray& name) {
        return u8(type).u32(size).u16(quint16(name.size())).raw(name);
    }
};

Bytes header(quint16 version = 1) {
    // The signature is 8 bytes long, so the version occupies bytes 8 and 9; tests that patch byte
    // 9 rely on this.
    return Bytes().raw(QByteArray("\x89LXCDS\r\n", 8)).u16(version);
}

// Fields N (Int) and word (text of 100).
Bytes twoFields() {
    return header().u16(2).field(1, 0, "N").field(3, 100, "word");
}

// Everything of a table a refused load must leave as it was.
struct State {
    bool active;
    QList<TFieldDef> defs;
    QStringList names;
    std::vector<Row> rows;
    QString index;
    int recNo;
    // The comparison covers each member, so a member added to State joins the check without
    // further code. It needs operator== on TFieldDef.
    bool operator==(const State&) const = default;
};

State stateOf(const TClientDataSet& t) {
    // The values are matched to the members of State by position, so both lists must keep the same
    // order.
    return {t.Active(), t.FieldDefs(), t.FieldNames(), t.Rows(), t.IndexFieldName(), t.RecNo()};
}

} // namespace

// Lets QList<TFieldDef> travel through the test data columns; the macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(TFieldDef)

class TstSnapshot : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds the data function by its _data suffix and runs the test once for each row it
    // adds, so both names must change together.
    void roundTrip_data();
    void roundTrip();
    void refusesBadFiles_data();
    void refusesBadFiles();
    void refusesEverySingleBitFlip_data();
    void refusesEverySingleBitFlip();
    void loadsVersionOne();
    void refusedSaveLeavesNoFile_data();
    void refusedSaveLeavesNoFile();
};

void TstSnapshot::roundTrip_data() {
    QTest::addColumn<QString>("index");
    QTest::addColumn<QList<TFieldDef>>("defs");
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<QVariantList>("firstColumn"); // in index order

    QTest::newRow("exercise set") << "N" << TDM::SetWordsFields() << setRows()
                                  << QVariantList{10, 20, 30};
    QTest::newRow("empty set") << "N" << TDM::SetWordsFields() << QList<Row>{} << QVariantList{};

    // Texts beyond 64 KiB, with a NUL and a leading byte-order mark; arrival order.
    const QString longText = QString(70000, QChar(0x0436));
    // Built piece by piece because a NUL inside a literal would end the string. A loader that
    // strips a leading mark or stops at NUL would return a shorter text.
    const QString odd = QString(QChar(0xFEFF)) + "a" + QChar(0) + "b";
    const QList<TFieldDef> defs = {{"note", QMetaType::QString, 0},
                                   {"mark", QMetaType::UShort, 0},
                                   {"Код", QMetaType::Int, 0}};
    // The index is empty, so the first column is expected in the order of the rows. The long text
    // takes 140000 bytes in UTF-8, too many for a 16-bit length; 65535 and -2147483648 are the
    // ends of their types' ranges.
    QTest::newRow("any texts") << "" << defs
                               << QList<Row>{{longText, QVariant::fromValue<ushort>(65535),
                                              -2147483647 - 1},
                                             {odd, QVariant::fromValue<ushort>(0), 0},
                                             {QVariant(), QVariant(), QVariant()}}
                               << QVariantList{longText, odd, QVariant()};
}

void TstSnapshot::roundTrip() {
    QFETCH(QString, index);
    QFETCH(QList<TFieldDef>, defs);
    QFETCH(QList<Row>, rows);
    QFETCH(QVariantList, firstColumn);

    QTemporaryDir dir;
    const QString path = dir.filePath("set.cds");
    TClientDataSet saved;
    fill(saved, index, defs, rows);
    QString error;
    QVERIFY2(SaveSnapshot(saved, path, &error), qPrintable(error));

    // The target holds something else; its index field is the one to keep.
    TClientDataSet loaded;
    loaded.SetIndexFieldName(index);
    loaded.Open({"x", "y"}, {{1, 2}, {3, 4}});
    // Moves off the first row, so that record number 0 after the load can only come from the load
    // itself.
    loaded.Last();
    int before = 0, after = 0;
    // The hooks are set after Open, so only the load is counted: exactly one reset pair is
    // expected.
    loaded.OnBeforeReset = [&] { ++before; };
    loaded.OnAfterReset = [&] { ++after; };
    QVERIFY2(LoadSnapshot(loaded, path, &error), qPrintable(error));

    QCOMPARE(loaded.FieldDefs(), defs);
    QCOMPARE(loaded.FieldNames().size(), defs.size());
    QCOMPARE(loaded.IndexFieldName(), index);
    QCOMPARE(loaded.RecNo(), rows.isEmpty() ? -1 : 0);
    QCOMPARE(before, 1);
    QCOMPARE(after, 1);
    QCOMPARE(loaded.RecordCount(), int(rows.size()));
    for (int i = 0; i < loaded.RecordCount(); ++i) {
        // Checked against a hand-written list, since comparing with saved alone would miss a wrong
        // order shared by both tables.
        QCOMPARE(loaded.Value(i, 0), firstColumn[i]);
        for (int f = 0; f < defs.size(); ++f) {
            const QVariant want = saved.Value(i, f);
            const QVariant got = loaded.Value(i, f);
            // Null state and type are compared first because QVariant equality converts between
            // number types: an int 1 equals a ushort 1.
            QCOMPARE(got.isNull(), want.isNull());
            QCOMPARE(got.typeId(), want.typeId());
            QCOMPARE(got, want);
        }
    }
    // A loader that stored the rows sorted as 10, 20, 30 would pass the loop above but fail here,
    // where 30, 10, 20 is expected.
    QVERIFY(loaded.Rows() == saved.Rows()); // storage order too
}

void TstSnapshot::refusesBadFiles_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");

    const QByteArray good = goodSnapshot();
    QVERIFY(good.size() > 100);
    QByteArray newer = good;
    // Byte 9 is the low byte of the version. The checksum no longer fits either, yet the expected
    // reason names the version, so the version has to be judged first.
    newer[9] = 3;
    const QString damaged = "контрольная сумма не сходится, файл повреждён или обрезан";

    QTest::newRow("text file") << QString("go\r\nидти\r\n").toUtf8() << "это не снимок таблицы";
    QTest::newRow("empty file") << QByteArray() << "файл пуст";
    // These cuts fall inside the signature, inside the version and right after the field count;
    // they are reported as a short file, not as a checksum mismatch.
    for (qsizetype cut : {qsizetype(3), qsizetype(9), qsizetype(12)})
        QTest::addRow("cut at %d", int(cut)) << good.left(cut) << "файл обрезан";
    for (qsizetype cut : {qsizetype(30), good.size() - 20, good.size() - 4, good.size() - 1})
        QTest::addRow("cut at %d", int(cut)) << good.left(cut) << damaged;
    // With one byte more, the last four bytes are no longer the stored checksum.
    QTest::newRow("bytes after the checksum") << good + '\0' << damaged;
    QTest::newRow("bytes after the rows, version 1")
        << twoFields().u32(0).u8(0).b << "лишние данные после последней строки";
    QTest::newRow("newer version") << newer << "версия формата 3 новее поддерживаемой (2)";
    QTest::newRow("version zero") << header(0).u16(1).field(1, 0, "N").u32(0).b
                                  << "неизвестная версия формата 0";
    // The first two garbage bytes are read as the field count: 0x7A3F is 31295.
    QTest::newRow("garbage after the header")
        << header().raw(QByteArray::fromHex("7a3f09c4e1d2b3a4958677685a4b3c2d1e0f")).b
        << "недопустимое число полей (31295)";
    QTest::newRow("no fields") << header().u16(0).u32(0).b << "недопустимое число полей (0)";
    QTest::newRow("unknown field type")
        << header().u16(1).field(9, 0, "N").u32(0).b << "поле 1: неизвестный тип 9";
    QTest::newRow("absurd field size") << header().u16(1).field(3, 0xFFFFFFFF, "word").u32(0).b
                                       << "поле 1: недопустимый размер 4294967295";
    QTest::newRow("empty field name")
        << header().u16(1).field(1, 0, "").u32(0).b << "поле 1: недопустимая длина имени (0)";
    // Names that differ only in case count as the same, so "N" and "n" clash.
    QTest::newRow("twin field names") << header().u16(2).field(1, 0, "N").field(1, 0, "n").u32(0).b
                                      << "имя поля \"n\" повторяется";
    // No row data follows, so the count itself has to be refused before anything is read or
    // reserved for it.
    QTest::newRow("absurd row count")
        << twoFields().u32(0xFFFFFFFF).b << "недопустимое число строк (4294967295)";
    QTest::newRow("row with too few values")
        << twoFields().u32(1).u16(1).u8(1).u32(5).b << "строка 1: значений 1 вместо 2";
    QTest::newRow("row with too many values")
        << twoFields().u32(1).u16(3).u8(0).u8(0).u8(0).b << "строка 1: значений 3 вместо 2";
    QTest::newRow("text in a number field")
        << twoFields().u32(1).u16(2).u8(3).u32(1).raw("5").u8(0).b
        << "строка 1, поле \"N\": значение не того типа";
    QTest::newRow("absurd text length")
        << twoFields().u32(1).u16(2).u8(1).u32(5).u8(3).u32(0x7FFFFFFF).b
        << "строка 1, поле \"word\": недопустимая длина текста (2147483647)";
    // Row 1 holds two nulls and is valid, which proves that the message counts rows from 1. In row
    // 2, C3 opens a two-byte character but 28 can't continue it.
    QTest::newRow("text not in UTF-8")
        << twoFields().u32(2).u16(2).u8(0).u8(0).u16(2).u8(1).u32(7).u8(3).u32(2).raw("\xC3\x28").b
        << "строка 2, поле \"word\": текст не в кодировке UTF-8";
    // A sequence cut off at the end of a name or text is no character either.
    QTest::newRow("field name cut off in a character")
        << header(1).u16(2).field(1, 0, "N").field(3, 20, "\xD0").u32(0).b
        << "поле 2: имя не в кодировке UTF-8";
    // E2 82 are the first two bytes of a three-byte character, and the stated length of 3 ends the
    // text there.
    QTest::newRow("text cut off in a character")
        << twoFields().u32(1).u16(2).u8(1).u32(7).u8(3).u32(3).raw("a\xE2\x82").b
        << "строка 1, поле \"word\": текст не в кодировке UTF-8";
}

void TstSnapshot::refusesBadFiles() {
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    const QString path = dir.filePath("bad.cds");
    writeAll(path, content);

    TClientDataSet t;
    fillSet(t);
    // Record 1 is neither the first row nor the default place, so a refused load that moves the
    // cursor shows up in the state.
    t.SetRecNo(1);
    const State before = stateOf(t);
    int resets = 0, scrolls = 0;
    t.OnBeforeReset = [&] { ++resets; };
    t.OnAfterScroll = [&] { ++scrolls; };

    QString error;
    QVERIFY(!LoadSnapshot(t, path, &error));
    // The two-argument arg() fills both places in one pass, so a percent sign in the path can't be
    // taken for a placeholder.
    QCOMPARE(error, QString("Не удалось прочитать снимок \"%1\": %2.")
                        .arg(QDir::toNativeSeparators(path), reason));
    QVERIFY(stateOf(t) == before);
    QCOMPARE(resets, 0);
    QCOMPARE(scrolls, 0);
}

void TstSnapshot::refusesEverySingleBitFlip_data() {
    QTest::addColumn<int>("from"); // bytes [from, to) of a saved exercise set
    QTest::addColumn<int>("to");

    const QByteArray good = goodSnapshot();
    // The field list starts after 8 bytes of signature, 2 of version and 2 of field count; each
    // entry then adds 7 bytes and its name.
    int fieldsEnd = 12;
    for (const TFieldDef& d : TDM::SetWordsFields())
        fieldsEnd += 7 + int(d.name.toUtf8().size());
    const int rowsStart = fieldsEnd + 4;
    const int firstText = int(good.indexOf(QString("дом").toUtf8()));
    // Also fails when the text isn't found, as indexOf then gives -1.
    QVERIFY(firstText > rowsStart);
    const int end = int(good.size());

    // Together the places cover every byte of the file.
    QTest::newRow("magic") << 0 << 8;
    // The version is 2, and one flipped bit can't make it 1: bit 0 gives 3, bit 1 gives 0. So no
    // flip here can pass the file off as one without a checksum.
    QTest::newRow("version") << 8 << 10;
    QTest::newRow("field list") << 10 << fieldsEnd;
    QTest::newRow("row count") << fieldsEnd << rowsStart;
    QTest::newRow("first row's N and word length") << rowsStart << firstText;
    QTest::newRow("texts, marks and other rows") << firstText << end - 4;
    QTest::newRow("checksum") << end - 4 << end;
}

void TstSnapshot::refusesEverySingleBitFlip() {
    QFETCH(int, from);
    QFETCH(int, to);

    QTemporaryDir dir;
    const QString path = dir.filePath("flipped.cds");
    // The offsets were worked out on another snapshot of the same set, so saving must give the
    // same layout each time.
    const QByteArray good = goodSnapshot();
    TClientDataSet t;
    fillSet(t);
    const State before = stateOf(t);
    QStringList accepted;
    for (int at = from; at < to; ++at) {
        for (int bit = 0; bit < 8; ++bit) {
            QByteArray flipped = good;
            flipped[at] = char(quint8(flipped[at]) ^ (1u << bit));
            writeAll(path, flipped);
            QString error;
            // Accepted flips are collected rather than failing at once, so one run names all of
            // them. The table is never refilled, so the single state check at the end covers each
            // load.
            if (LoadSnapshot(t, path, &error))
                accepted << QString("byte %1 bit %2").arg(at).arg(bit);
        }
    }
    QCOMPARE(accepted, QStringList{});
    QVERIFY(stateOf(t) == before);
}

void TstSnapshot::loadsVersionOne() {
    // A file written before the checksum: version 1, the same bytes without it.
    QByteArray old = goodSnapshot().chopped(4);
    // The version must be lowered along with the cut; left at 2, the last four bytes of the rows
    // would be taken for the checksum.
    old[9] = 1;
    QTemporaryDir dir;
    const QString path = dir.filePath("old.cds");
    writeAll(path, old);

    TClientDataSet loaded;
    loaded.SetIndexFieldName("N");
    QString error;
    QVERIFY2(LoadSnapshot(loaded, path, &error), qPrintable(error));
    TClientDataSet saved;
    fillSet(saved);
    QCOMPARE(loaded.FieldDefs(), TDM::SetWordsFields());
    QVERIFY(loaded.Rows() == saved.Rows());
    // The cursor stands on the first row by index, N 10, although N 30 is stored first.
    QCOMPARE(loaded.FieldValue("N").toInt(), 10);
}

void TstSnapshot::refusedSaveLeavesNoFile_data() {
    QTest::addColumn<QString>("target"); // relative to a temporary folder
    QTest::addColumn<QString>("table");  // which table is saved
    QTest::addColumn<QString>("reason"); // start of the reason

    // The text after the bracket isn't compared, only the start of the reason.
    QTest::newRow("missing folder") << "no/such/set.cds"
                                    << "set"
                                    << "файл не создаётся (";
    QTest::newRow("closed table") << "set.cds"
                                  << "closed"
                                  << "таблица не открыта";
    QTest::newRow("table without field list") << "set.cds"
                                              << "list"
                                              << "у таблицы нет описания полей";
    // The reason counts rows in storage order: N 10 comes first by index but is row 2 in storage.
    QTest::newRow("number too big for its field")
        << "set.cds"
        << "big"
        << "строка 2, поле \"hidden\": недопустимое значение";
}

void TstSnapshot::refusedSaveLeavesNoFile() {
    QFETCH(QString, target);
    QFETCH(QString, table);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    const QString path = dir.filePath(target);
    TClientDataSet t;
    // "closed" matches no branch, so the table stays as constructed, never opened.
    if (table == "set") {
        fillSet(t);
    } else if (table == "list") {
        t.Open({"N", "word"}, {{1, txt("go")}}); // fields of a query, not a fixed structure
    } else if (table == "big") {
        fillSet(t);
        t.First(); // N 10, the second row stored
        // 70000 is above 65535, the largest value a ushort holds.
        t.SetFieldValue("hidden", 70000);
    }
    // An older snapshot at the target must survive a refused save.
    const bool folderExists = QFileInfo(path).dir().exists();
    if (folderExists)
        writeAll(path, "old");

    QString error;
    QVERIFY(!SaveSnapshot(t, path, &error));
    const QString prefix =
        QString("Не удалось записать снимок \"%1\": ").arg(QDir::toNativeSeparators(path));
    QVERIFY2(error.startsWith(prefix + reason), qPrintable(error));
    QVERIFY(error.endsWith('.'));
    QVERIFY(!error.contains('\n'));
    if (folderExists) {
        QCOMPARE(readAll(path), QByteArray("old"));
        // Hidden files are listed too, so a temporary file left behind by the refused save would
        // be found.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(path).fileName()});
    } else {
        QVERIFY(!QFileInfo::exists(path));
        // Not even the missing folders may be created on the way to a refused save.
        QVERIFY(QDir(dir.path()).isEmpty());
    }
}

QTEST_GUILESS_MAIN(TstSnapshot)
#include "tst_snapshot.moc"
