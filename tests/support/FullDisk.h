// A folder on a disk with no room left: a small tmpfs mounted for the test, filled
// when the test says so. Mounting takes root; elsewhere Mounted() is false and the
// test skips.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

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
