/*
 * Supplies the wording for an edit that collides with another user's change or deletion of the
 * same word. A table, built once on first use, ties each string field to its Russian default, and
 * the accessor passes it to SectionTexts with the section's name to get the struct for the current
 * language.
 */
#include "uEditConflictTexts.h"

#include "uSectionTexts.h"

namespace {

// The section's lines in order, with the built-in text of each.
const TTextLines<TEditConflictTexts>& lines() {
    using T = TEditConflictTexts;
    // The rows follow the section's line order, not the order in which windows show the texts, so
    // moving one reassigns translated lines. A new field needs a row here to have a default.
    static const TTextLines<TEditConflictTexts> table = {
        {&T::ChangedCaption, "Слово изменено другим пользователем"},
        {&T::ChangedText,
         "Пока вы редактировали слово «%1», кто-то другой изменил его и сохранил. Ниже "
         "сохранённый сейчас вариант и ваш; различия выделены. Какой оставить?"},
        {&T::StoredColumn, "Сохранено сейчас"},
        {&T::MineColumn, "Ваш вариант"},
        {&T::KeepMine, "Оставить моё"},
        {&T::TakeTheirs, "Взять сохранённое"},
        {&T::KeptMine, "Ваш вариант слова «%1» сохранён вместо изменений другого пользователя."},
        {&T::DeletedCaption, "Слово удалено другим пользователем"},
        {&T::DeletedText,
         "Пока вы редактировали слово «%1», кто-то другой удалил его из базы. Ваш вариант "
         "пока не сохранён. Сохранить его как новое слово?"},
        {&T::SaveAsNew, "Сохранить как новое слово"},
        {&T::Discard, "Отменить"},
        {&T::Word, "Слово"},
        {&T::Verb2, "Форма 2"},
        {&T::Verb3, "Форма 3"},
        {&T::Transkript, "Транскрипция"},
        {&T::Transkript2, "Транскрипция 2"},
        {&T::Transkript3, "Транскрипция 3"},
        {&T::Translated, "Перевод"},
        {&T::Note, "Примечание"},
        {&T::Gone, "Слова «%1» больше нет в базе: его удалил кто-то другой."},
        {&T::GoneFromSet,
         "Слова «%1» больше нет в базе: его удалил кто-то другой. Оно убрано из упражнения."},
    };
    // The static table outlives the call, so the reference stays valid.
    return table;
}

} // namespace

const TEditConflictTexts& EditConflictTexts() {
    // This key must equal the section's name in the language file.
    return SectionTexts<TEditConflictTexts>("<editconflict>", lines());
}
