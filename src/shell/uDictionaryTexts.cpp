#include "uDictionaryTexts.h"

#include "uGlobals.h"
#include "uLanguage.h"

#include <QStringList>

#include <utility>
#include <vector>

namespace {

using Member = QString TDictionaryTexts::*;

// The section's lines in order, with the built-in text of each.
const std::vector<std::pair<Member, const char*>>& lines() {
    using T = TDictionaryTexts;
    static const std::vector<std::pair<Member, const char*>> table = {
        {&T::AddListCommand, "Добавить список слов..."},
        {&T::AddListTitle, "Добавить список слов"},
        {&T::AddListPrompt, "Вставьте или наберите слова, по одному в строке; перевод можно "
                            "дать через «;» или табуляцию:"},
        {&T::Fill, "Заполнить таблицу (F5)"},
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
    };
    return table;
}

} // namespace

const TDictionaryTexts& DictionaryTexts() {
    static TDictionaryTexts texts;
    static QString readFor = QStringLiteral("\x01"); // no file read yet
    const QString file = LanguageFileName(ProgramSettings.Language, ProgramSettings);
    if (file == readFor)
        return texts;
    readFor = file;
    QStringList builtIn;
    for (const auto& [member, text] : lines())
        builtIn << QString::fromUtf8(text);
    const QStringList got = LanguageSectionOver(QStringLiteral("<dictionary>"), builtIn);
    for (size_t i = 0; i < lines().size(); ++i)
        texts.*(lines()[i].first) = got[qsizetype(i)];
    return texts;
}
