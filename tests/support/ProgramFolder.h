// A program folder of its own for a test: the settings file, language files and
// exercise file go there, and the program's process-wide state starts afresh.
#pragma once

#include "platform/textfile/TextFile.h"
#include "uGlobals.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// A file the program ships (language files, help page).
inline QString ResourceFile(const QString& name) {
    return QStringLiteral(LEXARO_RESOURCES "/") + name;
}

struct ProgramFolder {
    QTemporaryDir dir;
    ProgramFolder() {
        SetProgramPath(dir.filePath("Lexaro"));
        ProgramSettings = TProgramSettings{};
        BaseSettings = TBaseSettings{};
        SharedTexts = TSharedTexts{};
        WelcomeShown = false;
        Terminating = false;
        UnsavedFiles.clear();
    }
    ~ProgramFolder() {
        SetProgramPath(QString());
        SharedTexts = TSharedTexts{};
    }
    QString file(const QString& name) const { return dir.filePath(name); }
    void copyLanguageFiles() const {
        QFile::copy(ResourceFile("Lexaro_ru.lng"), file("Lexaro_ru.lng"));
        QFile::copy(ResourceFile("Lexaro_en.lng"), file("Lexaro_en.lng"));
    }
    void writeSettings(const QStringList& lines) const {
        QVERIFY(textfile::WriteLines(file("Lexaro.ini"), lines));
    }
};
