/*
 * Supplies the export's wording and turns a byte count into readable text. The table pairs members
 * of TAnkiExportTexts with their built-in Russian lines, and SectionTexts combines it with the
 * language file's section. AnkiSizeText takes its unit patterns from the same set, so sizes follow
 * the interface language too.
 */
#include "uAnkiExportTexts.h"

#include "uSectionTexts.h"

#include <algorithm>

namespace {

// The section's lines in order, with the built-in text of each.
const TTextLines<TAnkiExportTexts>& lines() {
    using T = TAnkiExportTexts;
    // The callers fill the numbered markers by number, so a translated line may move them about,
    // but each number must keep its meaning.
    static const TTextLines<TAnkiExportTexts> table = {
        {&T::DeckCommand, "Экспорт в колоду Anki..."},
        {&T::TextCommand, "Экспорт в текстовый файл Anki..."},
        {&T::DeckTitle, "Экспорт в колоду Anki"},
        {&T::TextTitle, "Экспорт в текстовый файл Anki"},
        {&T::What, "Какие слова"},
        {&T::ScopeSet, "Набор слов упражнения (%1)"},
        {&T::ScopeTheme, "Коллекция %1 (%2)"},
        {&T::ScopeAll, "Вся база слов (%1)"},
        {&T::DeckName, "Название колоды:"},
        {&T::Reverse, "Также обратная карточка (перевод → слово)"},
        {&T::Sound, "Со звуком (голос программы)"},
        {&T::NoVoice, "Голоса не установлены: звук не записать."},
        {&T::SummaryDeck, "Слов: %1; размер пакета около %2."},
        {&T::SummaryText, "Слов: %1; размер файла около %2."},
        {&T::NoWords, "Здесь нет слов: выберите другие."},
        {&T::ReadFailed, "Слова не прочитаны из базы: %1"},
        {&T::SizeKb, "%1 КБ"},
        {&T::SizeMb, "%1,%2 МБ"},
        {&T::Export, "Экспорт..."},
        {&T::Close, "Закрыть"},
        {&T::Stop, "Стоп"},
        {&T::DeckFilter, "Колода Anki (*.apkg)"},
        {&T::TextFilter, "Текстовый файл Anki (*.txt)"},
        {&T::Reading, "Экспорт в Anki: чтение слов..."},
        {&T::Speaking, "Экспорт в Anki: озвучивание слов..."},
        {&T::Writing, "Экспорт в Anki: запись файла..."},
        {&T::WithSound, "со звуком"},
        {&T::WithoutSound, "без звука"},
        {&T::ExportedDeck, "Экспорт в колоду Anki: слов %1, %2; файл \"%3\", %4."},
        {&T::ExportedText, "Экспорт в текстовый файл Anki: слов %1; файл \"%2\", %3."},
        {&T::Repeats, "Слова, текст которых уже встретился, пропущены: %1."},
        {&T::Stopped, "Экспорт в Anki остановлен; файл \"%1\" не записан."},
        {&T::Failed, "Экспорт в Anki не выполнен, файл \"%1\" не записан: %2"},
        {&T::NothingToExport, "в выбранной части базы нет слов"},
        {&T::SoundFailed, "слово не озвучено: %1"},
    };
    return table;
}

} // namespace

const TAnkiExportTexts& AnkiExportTexts() {
    return SectionTexts<TAnkiExportTexts>("<ankiexport>", lines());
}

QString AnkiSizeText(qint64 bytes) {
    const TAnkiExportTexts& t = AnkiExportTexts();
    constexpr qint64 kKb = 1024, kMb = 1024 * 1024;
    // Rounds to the nearest kilobyte but never goes below 1: 0 bytes shows 1, and 1600 bytes gives
    // (1600 + 512) / 1024 = 2.
    if (bytes < kMb)
        return t.SizeKb.arg(std::max<qint64>(1, (bytes + kKb / 2) / kKb));
    // Tenths of a megabyte, rounded in integers: 1600000 bytes gives (16000000 + 524288) / 1048576
    // = 15, which fills the pattern as 1 and 5.
    const qint64 tenths = (bytes * 10 + kMb / 2) / kMb;
    return t.SizeMb.arg(tenths / 10).arg(tenths % 10);
}
