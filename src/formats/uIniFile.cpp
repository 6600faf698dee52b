/*
 * Keeps a settings text in memory as ordered sections of keys and values, with case-folded hashes
 * beside the lists for look-up. SetLines fills it from a file's lines, the Read and Write methods
 * touch memory alone, and UpdateFile puts what Lines gives on disk. Entries are not removed one by
 * one, so the positions in the hashes stay right while the lists grow. Comment lines and lines
 * without a key are not kept, so an update writes the file without them.
 */
#include "uIniFile.h"

#include "platform/textfile/TextFile.h"

#include <QFileInfo>

// The name is kept even when there is nothing to read, so that UpdateFile knows where to write.
TIniFile::TIniFile(const QString& fileName) : fileName_(fileName) {
    QStringList lines;
    if (QFileInfo::exists(fileName) && textfile::ReadLines(fileName, lines))
        SetLines(lines);
}

void TIniFile::SetLines(const QStringList& lines) {
    sections_.clear();
    sectionIndex_.clear();
    Section* current = nullptr;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // A repeated section name continues the earlier section. current points into
            // sections_, whose items may move when it grows, so it is set anew at each header.
            current = &ensure(line.mid(1, line.size() - 2).trimmed());
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A line such as "=5" has its "=" at 0 and so no key; a line before the first header has
        // no section. Both are dropped.
        if (!current || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString folded = key.toCaseFolded();
        if (!current->index.contains(folded)) { // the first of repeated keys is the one readers see
            current->index.insert(folded, current->keys.size());
            // Just the line's ends were trimmed: "a = 5 " gives the key "a" and the value " 5",
            // with its leading blank.
            current->keys.append({key, line.mid(eq + 1)});
        }
    }
}

QStringList TIniFile::Lines() const {
    QStringList out;
    for (const Section& s : sections_) {
        if (!out.isEmpty())
            out << QString();
        out << QLatin1Char('[') + s.name + QLatin1Char(']');
        for (const auto& kv : s.keys)
            out << kv.first + QLatin1Char('=') + kv.second;
    }
    return out;
}

const TIniFile::Section* TIniFile::find(const QString& section) const {
    const auto at = sectionIndex_.constFind(section.toCaseFolded());
    return at == sectionIndex_.constEnd() ? nullptr : &sections_.at(*at);
}

TIniFile::Section& TIniFile::ensure(const QString& section) {
    const QString folded = section.toCaseFolded();
    const auto at = sectionIndex_.constFind(folded);
    if (at != sectionIndex_.constEnd())
        return sections_[*at];
    sectionIndex_.insert(folded, sections_.size());
    sections_.append({section, {}, {}});
    return sections_.back();
}

const QPair<QString, QString>* TIniFile::findKey(const Section& s, const QString& key) {
    const auto at = s.index.constFind(key.toCaseFolded());
    return at == s.index.constEnd() ? nullptr : &s.keys.at(*at);
}

bool TIniFile::SectionExists(const QString& section) const {
    return find(section) != nullptr;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    if (const Section* s = find(section))
        if (const auto* kv = findKey(*s, key))
            return kv->second;
    return def;
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const {
    bool ok = false;
    const int v = ReadString(section, key, QString()).trimmed().toInt(&ok, 10);
    return ok ? v : def;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const {
    // def passes through as 1 or 0: "yes" is no integer and gives def, while 2 or -1 counts as
    // true.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    Section& s = ensure(section);
    const QString folded = key.toCaseFolded();
    if (const auto at = s.index.constFind(folded); at != s.index.constEnd()) {
        // The key keeps its place and its first spelling; the value alone changes.
        s.keys[*at].second = value;
        return;
    }
    s.index.insert(folded, s.keys.size());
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
