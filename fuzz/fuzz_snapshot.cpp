// Snapshot files of a table: whatever loads must save and load again to the same
// structure and rows. A first byte of 1 stands for "append the right checksum", so
// the fuzzer gets past it and into the rows of version 2 files.
#include "FuzzSupport.h"

#include "platform/dataset/Snapshot.h"
#include "store/uDM.h"
#include "uExerciseFile.h"

namespace {

quint32 crc32(QByteArrayView bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void roundTrip(const TClientDataSet& loaded, const TSnapshotShape& shape) {
    const QString copy = fuzz::ScratchPath(QStringLiteral("copy.cds"));
    QString error;
    FUZZ_CHECK(SaveSnapshot(loaded, copy, &error));
    TClientDataSet again;
    FUZZ_CHECK(LoadSnapshot(again, copy, &error, shape));
    FUZZ_CHECK(again.FieldDefs() == loaded.FieldDefs());
    FUZZ_CHECK(again.RecordCount() == loaded.RecordCount());
    FUZZ_CHECK(again.Rows() == loaded.Rows());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes = fuzz::Bytes(data, size);
    if (bytes.startsWith('\x01')) {
        bytes.remove(0, 1);
        const quint32 crc = crc32(bytes);
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.append(static_cast<char>((crc >> shift) & 0xFF));
    }
    const QString path = fuzz::WriteScratch(QStringLiteral("input.cds"), bytes);

    // Any table.
    TClientDataSet any;
    QString error;
    if (LoadSnapshot(any, path, &error))
        roundTrip(any, {});
    else
        FUZZ_CHECK(!error.isEmpty() && !any.Active());

    // The exercise set's table, as its page loads it.
    const QList<TFieldDef> fields = TDM::SetWordsFields();
    const TSnapshotShape shape = SetSnapshotShape(fields);
    TClientDataSet set;
    if (LoadSnapshot(set, path, &error, shape)) {
        FUZZ_CHECK(set.FieldDefs() == fields);
        for (const TClientDataSet::Row& row : set.Rows())
            FUZZ_CHECK(!row[1].toString().isEmpty());
        roundTrip(set, shape);
    }
    return 0;
}
