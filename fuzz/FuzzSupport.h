// What the fuzz targets share: a check that stops the run, and a scratch folder of
// the process's own for the readers that take a file name.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// An invariant of a reader broken: libFuzzer keeps the input, a replay test fails.
#define FUZZ_CHECK(cond)                                                                           \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);          \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

namespace fuzz {

inline QByteArray Bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// A path in a temporary folder removed when the process ends normally.
inline QString ScratchPath(const QString& name) {
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/lexaro-fuzz-XXXXXX"));
    FUZZ_CHECK(dir.isValid());
    return dir.filePath(name);
}

inline QString WriteScratch(const QString& name, const QByteArray& bytes) {
    const QString path = ScratchPath(name);
    QFile f(path);
    FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(f.write(bytes) == bytes.size());
    f.close();
    return path;
}

} // namespace fuzz
