/*
 * Supplies the wording of the dictionary's commands and windows by pairing each field of one
 * struct of strings with its built-in Russian text. The table of pairs is built on the first
 * request and only read after that. Every request hands it to SectionTexts together with the
 * section's name, and the caller gets the filled struct back. The table is private to this code,
 * so other code reaches the texts only through DictionaryTexts(). Many texts carry numbered marks
 * such as %1, which are still in place when the caller receives them.
 */
#include "uDictionaryTexts.h"

#include "uSectionTexts.h"

namespace {

// The section's lines in order, with the built-in text of each.
const TTextLines<TDictionaryTexts>& lines() {
    using T = TDictionaryTexts;
    // Each row joins a pointer to a member with its text, so renaming a field in the struct stops
    // the build here, while a field added there without a row compiles and has no built-in text.
    // Rows stand in the order of the section's lines, so one put in the middle shifts all that
    // follow. The marks' numbers carry meaning: in Added, %2 is the total skipped and %3, %4 and
    // %5 are its parts, so 8 skipped may be 3 already stored, 4 not ticked and 1 without a word. A
    // lone percent sign stays literal under QString::arg: "+%1 %" with 2 gives "+2 %".
    static const TTextLines<TDictionaryTexts> table = {
        {&T::Unavailable, "Словарь недоступен: %1"},
        {&T::Fill, "Из словаря"},
        {&T::FillTip, "Заполнить пустые поля из словаря; стрелка — другие значения"},
        {&T::Senses, "Другие значения"},
        {&T::NoWord, "Сначала введите слово."},
        {&T::NotFound, "Слова «%1» нет в словаре."},
        {&T::FormOf, "«%1» — форма слова «%2». Заполнить слово «%2» из словаря?"},
        {&T::Filled, "Из словаря: %1."},
        // What a fill filled, "|" between them: transcription, translation, verb forms,
        // parts of speech, frequency list, level.
        {&T::FilledParts, "транскрипция|перевод|формы|часть речи|топ|уровень"},
        {&T::NothingEmpty, "Все поля уже заполнены; ничего не изменено."},
        {&T::SenseAdded, "Значение добавлено к переводу."},
        {&T::CoverageTitle, "Словарный запас"},
        {&T::Coverage, "Вы знаете слова, покрывающие %1 % устной речи"},
        {&T::CoverageNone, "Выученных слов пока нет: отметьте слова как выученные или "
                           "повторяйте их по расписанию."},
        {&T::CoverageHelp, "Доля слов в субтитрах фильмов (SUBTLEX), которые вы знаете: выученные "
                           "слова и слова на повторении, вместе с их формами."},
        {&T::CoverageTop, "Слова, которые поднимут долю больше всего:"},
        {&T::CoverageAdd, "В набор"},
        {&T::CoverageAdded, "Слово «%1» добавлено в набор слов."},
        {&T::CoverageAllKnown, "Вы знаете все частые слова словаря."},
        // The window that adds a list of words.
        {&T::AddListCommand, "Добавить список слов..."},
        {&T::AddListTitle, "Добавить список слов"},
        {&T::AddListPrompt, "Вставьте или наберите слова, по одному в строке; перевод можно "
                            "дать через «;» или табуляцию:"},
        {&T::FillTable, "Заполнить таблицу (F5)"},
        {&T::Stop, "Стоп"},
        {&T::TakeBase, "Взять основное слово"},
        {&T::ToCollection, "В коллекцию:"},
        {&T::ToWordSet, "В набор слов"},
        {&T::Add, "Добавить (Ctrl+Enter)"},
        {&T::Close, "Закрыть"},
        {&T::ColWord, "Слово"},
        {&T::ColTranscription, "Транскрипция"},
        {&T::ColTranslation, "Перевод"},
        {&T::ColVerb2, "2-я форма"},
        {&T::ColVerb3, "3-я форма"},
        {&T::ColStatus, "Состояние"},
        {&T::ColNote, "Примечание"},
        {&T::StatusNew, "новое"},
        {&T::StatusStored, "уже в базе"},
        {&T::StatusForm, "форма слова «%1»"},
        {&T::StatusUnknown, "нет в словаре"},
        {&T::StatusPending, "не проверено"},
        {&T::Filling, "Заполняется: %1 из %2"},
        {&T::FillStopped, "Заполнение остановлено: проверено %1 из %2 строк."},
        {&T::Counts, "Новых %1, уже в базе %2, форм %3, нет в словаре %4; отмечено %5."},
        {&T::ListRead, "Строк прочитано: %1, слов в таблице: %2."},
        {&T::Duplicates, "Повторов: %1 (каждое слово показано один раз)."},
        {&T::LeftOut, "В таблицу берутся первые %1 слов; не взято строк: %2."},
        {&T::WordTooLong, "Строка %1 («%2»): слово длиннее %3 символов, не взято."},
        {&T::TranslationTooLong, "Строка %1 («%2»): перевод длиннее %3 символов, не взят."},
        {&T::NoDictionary, "Словарь не открыт (%1): слова можно добавить с переводом, "
                           "набранным в списке."},
        {&T::StoreFailed, "База слов не прочитана: %1"},
        {&T::Added, "Добавлено слов: %1. Пропущено: %2 (уже в базе %3, не отмечено %4, без "
                    "слова %5)."},
        {&T::AddedToSet, "В набор слов добавлено: %1."},
        {&T::NothingTicked, "Не отмечено ни одного слова: ничего не добавлено."},
        {&T::AddFailedAt, "Ничего не добавлено: строка %1 («%2») не принята базой: %3"},
        {&T::AddFailed, "Ничего не добавлено: %1"},
        {&T::Busy, "База слов занята другой работой или не открыта: ничего не добавлено."},
        {&T::ReaderButton, "Из файла читалки..."},
        {&T::ReaderFilter, "Слова, найденные в читалке (vocab.db, vocabulary_builder.sqlite3, "
                           "KoboReader.sqlite)|*.db *.sqlite *.sqlite3|Все файлы|*"},
        {&T::ReaderReading, "Читается файл %1: %2 из %3..."},
        {&T::ReaderRead, "Файл «%1» (%2): слов в таблице %3."},
        {&T::ReaderSkipped, "Пропущено строк: %1 (%2)."},
        {&T::ReaderNotRead, "Прочитаны первые %1 поисков слов; не прочитано: %2."},
        {&T::ReaderImportedBefore, "импортировано раньше"},
        {&T::ReaderStopped, "Чтение файла остановлено: таблица не изменена."},
        {&T::CoverageAddedNew, "Слово «%1» добавлено в базу (из словаря) и в набор слов."},
        {&T::CoverageInSet, "Слово «%1» уже в наборе слов."},
        {&T::CoverageGain, "+%1 %"},
    };
    // Returning a reference is valid because the table is static: it lasts until the program ends,
    // and later calls reuse it instead of building the rows again.
    return table;
}

} // namespace

// A caller that copies a string out of the result keeps the wording of that moment, so texts that
// must follow a change of language have to be fetched through this function again.
const TDictionaryTexts& DictionaryTexts() {
    // The name, angle brackets included, is the key of the section in the language file; changing
    // it here alone would part the texts from their translations.
    return SectionTexts<TDictionaryTexts>("<dictionary>", lines());
}
