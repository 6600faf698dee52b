/*
 * Supplies the texts of the review schedule in the interface language. A table pairs the fields of
 * TScheduleTexts with their built-in Russian text, and SectionTexts lays the language file's
 * "<schedule>" section over it and fills one shared record. That record is filled on the first
 * call and again when the name of the language file changes.
 */
#include "uScheduleTexts.h"

#include "uSectionTexts.h"

namespace {

// The section's lines in order, with the built-in text of each.
const TTextLines<TScheduleTexts>& lines() {
    using T = TScheduleTexts;
    // Lines of the section have no keys and are matched by position, so the order here is part of
    // the language file's format. An entry put in the middle would shift the translations after
    // it; a new one belongs at the end, as HistoryUnchanged does. A field left out of the table
    // would stay empty. The literals are decoded as UTF-8. The numbered markers take values, and a
    // translation has to keep their numbers; in StatRetention the percent sign after %1 is
    // ordinary text.
    static const TTextLines<TScheduleTexts> table = {
        {&T::ReviewTab, "Повторение"},
        {&T::Counts, "новые %1 · изучаются %2 · повторить %3"},
        {&T::ShowAnswer, "Показать ответ"},
        {&T::Again, "Снова"},
        {&T::Hard, "Трудно"},
        {&T::Good, "Хорошо"},
        {&T::Easy, "Легко"},
        {&T::Minutes, "%1 мин"},
        {&T::Hours, "%1 ч"},
        {&T::Days, "%1 дн."},
        {&T::Months, "%1 мес."},
        {&T::Years, "%1 г."},
        {&T::AllDone, "На сегодня всё"},
        {&T::NextDue, "Следующее слово: %1"},
        {&T::NoneScheduled, "Слов в расписании пока нет."},
        {&T::Tomorrow, "Завтра: новые %1 · повторить %2"},
        {&T::StudyAhead, "Заниматься дальше"},
        {&T::MoreNew, "Ещё новые слова"},
        {&T::EmptyQueue, "Новых слов нет: добавьте слова в набор слов, и они появятся здесь."},
        {&T::Undone, "Ответ на слово «%1» отменён."},
        {&T::WordGone, "Слово удалено из базы кем-то другим; оно убрано из повторения."},
        {&T::AnswerFailed, "Ответ не записан: %1"},
        {&T::Unavailable, "Расписание повторений недоступно: %1"},
        {&T::StatusDue, "Повторить сегодня: %1"},
        {&T::FutureAnswer,
         "Последний ответ на это слово записан позже, чем показывают часы компьютера; "
         "ответ записан как данный сразу после него."},
        {&T::Group, "Расписание повторений"},
        {&T::Retention, "Желаемая доля вспоминаемых слов:"},
        {&T::NewPerDay, "Новых слов в день:"},
        {&T::ReviewsPerDay, "Повторений в день:"},
        {&T::LearningSteps, "Шаги изучения:"},
        {&T::RelearningSteps, "Шаги переучивания:"},
        {&T::DayStart, "Новый день начинается в (час):"},
        {&T::Fuzz, "Слегка разбрасывать интервалы"},
        {&T::BadSteps,
         "Шаги «%1» не прочитаны: их записывают через пробел, например «1m 10m 1h 2d»."},
        {&T::DueWithin, "Повторить в ближайшие дни:"},
        {&T::Forgetting, "Забываются (вероятность вспомнить ниже, %):"},
        {&T::ExportHistory, "Экспорт истории повторений..."},
        {&T::ImportHistory, "Импорт истории повторений..."},
        {&T::HistoryFilter, "История повторений (*.tsv)"},
        {&T::HistoryExported, "История повторений: %1 ответов (%2 слов) записано в файл \"%3\"."},
        {&T::HistoryImported,
         "История повторений из файла \"%1\": добавлено ответов %2 (слов %3); уже были в "
         "базе %4; слов нет в базе %5 (ответов %6); неверных строк %7."},
        {&T::HistoryLineRefused, "Строка %1 не прочитана: %2"},
        {&T::HistoryCopy, "История повторений сохранена в файле \"%1\"."},
        {&T::StatTitle, "Расписание повторений"},
        {&T::StatStates, "Новые: %1; изучаются: %2; повторяются: %3; переучиваются: %4"},
        {&T::StatDue, "Повторить: сегодня %1, завтра %2, за 7 дней %3"},
        {&T::StatAnswersToday, "Ответов сегодня: %1"},
        {&T::StatRetention, "Вспомнено за 30 дней: %1% (ответов на повторяемые слова: %2)"},
        {&T::StatNoRetention, "Вспомнено за 30 дней: ответов на повторяемые слова ещё нет"},
        {&T::StatNoHistory, "В базе ещё нет истории повторений."},
        {&T::ChartAnswers, "Ответы по дням за 30 дней"},
        {&T::ChartForecast, "Прогноз повторений на 30 дней"},
        {&T::ChartDays, "Дни"},
        {&T::ChartWords, "Слова"},
        {&T::HistoryUnchanged, "История повторений не изменена: %1"},
    };
    return table;
}

} // namespace

// Cheap to call wherever a text is needed, as an unchanged file name returns the record at once.
// The reference stays valid, but its texts are replaced after a change of language, so a copied
// string or a caption already set keeps the old one until it is fetched again.
const TScheduleTexts& ScheduleTexts() {
    return SectionTexts<TScheduleTexts>("<schedule>", lines());
}
