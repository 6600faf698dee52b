#include "TextFile.h"

#include <optional>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <cerrno>

#include <unistd.h>

namespace textfile {

namespace {

// Unicode code points of windows-1251 bytes 0x80..0xFF (0 where the byte is unassigned).
constexpr char16_t kCp1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457,
    // 0xC0..0xFF: А..я
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B,
    0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433,
    0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B,
    0x044C, 0x044D, 0x044E, 0x044F};

QString decodeCp1251(QByteArrayView bytes) {
    QString out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
            out += QChar(b);
        else if (const char16_t u = kCp1251High[b - 0x80])
            out += QChar(u);
        else
            out += QChar(0xFFFD);
    }
    return out;
}

const QByteArray kUtf8Bom("\xEF\xBB\xBF");

// A UTF-8 decoder that also sees a sequence cut off at the end of the input, which
// QStringDecoder keeps as state without counting it as an error.
class Utf8Check : public QStringDecoder {
public:
    Utf8Check() : QStringDecoder(QStringConverter::Utf8) {}
    bool Valid() const { return !hasError() && state.remainingChars == 0; }
};

// One line's bytes as UTF-8. Decoded whole and without dropping a byte-order mark it
// begins with, it gives what decoding the whole text gives for it, since a line
// break is never part of a multi-byte sequence.
QString decodeUtf8Line(QByteArrayView bytes) {
    QStringDecoder d(QStringConverter::Utf8,
                     QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return d.decode(bytes);
}

// How much of a file's start tells UTF-16 without a byte-order mark.
constexpr qsizetype kGuessBytes = 64 * 1024;

// UTF-16 without a mark: text files hold no NUL bytes, but UTF-16 puts one beside
// every Latin letter, digit, blank and line break, always on the same side of each
// pair. Taken only when that pattern is clear: at least a quarter of the pairs with a
// NUL on one side, almost none on the other, and no pair of two NULs.
std::optional<QStringConverter::Encoding> bomlessUtf16(QByteArrayView head) {
    const qsizetype pairs = head.size() / 2;
    if (pairs < 2)
        return std::nullopt;
    qsizetype zeroFirst = 0, zeroSecond = 0;
    for (qsizetype i = 0; i < pairs; ++i) {
        const bool a = head[2 * i] == 0, b = head[2 * i + 1] == 0;
        if (a && b)
            return std::nullopt;
        zeroFirst += a;
        zeroSecond += b;
    }
    const auto clear = [pairs](qsizetype many, qsizetype few) {
        return many * 4 >= pairs && few * 50 <= pairs;
    };
    if (clear(zeroSecond, zeroFirst))
        return QStringConverter::Utf16LE;
    if (clear(zeroFirst, zeroSecond))
        return QStringConverter::Utf16BE;
    return std::nullopt;
}

// Counts lines as SplitLines does, fed a piece at a time.
class LineCounter {
public:
    template <class Unit> void Feed(const Unit* p, qsizetype n) {
        for (qsizetype i = 0; i < n; ++i) {
            const Unit u = p[i];
            if (u == Unit('\n')) {
                if (!cr_)
                    ++lines_;
                cr_ = false;
                open_ = false;
            } else if (u == Unit('\r')) {
                ++lines_;
                cr_ = true;
                open_ = false;
            } else {
                cr_ = false;
                open_ = true;
            }
        }
    }
    qsizetype Lines() const { return lines_ + (open_ ? 1 : 0); }
    bool Unterminated() const { return open_; }

private:
    qsizetype lines_ = 0;
    bool cr_ = false;   // the last unit was CR
    bool open_ = false; // text after the last line break
};

template <class Buf> qsizetype findBreak(const Buf& buf, qsizetype from) {
    for (qsizetype i = from; i < buf.size(); ++i) {
        const auto u = buf[i];
        if (u == u'\r' || u == u'\n')
            return i;
    }
    return -1;
}

} // namespace

QString Decode(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringConverter::Utf16LE).decode(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringConverter::Utf16BE).decode(bytes.mid(2));
    if (const auto wide = bomlessUtf16(
            QByteArrayView(bytes).first(std::min<qsizetype>(bytes.size(), kGuessBytes))))
        return QStringDecoder(*wide).decode(bytes);
    Utf8Check utf8;
    QString text = utf8.decode(bytes);
    if (utf8.Valid())
        return text;
    return decodeCp1251(bytes);
}

QStringList SplitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines << text.mid(start, i - start);
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

bool ReadLines(const QString& path, QStringList& lines, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    QString text = Decode(f.readAll()); // the bytes are freed before the split
    lines = SplitLines(text);
    if (f.error() != QFileDevice::NoError) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

LineReader::LineReader(qsizetype chunkSize) : chunkSize_(qMax<qsizetype>(chunkSize, 1)) {}

bool LineReader::fail(QString* error) {
    failed_ = true;
    error_ = file_.errorString();
    if (error)
        *error = error_;
    return false;
}

bool LineReader::readChunk(QByteArray& into) {
    const qsizetype old = into.size();
    into.resize(old + chunkSize_);
    const qint64 n = file_.read(into.data() + old, chunkSize_);
    into.resize(old + qMax<qint64>(n, 0));
    if (n < 0)
        failed_ = true;
    return n > 0;
}

bool LineReader::Open(const QString& path, QString* error) {
    file_.close();
    open_ = failed_ = skipLf_ = guessedUtf16_ = unterminated_ = false;
    error_.clear();
    count_ = pos_ = scanned_ = 0;
    bytes_.clear();
    chars_.clear();
    file_.setFileName(path);
    if (!file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return fail(error);

    const QByteArray head = file_.read(6);
    bool check = false;
    if (head.startsWith(kUtf8Bom)) {
        encoding_ = Encoding::Utf8;
        // Decode drops one more mark right after the first.
        start_ = head.mid(3).startsWith(kUtf8Bom) ? 6 : 3;
    } else if (head.startsWith("\xFF\xFE")) {
        encoding_ = Encoding::Utf16LE;
        start_ = 2;
    } else if (head.startsWith("\xFE\xFF")) {
        encoding_ = Encoding::Utf16BE;
        start_ = 2;
    } else {
        encoding_ = Encoding::Utf8;
        start_ = 0;
        check = true;
        if (!file_.seek(0))
            return fail(error);
        const QByteArray guess = file_.read(kGuessBytes);
        if (const auto wide = bomlessUtf16(guess)) {
            encoding_ = *wide == QStringConverter::Utf16LE ? Encoding::Utf16LE : Encoding::Utf16BE;
            check = false;
            guessedUtf16_ = true;
        }
    }
    const bool wide = encoding_ != Encoding::Utf8;
    if (wide)
        utf16_ = QStringDecoder(encoding_ == Encoding::Utf16LE ? QStringConverter::Utf16LE
                                                               : QStringConverter::Utf16BE);
    if (file_.error() != QFileDevice::NoError || !file_.seek(start_))
        return fail(error);

    // UTF-8 and windows-1251 break lines at the same bytes, so only UTF-16 needs
    // decoding to count.
    LineCounter counter;
    Utf8Check utf8;
    bool valid = true;
    QByteArray chunk;
    for (;;) {
        chunk.clear();
        if (!readChunk(chunk))
            break;
        if (wide) {
            const QString text = utf16_.decode(chunk);
            counter.Feed(text.utf16(), text.size());
        } else {
            counter.Feed(chunk.constData(), chunk.size());
            if (check && valid) {
                const QString text = utf8.decode(chunk);
                valid = !utf8.hasError();
            }
        }
    }
    if (failed_ || !file_.seek(start_))
        return fail(error);
    if (check && !utf8.Valid())
        encoding_ = Encoding::Cp1251;
    if (wide)
        utf16_.resetState();
    count_ = counter.Lines();
    unterminated_ = counter.Unterminated();
    open_ = true;
    return true;
}

bool LineReader::Rewind() {
    if (!open_)
        return false;
    failed_ = skipLf_ = false;
    error_.clear();
    pos_ = scanned_ = 0;
    bytes_.clear();
    chars_.clear();
    if (encoding_ == Encoding::Utf16LE || encoding_ == Encoding::Utf16BE)
        utf16_.resetState();
    if (!file_.seek(start_)) {
        failed_ = true;
        error_ = file_.errorString();
        return false;
    }
    return true;
}

// Appends the next chunk to the unread data; false at the end or on a read error.
bool LineReader::fill() {
    const bool wide = encoding_ == Encoding::Utf16LE || encoding_ == Encoding::Utf16BE;
    if (pos_ > 0) {
        if (wide)
            chars_.remove(0, pos_);
        else
            bytes_.remove(0, pos_);
        scanned_ -= pos_;
        pos_ = 0;
    }
    if (!wide)
        return readChunk(bytes_);
    QByteArray chunk;
    if (!readChunk(chunk))
        return false;
    chars_ += utf16_.decode(chunk);
    return true;
}

QString LineReader::lineAt(qsizetype from, qsizetype length) const {
    switch (encoding_) {
    case Encoding::Utf16LE:
    case Encoding::Utf16BE:
        return chars_.mid(from, length);
    case Encoding::Cp1251:
        return decodeCp1251(QByteArrayView(bytes_).sliced(from, length));
    case Encoding::Utf8:
        break;
    }
    return decodeUtf8Line(QByteArrayView(bytes_).sliced(from, length));
}

template <class Buf> bool LineReader::nextIn(Buf& buf, QString& line) {
    for (;;) {
        if (skipLf_ && pos_ < buf.size()) {
            if (buf[pos_] == u'\n')
                ++pos_;
            skipLf_ = false;
        }
        if (!skipLf_) {
            const qsizetype i = findBreak(buf, qMax(scanned_, pos_));
            if (i >= 0) {
                line = lineAt(pos_, i - pos_);
                skipLf_ = buf[i] == u'\r';
                pos_ = scanned_ = i + 1;
                return true;
            }
        }
        scanned_ = buf.size();
        if (!fill()) {
            if (failed_) {
                error_ = file_.errorString();
                return false;
            }
            if (pos_ >= buf.size())
                return false;
            line = lineAt(pos_, buf.size() - pos_);
            pos_ = scanned_ = buf.size();
            return true;
        }
    }
}

bool LineReader::Next(QString& line) {
    if (!open_ || failed_)
        return false;
    if (encoding_ == Encoding::Utf16LE || encoding_ == Encoding::Utf16BE)
        return nextIn(chars_, line);
    return nextIn(bytes_, line);
}

QByteArray Encode(const QStringList& lines) {
    QByteArray out("\xEF\xBB\xBF");
    for (const QString& l : lines) {
        out += l.toUtf8();
        out += "\r\n";
    }
    return out;
}

namespace {

// Unbuffered, every write reaches the system at once and its failure carries the
// system's reason; a buffered one may only fail in commit, or come up short with no
// reason at all. A short write is no failure yet: the next one says why it stopped.
bool writeAll(QFileDevice& f, const QByteArray& bytes) {
    const char* p = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const qint64 n = f.write(p, left);
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

} // namespace

bool WriteBytes(const QString& path, const QByteArray& bytes, QString* error) {
    const QFileInfo target(path);
    if (target.exists() && !target.isFile() && !target.isDir()) {
        // A device or a pipe is written into: a file renamed over it would replace it.
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && writeAll(f, bytes))
            return true;
        if (error)
            *error = f.errorString();
        return false;
    }
    QSaveFile f(path);
    QString why;
    if (f.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && writeAll(f, bytes)) {
        // What the system finds only when the data reaches the disk is known before
        // the file takes the name.
        if (::fsync(f.handle()) != 0 && errno != EINVAL)
            why = qt_error_string(errno);
        else if (f.commit())
            return true;
    }
    if (error)
        *error = why.isEmpty() ? f.errorString() : why;
    f.cancelWriting();
    return false;
}

bool WriteLines(const QString& path, const QStringList& lines, QString* error) {
    return WriteBytes(path, Encode(lines), error);
}

QString ChangeFileExt(const QString& path, const QString& ext) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot > slash)
        return path.left(dot) + ext;
    return path + ext;
}

} // namespace textfile
