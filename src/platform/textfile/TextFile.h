// Reading and writing the program's text files.
// Input: byte-order mark detection (UTF-8, UTF-16 LE/BE); without one, valid UTF-8
// is UTF-8 and anything else is windows-1251. Output: UTF-8 with a byte-order mark,
// CR LF after every line, written to a temporary file and renamed over the target.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace textfile {

// Decodes a whole file's bytes as described above.
QString Decode(const QByteArray& bytes);

// Splits text into lines at CR LF, LF or CR; a final line ending adds no empty line.
QStringList SplitLines(const QString& text);

// Reads a file into lines. Returns false and sets error on failure.
bool ReadLines(const QString& path, QStringList& lines, QString* error = nullptr);

// The bytes a list of lines is written as.
QByteArray Encode(const QStringList& lines);

// Writes the lines atomically. Returns false and sets error on failure; the old
// file (if any) is then left as it was.
bool WriteLines(const QString& path, const QStringList& lines, QString* error = nullptr);

// The path with the extension of its file name replaced (ext includes the dot).
QString ChangeFileExt(const QString& path, const QString& ext);

} // namespace textfile
