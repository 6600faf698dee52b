// A settings file in the initialisation file format: "[Section]" lines, then
// "Key=Value" lines. Sections and keys keep their order; keys and section names
// match without regard to case, as the format's readers always did.
#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class TIniFile {
public:
    TIniFile() = default;
    explicit TIniFile(const QString& fileName); // a missing file reads as empty

    QString FileName() const { return fileName_; }

    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    // A missing key or a value that is not a decimal integer gives def.
    int ReadInteger(const QString& section, const QString& key, int def) const;
    bool ReadBool(const QString& section, const QString& key, bool def) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);

    bool SectionExists(const QString& section) const;
    QStringList Lines() const;
    void SetLines(const QStringList& lines);

    // Writes the whole file (UTF-8, CR LF) in one step; false when it cannot.
    bool UpdateFile(QString* error = nullptr) const;

private:
    // Names are looked up through case-folded indexes, so a file of many keys
    // reads in time that follows its length.
    struct Section {
        QString name;
        QList<QPair<QString, QString>> keys;
        QHash<QString, qsizetype> index; // folded key -> position in keys
    };
    const Section* find(const QString& section) const;
    Section& ensure(const QString& section);
    static const QPair<QString, QString>* findKey(const Section& s, const QString& key);

    QString fileName_;
    QList<Section> sections_;
    QHash<QString, qsizetype> sectionIndex_; // folded name -> position in sections_
};
