/*
 * Holds the state the shell's windows share and works out where the program's own files lie. All
 * the file names derive from ProgramPath(), which is either the path set by SetProgramPath() or
 * the running executable, so one override moves them together. Nothing is cached: each call
 * computes its path again, and an override set late affects only the calls after it.
 */
#include "uGlobals.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryFile>

// These pointers start null and nothing here fills them, so code that may run early has to check
// them.
TfMain* fMain = nullptr;
TDM* DM = nullptr;
TDM2* DM2 = nullptr;
TfLog* fLog = nullptr;

bool OwnDrawLook = true;
bool WelcomeShown = false;
bool Terminating = false;
QStringList UnsavedFiles;
TProgramSettings ProgramSettings;
fsrs::TScheduleSettings ScheduleSettings;
fsrs::TBuilderFilter BuilderFilter;
TTwoLanguages TwoLanguages;
TBaseSettings BaseSettings;
TSharedTexts SharedTexts;

namespace {
// A local static is created on first use, so the override can be set even while other globals are
// still being constructed.
QString& programPathOverride() {
    static QString path;
    return path;
}
} // namespace

QColor OwnColor() {
    return ColorFromInt(kOwnColorValue);
}

void SetProgramPath(const QString& exePath) {
    programPathOverride() = exePath;
}

QString ProgramPath() {
    const QString& p = programPathOverride();
    // Without an override this needs the QCoreApplication object to exist.
    return p.isEmpty() ? QCoreApplication::applicationFilePath() : p;
}

QString ProgramDir() {
    QString dir = QFileInfo(ProgramPath()).absolutePath();
    // A root folder already ends in "/", and a second one must not be added.
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

QString ProgramBasePath() {
    const QFileInfo fi(ProgramPath());
    const QString name = fi.fileName();
    // Only the last extension goes: "tool.exe" gives "tool", "tool-1.2" gives "tool-1". A name
    // whose only dot comes first, such as ".tool", stays whole.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return ProgramDir() + (dot > 0 ? name.left(dot) : name);
}

QString SettingsFileName() {
    return ProgramBasePath() + QStringLiteral(".ini");
}

QString SecretsFileName() {
    return ProgramBasePath() + QStringLiteral(".secrets");
}

QString ExerciseFileName() {
    // The name does not depend on the executable's, so two programs in one folder share this file
    // but not their settings.
    return ProgramDir() + QStringLiteral("~exercise.txt");
}

QString HelpFileName() {
    const QString name = ProgramDir() + QStringLiteral("Help.htm");
    return QFileInfo::exists(name) ? name : QString();
}

bool ProgramDirWritable() {
    // Saving writes a temporary file beside the target and renames it, so what
    // counts is whether a new file can be made there. A folder whose permissions deny
    // its owner writing counts as read-only even to root, as the user marked it so.
    QTemporaryFile probe(ProgramDir() + QStringLiteral("~probe-XXXXXX"));
    // The probe deletes its file when it goes out of scope.
    return probe.open() && (QFileInfo(ProgramDir()).permissions() & QFileDevice::WriteOwner);
}

QString StoppedJobFileName() {
    return ProgramDir() + QStringLiteral("~stopped.txt");
}

QStringList TSharedTexts::DefaultStatTexts() {
    // Texts are known by position: 0 opens the page, 13 heads the parts of speech, 33 is last.
    // Inserting or moving one shifts the rest.
    static const char* const texts[] = {
        "Всего в базе",
        "слов.",
        "Имеют перевод",
        "Имеют транскрипцию",
        "Все слова распределены по уровням CEFR следующим образом :",
        "Распределение по рейтингам :",
        "Топ 100 :",
        "Топ 200 :",
        "Топ 500 :",
        "Топ 1000 :",
        "Топ 2000 :",
        "Топ 3000 :",
        "Топ 5000 :",
        "Распределение по частям речи :",
        "Существительные :",
        "Глаголы :",
        "В т. ч. неправильные глаголы :",
        "Фразовые глаголы :",
        "Прилагательные :",
        "Наречия :",
        "Числительные :",
        "Местоимения :",
        "Предлоги :",
        "Фразы :",
        "Прочее :",
        "Распределение по коллекциям :",
        "Коллекция 1 :",
        "Коллекция 2 :",
        "Коллекция 3 :",
        "Выучено",
        "слов",
        "Число слов в упражнении",
        "из них невыучено",
        "выучено"};
    QStringList out;
    for (const char* t : texts)
        out << QString::fromUtf8(t);
    return out;
}
