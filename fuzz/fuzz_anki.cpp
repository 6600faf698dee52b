// An Anki package, collection or text export: whatever the bytes are, a failure says
// why and keeps nothing, a success keeps notes shaped by their types and within the
// caps, and nothing is left in the temporary folder or changed in the file.
#include "FuzzSupport.h"

#include "uAnkiPackage.h"

#include <QHash>

#include <limits>

using namespace anki;

// Writes the input to a scratch file, reads it with ReadAnkiFile and checks the collection against
// itself. The types go first, since their field counts are what the notes are measured by; the
// note ids gathered next are what the answers must point to. The checks on the work folder and on
// the input file run after success and failure alike.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzz::Bytes(data, size);
    const QString path = fuzz::WriteScratch(QStringLiteral("anki.apkg"), bytes);
    const QString work = fuzz::ScratchPath(QStringLiteral("work"));
    FUZZ_CHECK(QDir().mkpath(work));
    TCollection c;
    QString error;
    if (!ReadAnkiFile(path, work, c, &error)) {
        FUZZ_CHECK(error.contains(path));
        FUZZ_CHECK(c.Types.isEmpty() && c.Decks.isEmpty() && c.Notes.isEmpty() &&
                   c.Answers.isEmpty());
    } else {
        FUZZ_CHECK(error.isEmpty());
        QHash<qint64, qsizetype> widths;
        for (const TNoteType& t : c.Types) {
            FUZZ_CHECK(!widths.contains(t.Id));
            FUZZ_CHECK(t.Fields.size() <= kMaxFieldsPerNote);
            widths.insert(t.Id, t.Fields.size());
        }
        FUZZ_CHECK(c.Notes.size() <= kMaxNotes);
        QHash<qint64, bool> notes;
        qint64 lastId = std::numeric_limits<qint64>::min();
        for (const TNote& n : c.Notes) {
            // Strictly rising ids also rule out duplicates: 5 followed by 5 stops the run.
            FUZZ_CHECK(n.Id > lastId);
            lastId = n.Id;
            notes.insert(n.Id, true);
            FUZZ_CHECK(widths.contains(n.TypeId) && n.Fields.size() == widths.value(n.TypeId));
            for (const QString& f : n.Fields)
                FUZZ_CHECK(f.size() <= kMaxFieldChars);
            // Tags must be separated by single blanks, with none at either end.
            FUZZ_CHECK(n.Tags == n.Tags.simplified());
        }
        qint64 lastAt = std::numeric_limits<qint64>::min();
        for (const TAnswer& a : c.Answers) {
            FUZZ_CHECK(notes.contains(a.NoteId));
            FUZZ_CHECK(a.Rating >= 1 && a.Rating <= 4);
            FUZZ_CHECK(a.DurationMs >= 0 && a.DurationMs <= 3600 * 1000);
            // Unlike note ids, answer times may repeat but not go back: 10, 10, 12 passes.
            FUZZ_CHECK(a.At >= lastAt);
            lastAt = a.At;
        }
        FUZZ_CHECK(c.SkippedAnswers >= 0 && c.DroppedFields >= 0 && c.DroppedNotes >= 0);
    }
    // Only getting through each field is tested here, as the result is dropped. After a failed
    // read there are no notes to go through.
    for (const TNote& n : c.Notes)
        for (const QString& f : n.Fields)
            PlainText(f);
    FUZZ_CHECK(QDir(work).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    QFile f(path);
    FUZZ_CHECK(f.open(QIODevice::ReadOnly) && f.readAll() == bytes);
    return 0;
}
