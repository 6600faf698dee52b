// A zip archive from outside read with care: every member name checked before anything
// is inflated, and a member's bytes counted against the caps while they are inflated,
// whatever its headers say.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

struct zip;

namespace anki::detail {

class ZipReader {
public:
    enum class Status {
        Ok,
        CantOpen,    // the file does not open
        Damaged,     // not a whole zip: truncated, inconsistent, a CRC or inflate error
        UnsafeName,  // a member named outside the folder it would be put into
        Bomb,        // a member past kMaxMemberBytes or kMaxInflateRatio
        Unsupported, // encrypted, or a compression method libzip lacks
        Stopped,     // the consumer or the caller said stop
    };

    ZipReader() = default;
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;
    ~ZipReader();

    // Opens the archive and checks every member's name.
    Status open(const QString& path);
    // The index of the member of that exact name, -1 when there is none.
    qint64 find(const char* name) const;
    // The member's uncompressed size as its headers declare it.
    qint64 declaredSize(qint64 index) const;

    // Hands the member's inflated bytes to `consume` in pieces; consume's status other
    // than Ok stops the read and is returned. `busy` is called now and then; its
    // false stops the read (Stopped).
    Status read(qint64 index, const std::function<Status(const char*, qint64)>& consume,
                const std::function<bool()>& busy = {});
    // A small member whole; Bomb when it is longer than `max`.
    Status readAll(qint64 index, qint64 max, QByteArray& out);

    // What went wrong, for the message: libzip's words or the unsafe member's name.
    QString detail() const { return detail_; }

    // A member name that stays inside the folder it is put into: relative, no "..",
    // no backslash, no drive letter, no empty name.
    static bool SafeName(const QByteArray& name);

private:
    zip* archive_ = nullptr;
    QString detail_;
};

} // namespace anki::detail
