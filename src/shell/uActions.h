// The main window's action list: name, category, caption, hint (empty: as the
// caption) and the theme icon that pictures it. A caption of "" shows the picture
// and hint only.
#pragma once

// Keeps the commands of the main window in one table, written as a macro that applies another
// macro, X, to the five values of each row. Code that needs something from the rows defines a
// macro with five parameters and passes it in, so a command is added or changed in one place.
// TMainActions below does this to get a pointer for each row. The rows are one logical line: each
// row but the last must end in a backslash, and a // comment among them would swallow the rows
// after it. A new last row therefore needs a backslash added to the row above it.
#define LEXARO_ACTIONS(X)                                                                          \
    X(actRefresh, "WordBase", "Обновить", "", "view-refresh")                                      \
    X(actRefreshWithFilters, "WordBase", "Обновить с параметрами", "", "view-filter")              \
    X(actExportToCSV, "ImpExp", "Экспорт слов в csve-файл...", "", "document-export")              \
    X(actExportToCSV3, "ImpExp", "Экспорт слов в трехколоночный файл...", "", "document-export")   \
    X(actExroptToCSVWithParams, "ImpExp", "Экспорт слов с учетом фильтров в csve-файл...", "",     \
      "document-export")                                                                           \
    X(actNew, "WordBase", "Новое...", "", "document-new")                                          \
    X(actEdit, "WordBase", "Изменить...", "", "document-edit")                                     \
    X(actCopy, "WordBase", "Копировать...", "", "edit-copy")                                       \
    X(actDelete, "WordBase", "Удалить", "", "edit-delete")                                         \
    X(actQuit, "", "Выход", "", "application-exit")                                                \
    X(actImpInfoShow, "", "ImpInfo Show", "", "dialog-information")                                \
    X(actNextWord, "Player", "", "Следующее слово", "go-next")                                     \
    X(actPrevWord, "Player", "", "Предыдущее слово", "go-previous")                                \
    X(actFirstWord, "Player", "", "Первое слово", "go-up")                                         \
    X(actSecondWord, "Player", "", "Второе слово", "go-down")                                      \
    X(actSaveWordSet, "WordSet", "", "Сохранить набор слов...", "document-save")                   \
    X(actLoadWordSet, "WordSet", "Открыть набор слов...", "", "document-open")                     \
    X(actClear, "WordSet", "", "Удалить все слова из упражнения", "edit-clear-all")                \
    X(actAbout, "", "О программе...", "", "help-about")                                            \
    X(actMarkAsLearned, "WordBase", "Пометить как выученное", "", "checkmark")                     \
    X(actUnMarkAsLearned, "WordBase", "Пометить как невыученное", "", "edit-undo")                 \
    X(actMarkAsLearnedInSet, "WordSet", "Пометить как выученное", "", "checkmark")                 \
    X(actUnMarkAsLearnedInSet, "WordSet", "Пометить как невыученное", "", "edit-undo")             \
    X(actAddWordsToSet, "WordSet", "Добавить слово в набор", "", "list-add")                       \
    X(actAddWordsToSetFull, "WordSet", "Добавить слово в набор", "", "list-add")                   \
    X(actClearTheme1, "Themes", "Очистить коллекцию 1", "", "edit-clear-list")                     \
    X(actClearTheme2, "Themes", "Очистить коллекцию 2", "", "edit-clear-list")                     \
    X(actClearTheme3, "Themes", "Очистить коллекцию 3", "", "edit-clear-list")                     \
    X(actAddWordsToTheme1, "Themes", "Добавить слова в коллекцию 1...", "", "document-import")     \
    X(actAddWordsToTheme2, "Themes", "Добавить слова в коллекцию 2...", "", "document-import")     \
    X(actAddWordsToTheme3, "Themes", "Добавить слова в коллекцию 3...", "", "document-import")     \
    X(actImportFromCsv, "ImpExp", "Импорт слов из csve-файла...", "", "document-import")           \
    X(actImportEdits, "ImpExp", "Импорт правок...", "", "document-import")                         \
    X(actDeleteAll, "ImpExp", "Удалить все слова и обнулить счетчик", "Удалить все",               \
      "edit-delete")                                                                               \
    X(actPrint, "WordSet", "actPrint", "Печать флеш-карт...", "document-print")                    \
    X(actSpeechSettings, "Player", "Настройки...", "", "configure")                                \
    X(actSettings, "", "Настройки...", "", "configure")                                            \
    X(actSearchForm, "WordBase", "Искать...", "", "edit-find")                                     \
    X(actSaveSQLText, "SQL", "SQL", "Сохранить в файл...", "document-save")                        \
    X(actClearSQLText, "SQL", "", "Удалить все", "edit-clear-all")                                 \
    X(actOpenSQLText, "SQL", "", "Открыть...", "document-open")                                    \
    X(actAddWordToSet, "WordBase", "Добавить слово в упражнение", "", "list-add")                  \
    X(actRemoveFromSet, "WordSet", "Убрать слово из упражнения", "", "list-remove")                \
    X(actEditWordFromSet, "WordSet", "Редактировать слово...", "", "document-edit")                \
    X(actRemoveOneFromSetAndBase, "WordSet", "Удалить слово из упражнения и из базы слов", "",     \
      "edit-delete")                                                                               \
    X(actFindInBase, "WordSet", "Найти слово в базе слов", "", "edit-find")                        \
    X(actGetStat, "", "actGetStat", "Обновить статистику", "view-statistics")                      \
    X(actRemoveAllLerntMarks, "", "Убрать все пометки о выученных словах", "", "edit-clear-list")  \
    X(actRemoveLearnedFromSet, "WordSet", "Убрать из упражнения выученные слова", "",              \
      "list-remove")                                                                               \
    X(actAddWordToTheme1, "Themes", "Добавить слово в коллекцию 1", "", "tag-new")                 \
    X(actAddWordToTheme2, "Themes", "Добавить слово в коллекцию 2", "", "tag-new")                 \
    X(actAddWordToTheme3, "Themes", "Добавить слово в коллекцию 3", "", "tag-new")                 \
    X(actRemoveWordFromTheme1, "Themes", "Убрать слово из коллекции 1", "", "tag")                 \
    X(actRemoveWordFromTheme2, "Themes", "Убрать слово из коллекции 2", "", "tag")                 \
    X(actRemoveWordFromTheme3, "Themes", "Убрать слово из коллекции 3", "", "tag")                 \
    X(actSaveWordSetOneCol, "WordSet", "Сохранить набор слов...", "", "document-save")             \
    X(actLoadWordSetOneCol, "WordSet", "Открыть набор слов...", "", "document-open")               \
    X(actSaveLearnedToFile, "WordBase", "Сохранить список выученных слов...", "",                  \
      "document-save-as")                                                                          \
    X(actMarkAllAsLearned, "WordBase", "Mark All As Learned", "", "checkmark")                     \
    X(actSaveTheme1ToFile, "Themes", "Сохранить коллекцию 1 в файл...", "", "document-save-as")    \
    X(actSaveTheme2ToFile, "Themes", "Сохранить коллекцию 2 в файл...", "", "document-save-as")    \
    X(actSaveTheme3ToFile, "Themes", "Сохранить коллекцию 3 в файл...", "", "document-save-as")    \
    X(actLoadLearnedFromFile, "WordBase", "Восстановить отметки о выученных словах из файла...",   \
      "", "document-open")                                                                         \
    X(actApplySQL, "SQL", "Применить", "", "dialog-ok-apply")                                      \
    X(actApplyConstr, "SQL", "Применить", "", "dialog-ok-apply")                                   \
    X(actHelp, "", "Помощь...", "", "help-contents")                                               \
    X(actPlaySoundOneTime, "Player", "Play Sound One Time", "Озвучить", "media-playback-start")    \
    X(actShowLog, "", "Show Log", "", "view-list-details")                                         \
    X(actUnmarkLearnedFromWordSet, "WordSet", "Пометить все слова упражнения как \"Невыученные\"", \
      "", "edit-undo")                                                                             \
    X(actCopyWordToBuffer, "WordBase", "Копировать слово в буфер", "", "edit-copy")                \
    X(actCopyTransToBuffer, "WordBase", "Копировать перевод в буфер", "", "edit-copy")             \
    X(actImport3Col, "ImpExp", "Импорт из трехколоночного файла...", "", "document-import")        \
    X(actExportHistory, "ImpExp", "Экспорт истории повторений...", "", "document-export")          \
    X(actImportHistory, "ImpExp", "Импорт истории повторений...", "", "document-import")           \
    X(actAddList, "WordBase", "Добавить список слов...", "", "list-add")                           \
    X(actImportAnki, "ImpExp", "Импорт колоды Anki...", "", "document-import")                     \
    X(actExportAnki, "ImpExp", "Экспорт в колоду Anki...", "", "document-export")                  \
    X(actExportAnkiText, "ImpExp", "Экспорт в текстовый файл Anki...", "", "document-export")

#include <QList>

// A forward declaration is enough here, because the struct stores pointers and calls nothing on
// them. This spares the files that include the header the full QAction definition; a source that
// enables an action or sets its properties includes <QAction> itself, as uControls.cpp does. The
// table above needs no declaration at all: a macro body is plain text until it is expanded, so
// QAction has to be known only from the struct on.
class QAction;

// The commands under their names, and all of them in list order. The main window
// holds them; pages find their commands here.
struct TMainActions {
// Uses the name and drops the other four values, so the row of actRefresh becomes "QAction*
// actRefresh = nullptr;". The name stands in the table without quotes for this reason: it must be
// a valid identifier, and a name used twice would declare the same member twice and stop the
// build. Captions may repeat, as those of actAddWordsToSet and actAddWordsToSetFull do, so a
// command is to be found by its member and not by its text. Renaming a row renames the member, and
// the code that uses it must follow, with the exact spelling of the table, as in
// actExroptToCSVWithParams.
#define LEXARO_DECLARE_ACTION(name, category, caption, hint, icon) QAction* name = nullptr;
    // Declares the members in table order, from actRefresh to actExportAnkiText. The table puts
    // nothing between its rows, so the macro passed in has to bring its own separator; here the
    // semicolon is part of LEXARO_DECLARE_ACTION, which is why this line ends without one. The
    // members start as null and the list below starts empty. Nothing in the struct ties the two
    // together, so whoever creates an action has to set its member and also append it to Actions.
    // The struct does not delete the actions, and a copy of it points to the same ones.
    LEXARO_ACTIONS(LEXARO_DECLARE_ACTION)
#undef LEXARO_DECLARE_ACTION
    QList<QAction*> Actions;
};
