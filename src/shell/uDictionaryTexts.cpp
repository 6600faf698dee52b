#include "uDictionaryTexts.h"

#include "uSectionTexts.h"

namespace {

// The section's lines in order, with the built-in text of each.
const TTextLines<TDictionaryTexts>& lines() {
    using T = TDictionaryTexts;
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
    };
    return table;
}

} // namespace

const TDictionaryTexts& DictionaryTexts() {
    return SectionTexts<TDictionaryTexts>("<dictionary>", lines());
}
