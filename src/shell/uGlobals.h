// Process-wide state of the shell: the program's files, the look, the settings
// record, the default voices and the texts other windows share.
#pragma once

#include "uScheduleSettings.h"
#include "uSettingsFile.h"

#include <QColor>
#include <QString>
#include <QStringList>

class TDM;
class TDM2;
class TfLog;
class TfMain;

extern TfMain* fMain;
extern TDM* DM;
extern TDM2* DM2;
extern TfLog* fLog;

// The own background colour 13357265 (0x00CBD0D1).
inline constexpr int kOwnColorValue = 13357265;
QColor OwnColor();

extern bool OwnDrawLook;
extern bool WelcomeShown;
// Set when a termination signal asked the program to end: it closes without
// waiting for answers, so windows that would wait are not shown any more.
extern bool Terminating;
// Files the close could not write (exercise, settings), for one message afterwards.
extern QStringList UnsavedFiles;
extern TProgramSettings ProgramSettings;
extern TTwoLanguages TwoLanguages;
// The learning schedule's settings ([Schedule] of the settings file).
extern fsrs::TScheduleSettings ScheduleSettings;
// The exercise builder's schedule filters (also in [Schedule]).
extern fsrs::TBuilderFilter BuilderFilter;
// Where the word base is and how to sign in to it ([Base] and the secrets file).
extern TBaseSettings BaseSettings;

// The program's executable path; tests point it into a temporary folder.
void SetProgramPath(const QString& exePath);
QString ProgramPath();
QString ProgramDir();      // with a trailing "/"
QString ProgramBasePath(); // the path without its extension
QString SettingsFileName();
// The passwords the learner let the program keep, beside the settings file.
QString SecretsFileName();
QString ExerciseFileName();
QString HelpFileName(); // empty when the file is missing
// Whether a file can be created in the program's folder.
bool ProgramDirWritable();
// A job stopped by the program's close leaves a note here for the next start.
QString StoppedJobFileName();

// Texts used in messages, questions and status lines; the main window's language
// section replaces them.
struct TSharedTexts {
    QString Welcome = QString::fromUtf8(
        "Для начала работы нажмите одну из кнопок на клавиатуре: \"стрелка вправо\", "
        "\"стрелка влево\", \"стрелка вверх\" или \"стрелка вниз\". Для смены "
        "последовательности слов в парах \"изучаемое - перевод\" нажмите соответствующую "
        "кнопку на панели инструментов сверху. Если слово выучено - скройте его нажатием "
        "\"Ctrl+L\". Для прослушивания слов нажмите клавишу \"Enter\" или же на панели "
        "инструментов нажмите кнопки с пиктограммами динамиков. Удачи!");
    QString RemoveAllLearnedQuestion =
        QString::fromUtf8("Удалить все отметки о том, что слова выучены");
    QString DeleteWordOpening = QString::fromUtf8("Удалить слово");
    QString FromExercise = QString::fromUtf8("из упражнения");
    QString FromExerciseAndBase = QString::fromUtf8("из упражнения и из базы слов");
    QString ClearExerciseQuestion =
        QString::fromUtf8("Очистить список слов, входящих в упражнение");
    QString RemoveLearnedFromSetQuestion =
        QString::fromUtf8("Убрать из упражнения выученные слова");
    QString Done = QString::fromUtf8("Сделано.");
    QString NotFoundOpening = QString::fromUtf8("Слово");
    QString NotFoundEnding = QString::fromUtf8("не найдено.");
    QString MessageCaption = QString::fromUtf8("Сообщение");
    QString ConfirmationCaption = QString::fromUtf8("Подтверждение");
    QString LoadingExerciseStatus = QString::fromUtf8("Добавляем слова в упражнение...");
    QString RestoringLearnedStatus = QString::fromUtf8("Восстанавливаем отметки выученных слов...");
    QString CollectionImportStatus = QString::fromUtf8("Добавляем слова в коллекцию...");
    QString HelpNotFound = QString::fromUtf8("не найден.");
    QString UnmarkExerciseStatus = QString::fromUtf8("Делаем слова невыученными...");
    QString UnmarkExerciseQuestion =
        QString::fromUtf8("Вернуть всем словам упражнения статус \"Невыученных\"");
    QString LengthMessage = QString::fromUtf8("Превышение допустимой длины строки.");
    QString NoExercise = QString::fromUtf8(
        "Упражнение отсутствует. Сформируйте набор слов упражнения на вкладке \"Настройка "
        "набора слов\" или откройте готовый набор во вкладке \"Набор слов\".");
    // The builder could add no word; %1 is the number of words that qualify.
    QString NothingNewForExercise = QString::fromUtf8(
        "Условиям отбора отвечают слов: %1. Ни одно новое слово в упражнение не добавлено.");
    QString ReadOnlyFolder = QString::fromUtf8(
        "В папку программы нельзя записывать: упражнение и настройки этого сеанса не "
        "будут сохранены.");
    QString NotSaved = QString::fromUtf8("Не удалось сохранить:");
    // A command found no word, or another word, stored under the row's number: %1 the
    // number, then the row's word (missing), or the stored word and the row's word.
    QString StoredWordMissing =
        QString::fromUtf8("В базе слов нет слова \"%2\" под номером %1. Ничего не изменено.");
    QString StoredWordDiffers = QString::fromUtf8(
        "В базе слов под номером %1 хранится слово \"%2\", а не \"%3\". Ничего не изменено.");
    // A snapshot's rows did not all match the base: %1 the file, %2 re-numbered, %3 dropped.
    QString SnapshotMatched = QString::fromUtf8(
        "Снимок \"%1\" не совпадает с базой слов. Слов с исправленными номерами: %2. Убрано "
        "из упражнения (нет в базе или повтор): %3.");
    // %1 the job's status text, %2 items done, %3 items in all.
    QString JobStoppedAtClose = QString::fromUtf8(
        "Работа \"%1\" была остановлена при закрытии программы: сделано %2 из %3. "
        "Запустите её снова, чтобы закончить.");
    // The word file jobs.
    QString ImportingStatus = QString::fromUtf8("Импортируем...");
    // %1 file, %2 lines, %3 added, %4 changed, %5 unchanged, %6 skipped, %7 refused.
    QString ImportReport = QString::fromUtf8(
        "Импорт из \"%1\": строк %2, добавлено слов %3, изменено %4, без изменений %5, "
        "пропущено строк (без слова или без нужных \";\") %6, не принято базой %7.");
    // %1 lines handled, %2 lines in all.
    QString ImportStopped = QString::fromUtf8("Импорт остановлен: обработано строк %1 из %2.");
    QString MoreRefused = QString::fromUtf8("...и ещё не принято базой: %1");
    // %1 file, %2 words, %3 with a line break, %4 holding ";".
    QString ExportReport = QString::fromUtf8(
        "Экспорт в \"%1\": слов %2. Перенос строки заменён пробелом в словах: %3. Содержат "
        "\";\" и не прочтутся обратно целиком: %4.");
    QString ExportFailed = QString::fromUtf8("Экспорт не выполнен: %1");
    // %1 the words' copy, %2 the learned list.
    QString BackupWritten = QString::fromUtf8(
        "Перед изменением базы сохранены копии: слова в \"%1\", выученные слова в \"%2\".");
    // %1 folder, %2 reason.
    QString BackupFailed = QString::fromUtf8(
        "Не удалось сохранить копию базы слов в папку \"%1\": %2. База не изменена.");
    // %1 file.
    QString NoWordLines = QString::fromUtf8(
        "В файле \"%1\" нет ни одной строки со словом (поля разделяются знаком \";\"). База "
        "не изменена.");
    QString FileUnreadable = QString::fromUtf8("Не удалось прочитать файл \"%1\": %2");
    // An import's name in the note of a job stopped at close; %1 the file.
    QString ImportJobName = QString::fromUtf8("Импорт из файла \"%1\"");
    // %1 file, %2 lines, %3 marked, %4 already marked, %5 not found.
    QString LearnedReport = QString::fromUtf8(
        "Отметки выученных слов из \"%1\": строк %2, отмечено слов %3, уже были отмечены %4, "
        "не найдено в базе %5.");
    // %1 collection, %2 file, %3 lines, %4 added, %5 already there, %6 not found.
    QString CollectionReport = QString::fromUtf8(
        "Коллекция %1 из \"%2\": строк %3, добавлено слов %4, уже были в коллекции %5, не "
        "найдено в базе %6.");
    QString MoreNotFound = QString::fromUtf8("...и ещё не найдено: %1");
    // %1 words left: stored several times, none equal to the line.
    QString ImportLeft = QString::fromUtf8(
        "Оставлено без изменений слов, которые хранятся в базе несколько раз, когда ни одна их "
        "запись не равна строке файла: %1 (ниже: слово и число его записей).");
    QString MoreLeft = QString::fromUtf8("...и ещё оставлено без изменений: %1");
    QString LogCaption = QString::fromUtf8("Журнал");
    QString ImportRunningQuestion = QString::fromUtf8("Импорт ещё идёт. Остановить его?");
    // %1 file, %2 lines handled, %3 lines in all.
    QString ImportStoppedAtWindowClose = QString::fromUtf8(
        "Импорт из \"%1\" остановлен при закрытии окна: обработано строк %2 из %3.");
    // The exercise builder: %1 unlearned words in the set, %2 wanted.
    QString SetTargetMet =
        QString::fromUtf8("В наборе уже %1 слов (нужно %2): ничего не добавлено.");
    QString WordsAddedToSet = QString::fromUtf8("Добавлено в набор слов: %1.");
    // %1 added, %2 wanted.
    QString FewerWordsAddedToSet = QString::fromUtf8(
        "Добавлено в набор слов: %1 из нужных %2: больше слов, отвечающих условиям, нет.");
    // %1 the stored word, %2 the new one.
    QString CaseVariantQuestion = QString::fromUtf8(
        "В базе уже есть слово \"%1\", которое отличается только регистром букв. Добавить "
        "\"%2\"?");
    QString WordListNotLoaded = QString::fromUtf8(
        "Список слов ещё не загружен. Нажмите F12 или кнопку «Обновить», чтобы показать слова "
        "базы.");
    // %1 file, %2 the system's reason.
    QString FileNotWritten = QString::fromUtf8("Не удалось записать файл \"%1\": %2");
    // %1 file.
    QString HelpDamaged = QString::fromUtf8(
        "Файл справки \"%1\" повреждён: он слишком велик или слишком сложен, чтобы его показать. "
        "Верните файл Help.htm из дистрибутива Lexaro.");
    // %1 the text's size, %2 the most the engine takes, both in KB.
    QString SqlTooLong = QString::fromUtf8("Текст запроса слишком длинный (%1 КБ): база данных "
                                           "принимает запрос не длиннее %2 КБ. Текст не вставлен.");
    // Why the word base could not be opened, in the user's words.
    QString BaseMissing =
        QString::fromUtf8("Файл базы слов не найден. Lexaro ищет его в своей папке под именем "
                          "words.fdb; верните его туда (например, из резервной копии).");
    QString BaseEmpty = QString::fromUtf8(
        "Файл базы слов пуст (0 байт): он повреждён. Восстановите его из резервной копии.");
    QString BaseNotABase = QString::fromUtf8("Файл words.fdb не является базой слов или повреждён. "
                                             "Восстановите его из резервной копии.");
    QString BaseReadOnly =
        QString::fromUtf8("Файл базы слов доступен только для чтения, и Lexaro не будет его "
                          "изменять. Разрешите запись в него и запустите программу снова.");
    QString BaseInUseByLexaro =
        QString::fromUtf8("База слов уже открыта другой копией Lexaro. Работайте в ней или "
                          "закройте её и запустите программу снова.");
    QString BaseInUse =
        QString::fromUtf8("База слов занята другой программой. Закройте её и повторите команду.");
    QString BaseOther = QString::fromUtf8("Не удалось открыть базу слов.");
    QString BaseDamaged = QString::fromUtf8(
        "Файл words.fdb повреждён: часть его не читается (например, он обрезан). Закройте "
        "Lexaro и восстановите файл из резервной копии; до этого не меняйте базу слов.");
    QString BaseForeign = QString::fromUtf8(
        "Файл words.fdb — не база слов Lexaro: в нём нет таблицы слов (это база другой "
        "программы). Верните на его место свою базу слов, например из резервной копии; этот "
        "файл Lexaro не изменяет.");
    QString BaseNotConnected = QString::fromUtf8(
        "Нет соединения с базой слов: она не открылась при запуске. Устраните причину, "
        "названную тогда, и запустите Lexaro снова.");
    // A base on a server.
    QString BaseServerUnreachable =
        QString::fromUtf8("Сервер базы слов не отвечает: проверьте адрес, порт и что сервер "
                          "запущен.");
    QString BaseLoginRefused = QString::fromUtf8(
        "Сервер базы слов не принял имя пользователя или пароль. Проверьте их в настройках "
        "(\"База слов\").");
    QString BaseServerNoBase = QString::fromUtf8(
        "На сервере нет базы слов по этому пути или псевдониму. Проверьте расположение базы "
        "в настройках.");
    QString BaseNoRights = QString::fromUtf8(
        "У этого пользователя нет прав на слова базы. Попросите администратора базы дать их "
        "(lexaro-newbase --learner ИМЯ).");
    QString BaseConnectionLost = QString::fromUtf8(
        "Соединение с сервером базы слов прервалось. То, что не было сохранено до этого, не "
        "сохранено; при следующем действии программа соединится снова.");
    // Lines of an exercise file that name no stored word: %1 file, %2 such lines, %3 lines.
    QString ExerciseNotFound = QString::fromUtf8(
        "Из файла упражнения \"%1\" не найдено в базе слов строк: %2 из %3. В упражнение они "
        "не вошли (слова ищутся точно, с учётом больших и малых букв).");
    // %1 the copy of the autosave file a shorter save leaves.
    QString ExerciseBackupNote = QString::fromUtf8(
        "При закрытии файл упражнения будет записан без них, а прежний сохранится рядом как "
        "\"%1\".");
    // %1 line number, %2 its text.
    QString ExerciseLine = QString::fromUtf8("строка %1: \"%2\"");
    // %1 file, %2 line number, %3 its text.
    QString ExerciseLineFailed = QString::fromUtf8(
        "Упражнение из файла \"%1\" загружено не полностью: не удалось найти в базе слово "
        "строки %2 (\"%3\"). Файл упражнения не изменится.");
    QString OpenTitle = QString::fromUtf8("Открыть");
    QString SaveTitle = QString::fromUtf8("Сохранить как");
    // %1 why the job's writes were undone, %2 the safety copy
    QString BaseUnchanged =
        QString::fromUtf8("База слов не изменена: %1. Копия базы до импорта: \"%2\".");
    // %1 lines handled, %2 lines in all
    QString ImportStoppedWhole = QString::fromUtf8("импорт остановлен (обработано строк %1 из %2)");
    // %1 the job's name
    QString WholeJobStoppedAtClose =
        QString::fromUtf8("Работа «%1» была остановлена при закрытии программы; база слов не "
                          "изменена. Запустите её снова.");
    // A job a crash cut off: %1 its name, %2 when
    QString JobCutOff = QString::fromUtf8(
        "Работа «%1» была прервана около %2: программа завершилась, не закончив её.");
    QString JobCutOffWhole = QString::fromUtf8("База слов осталась такой, какой была до её начала: "
                                               "эта работа записывает всё сразу или ничего.");
    QString JobCutOffCommitted =
        QString::fromUtf8("Её изменения уже были записаны в базу слов целиком.");
    // %1 done, %2 in all
    QString JobCutOffParts = QString::fromUtf8("Сделано %1 из %2; сделанное сохранено в базе слов. "
                                               "Запустите работу снова, чтобы закончить.");
    // %1 the safety copy
    QString JobCutOffCopy = QString::fromUtf8("Копия базы до её начала: \"%1\".");
    // A file that does not look like a word file: %1 file, %2 lines read as words, %3 lines
    QString FileLookParsed = QString::fromUtf8("В файле \"%1\" разобрано %2 строк из %3");
    QString FileLookNul = QString::fromUtf8("есть нулевые байты");
    // %1 lines
    QString FileLookControl = QString::fromUtf8("строк с управляющими символами: %1");
    QString FileLookUnterminated =
        QString::fromUtf8("последняя строка не закончена (файл мог быть обрезан)");
    QString FileLookUtf16 = QString::fromUtf8("файл прочитан как UTF-16 без метки порядка байтов");
    QString AskReplaceAnyway = QString::fromUtf8("Всё равно заменить базу слов?");
    QString AskImportAnyway = QString::fromUtf8("Всё равно импортировать слова из него?");
    // %1 file
    QString ImportDeclined = QString::fromUtf8(
        "Импорт из \"%1\" отменён: файл не похож на файл слов. База не изменена.");
    QString JobCutOffCommitting =
        QString::fromUtf8("Она была прервана, когда записывала свои изменения: база слов содержит "
                          "либо все их, либо ни одного.");
    // Titles of the grid columns 0..6 (word, transcription, translation, form 2,
    // its transcription, form 3, its transcription).
    QStringList ColumnTitles = {QString::fromUtf8("Слово"),       QString::fromUtf8("Транскрипция"),
                                QString::fromUtf8("Перевод"),     QString::fromUtf8("Форма 2"),
                                QString::fromUtf8("Транскрип 2"), QString::fromUtf8("Форма 3"),
                                QString::fromUtf8("Транскрип 3")};
    // The statistics page's texts, positions 0..33.
    QStringList Stat = DefaultStatTexts();

    static QStringList DefaultStatTexts();
};
extern TSharedTexts SharedTexts;
