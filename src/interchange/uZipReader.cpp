/*
 * Reads a zip through libzip and inflates its members in pieces, giving up as soon as a name, a
 * header or the running byte count breaks a rule. open() has to return Ok before read() or
 * readAll() is called, as read() uses the archive handle unchecked. A member is found by exact
 * name and its index goes to the reading methods. Failures come back as a Status, often with
 * detail_ set for the message.
 */
#include "uZipReader.h"

#include "uAnkiPackage.h"

#include <QFile>

#include <zip.h>

namespace anki::detail {

namespace {

constexpr qint64 kChunk = 64 * 1024;
// Chunks between two calls of `busy`: about 4 MB.
constexpr int kBusyEvery = 64;

// Codes not named here, such as a CRC mismatch or a file that is no zip, count as Damaged.
ZipReader::Status statusOfZipError(int code) {
    switch (code) {
    case ZIP_ER_OPEN:
    case ZIP_ER_NOENT:
        return ZipReader::Status::CantOpen;
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
    case ZIP_ER_COMPNOTSUPP:
        return ZipReader::Status::Unsupported;
    default:
        return ZipReader::Status::Damaged;
    }
}

// After a failed zip_open there is no archive to ask, so the message is built from the bare code.
// It belongs to `e`, hence the copy before zip_error_fini.
QString zipErrorText(int code) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&e));
    zip_error_fini(&e);
    return text;
}

} // namespace

ZipReader::~ZipReader() {
    if (archive_)
        zip_discard(archive_);
}

bool ZipReader::SafeName(const QByteArray& name) {
    if (name.isEmpty() || name.startsWith('/') || name.contains('\\'))
        return false;
    // "C:x" and "C:/x" name a drive on Windows.
    if (name.size() >= 2 && name.at(1) == ':' &&
        ((name.at(0) >= 'A' && name.at(0) <= 'Z') || (name.at(0) >= 'a' && name.at(0) <= 'z')))
        return false;
    // Whole parts are compared, so "a/../b" is refused while "a..b" passes, as does the empty last
    // part of a folder entry such as "dir/".
    for (const QByteArray& part : name.split('/'))
        if (part == "..")
            return false;
    return true;
}

ZipReader::Status ZipReader::open(const QString& path) {
    int code = 0;
    archive_ = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!archive_) {
        detail_ = zipErrorText(code);
        return statusOfZipError(code);
    }
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        // Raw names are the stored bytes without charset conversion; find() compares the same
        // form, so it matches what was checked here.
        const char* name = zip_get_name(archive_, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        if (!name) {
            detail_ = QString::fromUtf8(zip_strerror(archive_));
            return Status::Damaged;
        }
        if (!SafeName(QByteArray(name))) {
            detail_ = QString::fromUtf8(name);
            return Status::UnsafeName;
        }
    }
    return Status::Ok;
}

qint64 ZipReader::find(const char* name) const {
    return archive_ ? zip_name_locate(archive_, name, ZIP_FL_ENC_RAW) : -1;
}

qint64 ZipReader::declaredSize(qint64 index) const {
    zip_stat_t st;
    if (!archive_ || zip_stat_index(archive_, zip_uint64_t(index), 0, &st) != 0 ||
        !(st.valid & ZIP_STAT_SIZE))
        return -1;
    return qint64(qMin<zip_uint64_t>(st.size, zip_uint64_t(INT64_MAX)));
}

ZipReader::Status ZipReader::read(qint64 index,
                                  const std::function<Status(const char*, qint64)>& consume,
                                  const std::function<bool()>& busy) {
    zip_stat_t st;
    if (zip_stat_index(archive_, zip_uint64_t(index), 0, &st) != 0) {
        detail_ = QString::fromUtf8(zip_strerror(archive_));
        return Status::Damaged;
    }
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
        return Status::Unsupported;
    if ((st.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(st.comp_method, 0))
        return Status::Unsupported;
    if (!(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE)) {
        detail_ = QStringLiteral("no sizes");
        return Status::Damaged;
    }
    // The central directory's sizes first: a member that says it is too big is not
    // opened at all.
    const zip_uint64_t ratioCap = qMax<zip_uint64_t>(st.comp_size, 1) * kMaxInflateRatio;
    if (st.size > zip_uint64_t(kMaxMemberBytes) || st.size > ratioCap)
        return Status::Bomb;
    // The headers may lie: the bytes are counted too.
    const qint64 cap = qint64(qMin<zip_uint64_t>(ratioCap, zip_uint64_t(kMaxMemberBytes)));

    zip_file_t* file = zip_fopen_index(archive_, zip_uint64_t(index), 0);
    if (!file) {
        detail_ = QString::fromUtf8(zip_strerror(archive_));
        return statusOfZipError(zip_error_code_zip(zip_get_error(archive_)));
    }
    struct Closer {
        zip_file_t* f;
        ~Closer() { zip_fclose(f); }
    } closer{file};

    QByteArray buffer(kChunk, Qt::Uninitialized);
    qint64 total = 0;
    for (int chunks = 1;; ++chunks) {
        const zip_int64_t n = zip_fread(file, buffer.data(), zip_uint64_t(buffer.size()));
        if (n < 0) {
            zip_error_t* e = zip_file_get_error(file);
            detail_ = QString::fromUtf8(zip_error_strerror(e));
            return statusOfZipError(zip_error_code_zip(e));
        }
        if (n == 0)
            return Status::Ok;
        // Counted before the hand-over, so `consume` never gets a piece that crosses the cap.
        // Earlier pieces have already gone out: a caller must drop them unless the result is Ok.
        total += n;
        if (total > cap)
            return Status::Bomb;
        if (const Status s = consume(buffer.constData(), n); s != Status::Ok)
            return s;
        // With full chunks the first call comes after 64 * 64 KB = 4 MB; a smaller member may end
        // without one.
        if (busy && chunks % kBusyEvery == 0 && !busy())
            return Status::Stopped;
    }
}

ZipReader::Status ZipReader::readAll(qint64 index, qint64 max, QByteArray& out) {
    out.clear();
    return read(index, [&](const char* p, qint64 n) {
        // With max 100000 and a member of 200000 bytes read in full chunks, the first 65536 fit,
        // the second chunk would make 131072, and Bomb leaves the first in `out`. Exactly `max`
        // bytes still pass.
        if (out.size() + n > max)
            return Status::Bomb;
        out.append(p, n);
        return Status::Ok;
    });
}

} // namespace anki::detail
