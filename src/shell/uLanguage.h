// Interface language files: one tagged section per window, a text per line.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

struct TProgramSettings;

// The language file of a language number: 0 "<program>_ru.lng", 1 "<program>_en.lng",
// 2 the settings' other file; empty when there is none or it does not exist.
QString LanguageFileName(int language, const TProgramSettings& settings);

// The locale of an interface language number (0 Russian, 1 English); another
// language file counts as Russian, the language of the built-in texts.
QLocale InterfaceLocale(int language);

// Appends the texts of the section that starts at the first line equal to tag, up
// to the first line holding "<". Nothing is appended when the name is empty, the
// file is missing or no line equals the tag.
void ReadLanguageSection(const QString& fileName, const QString& tag, QStringList& list);
// The same over lines already read.
void ReadLanguageSectionFromLines(const QStringList& lines, const QString& tag, QStringList& list);

// Reads the section of a window's tag for the language in force.
QStringList LanguageSection(const QString& tag);
// A window's built-in texts with each line the section holds put over its own.
QStringList LanguageSectionOver(const QString& tag, QStringList builtIn);

// The locale of Qt's own texts (standard dialogs and buttons) for a language number:
// 0 Russian, 1 English, 2 (a file of the user's) the system's locale.
QLocale QtLocaleOfLanguage(int language);
// Replaces Qt's own translations by those of the locale (English needs none). False
// when the locale wants a translation and none is installed.
bool ApplyQtTranslations(const QLocale& locale);
