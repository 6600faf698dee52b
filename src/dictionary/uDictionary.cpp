/*
 * Reads and writes a dictionary held in one binary file, which is mapped into memory and searched
 * in place. Open checks the layout and the references between records before it publishes TData,
 * so look-ups need no range checks on file contents. Find turns a word into an entry index through
 * the hash table, with RegularBases as its fallback, and Entry, Key and Count take that index.
 * WriteDictionary builds the same regions, so the hash, separators and record layouts must change
 * on both sides together. The instance behind ProgramDictionary has to be opened before it finds
 * anything.
 */
#include "uDictionary.h"

#include "store/uFunctions.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>

#include <zlib.h>

#include <algorithm>
#include <cstring>

// The file: a header, then key records, the hash table's table, entry records, the
// rank order and a pool holding the keys (UTF-16) and each entry's texts (UTF-8).
// Little-endian, every number 4-byte aligned; the CRC covers all after the header.
namespace {

// The closing CR LF makes a copy with converted line ends fail the comparison in Open.
constexpr char kMagic[8] = {'L', 'X', 'D', 'I', 'C', 'T', '\r', '\n'};
constexpr quint32 kVersion = 1;
constexpr char kFieldEnd = '\x1f'; // between an entry's texts
constexpr char kSenseEnd = '\x1e'; // between its senses

// Copied to and from the file as raw bytes, so the order and size of the fields are the format: 8
// + 4*4 + 8 + 8*4 = 64 bytes, with no padding.
struct THeader {
    char magic[8];
    quint32 version;
    quint32 entryCount;
    quint32 keyCount;
    quint32 slotCount; // a power of two
    quint64 corpusTotal;
    quint32 keysOffset;
    quint32 slotsOffset;
    quint32 entriesOffset;
    quint32 rankOffset;
    quint32 rankedCount;
    quint32 poolOffset;
    quint32 poolSize;
    quint32 crc;
};
static_assert(sizeof(THeader) == 64);

struct TKeyRec {
    quint32 offset; // in the pool, bytes
    quint32 length; // UTF-16 units
    quint32 entry;
    quint32 isForm;
};

// Also raw file bytes. The six 4-byte fields put count at offset 24, so the record is 32 bytes
// without padding.
struct TEntryRec {
    quint32 key;
    quint32 dataOffset;
    quint32 dataLength;
    // The bit number is the index in kWordFlags, so reordering that table changes the meaning of
    // files already written.
    quint32 flags; // bit i: kWordFlags[i]
    quint32 rank;
    quint32 level;
    quint64 count;
};
static_assert(sizeof(TEntryRec) == 32);

// FNV-1a taken over UTF-16 units instead of bytes, wrapping modulo 2^32. The writer places keys by
// it and Probe searches by it, so both need the same result for a key.
quint32 hashOf(QStringView key) {
    quint32 h = 2166136261u;
    for (QChar c : key) {
        h = (h ^ c.unicode()) * 16777619u;
    }
    return h;
}

// An entry's texts in the file's order; its senses follow them.
constexpr quint32 kMaxTextPieces = 7;
using TTextField = QString TeWord::*;
// The position here is the position in the file: Entry assigns the pieces by number, so a
// reordering would put texts into the wrong fields.
const TTextField kEntryTexts[kMaxTextPieces] = {
    &TeWord::word,  &TeWord::transkript,  &TeWord::translated, &TeWord::verb2,
    &TeWord::verb3, &TeWord::transkript2, &TeWord::transkript3};

// Flags the file keeps: parts of speech, rank and level; not collections or learned.
bool keptFlag(size_t i) {
    const auto f = kWordFlags[i].field;
    return f != &TeWord::theme1 && f != &TeWord::theme2 && f != &TeWord::theme3 &&
           f != &TeWord::hidden;
}

// A separator inside a text would shift every later piece of the entry when it is read back, so
// both separators become spaces.
QByteArray cleanPiece(const QString& s) {
    QByteArray b = s.toUtf8();
    b.replace(kFieldEnd, ' ');
    b.replace(kSenseEnd, ' ');
    return b;
}

} // namespace

// The pointers lead into the mapping that file owns, so they hold as long as this object lives.
// Moving the unique_ptr that holds it leaves them valid.
struct TDictionary::TData {
    QFile file;
    const uchar* base = nullptr;
    THeader header{};
    const TKeyRec* keys = nullptr;
    const quint32* table = nullptr;
    const TEntryRec* entries = nullptr;
    const quint32* ranks = nullptr;
    const uchar* pool = nullptr;
    // The headwords forms lead to, made once: a form's look-up then copies a shared
    // text instead of making one.
    QList<QString> baseOf;

    // A view into the mapping, without a copy; it must not outlive the open dictionary. Open has
    // checked that the offset is even and the text lies in the pool.
    QStringView KeyText(quint32 k) const {
        const TKeyRec& r = keys[k];
        return QStringView(reinterpret_cast<const char16_t*>(pool + r.offset), r.length);
    }
    // The key record of an exact lower-case key, or -1.
    qint64 Probe(QStringView key) const {
        // The mask replaces a modulo because slotCount is a power of two: with 16 slots the mask
        // is 15, and the slot after 15 is 0.
        const quint32 mask = header.slotCount - 1;
        quint32 at = hashOf(key) & mask;
        // Linear probing, ended by an empty slot; the count bounds the walk even if the table has
        // none.
        for (quint32 n = 0; n < header.slotCount; ++n, at = (at + 1) & mask) {
            // A slot holds the key index plus one, so that 0 can mean empty.
            const quint32 s = table[at];
            if (s == 0)
                return -1;
            if (KeyText(s - 1) == key)
                return s - 1;
        }
        return -1;
    }
    QByteArrayView Data(int index) const {
        const TEntryRec& e = entries[index];
        return QByteArrayView(pool + e.dataOffset, e.dataLength);
    }
};

// Defined after TData, so that the code destroying d_ sees the complete type.
TDictionary::TDictionary() = default;
TDictionary::~TDictionary() = default;

// The former dictionary is dropped first, so after a failure the object is closed. The error text
// is written on failure alone, and the pointer must then be valid.
bool TDictionary::Open(const QString& path, QString* error) {
    d_.reset();
    auto d = std::make_unique<TData>();
    d->file.setFileName(path);
    const auto fail = [&](const QString& why) {
        *error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    };
    if (!d->file.exists())
        return fail(QStringLiteral("no such file"));
    if (!d->file.open(QIODevice::ReadOnly))
        return fail(d->file.errorString());
    const qint64 size = d->file.size();
    // The upper limit keeps the size within the uInt that crc32 takes.
    if (size < qint64(sizeof(THeader)) || size > 0x7fffffff)
        return fail(QStringLiteral("not a dictionary file"));
    d->base = d->file.map(0, size);
    if (!d->base)
        return fail(d->file.errorString());
    std::memcpy(&d->header, d->base, sizeof(THeader));
    const THeader& h = d->header;
    if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0)
        return fail(QStringLiteral("not a dictionary file"));
    if (h.version != kVersion)
        return fail(QStringLiteral("dictionary format %1, this program reads %2")
                        .arg(h.version)
                        .arg(kVersion));
    // Every region inside the file, aligned, in order, before a byte of it is read.
    const auto region = [&](quint64 offset, quint64 count, quint64 item) {
        // Limiting count to the file size first keeps count * item small, so the 64-bit sum cannot
        // wrap round and pass the comparison.
        return offset % 4 == 0 && offset >= sizeof(THeader) && count <= quint64(size) &&
               offset + count * item <= quint64(size);
    };
    // Fewer keys than slots leaves room for an empty slot, where a search for an absent key stops.
    // The pool must end exactly at the end of the file, so a truncated or lengthened file is
    // refused.
    const bool sane =
        h.slotCount > 0 && (h.slotCount & (h.slotCount - 1)) == 0 && h.keyCount < h.slotCount &&
        h.entryCount <= h.keyCount && h.rankedCount <= h.entryCount &&
        region(h.keysOffset, h.keyCount, sizeof(TKeyRec)) &&
        region(h.slotsOffset, h.slotCount, 4) &&
        region(h.entriesOffset, h.entryCount, sizeof(TEntryRec)) &&
        region(h.rankOffset, h.rankedCount, 4) && region(h.poolOffset, h.poolSize, 1) &&
        quint64(h.poolOffset) + h.poolSize == quint64(size);
    if (!sane)
        return fail(QStringLiteral("the dictionary file is damaged (its layout)"));
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), d->base + sizeof(THeader),
                            uInt(size - qint64(sizeof(THeader))));
    if (crc != h.crc)
        return fail(QStringLiteral("the dictionary file is damaged (its checksum)"));
    d->keys = reinterpret_cast<const TKeyRec*>(d->base + h.keysOffset);
    d->table = reinterpret_cast<const quint32*>(d->base + h.slotsOffset);
    d->entries = reinterpret_cast<const TEntryRec*>(d->base + h.entriesOffset);
    d->ranks = reinterpret_cast<const quint32*>(d->base + h.rankOffset);
    d->pool = d->base + h.poolOffset;
    // A checksum only tells the file is as written; what points where is checked too,
    // so a file written wrong cannot lead a look-up outside it.
    for (quint32 k = 0; k < h.keyCount; ++k) {
        const TKeyRec& r = d->keys[k];
        // KeyText reads UTF-16 units at this offset, hence the even value. The length counts
        // units, so it is doubled, in 64 bits to avoid overflow.
        if (r.offset % 2 != 0 || quint64(r.offset) + 2ull * r.length > h.poolSize ||
            r.entry >= h.entryCount || r.isForm > 1)
            return fail(QStringLiteral("the dictionary file is damaged (key %1)").arg(k));
    }
    // A value equal to keyCount is valid, since slots hold the index plus one.
    for (quint32 s = 0; s < h.slotCount; ++s)
        if (d->table[s] > h.keyCount)
            return fail(QStringLiteral("the dictionary file is damaged (slot %1)").arg(s));
    for (quint32 e = 0; e < h.entryCount; ++e) {
        const TEntryRec& r = d->entries[e];
        // The level is checked here because Entry casts it to TCefrLevel unexamined.
        if (r.key >= h.keyCount || quint64(r.dataOffset) + r.dataLength > h.poolSize ||
            r.level > quint32(TCefrLevel::C2))
            return fail(QStringLiteral("the dictionary file is damaged (entry %1)").arg(e));
    }
    for (quint32 i = 0; i < h.rankedCount; ++i)
        if (d->ranks[i] >= h.entryCount)
            return fail(QStringLiteral("the dictionary file is damaged (rank %1)").arg(i));
    // Indexed by entry; a null string means that no form has led to the entry so far, so each
    // headword is made once however many forms it has.
    d->baseOf.resize(h.entryCount);
    for (quint32 k = 0; k < h.keyCount; ++k)
        if (d->keys[k].isForm && d->baseOf[d->keys[k].entry].isNull())
            d->baseOf[d->keys[k].entry] = d->KeyText(d->entries[d->keys[k].entry].key).toString();
    // From here on the look-ups see the dictionary; each earlier return leaves d_ empty.
    d_ = std::move(d);
    return true;
}

bool TDictionary::IsOpen() const {
    return d_ != nullptr;
}

// Tries the spelling itself first, then the bases guessed from its ending. The base is set when
// the word was reached through a form, and stays unset when it is a headword itself.
TDictHit TDictionary::Find(QStringView word) const {
    TDictHit hit;
    if (!d_ || word.isEmpty() || word.size() > 200)
        return hit;
    // Declared outside the branch because word becomes a view of it and is used to the end of the
    // method.
    QString lowered;
    const bool hasUpper =
        std::any_of(word.begin(), word.end(), [](QChar c) { return c.isUpper(); });
    // Keys are stored in lower case; a word without capitals skips the conversion and its
    // allocation.
    if (hasUpper) {
        lowered = word.toString().toLower();
        word = lowered;
    }
    const auto entryOf = [&](qint64 k) {
        hit.entry = int(d_->keys[k].entry);
        if (d_->keys[k].isForm)
            hit.base = d_->baseOf[hit.entry];
    };
    if (const qint64 k = d_->Probe(word); k >= 0) {
        entryOf(k);
        return hit;
    }
    // A regular form of a headword the frequency list did not hold: only a headword of
    // its own counts, never another form.
    for (const QString& candidate : RegularBases(word.toString())) {
        // The first candidate that is a headword wins, so the order in which RegularBases returns
        // them decides between, say, "hope" and "hop" for "hoped".
        const qint64 k = d_->Probe(candidate);
        if (k >= 0 && !d_->keys[k].isForm) {
            hit.entry = int(d_->keys[k].entry);
            hit.base = Key(hit.entry);
            return hit;
        }
    }
    return hit;
}

// An index out of range, or a closed dictionary, gives a default entry.
TDictEntry TDictionary::Entry(int index) const {
    TDictEntry out;
    if (!d_ || index < 0 || quint32(index) >= d_->header.entryCount)
        return out;
    const TEntryRec& r = d_->entries[index];
    const QByteArrayView data = d_->Data(index);
    qsizetype from = 0;
    // Runs once more than there are texts: pieces 0 to 6 are the fields, piece 7 the senses. The
    // senses have no end mark, so their piece runs to the end of the data.
    for (quint32 piece = 0; piece <= kMaxTextPieces; ++piece) {
        qsizetype end = data.indexOf(kFieldEnd, from);
        if (end < 0)
            end = data.size();
        const QByteArrayView text = data.sliced(from, end - from);
        if (piece < kMaxTextPieces)
            out.word.*kEntryTexts[piece] = QString::fromUtf8(text);
        else if (!text.isEmpty())
            for (const QByteArray& s : text.toByteArray().split(kSenseEnd))
                out.senses << QString::fromUtf8(s);
        from = end + 1;
        // Stops only past the end, not at it: after the seventh mark of an entry without senses,
        // from equals the size and one empty piece is still read.
        if (from > data.size())
            break;
    }
    // Each flag is assigned, so the collections and the learned mark come out false whatever the
    // file's bits say.
    for (size_t i = 0; i < kWordFlags.size(); ++i)
        out.word.*kWordFlags[i].field = keptFlag(i) && (r.flags >> i & 1u);
    out.rank = int(r.rank);
    out.count = qint64(r.count);
    out.level = TCefrLevel(r.level);
    return out;
}

// The result is a copy, so unlike KeyText's view it stays valid after the dictionary is closed or
// reopened.
QString TDictionary::Key(int index) const {
    if (!d_ || index < 0 || quint32(index) >= d_->header.entryCount)
        return {};
    return d_->KeyText(d_->entries[index].key).toString();
}

qint64 TDictionary::Count(int index) const {
    if (!d_ || index < 0 || quint32(index) >= d_->header.entryCount)
        return 0;
    return qint64(d_->entries[index].count);
}

int TDictionary::EntryCount() const {
    return d_ ? int(d_->header.entryCount) : 0;
}

// Gives entry indexes in the file's order, lowest rank number first as the writer sorted them.
// Entries without a rank are absent, and each call builds a new list.
QList<int> TDictionary::RankOrder() const {
    QList<int> out;
    if (!d_)
        return out;
    out.reserve(d_->header.rankedCount);
    for (quint32 i = 0; i < d_->header.rankedCount; ++i)
        out << int(d_->ranks[i]);
    return out;
}

qint64 TDictionary::CorpusTotal() const {
    return d_ ? qint64(d_->header.corpusTotal) : 0;
}

bool WriteDictionary(const QString& path, const QList<TDictEntry>& entries,
                     const QList<TDictForm>& forms, qint64 corpusTotal, QString* error) {
    struct TKey {
        QString text;
        quint32 entry;
        bool isForm;
    };
    QList<TKey> keys;
    // Holds headwords and forms together. The headwords go in first, so a form spelled like a
    // headword is dropped and the look-up leads to the headword.
    QHash<QString, quint32> entryOf;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString key = entries[i].word.word.toLower();
        if (key.isEmpty() || entryOf.contains(key))
            continue; // the first entry of a spelling wins
        entryOf.insert(key, quint32(i));
        keys.append({key, quint32(i), false});
    }
    for (const TDictForm& f : forms) {
        const QString form = f.form.toLower();
        // The base may itself be a form accepted earlier; the new form then leads to that form's
        // headword entry. A form with an unknown base is left out.
        const auto base = entryOf.constFind(f.base.toLower());
        if (form.isEmpty() || base == entryOf.constEnd() || entryOf.contains(form))
            continue;
        // Copied first: the insert may move the hash's values.
        const quint32 target = *base;
        entryOf.insert(form, target); // later forms of the same spelling are passed over
        keys.append({form, target, true});
    }
    // Entries the key table does not name (a duplicate spelling) still get a record, so
    // indexes stay the writer's; their key is the first key of their spelling.
    quint32 slotCount = 16;
    // Keeps more than half of the slots empty, which keeps probe walks short: 7 keys need 15 and
    // fit in 16 slots, 8 keys need 17 and get 32.
    while (slotCount < 2 * quint32(keys.size()) + 1)
        slotCount *= 2;

    QByteArray pool;
    QList<TKeyRec> keyRecs;
    QHash<QString, quint32> keyIndex;
    // Keys go into the pool before the entry texts: at two bytes a unit their offsets stay even,
    // as Open demands, while UTF-8 texts may have odd lengths.
    for (const TKey& k : keys) {
        keyIndex.insert(k.text, quint32(keyRecs.size()));
        keyRecs.append({quint32(pool.size()), quint32(k.text.size()), k.entry, k.isForm ? 1u : 0u});
        pool.append(reinterpret_cast<const char*>(k.text.utf16()), k.text.size() * 2);
    }
    QList<quint32> table(slotCount, 0);
    for (quint32 k = 0; k < quint32(keyRecs.size()); ++k) {
        // Must walk as Probe does, from the same start and with the same step, or stored keys
        // would not be found.
        quint32 at = hashOf(keys[k].text) & (slotCount - 1);
        while (table[at] != 0)
            at = (at + 1) & (slotCount - 1);
        table[at] = k + 1;
    }
    QList<TEntryRec> entryRecs;
    QList<QPair<int, int>> ranked; // rank, entry
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const TDictEntry& e = entries[i];
        QByteArray data;
        // An end mark follows each text, even an empty one, so a piece keeps its number.
        for (quint32 piece = 0; piece < kMaxTextPieces; ++piece) {
            data += cleanPiece(e.word.*kEntryTexts[piece]);
            data += kFieldEnd;
        }
        for (qsizetype s = 0; s < e.senses.size(); ++s) {
            if (s > 0)
                data += kSenseEnd;
            data += cleanPiece(e.senses[s]);
        }
        TEntryRec r{};
        r.key = keyIndex.value(e.word.word.toLower(), 0);
        r.dataOffset = quint32(pool.size());
        r.dataLength = quint32(data.size());
        for (size_t f = 0; f < kWordFlags.size(); ++f)
            if (keptFlag(f) && e.word.*kWordFlags[f].field)
                r.flags |= 1u << f;
        // Zero stands for no rank; a negative rank is stored as zero too.
        r.rank = quint32(std::max(0, e.rank));
        r.level = quint32(e.level);
        r.count = quint64(std::max<qint64>(0, e.count));
        entryRecs.append(r);
        pool += data;
        if (e.rank > 0)
            ranked.append({e.rank, int(i)});
    }
    // Also reached when there are entries but each has an empty word.
    if (keyRecs.isEmpty()) {
        *error = QStringLiteral("no entries to write");
        return false;
    }
    // Pairs compare by rank and then by entry index, so entries of equal rank keep the order of
    // the list.
    std::stable_sort(ranked.begin(), ranked.end());
    // The padding is counted in poolSize, so the pool still ends where the file does.
    while (pool.size() % 4 != 0)
        pool += '\0';

    THeader h{};
    std::memcpy(h.magic, kMagic, sizeof kMagic);
    h.version = kVersion;
    h.entryCount = quint32(entryRecs.size());
    h.keyCount = quint32(keyRecs.size());
    h.slotCount = slotCount;
    h.corpusTotal = quint64(std::max<qint64>(0, corpusTotal));
    // The regions follow one another without gaps, and their item sizes of 16, 4, 32 and 4 bytes
    // keep each offset a multiple of 4. With 3 keys, 16 slots, 2 entries and 2 ranks they start at
    // 64, 112, 176 and 240, and the pool at 248.
    h.keysOffset = sizeof(THeader);
    h.slotsOffset = h.keysOffset + h.keyCount * sizeof(TKeyRec);
    h.entriesOffset = h.slotsOffset + h.slotCount * 4;
    h.rankOffset = h.entriesOffset + h.entryCount * sizeof(TEntryRec);
    h.rankedCount = quint32(ranked.size());
    h.poolOffset = h.rankOffset + h.rankedCount * 4;
    h.poolSize = quint32(pool.size());

    // The regions must be appended in the order in which the offsets above were computed.
    QByteArray body;
    body.append(reinterpret_cast<const char*>(keyRecs.constData()),
                keyRecs.size() * qsizetype(sizeof(TKeyRec)));
    body.append(reinterpret_cast<const char*>(table.constData()), table.size() * 4);
    body.append(reinterpret_cast<const char*>(entryRecs.constData()),
                entryRecs.size() * qsizetype(sizeof(TEntryRec)));
    for (const auto& r : ranked) {
        const quint32 e = quint32(r.second);
        body.append(reinterpret_cast<const char*>(&e), 4);
    }
    body += pool;
    h.crc = quint32(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(body.constData()),
                          uInt(body.size())));

    // QSaveFile writes to a temporary file and replaces the target in commit, so a failed write
    // leaves an existing dictionary as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(reinterpret_cast<const char*>(&h), sizeof h) != qint64(sizeof h) ||
        f.write(body) != body.size() || !f.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

TDictionary& ProgramDictionary() {
    static TDictionary dictionary;
    return dictionary;
}

namespace {
// Keeps the outcome of the last OpenProgramDictionary call; the initial text covers the time
// before the first.
QString& programDictionaryError() {
    static QString error =
        QString::fromLatin1(kDictionaryFileName) + QStringLiteral(": not opened");
    return error;
}
} // namespace

bool OpenProgramDictionary(const QString& path) {
    QString error;
    const bool ok = ProgramDictionary().Open(path, &error);
    // Stored after a success as well, which clears the message of an earlier failure.
    programDictionaryError() = error;
    return ok;
}

QString ProgramDictionaryError() {
    return programDictionaryError();
}

void SetDictionaryFlags(TeWord& w, int rank, TCefrLevel level) {
    const bool ranked = rank > 0;
    // The bands run from rarest to most frequent and include their upper bound: rank 100 sets the
    // last flag, 101 the one before it. Rank 0 needs the ranked test, as it would otherwise pass
    // rank <= 100; ranks above 5000 set none.
    SetRankFlags(w, ranked && rank > 3000 && rank <= 5000, ranked && rank > 2000 && rank <= 3000,
                 ranked && rank > 1000 && rank <= 2000, ranked && rank > 500 && rank <= 1000,
                 ranked && rank > 200 && rank <= 500, ranked && rank > 100 && rank <= 200,
                 ranked && rank <= 100);
    using L = TCefrLevel;
    SetLevelFlags(w, level == L::A1, level == L::A2, level == L::B1, level == L::B2, level == L::C1,
                  level == L::C2);
}

// "stopped", "running": a doubled consonant; "hoped": a lost "e".
QStringList RegularBases(const QString& w) {
    // Collects guesses by spelling alone, likeliest ones not verified here; Find checks them
    // against the headwords.
    QStringList out;
    if (w.size() < 4)
        return out;
    const auto isVowel = [](QChar c) { return QStringLiteral("aeiou").contains(c); };
    const auto stems = [&](const QString& stem) {
        QStringList s;
        // Doubled l and s are excepted since they often belong to the base: "calling" goes on with
        // "call" and then "calle", while "stopped" gives "stopp" and "stop".
        if (stem.size() >= 3 && stem.back() == stem[stem.size() - 2] &&
            !QStringLiteral("aeiouls").contains(stem.back()))
            return QStringList{stem, stem.chopped(1)}; // "buzzing"; "stopped", "running"
        // A single consonant after a vowel suggests a dropped "e", so "hoped" gives "hope" before
        // "hop"; "walked" gives "walk" before "walke".
        const bool lostE =
            stem.size() >= 2 && !isVowel(stem.back()) && isVowel(stem[stem.size() - 2]);
        if (lostE)
            s << stem + QLatin1Char('e') << stem;
        else
            s << stem << stem + QLatin1Char('e');
        return s;
    };
    if (w.endsWith(QLatin1String("ies")) || w.endsWith(QLatin1String("ied")))
        out << w.chopped(3) + QLatin1Char('y');
    // "boxes" gives "boxe" and then "box"; the "ss" test keeps "glass" from being cut to "glas".
    if (w.endsWith(QLatin1Char('s')) && !w.endsWith(QLatin1String("ss"))) {
        out << w.chopped(1);
        if (w.endsWith(QLatin1String("es")))
            out << w.chopped(2);
    }
    if (w.endsWith(QLatin1String("ed")))
        out << stems(w.chopped(2));
    if (w.endsWith(QLatin1String("ing"))) {
        const QString stem = w.chopped(3);
        // Added before the plain stems, so "lying" gives "lie" ahead of "ly" and "lye".
        if (stem.endsWith(QLatin1Char('y')))
            out << stem.chopped(1) + QLatin1String("ie"); // "lying"
        out << stems(stem);
    }
    // Keeps the first of equal candidates, so their order stands.
    out.removeDuplicates();
    return out;
}
