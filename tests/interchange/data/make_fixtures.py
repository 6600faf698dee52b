#!/usr/bin/env python3
"""Writes the Anki packages and text exports that tst_anki reads, into this folder.

Python's standard library only (sqlite3, zipfile, json). The schema-18 collection is
compressed with the `zstd` command-line tool when it is there; otherwise a zstd frame
of raw blocks is written by hand (any zstd reader takes it). The zstd bomb is always
written by hand: RLE blocks, 4 bytes for every 128 KiB of zeros.

Run once after changing it: python3 make_fixtures.py
"""

import json
import os
import shutil
import sqlite3
import struct
import subprocess
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
STAMP = (1980, 1, 1, 0, 0, 0)  # fixed member times: the same bytes on every run

SCHEMA11 = """
CREATE TABLE col (id integer primary key, crt integer not null, mod integer not null,
  scm integer not null, ver integer not null, dty integer not null, usn integer not null,
  ls integer not null, conf text not null, models text not null, decks text not null,
  dconf text not null, tags text not null);
CREATE TABLE notes (id integer primary key, guid text not null, mid integer not null,
  mod integer not null, usn integer not null, tags text not null, flds text not null,
  sfld integer not null, csum integer not null, flags integer not null, data text not null);
CREATE TABLE cards (id integer primary key, nid integer not null, did integer not null,
  ord integer not null, mod integer not null, usn integer not null, type integer not null,
  queue integer not null, due integer not null, ivl integer not null, factor integer not null,
  reps integer not null, lapses integer not null, left integer not null, odue integer not null,
  odid integer not null, flags integer not null, data text not null);
CREATE TABLE revlog (id integer primary key, cid integer not null, usn integer not null,
  ease integer not null, ivl integer not null, lastIvl integer not null,
  factor integer not null, time integer not null, type integer not null);
CREATE TABLE graves (usn integer not null, oid integer not null, type integer not null);
CREATE INDEX ix_cards_nid on cards (nid);
CREATE INDEX ix_revlog_cid on revlog (cid);
"""

# The schema-18 tables beside notes, cards and revlog; names compare with `unicase`.
SCHEMA18 = """
CREATE TABLE deck_config (id integer PRIMARY KEY NOT NULL, name text NOT NULL COLLATE unicase,
  mtime_secs integer NOT NULL, usn integer NOT NULL, config blob NOT NULL);
CREATE TABLE config (KEY text NOT NULL PRIMARY KEY, usn integer NOT NULL,
  mtime_secs integer NOT NULL, val blob NOT NULL) without rowid;
CREATE TABLE fields (ntid integer NOT NULL, ord integer NOT NULL,
  name text NOT NULL COLLATE unicase, config blob NOT NULL, PRIMARY KEY (ntid, ord))
  without rowid;
CREATE UNIQUE INDEX idx_fields_name_ntid ON fields (name, ntid);
CREATE TABLE templates (ntid integer NOT NULL, ord integer NOT NULL,
  name text NOT NULL COLLATE unicase, mtime_secs integer NOT NULL, usn integer NOT NULL,
  config blob NOT NULL, PRIMARY KEY (ntid, ord)) without rowid;
CREATE TABLE notetypes (id integer NOT NULL PRIMARY KEY, name text NOT NULL COLLATE unicase,
  mtime_secs integer NOT NULL, usn integer NOT NULL, config blob NOT NULL);
CREATE UNIQUE INDEX idx_notetypes_name ON notetypes (name);
CREATE TABLE decks (id integer PRIMARY KEY NOT NULL, name text NOT NULL COLLATE unicase,
  mtime_secs integer NOT NULL, usn integer NOT NULL, common blob NOT NULL,
  kind blob NOT NULL);
CREATE UNIQUE INDEX idx_decks_name ON decks (name);
CREATE TABLE tags (tag text NOT NULL PRIMARY KEY COLLATE unicase, usn integer NOT NULL,
  collapsed boolean NOT NULL, config blob NULL) without rowid;
"""


def unicase(a, b):
    a, b = a.casefold(), b.casefold()
    return (a > b) - (a < b)


def connect(path):
    if os.path.exists(path):
        os.remove(path)
    con = sqlite3.connect(path)
    con.create_collation("unicase", unicase)
    return con


def finish(con):
    con.commit()
    con.execute("VACUUM")
    con.close()


def model(mid, name, fields, templates, kind=0):
    """A schema-11 note type: fields as (name, ord), templates as (name, qfmt)."""
    return {
        "id": mid, "name": name, "type": kind, "mod": 0, "usn": 0, "sortf": 0, "did": 1,
        "flds": [{"name": n, "ord": o, "sticky": False, "rtl": False, "font": "Arial",
                  "size": 20} for n, o in fields],
        "tmpls": [{"name": n, "ord": i, "qfmt": q, "afmt": "{{FrontSide}}<hr id=answer>",
                   "did": None, "bqfmt": "", "bafmt": ""} for i, (n, q) in enumerate(templates)],
        "css": "", "latexPre": "", "latexPost": "", "req": [], "tags": [], "vers": [],
    }


def schema11(path, ver, models, decks, notes, cards, revlog, drop_tables=()):
    con = connect(path)
    con.executescript(SCHEMA11)
    for t in drop_tables:
        con.execute(f"DROP TABLE {t}")
    con.execute(
        "INSERT INTO col VALUES (1, 1600000000, 1700000000000, 1700000000000, ?, 0, 0, 0,"
        " '{}', ?, ?, '{}', '{}')",
        (ver, json.dumps({str(m["id"]): m for m in models}, ensure_ascii=False),
         json.dumps({str(i): {"id": i, "name": n} for i, n in decks}, ensure_ascii=False)))
    fill(con, notes, cards, revlog, drop_tables)
    finish(con)


def fill(con, notes, cards, revlog, drop_tables=()):
    for nid, mid, flds, tags in notes:
        con.execute("INSERT INTO notes VALUES (?, ?, ?, 0, 0, ?, ?, '', 0, 0, '')",
                    (nid, f"guid{nid}", mid, tags, "\x1f".join(flds)))
    if "cards" not in drop_tables:
        for cid, nid, did, ord_ in cards:
            con.execute("INSERT INTO cards VALUES (?, ?, ?, ?, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,"
                        " 0, 0, '')", (cid, nid, did, ord_))
    for rid, cid, ease, time, kind in revlog:
        con.execute("INSERT INTO revlog VALUES (?, ?, 0, ?, 1, 0, 2500, ?, ?)",
                    (rid, cid, ease, time, kind))


def pb_varint(n):
    out = bytearray()
    while True:
        b = n & 0x7F
        n >>= 7
        out.append(b | (0x80 if n else 0))
        if not n:
            return bytes(out)


def pb_string(field, s):
    data = s.encode()
    return pb_varint(field << 3 | 2) + pb_varint(len(data)) + data


def zstd_raw_frame(data):
    """A zstd frame of raw (stored) blocks, its content size given."""
    out = bytearray(b"\x28\xb5\x2f\xfd\xe0" + struct.pack("<Q", len(data)))
    blocks = [data[i:i + 131072] for i in range(0, len(data), 131072)] or [b""]
    for i, block in enumerate(blocks):
        last = 1 if i == len(blocks) - 1 else 0
        out += struct.pack("<I", last | 0 << 1 | len(block) << 3)[:3] + block
    return bytes(out)


def zstd_zero_bomb(size):
    """A zstd frame of `size` zero bytes in RLE blocks of 128 KiB."""
    out = bytearray(b"\x28\xb5\x2f\xfd\xe0" + struct.pack("<Q", size))
    left = size
    while left:
        n = min(left, 131072)
        left -= n
        out += struct.pack("<I", (1 if not left else 0) | 1 << 1 | n << 3)[:3] + b"\x00"
    return bytes(out)


def zstd_compress(data):
    if shutil.which("zstd"):
        return subprocess.run(["zstd", "-q", "-c", "-19"], input=data, check=True,
                              stdout=subprocess.PIPE).stdout
    return zstd_raw_frame(data)


def write_zip(name, members):
    """members: (name, bytes, compress) in order."""
    path = os.path.join(HERE, name)
    with zipfile.ZipFile(path, "w") as z:
        for member, data, deflate in members:
            info = zipfile.ZipInfo(member, STAMP)
            info.compress_type = zipfile.ZIP_DEFLATED if deflate else zipfile.ZIP_STORED
            info.external_attr = 0o644 << 16
            z.writestr(info, data)
    return path


def read(path):
    with open(path, "rb") as f:
        return f.read()


def scratch(name):
    return os.path.join(WORK, name)


# ---------------------------------------------------------------- the collections

BASIC = model(1000, "Basic (and reversed card)", [("Front", 0), ("Back", 1)],
              [("Card 1", "{{Front}}"), ("Card 2", "{{Back}}")])
# Listed out of field order: the order is the fields' `ord`.
VOCAB = model(2000, "Vocabulary", [("Meaning", 2), ("Word", 0), ("IPA", 1), ("Example", 3)],
              [("Recognition", "{{Word}}")])
CLOZE = model(3000, "Cloze", [("Text", 0), ("Back Extra", 1)], [("Cloze", "{{cloze:Text}}")],
              kind=1)

LEGACY_NOTES = [
    (103, 2000, ["run", "/rʌn/", "бежать", "I <i>run</i> every day."], "verbs"),
    (101, 1000, ["<b>cat</b>", "кошка&nbsp;[sound:cat.mp3]"], " animals  pets "),
    (102, 1000, ["dog<br>hound", 'собака<img src="dog.jpg">'], ""),
    (104, 2000, ["sun", "/sʌn/", "солнце", "The sun is hot.", "extra 1", "extra 2"], ""),
    (105, 2000, ["moon", "/muːn/"], ""),
    (106, 3000, ["The {{c1::cat::animal}} sleeps", ""], ""),
    (107, 1000, ["cardless", "без карточек"], ""),
]
LEGACY_CARDS = [
    (5001, 101, 1500, 0), (5002, 101, 1501, 1),
    (4999, 102, 1500, 3), (5003, 102, 1501, 1),  # the lowest ord, not the lowest id
    (5004, 103, 1501, 0), (5005, 104, 1500, 0), (5006, 105, 1500, 0), (5007, 106, 1, 0),
]
LEGACY_REVLOG = [  # id (ms), card, ease, time (ms), type
    (1700000000000, 5001, 3, 5000, 0),
    (1700000100000, 5001, 0, 0, 4),          # a reschedule
    (1700000200000, 5002, 1, 4000, 1),       # the note's other card
    (1700000300000, 9999, 2, 4000, 1),       # no such card
    (1700000400000, 5003, 4, 7200000, 1),    # two hours: one hour kept
    (1699999000000, 5004, 2, -5, 0),         # the oldest; a negative time
    (1700000500000, 5004, 5, 1000, 1),       # no such ease
    (1700000600000, 5001, 1, 12000, 2),
    (1700000700000, 5001, 3, 1000, 4),       # a reschedule with an ease
]
LEGACY_DECKS = [(1, "Default"), (1500, "English"), (1501, "English::Verbs")]


def dummy_anki2(path):
    """What current Anki puts beside a newer collection for old versions to show."""
    basic = model(1, "Basic", [("Front", 0), ("Back", 1)], [("Card 1", "{{Front}}")])
    schema11(path, 11, [basic], [(1, "Default")],
             [(1, 1, ["Please update to the latest Anki version, then import the "
                      ".colpkg/.apkg file again.", ""], "")],
             [(1, 1, 1, 0)], [])


def schema18(path, drop_tables=()):
    con = connect(path)
    con.executescript(SCHEMA11)
    con.executescript(SCHEMA18)
    con.execute("INSERT INTO col VALUES (1, 1600000000, 1700000000000, 1700000000000, 18, 0,"
                " 0, 0, '', '', '', '', '')")
    # Notetype.Config: field 1 is the kind, 1 for cloze; absent for a standard type.
    types = [(1, "Basic", b"\x1a\x00", [("Front", 0), ("Back", 1)], ["{{Front}}"]),
             (2, "Cloze", b"\x08\x01", [("Text", 0), ("Back Extra", 1)], ["{{cloze:Text}}"]),
             # No kind in its config: told cloze by its template.
             (3, "Old cloze", b"", [("Text", 0)], ["{{cloze:Text}}"])]
    for ntid, name, config, fields, qfmts in types:
        con.execute("INSERT INTO notetypes VALUES (?, ?, 0, 0, ?)", (ntid, name, config))
        for fname, ord_ in fields:
            con.execute("INSERT INTO fields VALUES (?, ?, ?, x'')", (ntid, ord_, fname))
        for ord_, qfmt in enumerate(qfmts):
            con.execute("INSERT INTO templates VALUES (?, ?, ?, 0, 0, ?)",
                        (ntid, ord_, f"Card {ord_ + 1}",
                         pb_string(1, qfmt) + pb_string(2, "{{FrontSide}}")))
    for did, name in [(1, "Default"), (1600, "Languages\x1fEnglish"),
                      (1601, "Languages\x1fEnglish\x1fIdioms")]:
        con.execute("INSERT INTO decks VALUES (?, ?, 0, 0, x'', x'0a00')", (did, name))
    fill(con,
         [(201, 1, ["hello", "привет"], "greeting"),
          (202, 2, ["{{c1::Moscow}} is a city", ""], ""),
          (203, 3, ["piece of {{c1::cake}}"], "")],
         [(6001, 201, 1600, 0), (6002, 202, 1, 0), (6003, 203, 1601, 0)],
         [(1710000000000, 6001, 3, 3000, 0), (1710000001000, 6001, 2, 0, 4),
          (1710000002000, 6003, 1, 2500, 0), (1710000003000, 7777, 3, 1000, 1)],
         drop_tables)
    for t in drop_tables:
        con.execute(f"DROP TABLE {t}")
    finish(con)


def main():
    global WORK
    WORK = tempfile.mkdtemp(prefix="lexaro-fixtures-")
    try:
        make_all()
    finally:
        shutil.rmtree(WORK)


def make_all():
    dummy_anki2(scratch("dummy.anki2"))
    dummy = read(scratch("dummy.anki2"))

    # A schema-11 package of an old Anki.
    schema11(scratch("legacy.anki2"), 11, [BASIC, VOCAB, CLOZE], LEGACY_DECKS, LEGACY_NOTES,
             LEGACY_CARDS, LEGACY_REVLOG)
    legacy = read(scratch("legacy.anki2"))
    write_zip("legacy-anki2.apkg", [("collection.anki2", legacy, True),
                                    ("media", b'{"0": "cat.mp3"}', True),
                                    ("0", b"ID3 not really a sound", True)])

    # A collection package of Anki 2.1.28-2.1.49: collection.anki21 beside the dummy.
    basic = model(1, "Basic", [("Front", 0), ("Back", 1)], [("Card 1", "{{Front}}")])
    schema11(scratch("c21.anki21"), 11, [basic], [(1, "Default"), (20, "Words")],
             [(301, 1, ["tree", "дерево"], ""), (302, 1, ["house", "дом"], "home")],
             [(7001, 301, 20, 0), (7002, 302, 1, 0)],
             [(1720000000000, 7002, 3, 2000, 0), (1720000005000, 7001, 4, 1500, 1)])
    write_zip("legacy-anki21.colpkg", [("collection.anki2", dummy, True),
                                       ("collection.anki21", read(scratch("c21.anki21")), True),
                                       ("media", b"{}", True)])

    # A current package: schema 18 compressed with zstd, the dummy, and `meta`
    # (PackageMetadata, field 1 the version: 3 is the latest).
    schema18(scratch("c18.anki21b"))
    write_zip("modern-anki21b.apkg", [("collection.anki2", dummy, True),
                                      ("collection.anki21b",
                                       zstd_compress(read(scratch("c18.anki21b"))), False),
                                      ("meta", b"\x08\x03", False),
                                      ("media", zstd_compress(b""), False)])

    with open(os.path.join(HERE, "text-export.txt"), "w", encoding="utf-8", newline="") as f:
        f.write("\ufeff#separator:tab\n#html:true\n#notetype column:1\n#deck column:2\n"
                "#guid column:3\n#tags column:6\n"
                "#columns:Notetype\tDeck\tGUID\tFront\tBack\tTags\n"
                "Basic\tEnglish\tg1\t<b>cat</b>\tкошка\tanimals\n"
                'Basic\tEnglish::Verbs\tg2\trun\t"бежать; ""быстро""\nидти"\tverbs\n'
                "Vocab\tEnglish\tg3\tsun\tсолнце\t\n")

    # ------------------------------------------------------------ bad files
    write_zip("bad-parent.apkg", [("collection.anki2", legacy, True), ("../x", b"x", True)])
    write_zip("bad-absolute.apkg", [("collection.anki2", legacy, True),
                                    ("/tmp/lexaro-absolute", b"x", True)])
    write_zip("bad-backslash.apkg", [("collection.anki2", legacy, True),
                                     ("media\\..\\x", b"x", True)])
    write_zip("bad-drive.apkg", [("collection.anki2", legacy, True), ("C:x", b"x", True)])

    whole = read(os.path.join(HERE, "legacy-anki2.apkg"))
    with open(os.path.join(HERE, "bad-truncated.apkg"), "wb") as f:
        f.write(whole[:len(whole) // 2])

    # Zeros deflate about 1030 to 1: past the ratio the reader allows.
    zeros = bytes(4 * 1024 * 1024)
    bomb = write_zip("bad-bomb.apkg", [("collection.anki2", zeros, True)])
    # The same member, its headers saying it inflates to 1000 bytes.
    patch_sizes(bomb, "bad-bomb-lying.apkg", 1000)
    # A small member whose headers say 3 GB.
    small = write_zip("bad-huge.apkg", [("collection.anki2", legacy, True)])
    patch_sizes(small, "bad-huge.apkg", 3_000_000_000)
    # 64 MiB of zeros as zstd, stored: the zstd stream is the bomb.
    write_zip("bad-zstd-bomb.apkg", [("collection.anki21b", zstd_zero_bomb(64 << 20), False),
                                     ("collection.anki2", dummy, True)])

    con = connect(scratch("other.sqlite"))
    con.execute("CREATE TABLE words (id integer primary key, word text)")
    con.execute("INSERT INTO words VALUES (1, 'cat')")
    finish(con)
    write_zip("bad-not-collection.apkg", [("collection.anki2", read(scratch("other.sqlite")),
                                           True)])

    schema11(scratch("nocards.anki2"), 11, [BASIC], LEGACY_DECKS, LEGACY_NOTES[1:3], [], [],
             drop_tables=("cards",))
    write_zip("bad-no-cards.apkg", [("collection.anki2", read(scratch("nocards.anki2")), True)])

    schema18(scratch("nofields.anki21b"), drop_tables=("fields",))
    write_zip("bad-no-fields.apkg", [("collection.anki21b",
                                      zstd_compress(read(scratch("nofields.anki21b"))), False),
                                     ("meta", b"\x08\x03", False)])

    with open(os.path.join(HERE, "bad-unbalanced.txt"), "w", encoding="utf-8",
              newline="") as f:
        f.write("#separator:tab\ncat\tкошка\ndog\t\"собака\nsun\tсолнце\n")


def patch_sizes(src, name, size):
    """Writes the zip with its one member's uncompressed size set in both headers."""
    data = bytearray(read(src))
    assert data[:4] == b"PK\x03\x04"
    struct.pack_into("<I", data, 22, size)
    central = data.rindex(b"PK\x01\x02")
    struct.pack_into("<I", data, central + 24, size)
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
