// Reading and writing the program's text files.
// Input: byte-order mark detection (UTF-8, UTF-16 LE/BE); without one, a clear UTF-16
// pattern of NUL bytes in the first 64 KB is UTF-16, valid UTF-8 is UTF-8 and anything
// else is windows-1251. Output: UTF-8 with a byte-order mark,
// CR LF after every line, written to a temporary file and renamed over the target.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

namespace textfile {

// Decodes a whole file's bytes as described above.
QString Decode(const QByteArray& bytes);

// Splits text into lines at CR LF, LF or CR; a final line ending adds no empty line.
QStringList SplitLines(const QString& text);

// Reads a file into lines. Returns false and sets error on failure.
bool ReadLines(const QString& path, QStringList& lines, QString* error = nullptr);

// Reads a file line by line with memory bounded by the longest line plus one chunk,
// giving exactly the lines of SplitLines(Decode(whole file)). Open makes one pass to
// pick the encoding and count the lines, then Next reads from the start. The file
// stays open, so one removed after Open still reads to its end; one that changes
// between the passes gives whatever lines it has then.
class LineReader {
public:
    static constexpr qsizetype kDefaultChunkSize = 1 << 20;

    explicit LineReader(qsizetype chunkSize = kDefaultChunkSize);
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Returns false and sets error when the file cannot be opened or read.
    bool Open(const QString& path, QString* error = nullptr);
    // The number of lines the counting pass found.
    qsizetype LineCount() const { return count_; }
    // Back to the first line; false when the file cannot be read from its start.
    bool Rewind();
    // The next line; false at the end or on a read error (then Failed is true).
    bool Next(QString& line);
    bool Failed() const { return failed_; }
    // Read as UTF-16 by its pattern of NUL bytes, having no byte-order mark.
    bool GuessedUtf16() const { return guessedUtf16_; }
    // The file's last line has no line break after it (a file cut short, often).
    bool Unterminated() const { return unterminated_; }
    QString ErrorString() const { return error_; }

private:
    enum class Encoding { Utf8, Utf16LE, Utf16BE, Cp1251 };

    bool fail(QString* error);
    bool readChunk(QByteArray& into);
    bool fill();
    template <class Buf> bool nextIn(Buf& buf, QString& line);
    QString lineAt(qsizetype from, qsizetype length) const;

    const qsizetype chunkSize_;
    QFile file_;
    Encoding encoding_ = Encoding::Utf8;
    qint64 start_ = 0; // the first byte after the byte-order mark
    qsizetype count_ = 0;
    bool open_ = false;
    bool failed_ = false;
    bool guessedUtf16_ = false;
    bool unterminated_ = false;
    QString error_;
    QStringDecoder utf16_;
    QByteArray bytes_;      // unread bytes (UTF-8, windows-1251)
    QString chars_;         // unread text (UTF-16)
    qsizetype pos_ = 0;     // start of the current line in bytes_ or chars_
    qsizetype scanned_ = 0; // no line break before this
    bool skipLf_ = false;   // the last line ended in CR; a following LF belongs to it
};

// The bytes a list of lines is written as.
QByteArray Encode(const QStringList& lines);

// Writes the bytes as the whole file atomically. Returns false and sets error to the
// system's reason on failure (a full disk, a folder that cannot be written); the old
// file (if any) is then left as it was.
bool WriteBytes(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Writes the lines atomically, as WriteBytes does.
bool WriteLines(const QString& path, const QStringList& lines, QString* error = nullptr);

// The path with the extension of its file name replaced (ext includes the dot).
QString ChangeFileExt(const QString& path, const QString& ext);

} // namespace textfile
