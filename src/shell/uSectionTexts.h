// A table of texts for one section of the language file: Russian built in, each line of
// the section put over its own, read again when the interface language changes.
#pragma once

#include "uGlobals.h"
#include "uLanguage.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

template <typename T> using TTextLines = std::vector<std::pair<QString T::*, const char*>>;

template <typename T> const T& SectionTexts(const char* section, const TTextLines<T>& lines) {
    static T texts;
    static QString readFor = QStringLiteral("\x01"); // no file read yet
    const QString file = LanguageFileName(ProgramSettings.Language, ProgramSettings);
    if (file == readFor)
        return texts;
    readFor = file;
    QStringList builtIn;
    for (const auto& [member, text] : lines)
        builtIn << QString::fromUtf8(text);
    const QStringList got = LanguageSectionOver(QString::fromLatin1(section), builtIn);
    for (size_t i = 0; i < lines.size(); ++i)
        texts.*(lines[i].first) = got[qsizetype(i)];
    return texts;
}
