// A folder on a disk with no room left: a small tmpfs mounted for the test, filled
// when the test says so. Mounting takes root; elsewhere Mounted() is false and the
// test skips.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cerrno>

#include <sys/mount.h>

class FullDisk {
public:
    FullDisk() {
        mounted_ =
            dir_.isValid() && ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs",
                                      MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=64k") == 0;
    }
    ~FullDisk() {
        if (mounted_)
            ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool Mounted() const { return mounted_; }
    QString FilePath(const QString& name) const { return dir_.filePath(name); }
    // Takes up the room that is left but two pages, as a disk is most often found
    // full: a write begins and stops part way.
    void Fill() const {
        QFile f(FilePath(QStringLiteral("filler")));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray block(4096, 'x');
        while (f.write(block) > 0) {
        }
        f.resize(std::max<qint64>(0, f.size() - 2 * block.size()));
    }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
};

// The places a write is refused at, one row each, with the error the system gives
// there: a full disk, a full device (written into, never replaced by a renamed
// file), a missing folder and a folder that is a file.
inline void AddWriteFailureRows() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("code");
    QTest::newRow("full disk") << "full disk" << ENOSPC;
    QTest::newRow("full device") << "/dev/full" << ENOSPC;
    QTest::newRow("missing folder") << "missing folder" << ENOENT;
    QTest::newRow("folder is a file") << "folder is a file" << ENOTDIR;
}

// The path for a row, a file called name: on the full disk one holding "old" (the
// disk then filled), or below folder. Empty when the full disk cannot be mounted.
inline QString WriteFailurePath(const QString& where, const QString& folder, const QString& name,
                                const FullDisk& disk) {
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    if (where == QLatin1String("full disk")) {
        if (!disk.Mounted() || !write(disk.FilePath(name), "old"))
            return QString();
        disk.Fill();
        return disk.FilePath(name);
    }
    if (where == QLatin1String("missing folder"))
        return folder + QStringLiteral("/no/such/folder/") + name;
    if (where == QLatin1String("folder is a file"))
        return write(folder + QStringLiteral("/file"), "a file")
                   ? folder + QStringLiteral("/file/") + name
                   : QString();
    return where;
}
