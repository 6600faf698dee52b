/*
 * Finds interface texts in language files and installs the translation of Qt's own texts. A
 * language number leads to a file name, the file to the lines under a window's tag, and
 * LanguageSectionOver lays those lines over the built-in texts by position. A missing file or tag
 * yields no lines, so the built-in texts stay. ApplyQtTranslations works apart from these files
 * and keeps the one translator it installed between calls.
 */
#include "uLanguage.h"

#include "platform/textfile/TextFile.h"
#include "uGlobals.h"
#include "uSettingsFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

QString LanguageFileName(int language, const TProgramSettings& settings) {
    QString name;
    switch (language) {
    case 0:
        name = ProgramBasePath() + QStringLiteral("_ru.lng");
        break;
    case 1:
        name = ProgramBasePath() + QStringLiteral("_en.lng");
        break;
    case 2:
        name = settings.OtherLanguage;
        break;
    default:
        return QString();
    }
    return !name.isEmpty() && QFileInfo(name).isFile() ? name : QString();
}

QLocale InterfaceLocale(int language) {
    return language == 1 ? QLocale(QLocale::English, QLocale::UnitedStates)
                         : QLocale(QLocale::Russian, QLocale::Russia);
}

// The tag must equal the whole line, case included. Blank lines are kept, since a text is known by
// its position in the section.
void ReadLanguageSectionFromLines(const QStringList& lines, const QString& tag, QStringList& list) {
    const qsizetype start = lines.indexOf(tag);
    if (start < 0)
        return;
    for (qsizetype i = start + 1; i < lines.size(); ++i) {
        if (lines[i].contains(QLatin1Char('<')))
            break;
        list << lines[i];
    }
}

void ReadLanguageSection(const QString& fileName, const QString& tag, QStringList& list) {
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return;
    QStringList lines;
    if (!textfile::ReadLines(fileName, lines))
        return;
    ReadLanguageSectionFromLines(lines, tag, list);
}

QStringList LanguageSection(const QString& tag) {
    QStringList list;
    ReadLanguageSection(LanguageFileName(ProgramSettings.Language, ProgramSettings), tag, list);
    return list;
}

// With three built-in texts and a section of two lines, the first two are replaced and the third
// stays; surplus lines are ignored. A blank line replaces its text with an empty one.
QStringList LanguageSectionOver(const QString& tag, QStringList builtIn) {
    const QStringList section = LanguageSection(tag);
    for (qsizetype i = 0; i < std::min(section.size(), builtIn.size()); ++i)
        builtIn[i] = section[i];
    return builtIn;
}

QLocale QtLocaleOfLanguage(int language) {
    // A file of the user's does not say its language; the system's is the best guess.
    return language == 0 || language == 1 ? InterfaceLocale(language) : QLocale::system();
}

bool ApplyQtTranslations(const QLocale& locale) {
    // The application owns the translator; the QPointer turns null if it is deleted there, so no
    // dead pointer is removed later.
    static QPointer<QTranslator> installed;
    // The old translation goes first, so English, or a locale with no file, leaves Qt's built-in
    // English texts.
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    if (locale.language() == QLocale::English || locale.language() == QLocale::C)
        return true; // Qt's texts are English already
    // A copy beside the program comes first, then the system's.
    const QStringList folders = {ProgramDir() + QStringLiteral("translations"),
                                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    auto* t = new QTranslator(QCoreApplication::instance());
    for (const QString& folder : folders)
        if (t->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(t);
            installed = t;
            return true;
        }
    // Neither folder had a file, so the unused translator is not left with the application.
    delete t;
    return false;
}
