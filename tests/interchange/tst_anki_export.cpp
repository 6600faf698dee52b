// Anki's packages and text exports as the writer makes them, read back the way Anki
// reads them: the zip with libzip, the collection with SQLite, its JSON parsed.
#include "Files.h"
#include "FullDisk.h"
#include "uAnkiExport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>
#include <zip.h>

using namespace anki;

namespace {

// The tables' columns, as schema 11 orders them.
enum { NId, NGuid, NMid, NMod, NUsn, NTags, NFlds, NSfld, NCsum, NFlags, NData };
// The rows come from "select *", so each name is a bare position in the cards table. Adding or
// moving a name here shifts the ones after it, and the checks would then compare the wrong column
// without any error from SQLite.
enum {
    CId,
    CNid,
    CDid,
    COrd,
    CMod,
    CUsn,
    CType,
    CQueue,
    CDue,
    CIvl,
    CFactor,
    CReps,
    CLapses,
    CLeft,
    COdue,
    COdid,
    CFlags,
    CData
};
enum { RId, RCid, RUsn, REase, RIvl, RLastIvl, RFactor, RTime, RType };

using TRows = QList<QVariantList>;

// What readPackage found, copied out of the zip and the database so that it outlives both. Why has
// to be checked first: when it is set, reading may have ended early and the remaining fields may
// be empty.
struct TPackage {
    QString Why; // empty when the package read
    QMap<QString, QByteArray> Members;
    // Maps a zip member's name to the file name the notes use, so a sound's bytes are found by
    // going from the value back to the key and then into Members.
    QJsonObject Media;
    QString Integrity;
    // Indexes takes whatever sqlite_master lists that is not a table. Both lists are in name
    // order, which lets a test compare them with a sorted literal.
    QStringList Tables, Indexes;
    // The units differ: Crt is in seconds, while Mod and Scm are in milliseconds like
    // TExportOptions::Now.
    qint64 Crt = 0, Mod = 0, Scm = 0, Ver = 0;
    QJsonObject Conf, Models, Decks, Dconf;
    TRows Notes, Cards, Revlog;

    // JSON object keys are strings, so the numeric id is turned into text for the lookup. A
    // missing note type gives an empty object, and the checks on it fail instead of crashing.
    QJsonObject Model() const { return Models.value(QString::number(kNoteTypeId)).toObject(); }
};

// Runs one statement and returns its rows as variants, integers as qint64 and other values as
// text. SQL that does not prepare gives an empty list, so a missing table shows up as a wrong row
// count.
TRows query(sqlite3* db, const char* sql) {
    TRows rows;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
        return rows;
    while (sqlite3_step(s) == SQLITE_ROW) {
        QVariantList row;
        // The type is asked for each value, because SQLite types values and not columns. A sort
        // field of 1984 may come back as text or as an integer; toString() gives "1984" for both,
        // so the comparisons hold either way.
        for (int i = 0; i < sqlite3_column_count(s); ++i)
            if (sqlite3_column_type(s, i) == SQLITE_INTEGER)
                row << QVariant(qint64(sqlite3_column_int64(s, i)));
            else
                row << QVariant(
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)),
                                      sqlite3_column_bytes(s, i)));
        rows << row;
    }
    // An unfinalized statement would make the later sqlite3_close fail with a busy error and keep
    // the file open.
    sqlite3_finalize(s);
    return rows;
}

// Text that is empty or is not a JSON object gives an empty object. A card with empty data
// therefore reads as 0 for both "s" and "d", which schedule() relies on for new cards.
QJsonObject parsed(const QVariant& text) {
    return QJsonDocument::fromJson(text.toString().toUtf8()).object();
}

// Reads every member of the zip, then the collection as Anki opens it.
TPackage readPackage(const QString& path) {
    TPackage p;
    int code = 0;
    // ZIP_CHECKCONS makes libzip compare the headers with the central directory as well, so a zip
    // with contradicting records fails here instead of passing because its data happens to be
    // readable.
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!z) {
        p.Why = QStringLiteral("not a zip (%1)").arg(code);
        return p;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, zip_uint64_t(i), 0, &st);
        // The buffer has the uncompressed size from the directory, and the read has to fill it
        // exactly. A short read, or the -1 libzip returns on an error, marks the whole package as
        // unreadable.
        QByteArray bytes(qsizetype(st.size), '\0');
        zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
        if (!f || zip_fread(f, bytes.data(), st.size) != zip_int64_t(st.size))
            p.Why = QStringLiteral("member %1 unreadable").arg(st.name);
        if (f)
            zip_fclose(f);
        p.Members.insert(QString::fromUtf8(st.name), bytes);
    }
    // The archive was only read, so it is discarded and not closed with a write. This comes before
    // the check of Why, so the handle is released on both paths.
    zip_discard(z);
    if (!p.Why.isEmpty())
        return p;
    p.Media = QJsonDocument::fromJson(p.Members.value("media")).object();

    // SQLite opens a file, not bytes in memory, so the collection is unpacked into a folder that
    // disappears when the function returns. The database is closed before that on the paths that
    // opened it.
    QTemporaryDir dir;
    const QString file = dir.filePath("collection.anki2");
    if (!p.Members.contains("collection.anki2") ||
        !WriteFileBytes(file, p.Members.value("collection.anki2"))) {
        p.Why = "no collection.anki2";
        return p;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        // sqlite3_open_v2 usually hands out a handle even when it fails, and that handle has to be
        // closed too. Closing a null one does nothing.
        sqlite3_close(db);
        p.Why = "collection does not open";
        return p;
    }
    // A sound database answers with the single row "ok". If the query gives no row, value(0)
    // supplies an empty variant and the test sees an empty string, not an out-of-range access.
    p.Integrity = query(db, "pragma integrity_check").value(0).value(0).toString();
    for (const QVariantList& r : query(db, "select type, name from sqlite_master order by name"))
        (r[0] == "table" ? p.Tables : p.Indexes) << r[1].toString();
    const TRows col = query(db, "select crt, mod, scm, ver, conf, models, decks, dconf from col");
    // Anki keeps the collection's settings in one row. With any other count Why is set, but
    // reading goes on to the common sqlite3_close below.
    if (col.size() == 1) {
        p.Crt = col[0][0].toLongLong();
        p.Mod = col[0][1].toLongLong();
        p.Scm = col[0][2].toLongLong();
        p.Ver = col[0][3].toLongLong();
        p.Conf = parsed(col[0][4]);
        p.Models = parsed(col[0][5]);
        p.Decks = parsed(col[0][6]);
        p.Dconf = parsed(col[0][7]);
    } else {
        p.Why = "col holds no single row";
    }
    // Ordering by id makes positions predictable: revlog ids are times, so Revlog[0] is the
    // earliest answer. For notes it is not the order in which they were exported, so tests look
    // them up by id or sort field.
    p.Notes = query(db, "select * from notes order by id");
    p.Cards = query(db, "select * from cards order by id");
    p.Revlog = query(db, "select * from revlog order by id");
    sqlite3_close(db);
    return p;
}

QStringList fieldsOf(const QVariantList& note) {
    // Empty parts are kept, so a note with only a word and a translation still splits into five
    // fields.
    return note[NFlds].toString().split(QChar(0x1f));
}

// Anki's checksum, computed here on its own: the SHA-1's first 8 hex digits as a number.
qint64 sha1Checksum(const QString& stripped) {
    const QByteArray hex =
        QCryptographicHash::hash(stripped.toUtf8(), QCryptographicHash::Sha1).toHex();
    // Eight hex digits are 32 bits, so the result lies between 0 and 4294967295 and needs the
    // 64-bit type. A digest that begins with 0000000a gives 10.
    return hex.left(8).toLongLong(nullptr, 16);
}

TExportNote note(const QString& word, const QString& translation = "перевод") {
    TExportNote n;
    n.Word = word;
    n.Translation = translation;
    return n;
}

// Local noon of a day: far from Anki's 4 o'clock day start and from clock changes.
qint64 localMs(QDate date, QTime time = QTime(12, 0)) {
    return QDateTime(date, time).toMSecsSinceEpoch();
}
// A fixed day keeps the due days and ids the same whenever the tests run. options() passes noon of
// it to the writer as the present moment.
const QDate kToday(2024, 3, 5);

TExportOptions options(bool reverse = false) {
    TExportOptions o;
    o.Now = localMs(kToday);
    o.Reverse = reverse;
    return o;
}

// Hidden entries are listed too, so a temporary file left behind under a dotted name also makes a
// before-and-after comparison fail.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Anki's reading of its text export: '#' lines before the rows are headers; a row's
// fields split at tabs, a quoted one runs to its closing quote, "" in it is a quote.
struct TText {
    QMap<QString, QString> Headers;
    QList<QStringList> Rows;
};

// Reads headers first, then rows character by character. A row is added only at its line break, so
// the export has to end its last row with one to be counted.
TText readText(const QString& text) {
    TText t;
    int i = 0;
    while (i < text.size() && text[i] == '#') {
        const int end = text.indexOf('\n', i);
        const QString line = text.mid(i + 1, end - i - 1);
        // Only the first colon separates key from value. "#deck:A::B" gives the key "deck" and the
        // value "A::B", so nested deck names survive.
        t.Headers.insert(line.section(':', 0, 0), line.section(':', 1));
        i = end + 1;
    }
    QStringList row;
    QString field;
    while (i < text.size()) {
        // A quote opens a quoted field only while the field is still empty; after other characters
        // it is ordinary text.
        if (text[i] == '"' && field.isEmpty()) {
            // Tabs and line breaks are taken as text in here and end neither field nor row. Four
            // quotes in a row read as one: the first opens, the second and third add a quote, and
            // the fourth closes.
            for (++i; i < text.size(); ++i) {
                if (text[i] == '"' && i + 1 < text.size() && text[i + 1] == '"')
                    field += text[++i];
                else if (text[i] == '"')
                    break;
                else
                    field += text[i];
            }
            // Steps over the closing quote and returns to the outer loop, so the tab or line break
            // after it ends the field in the usual way. The continue keeps the increment at the
            // bottom from skipping that separator.
            ++i;
            continue;
        }
        if (text[i] == '\t' || text[i] == '\n') {
            row << field;
            field.clear();
            if (text[i] == '\n') {
                t.Rows << row;
                row.clear();
            }
        } else {
            field += text[i];
        }
        ++i;
    }
    return t;
}

} // namespace

// Qt Test runs each slot, and one with a matching _data function once for each row of it. All of
// them share dir_, so file names in it are reused from row to row; the helpers below remove or
// overwrite what an earlier row left.
class TestAnkiExport : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

    // Removing the old file means a package found afterwards was written by this call and is not a
    // leftover from an earlier row.
    QString fresh(const QString& name) {
        const QString path = dir_.filePath(name);
        QFile::remove(path);
        return path;
    }
    // A name used again overwrites the earlier file, so sounds that must differ within one export
    // need different names.
    QString sound(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        WriteFileBytes(path, bytes);
        return path;
    }
    // Writes the package and reads it back; an empty Why tells both went well.
    TPackage written(const QList<TExportNote>& notes, const TExportOptions& o = options()) {
        // The same path serves each call. That works because readPackage copies everything out, so
        // stableIds() can hold two packages although the second replaced the first on disk.
        const QString path = fresh("out.apkg");
        QString error;
        if (!WriteAnkiPackage(path, o, notes, &error)) {
            TPackage p;
            p.Why = "not written: " + error;
            return p;
        }
        return readPackage(path);
    }

private slots:
    void package();
    void fieldTexts_data();
    void fieldTexts();
    void stableIds();
    void deckNames_data();
    void deckNames();
    void reverse();
    void schedule_data();
    void schedule();
    void revlog_data();
    void revlog();
    void media();
    void missingSound();
    void stop_data();
    void stop();
    void unwritable_data();
    void unwritable();
    void estimate_data();
    void estimate();
    void textExport_data();
    void textExport();
};

// The whole package as Anki checks it on import: the zip's members, the schema, the
// collection's JSON, and every row pointing at what is there.
void TestAnkiExport::package() {
    const QByteArray houseMp3 = "ID3 house sound";
    const QByteArray wav = "RIFF a wave";
    // Only the first note gets the optional parts. The other two show that a note without sounds,
    // card or answers still gives a complete row and a card.
    QList<TExportNote> notes{note("house", "дом"), note("run", "бежать"), note("Tom & Jerry")};
    notes[0].Transcription = "haʊs";
    notes[0].Forms = "houses";
    notes[0].Note = "a building";
    // The second name has a space and a capital extension on purpose: the file in the package has
    // to end in ".wav".
    notes[0].Sounds = {sound("house.mp3", houseMp3), sound("House 2.WAV", wav)};
    // The values are state, due time, interval in days, reviews, lapses and the two memory
    // numbers, as schedule() checks them one by one.
    notes[0].Card = TExportCard{2, localMs(kToday.addDays(3)), 7, 4, 1, 0, 0};
    // Each answer holds its time, rating, milliseconds taken, the state before it, the new
    // interval and the previous one; revlog() checks where each of them lands.
    notes[0].Answers = {{localMs(kToday.addDays(-4)), 3, 5000, 0, 0, 0},
                        {localMs(kToday.addDays(-1)), 3, 4000, 2, 7, 3}};
    TExportOptions o = options();
    o.DeckName = "Английский::Слова";

    const TPackage p = written(notes, o);
    // QVERIFY2 returns from the test when it fails, so this has to stand before the checks that
    // index into rows and would go out of range on an unread package.
    QVERIFY2(p.Why.isEmpty(), qPrintable(p.Why));
    QCOMPARE(p.Integrity, QString("ok"));
    for (const char* table : {"cards", "col", "graves", "notes", "revlog"})
        QVERIFY2(p.Tables.contains(table), table);
    QCOMPARE(p.Indexes,
             (QStringList{"ix_cards_nid", "ix_cards_sched", "ix_cards_usn", "ix_notes_csum",
                          "ix_notes_usn", "ix_revlog_cid", "ix_revlog_usn"}));
    QCOMPARE(p.Ver, 11);
    QCOMPARE(p.Mod, o.Now);
    QCOMPARE(p.Scm, o.Now);
    // The collection's day starts at 4 in the morning.
    QCOMPARE(p.Crt, QDateTime(kToday, QTime(4, 0)).toSecsSinceEpoch());

    const QJsonObject model = p.Model();
    QCOMPARE(model.value("name").toString(), QString("Lexaro"));
    QCOMPARE(model.value("id").toDouble(), double(kNoteTypeId));
    // The -1 given as default makes a missing key fail; plain toInt() would turn it into the
    // expected 0.
    QCOMPARE(model.value("sortf").toInt(-1), 0);
    for (const char* key : {"css", "latexPre", "latexPost"})
        QVERIFY2(!model.value(key).toString().isEmpty(), key);
    QCOMPARE(model.value("req").toArray().size(), 1);
    const QJsonArray flds = model.value("flds").toArray();
    QStringList names;
    for (int i = 0; i < flds.size(); ++i) {
        const QJsonObject f = flds[i].toObject();
        names << f.value("name").toString();
        QCOMPARE(f.value("ord").toInt(-1), i);
        for (const char* key : {"sticky", "rtl", "font", "size", "media"})
            QVERIFY2(f.contains(key), key);
    }
    QCOMPARE(names, (QStringList{"Word", "Transcription", "Translation", "Forms", "Note"}));
    // The literal list above pins the names and their order, and this line ties the public
    // function to the same list, so the two cannot drift apart.
    QCOMPARE(names, ExportFieldNames());
    const QJsonArray tmpls = model.value("tmpls").toArray();
    QCOMPARE(tmpls.size(), 1);
    const QJsonObject card0 = tmpls[0].toObject();
    QCOMPARE(card0.value("ord").toInt(-1), 0);
    QVERIFY(card0.value("qfmt").toString().contains("{{Word}}"));
    QVERIFY(card0.value("qfmt").toString().contains("{{Transcription}}"));
    // The front may not show the translation, or the card would give away its own answer.
    QVERIFY(!card0.value("qfmt").toString().contains("{{Translation}}"));
    for (const char* part :
         {"{{FrontSide}}", "<hr id=answer>", "{{Translation}}", "{{Forms}}", "{{Note}}"})
        QVERIFY2(card0.value("afmt").toString().contains(part), part);

    // Default, the learner's deck and its parent.
    QMap<qint64, QString> decks;
    // Ids are JSON numbers and come back as doubles. They stay exact because they are below 2 to
    // the 53rd, which stableIds() checks for note ids.
    for (const QJsonValue& d : p.Decks)
        decks.insert(qint64(d.toObject().value("id").toDouble()),
                     d.toObject().value("name").toString());
    QCOMPARE(decks.value(1), QString("Default"));
    QCOMPARE(decks.size(), 3);
    QCOMPARE(decks.values().count("Английский"), 1);
    // Looks the id up by name, which proves both that the deck is there under its full name and
    // that DeckIdOf predicts its id.
    QCOMPARE(decks.key("Английский::Слова"), DeckIdOf(o.DeckName));
    QVERIFY(p.Dconf.contains("1"));
    QCOMPARE(qint64(p.Conf.value("curDeck").toDouble()), DeckIdOf(o.DeckName));

    QCOMPARE(p.Notes.size(), 3);
    // Kept for the cards further down: each card's note id has to be in this set, or Anki would
    // find a card without a note.
    QSet<qint64> noteIds;
    for (const QVariantList& n : p.Notes) {
        noteIds.insert(n[NId].toLongLong());
        QCOMPARE(n[NMid].toLongLong(), kNoteTypeId);
        QCOMPARE(n[NUsn].toLongLong(), -1);
        QCOMPARE(n[NTags].toString(), QString());
        QCOMPARE(n[NFlags].toLongLong(), 0);
        QCOMPARE(n[NData].toString(), QString());
        QCOMPARE(fieldsOf(n).size(), 5);
    }
    QCOMPARE(noteIds.size(), 3);
    // house: both sounds after the word, each under a name the media map gives a member.
    const auto house = std::find_if(p.Notes.begin(), p.Notes.end(), [](const QVariantList& n) {
        return n[NSfld].toString() == "house";
    });
    QVERIFY(house != p.Notes.end());
    const QStringList houseFields = fieldsOf(*house);
    // Anchored at both ends: the word, two sound tags and nothing else. The captures are the file
    // names, compared below with the media map.
    const QRegularExpressionMatch m =
        QRegularExpression(R"(^house\[sound:([^\]]+)\]\[sound:([^\]]+)\]$)").match(houseFields[0]);
    QVERIFY2(m.hasMatch(), qPrintable(houseFields[0]));
    QCOMPARE(houseFields.mid(1), (QStringList{"haʊs", "дом", "houses", "a building"}));
    // Here the checksum covers the first field with its sound tags, while the sort field leaves
    // them out. The two are the same text only for a note without sounds.
    QCOMPARE((*house)[NCsum].toLongLong(), sha1Checksum(houseFields[0]));
    QCOMPARE(p.Media.size(), 2);
    QMap<QString, QByteArray> media;
    for (auto it = p.Media.begin(); it != p.Media.end(); ++it) {
        QVERIFY2(p.Members.contains(it.key()), qPrintable(it.key()));
        // Turns the map round, from file name to bytes, so that the names captured from the field
        // lead straight to the data.
        media.insert(it.value().toString(), p.Members.value(it.key()));
    }
    QCOMPARE(media.value(m.captured(1)), houseMp3);
    QCOMPARE(media.value(m.captured(2)), wav);
    QVERIFY(m.captured(1).endsWith(".mp3"));
    QVERIFY(m.captured(2).endsWith(".wav"));

    const qint64 deckId = DeckIdOf(o.DeckName);
    QCOMPARE(p.Cards.size(), 3);
    QSet<qint64> cardIds;
    for (const QVariantList& c : p.Cards) {
        QVERIFY(noteIds.contains(c[CNid].toLongLong()));
        QVERIFY(p.Decks.contains(QString::number(c[CDid].toLongLong())));
        QCOMPARE(c[CDid].toLongLong(), deckId);
        QCOMPARE(c[COrd].toLongLong(), 0);
        // The first card shares its note's id; reverse() shows the general rule, the note's id
        // plus the template's number.
        QCOMPARE(c[CId].toLongLong(), c[CNid].toLongLong());
        cardIds.insert(c[CId].toLongLong());
    }
    QCOMPARE(p.Revlog.size(), 2);
    for (const QVariantList& r : p.Revlog) {
        QVERIFY(cardIds.contains(r[RCid].toLongLong()));
        QCOMPARE(r[RCid].toLongLong(), (*house)[NId].toLongLong());
        QCOMPARE(r[RUsn].toLongLong(), -1);
    }
}

// Plain text becomes a field's HTML; the sort field and the checksum take Anki's
// stripped text of it.
void TestAnkiExport::fieldTexts_data() {
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("stripped");
    QTest::newRow("plain") << "house"
                           << "house"
                           << "house";
    QTest::newRow("ampersand") << "R&D"
                               << "R&amp;D"
                               << "R&D";
    QTest::newRow("tags") << "<b>bold</b>"
                          << "&lt;b&gt;bold&lt;/b&gt;"
                          << "<b>bold</b>";
    // The input is plain text that merely looks like an entity, so its ampersand is escaped again.
    // Left alone, Anki would show "&" where the learner wrote "&amp;".
    QTest::newRow("entity text") << "&amp;"
                                 << "&amp;amp;"
                                 << "&amp;";
    QTest::newRow("quote") << "say \"hi\""
                           << "say &quot;hi&quot;"
                           << "say \"hi\"";
    // "\r\n" counts as one break, not two. The stripped text drops the <br> without putting a
    // space in its place, so the three letters run together.
    QTest::newRow("line breaks") << "a\nb\r\nc"
                                 << "a<br>b<br>c"
                                 << "abc";
    // The literal is split because \x takes as many hex digits as follow: "\x1fb" would be one
    // character. The 0x1f itself separates fields in a note's row, so it has to become a space or
    // the note would gain a field.
    QTest::newRow("field separator") << QString("a\x1f"
                                                "b")
                                     << "a b"
                                     << "a b";
    QTest::newRow("cyrillic") << "ёлка; ель"
                              << "ёлка; ель"
                              << "ёлка; ель";
    // A sort field made of digits may be stored as a number, and has to read back as the same
    // digits.
    QTest::newRow("number") << "1984"
                            << "1984"
                            << "1984";
}

void TestAnkiExport::fieldTexts() {
    QFETCH(QString, plain);
    QFETCH(QString, html);
    QFETCH(QString, stripped);
    TExportNote n;
    // All five fields get the same text, so one comparison shows that none of them skips the
    // conversion.
    n.Word = n.Transcription = n.Translation = n.Forms = n.Note = plain;
    const TPackage p = written({n});
    QVERIFY2(p.Why.isEmpty(), qPrintable(p.Why));
    QCOMPARE(p.Notes.size(), 1);
    QCOMPARE(fieldsOf(p.Notes[0]), QStringList(5, html));
    QCOMPARE(p.Notes[0][NSfld].toString(), stripped);
    // Taken from the stripped text and not the HTML: for "R&D" it is the hash of those three
    // characters, not of "R&amp;D".
    QCOMPARE(p.Notes[0][NCsum].toLongLong(), sha1Checksum(stripped));
}

// The same word gets the same note, card and guid in every export, whatever else is in
// it; another word gets others.
void TestAnkiExport::stableIds() {
    // apple and plum change places between the two exports and another word is swapped in, so an
    // id built from position or from the neighbours would differ.
    const TPackage a = written({note("apple"), note("pear"), note("plum")});
    const TPackage b = written({note("plum"), note("cherry"), note("apple")});
    QVERIFY2(a.Why.isEmpty() && b.Why.isEmpty(), qPrintable(a.Why + b.Why));
    QMap<QString, QVariantList> first, second;
    for (const QVariantList& n : a.Notes)
        first.insert(n[NSfld].toString(), n);
    for (const QVariantList& n : b.Notes)
        second.insert(n[NSfld].toString(), n);
    for (const char* word : {"apple", "plum"}) {
        QCOMPARE(second[word][NId], first[word][NId]);
        QCOMPARE(second[word][NGuid], first[word][NGuid]);
    }
    // Returns the id of the first card that belongs to the note. The note has to have one, since
    // the result of the search is used without comparing it to the end.
    const auto cardOf = [](const TPackage& p, const QVariant& nid) {
        return std::find_if(p.Cards.begin(), p.Cards.end(),
                            [&](const QVariantList& c) { return c[CNid] == nid; })
            ->value(CId);
    };
    QCOMPARE(cardOf(b, first["apple"][NId]), cardOf(a, first["apple"][NId]));

    QSet<qint64> ids;
    QSet<QString> guids;
    // Printable ASCII without the space, both kinds of quote and the backslash, which leaves 91
    // characters. One to ten of them make a guid.
    const QRegularExpression alphabet(R"(^[A-Za-z0-9!#$%&()*+,\-./:;<=>?@\[\]^_`{|}~]{1,10}$)");
    for (const QVariantList& n : first.values() + second.values()) {
        ids.insert(n[NId].toLongLong());
        guids.insert(n[NGuid].toString());
        QVERIFY2(alphabet.match(n[NGuid].toString()).hasMatch(), qPrintable(n[NGuid].toString()));
        // Up to 2 to the 53rd a double holds each integer exactly, so an id in this range passes
        // through JSON numbers unchanged.
        QVERIFY(n[NId].toLongLong() > 0 && n[NId].toLongLong() < (qint64(1) << 53));
    }
    // Six notes are collected, but apple and plum occur in both exports and have to fall together,
    // leaving apple, pear, plum and cherry.
    QCOMPARE(ids.size(), 4);
    QCOMPARE(guids.size(), 4);
    QCOMPARE(NoteIdOf("apple"), first["apple"][NId].toLongLong());
    QCOMPARE(GuidOf("apple"), first["apple"][NGuid].toString());

    // One word twice in an export still makes two notes Anki keeps apart.
    const TPackage twice = written({note("apple"), note("apple")});
    QVERIFY2(twice.Why.isEmpty(), qPrintable(twice.Why));
    QCOMPARE(twice.Notes.size(), 2);
    QVERIFY(twice.Notes[0][NId] != twice.Notes[1][NId]);
    QVERIFY(twice.Notes[0][NGuid] != twice.Notes[1][NGuid]);
    QCOMPARE(twice.Cards.size(), 2);
}

// The deck named by the learner, its parents, and Anki's own Default deck.
void TestAnkiExport::deckNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("decks");
    QTest::addColumn<QString>("cardDeck");
    QTest::newRow("plain") << "Words" << QStringList{"Default", "Words"} << "Words";
    // Each part of the name is trimmed and the empty one after the last "::" is dropped. The
    // parent deck is created along with the child.
    QTest::newRow("nested, loose spaces")
        << "  English ::  Words :: " << QStringList{"Default", "English", "English::Words"}
        << "English::Words";
    // The name matches Anki's own deck despite the small letter, so the card goes there and no
    // second deck appears.
    QTest::newRow("Anki's Default") << "default" << QStringList{"Default"} << "Default";
    QTest::newRow("no name") << " " << QStringList{"Default", "Lexaro"} << "Lexaro";
}

void TestAnkiExport::deckNames() {
    QFETCH(QString, name);
    TExportOptions o = options();
    o.DeckName = name;
    const TPackage p = written({note("house")}, o);
    QVERIFY2(p.Why.isEmpty(), qPrintable(p.Why));
    QStringList decks;
    for (const QJsonValue& d : p.Decks)
        decks << d.toObject().value("name").toString();
    // The JSON object is ordered by its id keys, which says nothing about the names, so they are
    // sorted before comparing.
    decks.sort();
    QTEST(decks, "decks");
    // Going from the card's deck id to the deck shows that the id leads somewhere, not just that a
    // deck of the right name is present.
    const QJsonObject deck =
        p.Decks.value(QString::number(p.Cards[0][CDid].toLongLong())).toObject();
    QTEST(deck.value("name").toString(), "cardDeck");
    QCOMPARE(qint64(deck.value("id").toDouble()), p.Cards[0][CDid].toLongLong());
}

// The reverse card: the second template, a second card of every note with a translation.
void TestAnkiExport::reverse() {
    // "zzz" has no translation, so the front of its reverse card would be blank; it has to end up
    // with one card only.
    const TPackage p =
        written({note("house", "дом"), note("run", "бежать"), note("zzz", "")}, options(true));
    QVERIFY2(p.Why.isEmpty(), qPrintable(p.Why));
    const QJsonArray tmpls = p.Model().value("tmpls").toArray();
    QCOMPARE(tmpls.size(), 2);
    QCOMPARE(tmpls[1].toObject().value("ord").toInt(), 1);
    QCOMPARE(tmpls[1].toObject().value("qfmt").toString(), QString("{{Translation}}"));
    QVERIFY(tmpls[1].toObject().value("afmt").toString().contains("{{Word}}"));
    QCOMPARE(p.Model().value("req").toArray().size(), 2);

    QMap<qint64, QList<qint64>> ordsOf;
    for (const QVariantList& c : p.Cards) {
        // Cards come sorted by id, and a card's id is the note's plus its template number, so each
        // list fills as 0, then 1.
        ordsOf[c[CNid].toLongLong()] << c[COrd].toLongLong();
        QCOMPARE(c[CId].toLongLong(), c[CNid].toLongLong() + c[COrd].toLongLong());
    }
    for (const QVariantList& n : p.Notes)
        QCOMPARE(ordsOf.value(n[NId].toLongLong()),
                 n[NSfld].toString() == "zzz" ? QList<qint64>{0} : (QList<qint64>{0, 1}));
}

// The word's schedule as Anki's card columns.
void TestAnkiExport::schedule_data() {
    QTest::addColumn<int>("state"); // -1: no card
    QTest::addColumn<qint64>("due");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("queue");
    QTest::addColumn<qint64>("ankiDue");
    QTest::addColumn<int>("ankiIvl");
    QTest::addColumn<int>("factor");

    // The note is the second of the export: a new card is due at position 2.
    QTest::newRow("no card") << -1 << qint64(0) << 0 << 0 << 0 << qint64(2) << 0 << 0;
    // The due time is given but has to be ignored: a new card is due by position, not by date.
    QTest::newRow("new") << 0 << localMs(kToday) << 0 << 0 << 0 << qint64(2) << 0 << 0;
    // Cards in learning are due at a moment in seconds, hence the division by 1000, while review
    // cards are due on a day counted from the collection's first.
    const qint64 soon = localMs(kToday, QTime(12, 10));
    QTest::newRow("learning") << 1 << soon << 0 << 1 << 1 << soon / 1000 << 0 << 0;
    QTest::newRow("review") << 2 << localMs(kToday.addDays(10)) << 12 << 2 << 2 << qint64(10) << 12
                            << 2500;
    // Before 4 in the morning is still Anki's previous day.
    QTest::newRow("review before day start") << 2 << localMs(kToday.addDays(11), QTime(3, 0)) << 12
                                             << 2 << 2 << qint64(10) << 12 << 2500;
    // Days count from today as 0, so a word three days late gets a negative due.
    QTest::newRow("review overdue")
        << 2 << localMs(kToday.addDays(-3)) << 5 << 2 << 2 << qint64(-3) << 5 << 2500;
    // 23:00 is before the next 4 o'clock, so it is still day 0.
    QTest::newRow("review due today")
        << 2 << localMs(kToday, QTime(23, 0)) << 1 << 2 << 2 << qint64(0) << 1 << 2500;
    // Relearning mixes the two: the due is a moment in seconds as in learning, but the interval
    // and factor of the earlier reviews are kept.
    QTest::newRow("relearning") << 3 << soon << 4 << 3 << 1 << soon / 1000 << 4 << 2500;
}

void TestAnkiExport::schedule() {
    QFETCH(int, state);
    QFETCH(qint64, due);
    QFETCH(int, interval);
    // The first note only takes position 1, so a position of 2 shows that the export's order was
    // counted and not a constant written.
    QList<TExportNote> notes{note("first"), note("second")};
    if (state >= 0)
        notes[1].Card = TExportCard{state, due, interval, 6, 2, 12.5, 5.25};
    const TPackage p = written(notes);
    QVERIFY2(p.Why.isEmpty(), qPrintable(p.Why));
    // The rows are ordered by id, which is derived from the word, so the card is found through
    // NoteIdOf and not by position.
    const QVariantList c = *std::find_if(p.Cards.begin(), p.Cards.end(), [](const QVariantList& c) {
        return c[CNid].toLongLong() == NoteIdOf("second");
    });
    QTEST(int(c[CType].toLongLong()), "type");
    QTEST(int(c[CQueue].toLongLong()), "queue");
    QTEST(c[CDue].toLongLong(), "ankiDue");
    QTEST(int(c[CIvl].toLongLong()), "ankiIvl");
    QTEST(int(c[CFactor].toLongLong()), "factor");
    // No card at all (-1) and a card still new (0) have to give the same row, with the counts of 6
    // and 2 and the memory numbers left out.
    const bool isNew = state <= 0;
    QCOMPARE(c[CReps].toLongLong(), isNew ? 0 : 6);
    QCOMPARE(c[CLapses].toLongLong(), isNew ? 0 : 2);
    QCOMPARE(c[CUsn].toLongLong(), -1);
    QCOMPARE(c[COdue].toLongLong() + c[COdid].toLongLong() + c[CFlags].toLongLong(), 0);
    // The FSRS memory state goes with a card that has been studied.
    const QJsonObject data = parsed(c[CData]);
    QCOMPARE(data.value("s").toDouble(), isNew ? 0.0 : 12.5);
    QCOMPARE(data.value("d").toDouble(), isNew ? 0.0 : 5.25);
    QCOMPARE(c[CData].toString().isEmpty(), isNew);
    // A card in learning has a step to go, else Anki would end it at the first answer.
    QCOMPARE(c[CLeft].toLongLong() % 1000 > 0, state == 1 || state == 3);
    // Two notes took positions 1 and 2, so the next new card is at 3. The position is used up
    // whatever the second note's state.
    QCOMPARE(qint64(p.Conf.value("nextPos").toDouble()), 3);
}

// Answers as revlog rows: the type from the state before, the time capped as Anki caps
// it, two answers of one millisecond kept apart, a rating Anki has no button for left out.
void TestAnkiExport::revlog_data() {
    QTest::addColumn<int>("stateBefore");
    QTest::addColumn<int>("rating");
    QTest::addColumn<int>("durationMs");
    QTest::addColumn<int>("type"); // -1: no row
    QTest::addColumn<int>("time");
    QTest::newRow("new") << 0 << 1 << 3000 << 0 << 3000;
    QTest::newRow("learning") << 1 << 3 << 2000 << 0 << 2000;
    QTest::newRow("review") << 2 << 4 << 1500 << 1 << 1500;
    QTest::newRow("relearning") << 3 << 2 << 2500 << 2 << 2500;
    // Ten minutes are cut to the one minute that is allowed, 60000 ms.
    QTest::newRow("long answer") << 2 << 3 << 600000 << 1 << 60000;
    QTest::newRow("negative time") << 2 << 3 << -5 << 1 << 0;
    QTest::newRow("rating 0") << 2 << 0 << 1000 << -1 << 0;
    QTest::newRow("rating 5") << 2 << 5 << 1000 << -1 << 0;
}

void TestAnkiExport::revlog() {
    QFETCH(int, stateBefore);
    QFETCH(int, rating);
    QFETCH(int, durationMs);
    QFETCH(int, type);
    const qint64 at = localMs(kToday.addDays(-2));
    QList<TExportNote> notes{note("one"), note("two")};
    // The same moment in both notes: one row's id moves on by a millisecond.
    notes[0].Answers = {{at, 3, 1000, 2, 9, 4}};
    notes[1].Answers = {{at, rating, durationMs, stateBefore, 9, 4}};
    const TPackage p = written(notes);
    QVERIFY2(p.Why.isEmpty(), qPrintable(p.Why));
    // Only the first note's answer is left: the unusable rating is dropped without failing the
    // export.
    if (type < 0) {
        QCOMPARE(p.Revlog.size(), 1);
        return;
    }
    QCOMPARE(p.Revlog.size(), 2);
    QCOMPARE(p.Revlog[0][RId].toLongLong(), at);
    QCOMPARE(p.Revlog[1][RId].toLongLong(), at + 1);
    // Which of the two clashing rows was moved is left open, so the second note's row is picked by
    // its card id.
    const QVariantList r =
        p.Revlog[0][RCid].toLongLong() == NoteIdOf("two") ? p.Revlog[0] : p.Revlog[1];
    QCOMPARE(r[RCid].toLongLong(), NoteIdOf("two"));
    QCOMPARE(r[REase].toLongLong(), rating);
    QCOMPARE(r[RIvl].toLongLong(), 9);
    QCOMPARE(r[RLastIvl].toLongLong(), 4);
    QTEST(int(r[RType].toLongLong()), "type");
    QTEST(int(r[RTime].toLongLong()), "time");
    // An answer given while learning has no ease yet, so its factor is 0; review and relearning
    // rows carry 2500.
    QCOMPARE(r[RFactor].toLongLong(), type == 0 ? 0 : 2500);
}

// Media file names Anki's media folder takes on any system, each once, the word in it,
// the original extension kept; a file two notes name is put in once.
void TestAnkiExport::media() {
    const QString shared = sound("shared.ogg", "OggS shared");
    // The first two words become the same file name, so the second .mp3 needs a number. The third
    // has no Latin letters to build a name from, and the fourth is full of characters that file
    // systems refuse.
    QList<TExportNote> notes{note("Ice-cream"), note("ice cream"), note("ёж"),
                             note("a/b\\c:d*e?.mp3")};
    notes[0].Sounds = {sound("1.MP3", "one"), shared};
    notes[1].Sounds = {sound("2.mp3", "two"), shared};
    notes[2].Sounds = {sound("3", "three")};
    // An extension with a space in it is not usable and is left off, as the expected tag without
    // one shows.
    notes[3].Sounds = {sound("4.m p3", "four")};
    const TPackage p = written(notes);
    QVERIFY2(p.Why.isEmpty(), qPrintable(p.Why));
    // The notes name six sounds, but shared.ogg is named twice and stored once.
    QCOMPARE(p.Media.size(), 5);
    QSet<QString> names;
    // Only small letters are allowed, because names that differ just in case would overwrite each
    // other on some file systems.
    const QRegularExpression safe(R"(^lexaro-[a-z0-9-]+(\.[a-z0-9]+)?$)");
    for (auto it = p.Media.begin(); it != p.Media.end(); ++it) {
        const QString name = it.value().toString();
        QVERIFY2(safe.match(name).hasMatch(), qPrintable(name));
        names.insert(name);
    }
    QCOMPARE(names.size(), 5);
    QStringList words;
    for (const QVariantList& n : p.Notes)
        words << fieldsOf(n)[0];
    words.sort();
    // A word that leaves no usable letters is named by the first 8 hex digits of its own SHA-1, so
    // the name stays the same between exports.
    const QByteArray hedgehog =
        QCryptographicHash::hash(QString("ёж").toUtf8(), QCryptographicHash::Sha1).toHex();
    // In code-unit order: capital I, then a, then i, then ё. The shared file keeps the name its
    // first note gave it, and a run such as "?." becomes a single hyphen.
    QCOMPARE(words,
             (QStringList{"Ice-cream[sound:lexaro-ice-cream.mp3][sound:lexaro-ice-cream.ogg]",
                          "a/b\\c:d*e?.mp3[sound:lexaro-a-b-c-d-e-mp3]",
                          "ice cream[sound:lexaro-ice-cream-2.mp3][sound:lexaro-ice-cream.ogg]",
                          QString("ёж[sound:lexaro-%1]").arg(QString(hedgehog.left(8)))}));
    QMap<QString, QByteArray> bytes;
    for (auto it = p.Media.begin(); it != p.Media.end(); ++it)
        bytes.insert(it.value().toString(), p.Members.value(it.key()));
    QCOMPARE(bytes.value("lexaro-ice-cream.ogg"), QByteArray("OggS shared"));
    QCOMPARE(bytes.value("lexaro-ice-cream.mp3"), QByteArray("one"));
    QCOMPARE(bytes.value("lexaro-ice-cream-2.mp3"), QByteArray("two"));
}

void TestAnkiExport::missingSound() {
    const QString path = fresh("missing.apkg");
    QList<TExportNote> notes{note("house")};
    notes[0].Sounds = {dir_.filePath("no such.mp3")};
    QString error;
    QVERIFY(!WriteAnkiPackage(path, options(), notes, &error));
    // The message has to name both the file and the word, so the learner can find the entry whose
    // sound is gone.
    QVERIFY2(error.contains("no such.mp3") && error.contains("house"), qPrintable(error));
    QVERIFY(!QFile::exists(path));
}

// A stop anywhere leaves no package and nothing beside it, and an older file as it was;
// the progress counts the notes, then the sounds.
void TestAnkiExport::stop_data() {
    QTest::addColumn<qint64>("stopAt"); // the first count past which the callback says stop
    QTest::addColumn<bool>("existing");
    QTest::newRow("at the start") << qint64(0) << false;
    QTest::newRow("among the notes") << qint64(1000) << false;
    // 1200 notes come first, so 1205 falls five sounds into the 30.
    QTest::newRow("among the sounds") << qint64(1205) << false;
    QTest::newRow("over an older file") << qint64(1205) << true;
    QTest::newRow("never") << qint64(-1) << false;
}

void TestAnkiExport::stop() {
    QFETCH(qint64, stopAt);
    QFETCH(bool, existing);
    QTemporaryDir folder;
    QList<TExportNote> notes;
    for (int i = 0; i < 1200; ++i)
        notes << note(QStringLiteral("word%1").arg(i));
    for (int i = 0; i < 30; ++i)
        notes[i].Sounds = {sound(QStringLiteral("s%1.mp3").arg(i), QByteArray(2000, char(i)))};
    const QString path = folder.filePath("words.apkg");
    if (existing)
        QVERIFY(WriteFileBytes(path, "older"));
    // Listed after the older file was written, so that file is part of what has to remain.
    const QStringList before = entries(folder.path());

    QList<qint64> counts;
    qint64 total = 0;
    // A value no outcome should leave in place on a stop: the writer has to clear it, because an
    // empty error is how a caller tells a stop from a failure.
    QString error = "untouched";
    const bool ok = WriteAnkiPackage(path, options(), notes, &error, [&](qint64 done, qint64 all) {
        counts << done;
        total = all;
        return stopAt < 0 || done < stopAt;
    });
    // 1200 notes and 30 sounds. The total has to be known from the callback's first call for a
    // stop at 0 to pass here.
    QCOMPARE(total, 1230);
    QVERIFY(std::is_sorted(counts.begin(), counts.end()));
    if (stopAt < 0) {
        QVERIFY2(ok, qPrintable(error));
        QCOMPARE(counts.value(0), 0);
        QCOMPARE(counts.last(), 1230);
        // The count at which the notes end has to be reported itself, not jumped over.
        QVERIFY(counts.contains(1200));
        QVERIFY(counts.size() >= 4);
        QCOMPARE(readPackage(path).Notes.size(), 1200);
        return;
    }
    QVERIFY(!ok);
    QCOMPARE(error, QString());
    // The last count equals stopAt exactly, so the writer reports at that point and does not call
    // again once told to stop.
    QCOMPARE(counts.last(), std::max<qint64>(stopAt, 0));
    QCOMPARE(entries(folder.path()), before);
    if (existing)
        QCOMPARE(FileBytes(path), QByteArray("older"));
}

// A place the package cannot go: a Russian message, no file and nothing beside it, an
// older file as it was. The text export alike.
void TestAnkiExport::unwritable_data() {
    QTest::addColumn<QString>("where");
    QTest::newRow("full disk") << "full disk";
    QTest::newRow("missing folder") << "missing folder";
    QTest::newRow("folder is a file") << "folder is a file";
    QTest::newRow("target is a folder") << "target is a folder";
    QTest::newRow("device") << "/dev/full";
}

void TestAnkiExport::unwritable() {
    QFETCH(QString, where);
    // WriteFailurePath is given this object, so it is declared in front and lives until both
    // exports have been tried.
    FullDisk disk;
    QTemporaryDir folder;
    QString path;
    if (where == "target is a folder") {
        path = folder.filePath("words.apkg");
        QVERIFY(QDir().mkdir(path));
    } else {
        path = WriteFailurePath(where, folder.path(), "words.apkg", disk);
    }
    // An empty path means this machine cannot provide the case; the row is skipped and not counted
    // as a failure.
    if (path.isEmpty())
        QSKIP("no full disk to write to here");
    // QFileInfo caches what it has read, so target keeps describing the place as it was before the
    // export. The later checks build a new QFileInfo to see the present state and compare the two.
    const QFileInfo target(path);
    const QString place = target.absolutePath();
    const QStringList before = entries(place);
    const QByteArray old = target.isFile() ? FileBytes(path) : QByteArray();

    QList<TExportNote> notes;
    for (int i = 0; i < 2000; ++i)
        notes << note(QStringLiteral("word number %1").arg(i), "перевод слова");
    QString error;
    QVERIFY(!WriteAnkiPackage(path, options(), notes, &error));
    // One Cyrillic letter is enough to tell a message meant for the learner from a bare system or
    // library error.
    QVERIFY2(error.contains(QRegularExpression("[А-Яа-я]")), qPrintable(error));
    // The device's folder is the system's: other programs change it.
    if (where != "/dev/full")
        QCOMPARE(entries(place), before);
    if (target.isFile())
        QCOMPARE(FileBytes(path), old);
    QCOMPARE(QFileInfo(path).isFile(), target.isFile());

    // Without clearing, the package's message could still be there and satisfy the check on the
    // text export.
    error.clear();
    QVERIFY(!WriteAnkiTextExport(path, options(), notes, &error));
    QVERIFY2(error.contains(QRegularExpression("[А-Яа-я]")), qPrintable(error));
    if (where != "/dev/full")
        QCOMPARE(entries(place), before);
    if (target.isFile())
        QCOMPARE(FileBytes(path), old);
    QCOMPARE(QFileInfo(path).isFile(), target.isFile());
}

// The size told before writing is the written size give or take 30%.
void TestAnkiExport::estimate_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("soundBytes"); // 0: no sound
    QTest::addColumn<int>("answers");
    QTest::newRow("few words") << 20 << 0 << 0;
    QTest::newRow("words") << 3000 << 0 << 0;
    QTest::newRow("words with history") << 3000 << 0 << 8;
    QTest::newRow("words with sounds") << 300 << 12000 << 2;
}

void TestAnkiExport::estimate() {
    QFETCH(int, count);
    QFETCH(int, soundBytes);
    QFETCH(int, answers);
    QList<TExportNote> notes;
    for (int i = 0; i < count; ++i) {
        // 7919 and 10007 share no factor, so the numbers do not repeat within 3000 words and look
        // unordered: 1 gives 7919, 2 gives 5831. Regular text would compress better than real
        // translations.
        TExportNote n = note(QStringLiteral("word%1").arg(i),
                             QStringLiteral("перевод %1, значение").arg(i * 7919 % 10007));
        n.Transcription = QStringLiteral("ˈwɜːd%1").arg(i % 97);
        if (i % 3 == 0)
            n.Forms = QStringLiteral("words%1, worded").arg(i);
        if (soundBytes) {
            // Sound bytes do not deflate: a pseudo-random fill.
            QByteArray bytes(soundBytes, '\0');
            // The seed depends on i, so no two sounds are the same file. The multiplication wraps
            // at 32 bits, and the top byte is taken because the low bits of such a generator
            // repeat quickly.
            quint32 x = quint32(i) * 2654435761u + 1;
            for (char& b : bytes)
                b = char((x = x * 1664525u + 1013904223u) >> 24);
            n.Sounds = {sound(QStringLiteral("est%1.mp3").arg(i), bytes)};
        }
        n.Card = TExportCard{2, localMs(kToday.addDays(i % 30)), i % 60 + 1, 5, 1, 0, 0};
        // Each answer goes one more day back, and adding i milliseconds keeps the notes' answers
        // apart, since a revlog id is the answer's time.
        for (int k = 0; k < answers; ++k)
            n.Answers << TExportAnswer{
                localMs(kToday.addDays(-k - 1)) + i, 3, 4000 + i % 900, 2, k + 2, k + 1};
        notes << n;
    }
    const QString path = fresh("estimate.apkg");
    QString error;
    // Written with reverse cards, which the estimate is not told about, so it has to stay within
    // the margin with the additional cards as well.
    QVERIFY2(WriteAnkiPackage(path, options(true), notes, &error), qPrintable(error));
    const double ratio = double(EstimatePackageSize(notes)) / double(QFileInfo(path).size());
    QVERIFY2(ratio > 0.7 && ratio < 1.3, qPrintable(QString::number(ratio)));
}

// The text export read back as Anki reads it: every field as it was.
void TestAnkiExport::textExport_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("other");
    QTest::newRow("plain") << "house"
                           << "дом";
    QTest::newRow("tab") << "a\tb"
                         << "c\td";
    QTest::newRow("quotes") << "say \"hi\""
                            << "\"";
    // Breaks have to come back exactly, "\r\n" included; nothing is turned into <br> as it is in
    // the package.
    QTest::newRow("line breaks") << "a\nb"
                                 << "c\r\nd";
    QTest::newRow("semicolons and commas") << "a; b, c"
                                           << ";;";
    // Unquoted, this row would begin with '#' and be taken for one more header. A quote in front
    // of it ends the headers.
    QTest::newRow("hash first") << "#not a header"
                                << "#";
    // The html header says false, so the text is written as it is, without escaping.
    QTest::newRow("html kept as text") << "<b>&amp;</b>"
                                       << "x < y";
    QTest::newRow("empty") << "word"
                           << "";
}

void TestAnkiExport::textExport() {
    QFETCH(QString, word);
    QFETCH(QString, other);
    TExportNote n;
    n.Word = word;
    n.Transcription = n.Translation = n.Forms = n.Note = other;
    TExportNote second = note("second", "второй");
    second.Sounds = {sound("second.mp3", "sound")};
    TExportOptions o = options();
    o.DeckName = "Английский::Слова";
    const QString path = fresh("words.txt");
    // An older file is already there, and a successful export has to replace its whole content.
    QVERIFY(WriteFileBytes(path, "older"));
    QString error;
    QVERIFY2(WriteAnkiTextExport(path, o, {n, second}, &error), qPrintable(error));

    const QByteArray bytes = FileBytes(path);
    // Checked on the raw bytes, since decoding may drop the mark. In front of the first '#' it
    // could keep the headers from being recognised.
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    const TText t = readText(QString::fromUtf8(bytes));
    QCOMPARE(t.Headers.value("separator"), QString("tab"));
    QCOMPARE(t.Headers.value("html"), QString("false"));
    QCOMPARE(t.Headers.value("notetype"), QString("Lexaro"));
    QCOMPARE(t.Headers.value("deck"), QString("Английский::Слова"));
    QCOMPARE(t.Headers.value("columns"), QString("Word\tTranscription\tTranslation\tForms\tNote"));
    QCOMPARE(t.Rows.size(), 2);
    QCOMPARE(t.Rows[0], (QStringList{word, other, other, other, other}));
    // No sounds in a text file.
    QCOMPARE(t.Rows[1], (QStringList{"second", "", "второй", "", ""}));
}

// The tests need no windows, so the application object comes without a GUI. The .moc file is
// included after it because the class with Q_OBJECT is declared in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TestAnkiExport)
#include "tst_anki_export.moc"
