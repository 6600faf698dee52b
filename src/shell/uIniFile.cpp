/*
 * Keeps an INI file in memory as an ordered list of sections, each with its ordered keys and
 * values. The constructor fills the list through SetLines, the Read and Write methods work on it
 * alone, and nothing reaches the disk until UpdateFile writes the whole of Lines. Names are
 * compared without regard to case and keep their first spelling. Comments and lines that are
 * neither a section nor a key are dropped on reading, so a saved file no longer has them.
 */
#include "uIniFile.h"

#include "platform/textfile/TextFile.h"

#include <QFileInfo>

TIniFile::TIniFile(const QString& fileName) : fileName_(fileName) {
    QStringList lines;
    if (QFileInfo::exists(fileName) && textfile::ReadLines(fileName, lines))
        SetLines(lines);
}

void TIniFile::SetLines(const QStringList& lines) {
    sections_.clear();
    Section* current = nullptr;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // A repeated section continues the first one of that name. The pointer is taken afresh
            // at each header because appending a section may move the others.
            current = &ensure(line.mid(1, line.size() - 2).trimmed());
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips keys before the first section, lines without "=" (-1) and lines with no key before
        // it (0).
        if (!current || eq <= 0)
            continue;
        // The value runs from the first "=" and keeps its leading blanks: "Size = a=b" gives the
        // key "Size" and the value " a=b".
        const QString key = line.left(eq).trimmed();
        bool seen = false;
        for (const auto& kv : current->keys)
            seen = seen || kv.first.compare(key, Qt::CaseInsensitive) == 0;
        if (!seen) // the first of repeated keys is the one readers see
            current->keys.append({key, line.mid(eq + 1)});
    }
}

QStringList TIniFile::Lines() const {
    QStringList out;
    for (const Section& s : sections_) {
        // SetLines skips blank lines, so these separators do not pile up over repeated saves.
        if (!out.isEmpty())
            out << QString();
        out << QLatin1Char('[') + s.name + QLatin1Char(']');
        for (const auto& kv : s.keys)
            out << kv.first + QLatin1Char('=') + kv.second;
    }
    return out;
}

const TIniFile::Section* TIniFile::find(const QString& section) const {
    for (const Section& s : sections_)
        if (s.name.compare(section, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

// The reference holds only until the next section is appended.
TIniFile::Section& TIniFile::ensure(const QString& section) {
    for (Section& s : sections_)
        if (s.name.compare(section, Qt::CaseInsensitive) == 0)
            return s;
    sections_.append({section, {}});
    return sections_.back();
}

bool TIniFile::SectionExists(const QString& section) const { return find(section) != nullptr; }

// A key that is present but empty gives the empty text, not def.
QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    if (const Section* s = find(section))
        for (const auto& kv : s->keys)
            if (kv.first.compare(key, Qt::CaseInsensitive) == 0)
                return kv.second;
    return def;
}

// Blanks around the number are allowed, but "12x", "0x10" or a number too large for an int gives
// def.
int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const {
    bool ok = false;
    const int v = ReadString(section, key, QString()).trimmed().toInt(&ok, 10);
    return ok ? v : def;
}

// Any number but 0 is true; a word such as "true" is no number and gives def.
bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    Section& s = ensure(section);
    for (auto& kv : s.keys)
        if (kv.first.compare(key, Qt::CaseInsensitive) == 0) {
            kv.second = value;
            return;
        }
    s.keys.append({key, value});
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::UpdateFile(QString* error) const {
    return textfile::WriteLines(fileName_, Lines(), error);
}
