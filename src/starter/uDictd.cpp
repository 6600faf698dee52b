/*
 * Loads a dictionary's compressed text and its index into memory and hands out entries by
 * headword. Open unpacks the data before it reads the index lines, since each offset and length is
 * checked against the unpacked size; Entries then cuts its texts from that same buffer. Open
 * empties both members first, so after a failure no headword is found, not even one of a
 * dictionary opened before.
 */
#include "uDictd.h"

#include <QFile>

#include <zlib.h>

// Each digit multiplies what came before by 64: "Bc" is 1 * 64 + 28 = 92. An empty text gives 0,
// not -1.
qint64 DictdNumber(QByteArrayView text) {
    qint64 value = 0;
    for (const char c : text) {
        int digit;
        if (c >= 'A' && c <= 'Z')
            digit = c - 'A';
        else if (c >= 'a' && c <= 'z')
            digit = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            digit = c - '0' + 52;
        else if (c == '+')
            digit = 62;
        else if (c == '/')
            digit = 63;
        else
            return -1;
        value = value * 64 + digit;
    }
    return value;
}

namespace {

// dictzip is gzip with extra header fields, so zlib reads it straight through.
bool ReadGzip(const QString& path, QByteArray& out, QString* error) {
    // Tested apart from gzopen so that the message can tell a missing file from one that will not
    // open.
    if (!QFile::exists(path)) {
        *error = QStringLiteral("dictionary data %1 not found").arg(path);
        return false;
    }
    gzFile f = gzopen(QFile::encodeName(path).constData(), "rb");
    if (!f) {
        *error = QStringLiteral("cannot open dictionary data %1").arg(path);
        return false;
    }
    out.clear();
    // The unpacked size is not known beforehand, so the data comes in pieces of up to 1 MiB.
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        const int n = gzread(f, chunk.data(), unsigned(chunk.size()));
        if (n < 0) {
            // gzerror has to be asked before gzclose, which frees the stream that holds the
            // message.
            int code = 0;
            *error = QStringLiteral("cannot read dictionary data %1: %2")
                         .arg(path, QString::fromUtf8(gzerror(f, &code)));
            gzclose(f);
            return false;
        }
        if (n == 0)
            break;
        out.append(chunk.constData(), n);
    }
    gzclose(f);
    if (out.isEmpty()) {
        *error = QStringLiteral("dictionary data %1 is empty").arg(path);
        return false;
    }
    return true;
}

} // namespace

bool TDictd::Open(const QString& dataFile, const QString& indexFile, QString* error) {
    QString ignored;
    // ReadGzip and the failures below write through error unchecked, so a null one is pointed at a
    // dummy.
    if (!error)
        error = &ignored;
    data_.clear();
    index_.clear();
    QFile index(indexFile);
    if (!index.exists()) {
        *error = QStringLiteral("dictionary index %1 not found").arg(indexFile);
        return false;
    }
    if (!index.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open dictionary index %1: %2")
                     .arg(indexFile, index.errorString());
        return false;
    }
    const QByteArray text = index.readAll();
    if (!ReadGzip(dataFile, data_, error))
        return false;
    qsizetype pos = 0;
    while (pos < text.size()) {
        // A last line without a line feed runs to the end of the text.
        qsizetype end = text.indexOf('\n', pos);
        if (end < 0)
            end = text.size();
        const QByteArrayView line(text.constData() + pos, end - pos);
        pos = end + 1;
        const qsizetype tab1 = line.indexOf('\t');
        const qsizetype tab2 = tab1 < 0 ? -1 : line.indexOf('\t', tab1 + 1);
        // A line without two tabs is passed over, not treated as an error; Open fails only if no
        // line at all is usable.
        if (tab2 < 0)
            continue;
        const qint64 offset = DictdNumber(line.sliced(tab1 + 1, tab2 - tab1 - 1));
        const qint64 length = DictdNumber(line.sliced(tab2 + 1));
        // Entries does no bounds check of its own. With 100 bytes of data, offset 90 and length 11
        // are dropped here.
        if (offset < 0 || length < 0 || offset + length > data_.size())
            continue;
        // A headword may have several lines; their spans gather under one key in index order.
        index_[QString::fromUtf8(line.first(tab1))].append({offset, length});
    }
    if (index_.isEmpty()) {
        *error = QStringLiteral("dictionary index %1 holds no entries").arg(indexFile);
        return false;
    }
    return true;
}

// The headword must equal the index's key in letter case too; an unknown one gives an empty list.
QStringList TDictd::Entries(const QString& headword) const {
    QStringList out;
    for (const TSpan& s : index_.value(headword))
        out << QString::fromUtf8(data_.constData() + s.offset, s.length);
    return out;
}
