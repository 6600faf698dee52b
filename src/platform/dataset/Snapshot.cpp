// Snapshot layout, version 2. Integers are big-endian, texts UTF-8.
//
//   magic    8 bytes  89 'L' 'X' 'C' 'D' 'S' 0D 0A
//   version  u16      2 (1 is still read: the same without the checksum)
//   fields   u16      F, 1..kMaxFields
//   F times  type u8 (1 = Int, 2 = UShort, 3 = text), size u32 (characters),
//            name: u16 byte count (1..kMaxNameBytes) and the bytes
//   rows     u32      R
//   R times  u16 value count (= F), then per field a tag u8: 0 = null, otherwise
//            the field's type followed by the value: i32 for Int, u16 for UShort,
//            u32 byte count and the bytes for a text (0 bytes = empty, not null)
//   checksum u32      CRC-32 (IEEE 802.3) of every byte before it; version 2 only
//   nothing after it
//
// The high first byte and the CR LF in the magic catch text files and line-ending
// conversions. The checksum catches damage that still parses, such as a changed
// number or letter. Every count read is checked against the bytes still left
// before anything is allocated for it.
#include "Snapshot.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>

#include <array>
#include <limits>

namespace {

const QByteArray kMagic("\x89LXCDS\r\n", 8);
constexpr quint16 kVersion = 2;
constexpr quint16 kFirstChecksummedVersion = 2;
constexpr qsizetype kChecksumBytes = 4;
constexpr int kMaxFields = 1024;
constexpr int kMaxNameBytes = 255;
constexpr quint32 kMaxFieldSize = 1u << 20;
constexpr quint32 kMaxTextBytes = 16u << 20;
constexpr qint64 kMaxFileBytes = qint64(256) << 20;

enum : quint8 { kNull = 0, kInt = 1, kUShort = 2, kText = 3 };

quint8 typeCode(QMetaType::Type t) {
    switch (t) {
    case QMetaType::Int:
        return kInt;
    case QMetaType::UShort:
        return kUShort;
    case QMetaType::QString:
        return kText;
    default:
        return kNull;
    }
}

quint32 crc32(QByteArrayView bytes) {
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (const char b : bytes)
        c = table[(c ^ quint8(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

QString fileFailure(const QString& verb, const QString& fileName, const QString& reason) {
    return QStringLiteral("Не удалось %1 снимок \"%2\": %3.")
        .arg(verb, QDir::toNativeSeparators(fileName), reason);
}

QString fieldName(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Strict: a byte-order mark is kept as a character, bad sequences are an error, and
// so is one cut off at the end (a stateful decoder would keep it for more input).
bool decodeUtf8(QByteArrayView bytes, QString& text) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom |
                                                     QStringDecoder::Flag::Stateless);
    text = decoder.decode(bytes);
    if (bytes.isEmpty())
        text = QStringLiteral(""); // empty, never null
    return !decoder.hasError();
}

class Writer {
public:
    void u8(quint8 v) { out_.append(char(v)); }
    void u16(quint16 v) { put(v, 2); }
    void u32(quint32 v) { put(v, 4); }
    void bytes(const QByteArray& b) { out_.append(b); }
    const QByteArray& data() const { return out_; }

private:
    void put(quint32 v, int n) {
        for (int i = n - 1; i >= 0; --i)
            out_.append(char((v >> (8 * i)) & 0xFF));
    }
    QByteArray out_;
};

class Reader {
public:
    explicit Reader(QByteArrayView b) : b_(b) {}
    qsizetype left() const { return b_.size() - pos_; }
    // Reads no further than the first n bytes.
    void Limit(qsizetype n) { b_ = b_.first(n); }
    bool u8(quint8& v) {
        quint32 x;
        return get(x, 1) && (v = quint8(x), true);
    }
    bool u16(quint16& v) {
        quint32 x;
        return get(x, 2) && (v = quint16(x), true);
    }
    bool u32(quint32& v) { return get(v, 4); }
    bool bytes(qsizetype n, QByteArrayView& v) {
        if (n > left())
            return false;
        v = b_.sliced(pos_, n);
        pos_ += n;
        return true;
    }

private:
    bool get(quint32& v, int n) {
        if (n > left())
            return false;
        v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 8) | quint8(b_[pos_++]);
        return true;
    }
    QByteArrayView b_;
    qsizetype pos_ = 0;
};

// Builds the file's bytes; an empty reason means success.
QString encode(const TClientDataSet& table, QByteArray& bytes) {
    if (!table.Active())
        return QStringLiteral("таблица не открыта");
    const QList<TFieldDef>& defs = table.FieldDefs();
    const QStringList& names = table.FieldNames();
    bool described = defs.size() == names.size();
    for (int i = 0; described && i < defs.size(); ++i)
        described = defs[i].name == names[i];
    if (!described || defs.isEmpty())
        return QStringLiteral("у таблицы нет описания полей");
    if (defs.size() > kMaxFields)
        return QStringLiteral("слишком много полей (%1)").arg(defs.size());

    Writer w;
    w.bytes(kMagic);
    w.u16(kVersion);
    w.u16(quint16(defs.size()));
    for (const TFieldDef& d : defs) {
        const quint8 code = typeCode(d.type);
        const QByteArray name = d.name.toUtf8();
        if (code == kNull)
            return QStringLiteral("тип поля %1 не поддерживается").arg(fieldName(d.name));
        if (name.isEmpty() || name.size() > kMaxNameBytes)
            return QStringLiteral("недопустимое имя поля %1").arg(fieldName(d.name));
        if (d.size < 0 || quint32(d.size) > kMaxFieldSize)
            return QStringLiteral("недопустимый размер поля %1").arg(fieldName(d.name));
        w.u8(code);
        w.u32(quint32(d.size));
        w.u16(quint16(name.size()));
        w.bytes(name);
    }

    const std::vector<TClientDataSet::Row>& rows = table.Rows();
    w.u32(quint32(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r) {
        const auto bad = [&](const TFieldDef& d) {
            return QStringLiteral("строка %1, поле %2: недопустимое значение")
                .arg(r + 1)
                .arg(fieldName(d.name));
        };
        w.u16(quint16(defs.size()));
        for (int f = 0; f < defs.size(); ++f) {
            const TFieldDef& d = defs[f];
            const QVariant v = rows[r].value(f);
            if (v.isNull()) {
                w.u8(kNull);
                continue;
            }
            bool ok = false;
            switch (typeCode(d.type)) {
            case kInt: {
                const qlonglong x = v.toLongLong(&ok);
                if (!ok || x < std::numeric_limits<qint32>::min() ||
                    x > std::numeric_limits<qint32>::max())
                    return bad(d);
                w.u8(kInt);
                w.u32(quint32(qint32(x)));
                break;
            }
            case kUShort: {
                const qlonglong x = v.toLongLong(&ok);
                if (!ok || x < 0 || x > std::numeric_limits<quint16>::max())
                    return bad(d);
                w.u8(kUShort);
                w.u16(quint16(x));
                break;
            }
            default: {
                if (!v.canConvert<QString>())
                    return bad(d);
                const QByteArray text = v.toString().toUtf8();
                if (quint32(text.size()) > kMaxTextBytes)
                    return QStringLiteral("строка %1, поле %2: слишком длинный текст")
                        .arg(r + 1)
                        .arg(fieldName(d.name));
                w.u8(kText);
                w.u32(quint32(text.size()));
                w.bytes(text);
            }
            }
        }
    }
    bytes = w.data();
    const quint32 sum = crc32(bytes);
    for (int i = 3; i >= 0; --i)
        bytes.append(char((sum >> (8 * i)) & 0xFF));
    return {};
}

// The field list, after the header; an empty reason means success.
QString readFields(Reader& in, QList<TFieldDef>& readDefs, QList<quint8>& codes) {
    const QString truncated = QStringLiteral("файл обрезан");
    quint16 fieldCount = 0;
    if (!in.u16(fieldCount))
        return truncated;
    if (fieldCount == 0 || fieldCount > kMaxFields)
        return QStringLiteral("недопустимое число полей (%1)").arg(fieldCount);

    QSet<QString> seen;
    for (int f = 0; f < fieldCount; ++f) {
        quint8 code = 0;
        quint32 size = 0;
        quint16 nameBytes = 0;
        QByteArrayView name;
        if (!in.u8(code) || !in.u32(size) || !in.u16(nameBytes))
            return truncated;
        if (code != kInt && code != kUShort && code != kText)
            return QStringLiteral("поле %1: неизвестный тип %2").arg(f + 1).arg(code);
        if (size > kMaxFieldSize)
            return QStringLiteral("поле %1: недопустимый размер %2").arg(f + 1).arg(size);
        if (nameBytes == 0 || nameBytes > kMaxNameBytes)
            return QStringLiteral("поле %1: недопустимая длина имени (%2)")
                .arg(f + 1)
                .arg(nameBytes);
        if (!in.bytes(nameBytes, name))
            return truncated;
        TFieldDef d;
        if (!decodeUtf8(name, d.name))
            return QStringLiteral("поле %1: имя не в кодировке UTF-8").arg(f + 1);
        // Fields are found by name without regard to case, so such twins are ambiguous.
        if (seen.contains(d.name.toLower()))
            return QStringLiteral("имя поля %1 повторяется").arg(fieldName(d.name));
        seen.insert(d.name.toLower());
        d.type = code == kInt ? QMetaType::Int
                              : (code == kUShort ? QMetaType::UShort : QMetaType::QString);
        d.size = int(size);
        readDefs << d;
        codes << code;
    }

    return {};
}

// Reads and checks the file's bytes; an empty reason means success. What cannot be
// the expected table is refused from its header, before any row is read; each row is
// checked as it is read, so memory grows with the rows kept, not with the file.
QString decode(QByteArrayView bytes, const TSnapshotShape& shape, QList<TFieldDef>& defs,
               std::vector<TClientDataSet::Row>& rows) {
    const QString truncated = QStringLiteral("файл обрезан");
    if (bytes.isEmpty())
        return QStringLiteral("файл пуст");
    if (!bytes.startsWith(kMagic))
        return QByteArrayView(kMagic).startsWith(bytes) ? truncated
                                                        : QStringLiteral("это не снимок таблицы");

    QByteArrayView body(bytes);
    Reader in(body);
    QByteArrayView skip;
    in.bytes(kMagic.size(), skip);
    quint16 version = 0;
    if (!in.u16(version))
        return truncated;
    if (version == 0)
        return QStringLiteral("неизвестная версия формата 0");
    if (version > kVersion)
        return QStringLiteral("версия формата %1 новее поддерживаемой (%2)")
            .arg(version)
            .arg(kVersion);
    const bool checksummed = version >= kFirstChecksummedVersion;
    if (checksummed) {
        if (in.left() < kChecksumBytes)
            return truncated;
        body.chop(kChecksumBytes);
        in.Limit(body.size());
    }
    // A file of other fields is refused from its header, before anything else is read.
    if (shape.fields) {
        Reader peek = in;
        QList<TFieldDef> peeked;
        QList<quint8> peekedCodes;
        if (readFields(peek, peeked, peekedCodes).isEmpty() && peeked != *shape.fields)
            return shape.foreign;
    }
    if (checksummed) {
        Reader sum(bytes);
        sum.bytes(body.size(), skip);
        quint32 stored = 0;
        sum.u32(stored);
        if (stored != crc32(body))
            return QStringLiteral("контрольная сумма не сходится, файл повреждён или обрезан");
    }
    QList<TFieldDef> readDefs;
    QList<quint8> codes;
    if (const QString why = readFields(in, readDefs, codes); !why.isEmpty())
        return why;
    if (shape.fields && readDefs != *shape.fields)
        return shape.foreign;
    const int fieldCount = readDefs.size();

    quint32 rowCount = 0;
    if (!in.u32(rowCount))
        return truncated;
    // A row takes at least its value count and one tag per field.
    if (qsizetype(rowCount) > in.left() / (2 + fieldCount))
        return QStringLiteral("недопустимое число строк (%1)").arg(rowCount);

    std::vector<TClientDataSet::Row> readRows;
    // The count is only a claim until the rows are read.
    readRows.reserve(std::min<quint32>(rowCount, 4096));
    for (quint32 r = 0; r < rowCount; ++r) {
        quint16 count = 0;
        if (!in.u16(count))
            return truncated;
        if (count != fieldCount)
            return QStringLiteral("строка %1: значений %2 вместо %3")
                .arg(r + 1)
                .arg(count)
                .arg(fieldCount);
        TClientDataSet::Row row;
        row.reserve(fieldCount);
        for (int f = 0; f < fieldCount; ++f) {
            const auto where = [&](const QString& what) {
                return QStringLiteral("строка %1, поле %2: %3")
                    .arg(r + 1)
                    .arg(fieldName(readDefs[f].name), what);
            };
            quint8 tag = 0;
            if (!in.u8(tag))
                return truncated;
            if (tag == kNull) {
                row << QVariant();
                continue;
            }
            if (tag != codes[f])
                return where(QStringLiteral("значение не того типа"));
            if (tag == kInt) {
                quint32 x = 0;
                if (!in.u32(x))
                    return truncated;
                row << QVariant(int(qint32(x)));
            } else if (tag == kUShort) {
                quint16 x = 0;
                if (!in.u16(x))
                    return truncated;
                row << QVariant::fromValue<ushort>(x);
            } else {
                quint32 length = 0;
                QByteArrayView text;
                if (!in.u32(length))
                    return truncated;
                if (length > kMaxTextBytes)
                    return where(QStringLiteral("недопустимая длина текста (%1)").arg(length));
                if (!in.bytes(length, text))
                    return truncated;
                QString s;
                if (!decodeUtf8(text, s))
                    return where(QStringLiteral("текст не в кодировке UTF-8"));
                row << QVariant(s);
            }
        }
        if (shape.checkRow) {
            const QString why = shape.checkRow(row);
            if (!why.isEmpty())
                return QStringLiteral("строка %1: %2").arg(r + 1).arg(why);
        }
        readRows.push_back(std::move(row));
    }
    if (in.left() > 0)
        return QStringLiteral("лишние данные после последней строки");

    defs = std::move(readDefs);
    rows = std::move(readRows);
    return {};
}

} // namespace

bool SaveSnapshot(const TClientDataSet& table, const QString& fileName, QString* error) {
    const auto fail = [&](const QString& reason) {
        if (error)
            *error = fileFailure(QStringLiteral("записать"), fileName, reason);
        return false;
    };
    QByteArray bytes;
    const QString reason = encode(table, bytes);
    if (!reason.isEmpty())
        return fail(reason);

    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("файл не создаётся (%1)").arg(file.errorString()));
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(QStringLiteral("ошибка записи (%1)").arg(why));
    }
    if (!file.commit())
        return fail(QStringLiteral("ошибка записи (%1)").arg(file.errorString()));
    return true;
}

bool LoadSnapshot(TClientDataSet& table, const QString& fileName, QString* error,
                  const TSnapshotShape& shape) {
    const auto fail = [&](const QString& reason) {
        if (error)
            *error = fileFailure(QStringLiteral("прочитать"), fileName, reason);
        return false;
    };
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("файл не открывается (%1)").arg(file.errorString()));
    if (file.size() > kMaxFileBytes)
        return fail(QStringLiteral("файл слишком большой"));
    // Mapped, the file is read only as far as the reading goes: a foreign file is
    // refused after its first bytes.
    QByteArray copy;
    QByteArrayView bytes;
    if (file.size() > 0) {
        if (const uchar* mapped = file.map(0, file.size()))
            bytes = QByteArrayView(mapped, file.size());
    }
    if (bytes.isEmpty() && !file.atEnd()) {
        copy = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return fail(QStringLiteral("ошибка чтения (%1)").arg(file.errorString()));
        bytes = copy;
    }

    QList<TFieldDef> defs;
    std::vector<TClientDataSet::Row> rows;
    const QString reason = decode(bytes, shape, defs, rows);
    if (!reason.isEmpty())
        return fail(reason);

    QStringList names;
    for (const TFieldDef& d : defs)
        names << d.name;
    // One reset for observers, however the table gets its new structure and rows.
    table.BeginBulkChange();
    table.CreateDataSet(defs);
    table.Open(names, std::move(rows));
    table.EndBulkChange();
    return true;
}
