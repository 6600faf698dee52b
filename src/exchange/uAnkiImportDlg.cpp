/*
 * Imports an Anki file into the word base through a window where the user matches fields to word
 * parts, ticks decks and previews the outcome. One background job reads the file and passes a
 * collection to TakeCollection; the choices then go into choice_, and refreshPreview turns them
 * into rows_, which Import hands to a second job. Both jobs return results through Sync and poll
 * the window's stop flag from their progress callbacks. running_ counts jobs and locks the
 * controls, filling_ mutes signals the code causes itself, and imported_ bars a second import.
 * Start must run before there is anything to choose.
 */
#include "uAnkiImportDlg.h"

#include "store/uDM.h"
#include "uControls.h"
#include "uFileDialog.h"
#include "uGlobals.h"
#include "uIniFile.h"
#include "uJob.h"
#include "uMyMessage.h"
#include "uSectionTexts.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>

using anki::TRole;

namespace {

struct TAnkiImportTexts {
    QString Command, Caption, Filter, Reading, Types, TypeLine, Decks, DeckLine, Word, Translation,
        Transcription, Note, NoField, Samples, Existing, Keep, Merge, Replace, Collection,
        NoCollection, Preview, NothingChosen, ImportButton, Stop, Close, Importing, Imported,
        Unchanged, Stopped, NoDeck, HistoryWithout;
};

// The table is built once; SectionTexts is asked on each call, so callers fetch the texts when
// they need them instead of storing them.
const TAnkiImportTexts& texts() {
    using T = TAnkiImportTexts;
    static const TTextLines<T> lines = {
        {&T::Command, "Импорт колоды Anki..."},
        {&T::Caption, "Импорт колоды Anki: %1"},
        {&T::Filter, "Колоды и текстовые файлы Anki"},
        {&T::Reading, "Чтение файла..."},
        {&T::Types, "Типы записей:"},
        {&T::TypeLine, "%1 (записей: %2)"},
        {&T::Decks, "Колоды:"},
        {&T::DeckLine, "%1 (записей: %2)"},
        {&T::Word, "Слово:"},
        {&T::Translation, "Перевод:"},
        {&T::Transcription, "Транскрипция:"},
        {&T::Note, "Примечание:"},
        {&T::NoField, "(нет)"},
        {&T::Samples, "Первые записи этого типа:"},
        {&T::Existing, "Слова, которые уже есть в базе:"},
        {&T::Keep, "оставить как есть"},
        {&T::Merge, "объединить переводы"},
        {&T::Replace, "заменить перевод, транскрипцию и примечание"},
        {&T::Collection, "Новые слова добавить в коллекцию:"},
        {&T::NoCollection, "не добавлять"},
        {&T::Preview,
         "Новых слов: %1 · уже в базе: %2 · записей без слова: %3 · повторов слова: %4 · "
         "ответов из истории: %5"},
        {&T::NothingChosen,
         "Не выбрано ни одной записи: укажите поле слова хотя бы у одного типа и отметьте "
         "колоды."},
        {&T::ImportButton, "Импортировать"},
        {&T::Stop, "Стоп"},
        {&T::Close, "Закрыть"},
        {&T::Importing, "Импорт колоды Anki..."},
        {&T::Imported,
         "Импорт колоды «%1»: добавлено слов %2, уже были в базе %3 (оставлено %4, "
         "объединено %5, заменено %6); ответов из истории записано %7 у %8 слов, уже были %9; "
         "пропущено записей: без слова %10, со словом длиннее поля базы %11, других колод и "
         "типов %12; повторов слова %13; строк журнала Anki других карточек и переносов вручную "
         "%14."},
        {&T::Unchanged, "Колода «%1» не импортирована, база слов не изменена: %2"},
        {&T::Stopped, "Импорт колоды «%1» остановлен, база слов не изменена."},
        {&T::NoDeck, "(без колоды)"},
        {&T::HistoryWithout,
         "В базе нет таблиц расписания: слова будут добавлены без истории повторений."},
    };
    return SectionTexts<T>("<ankiimport>", lines);
}

const QString kMappingSection = QStringLiteral("AnkiMappings");
const QString kImportSection = QStringLiteral("AnkiImport");

// What a sample cell shows at most; the whole text is in its tooltip.
constexpr int kShownChars = 120;

// The captions end in a colon for use as form labels; showType cuts it off for the column headers.
// TRole::None has no caption and gives an empty string.
QString roleCaption(TRole role) {
    const TAnkiImportTexts& t = texts();
    switch (role) {
    case TRole::Word:
        return t.Word;
    case TRole::Translation:
        return t.Translation;
    case TRole::Transcription:
        return t.Transcription;
    case TRole::Note:
        return t.Note;
    case TRole::None:
        break;
    }
    return {};
}

// The order is shared with roles_: box i in the window stands for kRoles[i]. The loops over the
// boxes count to 4, so a new role needs both changed.
constexpr TRole kRoles[] = {TRole::Word, TRole::Translation, TRole::Transcription, TRole::Note};

// Reads the file into rows in a temporary folder of its own.
class TAnkiReadJob : public TJob {
public:
    TAnkiReadJob(TfAnkiImport* own, QString fileName)
        : TJob(own), dialog_(own), fileName_(std::move(fileName)) {}

protected:
    void Execute() override {
        StepProgressCreate();
        StepProgressMax(1000);
        // Held by a shared pointer so that the window can keep the collection after this job has
        // ended.
        auto c = std::make_shared<anki::TCollection>();
        QString error;
        // Lives until Execute returns, so the folder is there for the whole reading and is removed
        // afterwards.
        QTemporaryDir temp;
        int shown = 0;
        const bool ok =
            temp.isValid()
                ? anki::ReadAnkiFile(fileName_, temp.path(), *c, &error,
                                     [&](qint64 done, qint64 total) {
                                         // Scales the progress to the bar's 1000 steps: 1 of 4
                                         // done gives 250. The max guards against a total of zero.
                                         const int pos =
                                             int(done * 1000 / std::max<qint64>(total, 1));
                                         if (pos != shown)
                                             StepProgressPos(shown = pos);
                                         // Two sources can end the reading: the job's own stop
                                         // request and the window's stop button.
                                         return !StopRequested() && !dialog_->StopPressed();
                                     })
                : (error = temp.errorString(), false);
        // TakeCollection knows a failed or stopped reading by the null pointer, so a half-filled
        // collection must not get through.
        if (!ok)
            c.reset();
        StepProgressRemove();
        Sync([this, c, error] { dialog_->TakeCollection(c, error); });
    }

private:
    TfAnkiImport* dialog_;
    QString fileName_;
};

// Adds the chosen words in one transaction.
class TAnkiImportJob : public TJob {
public:
    TAnkiImportJob(TfAnkiImport* own, QString fileName, anki::TImportRows rows,
                   TDM::TExisting existing, fsrs::TParameters parameters)
        : TJob(own), dialog_(own), fileName_(std::move(fileName)), rows_(std::move(rows)),
          existing_(existing), parameters_(std::move(parameters)) {}

protected:
    void Execute() override {
        StepStart();
        StepProgressCreate();
        StepStatus(texts().Importing);
        const QString shown = QFileInfo(fileName_).fileName();
        const QString name = texts().Importing + QLatin1Char(' ') + shown;
        // The mark opens before the words are written and gets MarkCommitted only once ImportWords
        // reports Ok. Keep the order: begin, import, committed, end.
        MarkBegin(name, true);
        constexpr int kSteps = 1000;
        StepProgressMax(kSteps);
        int shownPos = 0;
        TDM::TWordsImport outcome;
        // The callback passed to StoreProgress answers false once the stop button is pressed;
        // shownPos has to outlive the call because the progress refers to it.
        const TResult r = anki::ImportWords(
            *DM, rows_, existing_, parameters_, outcome,
            StoreProgress(0, kSteps, shownPos, [this] { return !dialog_->StopPressed(); }));
        if (r.Ok)
            MarkCommitted();
        MarkEnd();
        QString report;
        const TAnkiImportTexts& t = texts();
        // The arg calls below take several values at once, and that form wants strings, not
        // numbers.
        const auto n = [](qint64 v) { return QString::number(v); };
        // Ok is tested before the stop flags: a stop pressed after the words were committed must
        // still be reported as an import.
        if (r.Ok) {
            // The first arg call fills the nine lowest markers, %1 to %9, and the second the five
            // left, %10 to %14. The values must therefore stand in the order of the markers'
            // numbers.
            report = t.Imported
                         .arg(shown, n(outcome.Added),
                              n(outcome.Kept + outcome.Merged + outcome.Replaced), n(outcome.Kept),
                              n(outcome.Merged), n(outcome.Replaced), n(outcome.Answers),
                              n(outcome.WordsWithAnswers), n(outcome.AnswersAlready))
                         .arg(n(rows_.EmptyWord), n(rows_.TooLong), n(rows_.NotChosen),
                              n(rows_.Repeated), n(dialog_->SkippedAnswers()));
            StepRefreshList();
        } else if (StopRequested() || dialog_->StopPressed()) {
            report = t.Stopped.arg(shown);
            // Only the job's own stop request leaves a note for the closing program; after the
            // window's button the report in the window is enough.
            if (StopRequested())
                NoteAtClose(SharedTexts.WholeJobStoppedAtClose.arg(name));
        } else {
            report = t.Unchanged.arg(shown, r.eMessage);
        }
        StepLog(report);
        StepProgressRemove();
        StepStatus(QString());
        StepFinish();
        // Comes last and captures by value, so the window gets the finished report whatever
        // becomes of the locals here.
        Sync([this, report, ok = r.Ok] { dialog_->ImportEnded(report, ok); });
    }

private:
    TfAnkiImport* dialog_;
    QString fileName_;
    anki::TImportRows rows_;
    TDM::TExisting existing_;
    fsrs::TParameters parameters_;
};

// Captions and masks alternate, divided by a bar; the second pair lets a file with another
// extension be picked.
QString importFilter() {
    return texts().Filter +
           QStringLiteral("|*.apkg *.colpkg *.txt *.tsv *.csv|All files (*.*)|*.*");
}

void importAnki(TExchangeHost* host) {
    // Does nothing while another import runs or without a connected base, since the window reads
    // the stored words and writes new ones.
    if (host->State().ImportIsRunning || !DM || !DM->Connected())
        return;
    // Static, so the file picked last is offered again while the program runs. The folder from the
    // settings is used only when no name is held yet.
    static TFileDialog dialog;
    dialog.filter = importFilter();
    if (dialog.FileName.isEmpty())
        dialog.FileName = TIniFile(SettingsFileName())
                              .ReadString(kImportSection, QStringLiteral("Folder"), QString());
    if (!dialog.Execute(host->HostWindow()))
        return;
    // The folder is saved as soon as a file is picked, even if nothing is imported from it later.
    TIniFile ini(SettingsFileName());
    ini.WriteString(kImportSection, QStringLiteral("Folder"),
                    QFileInfo(dialog.FileName).absolutePath());
    ini.UpdateFile();
    TfAnkiImport window(host->Jobs(), dialog.FileName, host->HostWindow());
    // Start only launches the reading; exec then runs the event loop in which the job's finished
    // signal arrives. The window lives on the stack until exec returns.
    window.Start();
    window.exec();
}

void applyTexts(TExchangeHost* host) {
    QAction* a = host->Commands().actImportAnki;
    a->setText(texts().Command);
    a->setToolTip(texts().Command);
}

} // namespace

TfAnkiImport::TfAnkiImport(TJobHost* main, QString fileName, QWidget* parent)
    : QDialog(parent), TDialogJobHost(main), fileName_(std::move(fileName)) {
    const TAnkiImportTexts& t = texts();
    setObjectName(QStringLiteral("fAnkiImport"));
    setWindowTitle(t.Caption.arg(QFileInfo(fileName_).fileName()));
    resize(920, 640);

    auto* layout = new QVBoxLayout(this);
    file_ = new QLabel(QDir::toNativeSeparators(fileName_), this);
    file_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(file_);

    auto* split = new QSplitter(Qt::Horizontal, this);
    auto* left = new QWidget(split);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(new QLabel(t.Types, left));
    types_ = new QListWidget(left);
    types_->setObjectName(QStringLiteral("lbTypes"));
    leftLayout->addWidget(types_, 1);
    leftLayout->addWidget(new QLabel(t.Decks, left));
    decks_ = new QListWidget(left);
    decks_->setObjectName(QStringLiteral("lbDecks"));
    leftLayout->addWidget(decks_, 1);

    auto* right = new QWidget(split);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto* form = new QGridLayout;
    // Lays the four roles out in two rows of label and box pairs: i = 3 goes to row 1, with its
    // label in column 2 and its box in column 3.
    for (int i = 0; i < 4; ++i) {
        roles_[i] = new QComboBox(right);
        roles_[i]->setMinimumContentsLength(16);
        auto* label = new QLabel(roleCaption(kRoles[i]), right);
        label->setBuddy(roles_[i]);
        form->addWidget(label, i / 2, (i % 2) * 2);
        form->addWidget(roles_[i], i / 2, (i % 2) * 2 + 1);
        connect(roles_[i], &QComboBox::currentIndexChanged, this,
                [this, i](int index) { roleChosen(kRoles[i], index); });
    }
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);
    rightLayout->addLayout(form);
    rightLayout->addWidget(new QLabel(t.Samples, right));
    samples_ = new QTableWidget(right);
    samples_->setObjectName(QStringLiteral("sgSamples"));
    samples_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    samples_->setWordWrap(false);
    samples_->horizontalHeader()->setStretchLastSection(true);
    samples_->verticalHeader()->setDefaultSectionSize(samples_->fontMetrics().height() + 6);
    rightLayout->addWidget(samples_, 1);
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 3);
    split->setSizes({300, 620});
    layout->addWidget(split, 1);

    auto* options = new QFormLayout;
    existing_ = new QComboBox(this);
    existing_->addItems({t.Keep, t.Merge, t.Replace});
    // Clamped because the settings file can hold any number. The index is later cast to
    // TDM::TExisting, so the order of these items must match that type's values.
    existing_->setCurrentIndex(std::clamp(
        TIniFile(SettingsFileName()).ReadInteger(kImportSection, QStringLiteral("Existing"), 0), 0,
        2));
    collection_ = new QComboBox(this);
    // The index itself is the choice: 0 adds to no collection, 1 to 3 name one. refreshPreview
    // copies it into choice_.Collection.
    collection_->addItems(
        {t.NoCollection, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    options->addRow(t.Existing, existing_);
    options->addRow(t.Collection, collection_);
    layout->addLayout(options);

    preview_ = new QLabel(t.Reading, this);
    preview_->setObjectName(QStringLiteral("lbPreview"));
    preview_->setWordWrap(true);
    preview_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(preview_);

    auto* buttons = new QHBoxLayout;
    progressBar_ = new QProgressBar(this);
    progressBar_->hide();
    buttons->addWidget(progressBar_, 1);
    buttons->addStretch();
    import_ = new QPushButton(t.ImportButton, this);
    import_->setDefault(true);
    stopButton_ = new QPushButton(t.Stop, this);
    close_ = new QPushButton(t.Close, this);
    buttons->addWidget(import_);
    buttons->addWidget(stopButton_);
    buttons->addWidget(close_);
    layout->addLayout(buttons);

    connect(types_, &QListWidget::currentRowChanged, this, [this](int row) { showType(row); });
    // Keeps choice_.Decks equal to the ticks. The deck's id travels in the item's user data
    // because the rows leave out decks without notes and so do not match the collection's list.
    connect(decks_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (filling_)
            return;
        const qint64 id = item->data(Qt::UserRole).toLongLong();
        if (item->checkState() == Qt::Checked)
            choice_.Decks.insert(id);
        else
            choice_.Decks.remove(id);
        refreshPreview();
    });
    connect(existing_, &QComboBox::currentIndexChanged, this, [this] { refreshPreview(); });
    connect(collection_, &QComboBox::currentIndexChanged, this, [this] { refreshPreview(); });
    connect(import_, &QPushButton::clicked, this, &TfAnkiImport::Import);
    // Only raises the flag; the running job sees it at its next progress callback and ends by
    // itself.
    connect(stopButton_, &QPushButton::clicked, this, [this] { stop_ = true; });
    connect(close_, &QPushButton::clicked, this, &TfAnkiImport::reject);
    // No job runs yet, so the counter stays at 0 and the call just brings the controls to their
    // idle state.
    setRunning(false);
    import_->setEnabled(false);
}

TfAnkiImport::~TfAnkiImport() = default;

// Gives the box for one of the four roles, and null for TRole::None, which has no box.
QComboBox* TfAnkiImport::RoleBox(TRole role) const {
    for (int i = 0; i < 4; ++i)
        if (kRoles[i] == role)
            return roles_[i];
    return nullptr;
}

// Answers 0 until a collection has been taken over, so the report's last number is defined in any
// case.
qint64 TfAnkiImport::SkippedAnswers() const {
    return collection_data_ ? collection_data_->SkippedAnswers : 0;
}

void TfAnkiImport::Start() {
    stop_ = false;
    setRunning(true);
    auto* job = TJob::Launch<TAnkiReadJob>(this, fileName_);
    // Pairs with the setRunning(true) above: the controls come back when the thread ends, whether
    // the reading succeeded or not.
    connect(job, &QThread::finished, this, [this] { setRunning(false); });
}

void TfAnkiImport::setRunning(bool on) {
    // Calls with true and false come in pairs, one per job. The floor of 0 matters when mayClose
    // has already zeroed the counter and a job's finished signal arrives afterwards.
    running_ = std::max(0, running_ + (on ? 1 : -1));
    updateControls();
}

void TfAnkiImport::updateControls() {
    const bool busy = running_ > 0;
    stopButton_->setVisible(busy);
    close_->setEnabled(!busy);
    // The choices open only with a collection loaded, no job running and no import done. A stopped
    // or failed import leaves imported_ false, so the user can try again.
    const bool ready = !busy && collection_data_ && !imported_;
    for (QWidget* w : std::initializer_list<QWidget*>{types_, decks_, existing_, collection_})
        w->setEnabled(ready);
    for (QComboBox* box : roles_)
        box->setEnabled(ready);
    // The button also needs at least one word to import, so this must run again after each change
    // of rows_.
    import_->setEnabled(ready && !rows_.Words.isEmpty());
}

void TfAnkiImport::TakeCollection(std::shared_ptr<anki::TCollection> c, const QString& error) {
    if (!c) {
        // A stop leaves no message; the window has nothing to show then.
        preview_->setText(error.isEmpty() ? texts().Stopped.arg(QFileInfo(fileName_).fileName())
                                          : error);
        if (!error.isEmpty())
            main_->AddLogLine(error);
        return;
    }
    collection_data_ = std::move(c);
    // The guess covers what the settings do not know; roles kept from an earlier import replace it
    // below, type by type.
    choice_ = anki::GuessChoice(*collection_data_);
    // A type met before keeps the roles the learner gave it then.
    const TIniFile ini(SettingsFileName());
    for (const anki::TNoteType& type : std::as_const(collection_data_->Types)) {
        const QString kept = ini.ReadString(kMappingSection, anki::TypeKey(type), QString());
        // Kept roles count only when they decode for this number of fields; otherwise the guess
        // stands.
        if (const auto roles = anki::DecodeRoles(kept, int(type.Fields.size())))
            choice_.Roles[type.Id] = *roles;
    }
    const TAnkiImportTexts& t = texts();
    // Mutes the deck list's itemChanged handler while the rows are being built, so that filling
    // the list cannot alter choice_.
    filling_ = true;
    const QHash<qint64, int> perType = anki::NotesPerType(*collection_data_);
    // Rows go in the order of collection_data_->Types, with none left out, because showType uses
    // the row number as an index into that list.
    for (const anki::TNoteType& type : std::as_const(collection_data_->Types)) {
        auto* item = new QListWidgetItem(t.TypeLine.arg(type.Name).arg(perType.value(type.Id)));
        item->setData(Qt::UserRole, type.Id);
        types_->addItem(item);
    }
    const QHash<qint64, int> perDeck = anki::NotesPerDeck(*collection_data_);
    QList<anki::TDeck> decks = collection_data_->Decks;
    // Id 0 gathers the notes that have no deck. The row is added only beside real decks: in a file
    // without decks the list stays empty.
    if (perDeck.contains(0) && !decks.isEmpty())
        decks << anki::TDeck{0, t.NoDeck}; // notes without a card
    for (const anki::TDeck& deck : std::as_const(decks)) {
        if (!perDeck.contains(deck.Id))
            continue; // a deck without notes here (Anki's "Default") is no choice
        auto* item = new QListWidgetItem(t.DeckLine.arg(deck.Name).arg(perDeck.value(deck.Id)));
        item->setData(Qt::UserRole, deck.Id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(choice_.Decks.contains(deck.Id) ? Qt::Checked : Qt::Unchecked);
        decks_->addItem(item);
    }
    filling_ = false;
    // Selecting the first row fires currentRowChanged, and through it showType fills the role
    // boxes and the samples.
    if (types_->count() > 0)
        types_->setCurrentRow(0);
    refreshPreview();
    // The words can still be imported without the schedule tables, so this is only a line in the
    // log, written when the file has answers to lose.
    if (DM && !DM->ScheduleReady() && !collection_data_->Answers.isEmpty())
        main_->AddLogLine(t.HistoryWithout);
}

// Shows one note type: its fields in the four role boxes and its first notes in the table.
// roleChosen calls it again after each change, so it rebuilds everything from choice_. A row of
// -1, meaning no selection, changes nothing.
void TfAnkiImport::showType(int row) {
    if (!collection_data_ || row < 0 || row >= collection_data_->Types.size())
        return;
    const anki::TNoteType& type = collection_data_->Types[row];
    typeShown_ = type.Id;
    const QList<TRole> roles = choice_.Roles.value(type.Id);
    // Clearing, filling and setting a box emits currentIndexChanged; without the flag roleChosen
    // would take that for the user's choice and overwrite the roles.
    filling_ = true;
    for (int i = 0; i < 4; ++i) {
        QComboBox* box = roles_[i];
        box->clear();
        box->addItem(texts().NoField);
        box->addItems(type.Fields);
        // Entry 0 is "no field", so field n sits at n + 1: a role held by field 2 selects entry 3,
        // and indexOf's -1 for an unused role selects entry 0.
        box->setCurrentIndex(int(roles.indexOf(kRoles[i])) + 1);
    }
    filling_ = false;
    const QList<QStringList> samples = anki::SampleNotes(*collection_data_, type.Id);
    samples_->clear();
    samples_->setColumnCount(int(type.Fields.size()));
    samples_->setRowCount(int(samples.size()));
    for (int col = 0; col < type.Fields.size(); ++col) {
        const TRole role = roles.value(col, TRole::None);
        QString header = type.Fields[col];
        // Marks the column with its role, the caption's closing colon cut off.
        if (role != TRole::None)
            header += QStringLiteral(" → ") + roleCaption(role).chopped(1);
        samples_->setHorizontalHeaderItem(col, new QTableWidgetItem(header));
    }
    for (int r = 0; r < samples.size(); ++r)
        for (int col = 0; col < samples[r].size() && col < type.Fields.size(); ++col) {
            const QString& text = samples[r][col];
            auto* item = new QTableWidgetItem(
                text.size() > kShownChars ? text.left(kShownChars) + QChar(0x2026) : text);
            // The tooltip shows up to 2000 characters, so a very long field does not fill the
            // screen.
            item->setToolTip(text.left(2000));
            samples_->setItem(r, col, item);
        }
    samples_->resizeColumnsToContents();
    // One long field would otherwise push the other columns out of sight.
    for (int col = 0; col < samples_->columnCount(); ++col)
        samples_->setColumnWidth(col, std::min(samples_->columnWidth(col), 300));
}

// Gives a role to the field picked in its box, or to none, and redraws the type. Index 0 means no
// field; index n means field n - 1.
void TfAnkiImport::roleChosen(TRole role, int index) {
    if (filling_ || !collection_data_ || typeShown_ == 0)
        return;
    const anki::TNoteType* type = nullptr;
    for (const anki::TNoteType& t : std::as_const(collection_data_->Types))
        if (t.Id == typeShown_)
            type = &t;
    if (!type)
        return;
    QList<TRole>& roles = choice_.Roles[type->Id];
    // A type without stored roles starts as an empty list here; the resize gives it one entry per
    // field, which the indexing below relies on.
    roles.resize(type->Fields.size(), TRole::None);
    // A role belongs to one field: the field taken before loses it.
    for (TRole& r : roles)
        if (r == role)
            r = TRole::None;
    // A field has one role too, so the new one replaces what it held. With Word on field 0 and
    // Translation on field 1, picking field 1 for Word leaves None and Word.
    if (index > 0 && index <= roles.size())
        roles[index - 1] = role;
    // Redraws the other boxes as well: one whose field was just taken falls back to "no field".
    showType(types_->currentRow());
    refreshPreview();
}

// Works out rows_ from the current choice and counts what an import would do. The handlers for
// roles, decks and options end here, so rows_ matches what the window shows when Import is
// pressed.
void TfAnkiImport::refreshPreview() {
    if (!collection_data_)
        return;
    choice_.Collection = collection_->currentIndex();
    // The base's text limits decide which words are too long; without a base the default limits
    // stand in.
    rows_ = anki::ImportRows(*collection_data_, choice_, DM ? DM->TextLimits() : TTextLimits{});
    const TAnkiImportTexts& t = texts();
    if (rows_.Words.isEmpty()) {
        preview_->setText(t.NothingChosen);
    } else {
        QString error;
        // The stored texts are read once and kept for later previews. After a failed read stored_
        // stays empty, so the next change tries again.
        if (!stored_ && DM) {
            QSet<QString> texts;
            if (anki::StoredTexts(*DM, texts, &error))
                stored_ = std::move(texts);
        }
        if (stored_) {
            const anki::TImportPreview p = anki::PreviewImport(rows_, *stored_);
            // Notes with an empty word and notes whose word is too long are shown as one number
            // here; the final report gives them apart.
            preview_->setText(t.Preview.arg(p.New)
                                  .arg(p.Stored)
                                  .arg(rows_.EmptyWord + rows_.TooLong)
                                  .arg(rows_.Repeated)
                                  .arg(rows_.Answers));
        } else {
            preview_->setText(error);
        }
    }
    // rows_ may just have become empty or stopped being so, which decides whether the import
    // button is enabled.
    updateControls();
}

// Saves the roles under the type's key, from which TakeCollection restores them for the next file,
// along with the way to treat existing words. The target collection is not saved.
void TfAnkiImport::rememberChoice() {
    TIniFile ini(SettingsFileName());
    for (const anki::TNoteType& type : std::as_const(collection_data_->Types))
        if (choice_.Roles.contains(type.Id))
            ini.WriteString(kMappingSection, anki::TypeKey(type),
                            anki::EncodeRoles(choice_.Roles.value(type.Id)));
    ini.WriteInteger(kImportSection, QStringLiteral("Existing"), existing_->currentIndex());
    ini.UpdateFile();
}

void TfAnkiImport::Import() {
    // The button's state covers most of these cases, but the method checks for itself because it
    // can be called without the button.
    if (running_ > 0 || !collection_data_ || rows_.Words.isEmpty() || imported_ || !DM)
        return;
    // Saved before the job starts, so the choice is kept even if the import fails or is stopped.
    rememberChoice();
    // Clears a stop left from the reading or an earlier attempt, which would otherwise end the new
    // job at once.
    stop_ = false;
    setRunning(true);
    const auto existing = TDM::TExisting(existing_->currentIndex());
    // The job stores its own rows, mode and schedule parameters, so it does not read the window's
    // choices while it works.
    auto* job = TJob::Launch<TAnkiImportJob>(this, fileName_, rows_, existing,
                                             ScheduleSettings.Parameters());
    connect(job, &QThread::finished, this, [this] { setRunning(false); });
}

// Runs before the job's finished signal. The setRunning(false) that follows sees imported_ and
// keeps the choices locked after a successful import, while the report stays in place of the
// preview.
void TfAnkiImport::ImportEnded(const QString& report, bool changed) {
    imported_ = changed;
    preview_->setText(report);
}

// The window may not go while a job still points to it. Normally a running job just refuses the
// closing; when the program itself is ending, the jobs are stopped and waited for first.
bool TfAnkiImport::mayClose() {
    if (running_ == 0)
        return true;
    if (!Terminating)
        return false;
    TJob::StopAllAndWait();
    running_ = 0;
    return true;
}

// The title bar's button comes through here, while Esc and the Close button go to reject(), so
// both ask mayClose.
void TfAnkiImport::closeEvent(QCloseEvent* e) {
    if (mayClose())
        QDialog::closeEvent(e);
    else
        e->ignore();
}

void TfAnkiImport::reject() {
    if (mayClose())
        QDialog::reject();
}

// The command's handler is tied to the host's window, so the connection ends with it.
// FollowJobsAndBase gets the command and the function that puts its texts in the interface
// language.
void InstallAnkiImport(TExchangeHost* host) {
    QAction* command = host->Commands().actImportAnki;
    QObject::connect(command, &QAction::triggered, host->HostWindow(),
                     [host] { importAnki(host); });
    FollowJobsAndBase(host, {command}, [host] { applyTexts(host); });
}
