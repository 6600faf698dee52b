/*
 * Turns a pasted word list or an e-reader's look-up file into a grid of candidate words, and adds
 * the ticked ones to the word base. Both sources build rows and pass them to startFill, after
 * which a timer classifies them in slices, first against the base and then against the dictionary.
 * The model holds the rows, and an edited word goes back through the same classification.
 * AddTicked stores the chosen rows and marks them as stored. Look-ups and grid changes stay on the
 * GUI thread, and only the e-reader file is read on another. The command object at the end keeps
 * one window between openings.
 */
#include "uAddList.h"

#include "store/uDM.h"
#include "store/uFunctions.h"
#include "uControls.h"
#include "uDictionary.h"
#include "uDictionaryTexts.h"
#include "uFileDialog.h"
#include "uGlobals.h"
#include "uIniFile.h"
#include "uReaderFiles.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

// ---------------------------------------------------------------- model

namespace {

// The one place that ties a column to a word field; data, setData and flags all use it. Tick and
// Status have no field and give null, which those callers take as no text to show or edit.
QString TeWord::*textOf(int column) {
    switch (column) {
    case TAddListModel::Word:
        return &TeWord::word;
    case TAddListModel::Transcription:
        return &TeWord::transkript;
    case TAddListModel::Translation:
        return &TeWord::translated;
    case TAddListModel::Verb2:
        return &TeWord::verb2;
    case TAddListModel::Verb3:
        return &TeWord::verb3;
    case TAddListModel::Note:
        return &TeWord::note;
    default:
        return nullptr;
    }
}

// The switch has no default, so a compiler can warn when a new status is left out. Pending shares
// the final return.
QString statusText(const TAddRow& r) {
    const TDictionaryTexts& t = DictionaryTexts();
    switch (r.status) {
    case TAddStatus::New:
        return t.StatusNew;
    case TAddStatus::Stored:
        return t.StatusStored;
    case TAddStatus::Form:
        return t.StatusForm.arg(r.base);
    case TAddStatus::Unknown:
        return t.StatusUnknown;
    case TAddStatus::Pending:
        break;
    }
    return t.StatusPending;
}

// The section of the settings file that keeps, for each reader, the newest look-up an
// add has taken in.
const QString kReaderSection = QStringLiteral("ReaderImports");

// The newest look-up of a reader an add has taken in; invalid when none has.
QDateTime readerMark(const TIniFile& ini, const QString& reader) {
    // A missing key reads as an empty string, which parses to an invalid time. Callers must test
    // isValid() before they compare.
    return QDateTime::fromString(ini.ReadString(kReaderSection, reader, QString()),
                                 Qt::ISODateWithMs);
}

// The reader note is left off stored rows, because being in the base already says why such a row
// is not offered.
QString statusOf(const TAddRow& r) {
    const QString s = statusText(r);
    return r.importedBefore && r.status != TAddStatus::Stored
               ? s + QStringLiteral(" · ") + DictionaryTexts().ReaderImportedBefore
               : s;
}

// A row that may be added: looked up, and not stored already.
bool addable(const TAddRow& r) {
    // Drawing the check box, accepting a tick, allowing edits, counting and adding all use this
    // test, so they agree. Form and Unknown rows pass it, even when they start without a tick.
    return r.status != TAddStatus::Pending && r.status != TAddStatus::Stored;
}

} // namespace

// The table is flat: Qt asks for the children of a cell by passing a valid parent, and there are
// none.
int TAddListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int TAddListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TAddListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const TAddRow& r = rows_[index.row()];
    const int c = index.column();
    // A row that cannot be added returns no check state at all, so the view draws no box instead
    // of an empty one.
    if (c == Tick)
        return role == Qt::CheckStateRole && addable(r)
                   ? QVariant(r.ticked ? Qt::Checked : Qt::Unchecked)
                   : QVariant();
    if (role == Qt::ForegroundRole && r.status == TAddStatus::Stored)
        return QVariant::fromValue(QColor(Qt::darkGray));
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    if (c == Status)
        return statusOf(r);
    if (QString TeWord::*f = textOf(c))
        return r.word.*f;
    return {};
}

// Takes a tick or a cell text and returns false for what the row does not accept. A changed text
// repaints the whole row, and a changed word also asks the window for a new look-up.
bool TAddListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= rows_.size())
        return false;
    TAddRow& r = rows_[index.row()];
    const int c = index.column();
    if (c == Tick && role == Qt::CheckStateRole) {
        if (!addable(r))
            return false;
        r.ticked = value.toInt() == Qt::Checked;
        emit dataChanged(index, index);
        return true;
    }
    QString TeWord::*f = textOf(c);
    if (role != Qt::EditRole || !f)
        return false;
    // Cleaning comes before the comparison, so typing that differs only in what the cleaning
    // removes counts as no change and triggers no new look-up.
    const QString text = CleanListText(value.toString());
    if (text == r.word.*f)
        return true;
    r.word.*f = text;
    if (c == Translation && r.status == TAddStatus::Unknown && !text.isEmpty())
        r.ticked = true; // the learner gave what the dictionary lacked
    RowsChanged(index.row(), index.row());
    // The old status no longer applies to the new word. The row becomes Pending before the signal
    // goes out, because the window's handler classifies it at once, within this call.
    if (c == Word) {
        r.status = TAddStatus::Pending;
        r.ticked = false;
        emit WordEdited(index.row());
    }
    return true;
}

QVariant TAddListModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    // The row header shows the line of the source list and not the grid position, so numbers jump
    // where lines were empty, repeated or refused.
    if (o == Qt::Vertical)
        return section < rows_.size() ? QVariant(rows_[section].line) : QVariant();
    const TDictionaryTexts& t = DictionaryTexts();
    switch (section) {
    case Word:
        return t.ColWord;
    case Transcription:
        return t.ColTranscription;
    case Translation:
        return t.ColTranslation;
    case Verb2:
        return t.ColVerb2;
    case Verb3:
        return t.ColVerb3;
    case Status:
        return t.ColStatus;
    case Note:
        return t.ColNote;
    default:
        return QString();
    }
}

Qt::ItemFlags TAddListModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= rows_.size())
        return Qt::NoItemFlags;
    const TAddRow& r = rows_[index.row()];
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int c = index.column();
    if (c == Tick && addable(r))
        f |= Qt::ItemIsUserCheckable;
    // A stored word's texts are the base's; only its word may be changed into another.
    if (c == Word || (textOf(c) && addable(r)))
        f |= Qt::ItemIsEditable;
    return f;
}

void TAddListModel::Reset(QList<TAddRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// An empty range is ignored, which lets callers pass 0 and count - 1 without testing for an empty
// grid. The signal covers every column because one change can affect tick, texts and status
// together.
void TAddListModel::RowsChanged(int first, int last) {
    if (first > last)
        return;
    emit dataChanged(index(first, 0), index(last, ColumnCount - 1));
}

// The cells are announced too, since the status texts are translated each time they are drawn.
void TAddListModel::RetranslateHeader() {
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    if (!rows_.isEmpty())
        RowsChanged(0, int(rows_.size()) - 1);
}

// ---------------------------------------------------------------- window

TfAddList::TfAddList(TAddListHost* host, const TDictionary* dictionary, QString dictionaryError,
                     QWidget* parent)
    : QDialog(parent), host_(host), dict_(dictionary), dictError_(std::move(dictionaryError)) {
    setObjectName(QStringLiteral("fAddList"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(900, 640);

    Prompt = new QLabel(this);
    Prompt->setWordWrap(true);
    Input = new QPlainTextEdit(this);
    Input->setObjectName(QStringLiteral("Input"));
    Input->setMaximumHeight(140);
    Input->setLineWrapMode(QPlainTextEdit::NoWrap);
    Prompt->setBuddy(Input);

    FillButton = new QPushButton(this);
    ReaderButton = new QPushButton(this);
    ReaderButton->setObjectName(QStringLiteral("ReaderButton"));
    StopButton = new QPushButton(this);
    Progress = new QLabel(this);
    auto* fillRow = new QHBoxLayout;
    fillRow->addWidget(FillButton);
    fillRow->addWidget(ReaderButton);
    fillRow->addWidget(StopButton);
    fillRow->addWidget(Progress, 1);

    Notes = new QLabel(this);
    Notes->setWordWrap(true);
    Notes->setTextInteractionFlags(Qt::TextSelectableByMouse);

    Model = new TAddListModel(this);
    Grid = new QTableView(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setModel(Model);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    Grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    Grid->horizontalHeader()->setStretchLastSection(true);
    Grid->setColumnWidth(TAddListModel::Tick, 28);
    Grid->setColumnWidth(TAddListModel::Word, 130);
    Grid->setColumnWidth(TAddListModel::Transcription, 100);
    Grid->setColumnWidth(TAddListModel::Translation, 220);
    Grid->setColumnWidth(TAddListModel::Verb2, 70);
    Grid->setColumnWidth(TAddListModel::Verb3, 70);
    Grid->setColumnWidth(TAddListModel::Status, 180);
    Grid->verticalHeader()->setDefaultSectionSize(Grid->fontMetrics().height() + 6);

    TakeBaseButton = new QPushButton(this);
    CollectionLabel = new QLabel(this);
    for (int k = 0; k < 3; ++k) {
        Theme[k] = new QCheckBox(QString::number(k + 1), this);
        Theme[k]->setObjectName(QStringLiteral("Theme%1").arg(k + 1));
    }
    ToSet = new QCheckBox(this);
    AddButton = new QPushButton(this);
    CloseButton = new QPushButton(this);
    auto* options = new QHBoxLayout;
    options->addWidget(TakeBaseButton);
    options->addSpacing(16);
    options->addWidget(CollectionLabel);
    for (QCheckBox* b : Theme)
        options->addWidget(b);
    options->addSpacing(16);
    options->addWidget(ToSet);
    options->addStretch(1);
    options->addWidget(AddButton);
    options->addWidget(CloseButton);

    Result = new QLabel(this);
    Result->setObjectName(QStringLiteral("Result"));
    Result->setWordWrap(true);
    Result->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Prompt);
    layout->addWidget(Input);
    layout->addLayout(fillRow);
    layout->addWidget(Notes);
    layout->addWidget(Grid, 1);
    layout->addLayout(options);
    layout->addWidget(Result);

    // Enter in the grid or the text box must not press a button.
    for (QPushButton* b :
         {FillButton, ReaderButton, StopButton, TakeBaseButton, AddButton, CloseButton}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    slicer_ = new QTimer(this);
    // A zero interval fires whenever the event loop has nothing else waiting, so the fill advances
    // in slices while the window still handles clicks, typing and Stop.
    slicer_->setInterval(0);
    connect(slicer_, &QTimer::timeout, this, &TfAddList::fillSlice);
    connect(FillButton, &QPushButton::clicked, this, &TfAddList::Fill);
    connect(StopButton, &QPushButton::clicked, this, &TfAddList::StopFill);
    connect(ReaderButton, &QPushButton::clicked, this, [this] {
        TFileDialog d;
        d.filter = DictionaryTexts().ReaderFilter;
        if (d.Execute(this))
            FillFromReaderFile(d.FileName);
    });
    connect(AddButton, &QPushButton::clicked, this, [this] { AddTicked(); });
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
    connect(TakeBaseButton, &QPushButton::clicked, this, [this] {
        if (Grid->currentIndex().isValid())
            TakeBase(Grid->currentIndex().row());
    });
    new QShortcut(QKeySequence(Qt::Key_F5), this, this, &TfAddList::Fill);
    // The main Enter key and the one on the keypad are different keys to Qt. The handler tests the
    // button because a shortcut would otherwise run while the button is disabled.
    for (const QKeySequence& k :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)})
        new QShortcut(k, this, this, [this] {
            if (AddButton->isEnabled())
                AddTicked();
        });
    // Connected directly, so the row is already classified when setData returns. AddTicked relies
    // on this after it commits an open editor.
    connect(Model, &TAddListModel::WordEdited, this, [this](int row) {
        lookUpRows(row, row);
        showCounts();
        UpdateEnabled();
    });
    // Each slice also emits dataChanged; without this test the counts would run over the whole
    // grid once per slice.
    connect(Model, &QAbstractItemModel::dataChanged, this, [this] {
        if (!Filling())
            showCounts();
    });
    // The selection model belongs to the grid's current model, so this connection has to come
    // after setModel.
    connect(Grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { UpdateEnabled(); });
    connect(Grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex at = Grid->indexAt(pos);
        if (!at.isValid() || Model->Rows()[at.row()].status != TAddStatus::Form)
            return;
        QMenu menu(this);
        QAction* take = menu.addAction(DictionaryTexts().TakeBase);
        if (menu.exec(Grid->viewport()->mapToGlobal(pos)) == take)
            TakeBase(at.row());
    });
    ApplyTexts();
    UpdateEnabled();
}

void TfAddList::ApplyTexts() {
    const TDictionaryTexts& t = DictionaryTexts();
    setWindowTitle(t.AddListTitle);
    Prompt->setText(t.AddListPrompt);
    FillButton->setText(t.FillTable);
    ReaderButton->setText(t.ReaderButton);
    StopButton->setText(t.Stop);
    TakeBaseButton->setText(t.TakeBase);
    CollectionLabel->setText(t.ToCollection);
    ToSet->setText(t.ToWordSet);
    AddButton->setText(t.Add);
    CloseButton->setText(t.Close);
    Model->RetranslateHeader();
    if (!Filling() && !Model->Rows().isEmpty())
        showCounts();
}

// The window is kept after it closes, so hiding it must stop the work, or a fill would go on
// unseen.
void TfAddList::hideEvent(QHideEvent* event) {
    StopFill();
    QDialog::hideEvent(event);
}

// Covers both kinds of work: timer slices and the file read. A read counts as running until its
// thread has ended, even when a stop has been requested.
bool TfAddList::Filling() const {
    return slicer_->isActive() || reading_;
}

void TfAddList::UpdateEnabled() {
    // DM can be null or not connected, and an import blocks adding. The state is worked out from
    // scratch here, so call this after anything that changes the rows, the selection, the
    // connection or the running work.
    const bool base = !host_->State().ImportIsRunning && DM && DM->Connected();
    AddButton->setEnabled(base && !Filling() && !Model->Rows().isEmpty());
    // Slices alone do not disable the two sources, since starting one stops the timer and replaces
    // the rows.
    FillButton->setEnabled(!reading_);
    ReaderButton->setEnabled(!reading_);
    StopButton->setEnabled(Filling());
    const QModelIndex at = Grid->currentIndex();
    TakeBaseButton->setEnabled(at.isValid() && Model->Rows()[at.row()].status == TAddStatus::Form);
}

// Parses the text box into new rows and starts classifying them. The timer stops first, so no
// slice can run on the old position while the rows are replaced.
void TfAddList::Fill() {
    slicer_->stop();
    Result->clear();
    storeError_.clear();
    // When a base is connected, its column width limits the translation, so a text that is too
    // long is refused here and not when it is stored. Without a base the default limit applies.
    TListLimits limits;
    if (DM && DM->Connected())
        limits.maxTranslation = DM->TextLimits().Of(&TeWord::translated);
    parsed_ = ParseWordList(Input->toPlainText(), limits);
    QList<TAddRow> rows;
    rows.reserve(parsed_.rows.size());
    for (const TListRow& l : parsed_.rows) {
        TAddRow r;
        r.word.word = l.word;
        r.word.translated = l.translation;
        // A separate copy of the learner's translation: classify rebuilds the word texts at every
        // look-up and needs to know what the list itself gave.
        r.given = l.translation;
        r.line = l.line;
        rows << r;
    }
    parsed_.rows.clear(); // the grid holds them now

    const TDictionaryTexts& t = DictionaryTexts();
    QStringList notes;
    notes << t.ListRead.arg(parsed_.lines).arg(rows.size());
    if (parsed_.duplicates)
        notes << t.Duplicates.arg(parsed_.duplicates);
    if (parsed_.leftOut)
        notes << t.LeftOut.arg(limits.maxRows).arg(parsed_.leftOut);
    // At most 20 refusals are spelled out. With 23, the notes show the first 20 and then a line of
    // dots.
    for (qsizetype i = 0; i < parsed_.refused.size() && i < 20; ++i) {
        const TListRefusal& r = parsed_.refused[i];
        if (r.why == TListRefusal::WordTooLong)
            notes << t.WordTooLong.arg(r.line).arg(r.excerpt).arg(limits.maxWord);
        else
            notes << t.TranslationTooLong.arg(r.line).arg(r.excerpt).arg(limits.maxTranslation);
    }
    if (parsed_.refused.size() > 20)
        notes << QStringLiteral("...");
    // A pasted list belongs to no reader; with the key left set, a later add would take these rows
    // for that reader's import.
    readerKey_.clear();
    startFill(std::move(rows), notes);
}

// Both sources end here. It replaces the grid, shows the notes and starts the timer from row 0. An
// empty list starts no timer, so fillSlice can count on having at least one row.
void TfAddList::startFill(QList<TAddRow> rows, QStringList notes) {
    const TDictionaryTexts& t = DictionaryTexts();
    Model->Reset(std::move(rows));
    // A missing dictionary does not stop the fill: words are still checked against the base, and
    // the rest become Unknown.
    if (!dict_ || !dict_->IsOpen())
        notes << t.NoDictionary.arg(dictError_);
    Notes->setText(notes.join(QLatin1Char('\n')));

    next_ = 0;
    // The pace measured in an earlier fill is dropped, and the first slice is timed afresh.
    rowsPerTurn_ = SliceRows;
    if (!Model->Rows().isEmpty()) {
        Progress->setText(t.Filling.arg(0).arg(Model->Rows().size()));
        slicer_->start();
    } else {
        Progress->clear();
    }
    UpdateEnabled();
}

// Reads the file on a worker thread while a local event loop keeps the window alive, then turns
// the look-ups into rows. It returns only when the read has ended, with true when the fill was
// started. Other events run during the wait, so the window may even be destroyed before it
// returns.
bool TfAddList::FillFromReaderFile(const QString& path) {
    if (reading_)
        return false;
    slicer_->stop();
    Result->clear();
    storeError_.clear();
    const TDictionaryTexts& t = DictionaryTexts();
    const QString name = QFileInfo(path).fileName();
    // The read runs on a thread of its own: a reader's file may hold 200,000 look-ups.
    std::atomic<qint64> done{0}, total{0};
    TReaderLookups got;
    QString error;
    bool ok = false;
    // The flag is shared by the window, the thread and this function, so it outlives whichever
    // goes first. The window raises it to ask the read to stop.
    const auto stop = std::make_shared<std::atomic<bool>>(false);
    stopReading_ = stop;
    // The thread writes straight into this function's local variables, so the function must not
    // return before the thread has ended, and must not read got, error or ok until then.
    QThread* reader = QThread::create([&, stop] {
        ok = ReadReaderLookups(path, got, &error, [&, stop](qint64 d, qint64 n) {
            done = d;
            total = n;
            return !stop->load();
        });
    });
    // The connection is made before the thread starts. If the read ends at once, the quit call
    // waits in this thread's queue and still ends the loop.
    QEventLoop wait;
    connect(reader, &QThread::finished, &wait, &QEventLoop::quit);
    QTimer tick;
    tick.setInterval(100);
    // The worker only stores two atomic numbers; the label is written here, on the GUI thread, ten
    // times a second.
    connect(&tick, &QTimer::timeout, this, [&] {
        Progress->setText(t.ReaderReading.arg(name).arg(done.load()).arg(total.load()));
    });
    reading_ = true;
    UpdateEnabled();
    Progress->setText(t.ReaderReading.arg(name).arg(0).arg(0));
    reader->start();
    tick.start();
    // The loop below may process the deletion of this window. After it, no member may be touched
    // until this pointer has been tested.
    const QPointer<TfAddList> self(this);
    wait.exec();
    // The finished signal is sent from the thread shortly before it really ends; deleting it
    // without this wait could destroy a running thread.
    reader->wait();
    delete reader;
    if (!self)
        return false; // closed with the program meanwhile
    reading_ = false;
    if (!ok) {
        // A failed read with no error text is one that the user stopped, so it gets a neutral
        // message in the progress line.
        Progress->setText(error.isEmpty() ? t.ReaderStopped : QString());
        if (!error.isEmpty())
            Result->setText(error);
        UpdateEnabled();
        return false;
    }

    readerKey_ = ReaderName(got.kind);
    const QDateTime mark = readerMark(TIniFile(SettingsFileName()), readerKey_);
    // The note must fit the base's column, or the fallback length when no base is connected; a
    // longer context is cut when the row is built.
    const int noteLimit =
        DM && DM->Connected() ? DM->TextLimits().Of(&TeWord::note) : kLongColumnLength;
    QList<TAddRow> rows;
    rows.reserve(got.words.size());
    for (qsizetype i = 0; i < got.words.size(); ++i) {
        const TLookedUpWord& w = got.words[i];
        TAddRow r;
        r.word.word = w.word;
        r.word.note = CutToCharacters(NoteOf(w), noteLimit);
        // Look-ups have no line in a list, so their position counting from 1 stands in for it in
        // the row header and in messages.
        r.line = int(i) + 1;
        r.lookedUp = w.when;
        // Both times must be known, so a look-up without a date is treated as new. The mark itself
        // counts as imported: with a mark of 10:00, a look-up at 10:00 is old and one at 10:01 is
        // new.
        r.importedBefore = mark.isValid() && w.when.isValid() && w.when <= mark;
        rows << r;
    }
    got.words.clear();
    QStringList notes{t.ReaderRead.arg(name, readerKey_).arg(rows.size())};
    if (got.skipped)
        notes << t.ReaderSkipped.arg(got.skipped).arg(got.skippedWhy);
    if (got.notRead)
        notes << t.ReaderNotRead.arg(kMaxReaderLookups).arg(got.notRead);
    startFill(std::move(rows), notes);
    return true;
}

TfAddList::~TfAddList() {
    // Only raises the flag. FillFromReaderFile, still waiting further up the stack, joins the
    // thread and then finds the window gone.
    if (stopReading_)
        *stopReading_ = true;
}

// Stopping a read is a request that its next progress call notices, and FillFromReaderFile reports
// the result. Stopping the slices takes effect at once: rows from next_ on stay Pending and cannot
// be added.
void TfAddList::StopFill() {
    if (stopReading_)
        *stopReading_ = true;
    if (!slicer_->isActive())
        return;
    slicer_->stop();
    Progress->setText(DictionaryTexts().FillStopped.arg(next_).arg(Model->Rows().size()));
    showCounts();
    UpdateEnabled();
}

void TfAddList::fillSlice() {
    const int count = int(Model->Rows().size());
    // One look-up of the base per turn, as many rows as the last turn's pace lets fit
    // in SliceMs: each look-up has a cost of its own.
    QElapsedTimer spent;
    spent.start();
    const int first = next_;
    // At least one row per turn, so the fill always moves on. With next_ at 200, 100 rows per turn
    // and 250 rows in all, this turn covers 200 to 249.
    const int last = std::min(next_ + std::max(rowsPerTurn_, 1), count) - 1;
    lookUpRows(first, last);
    next_ = last + 1;
    const double perRow = double(spent.nsecsElapsed()) / 1e6 / double(last - first + 1);
    // Fits the next slice to the measured pace: if 100 rows took 20 ms, a row costs 0.2 ms, and a
    // budget of 50 ms would allow 250 rows. The floor of 0.001 ms avoids a division by zero, and
    // the upper bound uses the larger value so that it cannot fall below the lower one.
    rowsPerTurn_ = std::clamp(int(SliceMs / std::max(perRow, 1e-3)), std::max(SliceRows, 1),
                              std::max(SliceRows, 5000));
    if (next_ >= count) {
        slicer_->stop();
        Progress->clear();
        showCounts();
        UpdateEnabled();
    } else {
        Progress->setText(DictionaryTexts().Filling.arg(next_).arg(count));
    }
}

// Classifies an inclusive range of rows with one query to the base for all their words. The timer
// uses it for slices, and an edited word or TakeBase for a single row.
void TfAddList::lookUpRows(int first, int last) {
    if (first > last)
        return;
    QStringList texts;
    for (int i = first; i <= last; ++i)
        texts << Model->Rows()[i].word.word;
    QHash<QString, TeWord> stored;
    QString error;
    // A base that cannot be read shows every word as not stored: the add looks again.
    if (DM && !DM->FindStoredWords(texts, stored, &error) && storeError_.isEmpty()) {
        // Only the first failure of a fill is noted, otherwise every slice would add the same
        // line. A new fill clears it.
        storeError_ = error;
        Notes->setText(Notes->text() + QLatin1Char('\n') +
                       DictionaryTexts().StoreFailed.arg(error));
    }
    for (int i = first; i <= last; ++i)
        classify(i, stored);
    Model->RowsChanged(first, last);
}

// Sets texts, status and tick of one row from its word. The base is asked first, so a stored word
// never shows dictionary data. The dictionary then gives an entry of its own, a form of another
// word, or nothing.
void TfAddList::classify(int row, const QHash<QString, TeWord>& stored) {
    TAddRow& r = Model->Row(row);
    const QString text = r.word.word;
    // The row may have been a form before its word was edited, so the old base must not stay
    // behind.
    r.base.clear();
    if (const auto it = stored.constFind(text); it != stored.constEnd()) {
        // The stored texts replace the row's own completely, so the grid shows what the base
        // holds. The list's translation stays in given for the case that the word is changed
        // later.
        r.word = *it;
        r.status = TAddStatus::Stored;
        r.ticked = false;
        return;
    }
    TeWord fresh;
    fresh.word = text;
    // The note is carried over because for a reader's look-up it holds the context, which no later
    // look-up could bring back.
    fresh.note = r.word.note;
    const TDictHit hit = dict_ && dict_->IsOpen() ? dict_->Find(text) : TDictHit{};
    if (hit.Found()) {
        const TDictEntry e = dict_->Entry(hit.entry);
        if (hit.IsForm()) {
            // The form's own transcription is not the entry's: only the meaning is shown.
            r.status = TAddStatus::Form;
            r.base = hit.base;
            fresh.translated = r.given.isEmpty() ? e.word.translated : r.given;
            // A form is left unticked, so that the learner chooses between adding it as it stands
            // and taking its base.
            r.ticked = false;
        } else {
            // The whole entry is copied, then whatever ties it to a stored row is reset: number,
            // collections and hidden flag. The word keeps the spelling of the list, which may
            // differ from the entry's.
            fresh = e.word;
            fresh.N = 0;
            fresh.word = text;
            fresh.theme1 = fresh.theme2 = fresh.theme3 = fresh.hidden = false;
            // The learner's own translation wins over the dictionary's. For the note it is the
            // other way round: the row's note is used only when the entry has none.
            if (!r.given.isEmpty())
                fresh.translated = r.given;
            if (fresh.note.isEmpty())
                fresh.note = r.word.note;
            r.status = TAddStatus::New;
            r.ticked = true;
        }
    } else {
        fresh.translated = r.given;
        r.status = TAddStatus::Unknown;
        // An unknown word starts ticked only when the list gave a translation, as there would be
        // nothing to learn from it otherwise.
        r.ticked = !r.given.isEmpty();
    }
    // Comes after all the dictionary branches, so a look-up imported before starts unticked
    // whatever was found. The learner can still tick it.
    r.ticked = r.ticked && !r.importedBefore;
    r.word = fresh;
}

// Replaces a form with its base, such as "went" with "go", and classifies the row again, so the
// base may turn out to be stored already. The status is tested here because the context menu runs
// its own event loop, during which the rows can change.
void TfAddList::TakeBase(int row) {
    if (row < 0 || row >= Model->Rows().size() || Model->Rows()[row].status != TAddStatus::Form)
        return;
    TAddRow& r = Model->Row(row);
    r.word.word = r.base;
    r.status = TAddStatus::Pending;
    lookUpRows(row, row);
    showCounts();
    UpdateEnabled();
}

void TfAddList::showCounts() {
    // One slot for each status, indexed by its value; a new status needs a larger array.
    int counts[5] = {};
    int ticked = 0;
    for (const TAddRow& r : Model->Rows()) {
        ++counts[int(r.status)];
        ticked += r.ticked && addable(r);
    }
    if (Filling())
        return;
    // After a stop, next_ is short of the row count, and the message saying where it stopped stays
    // in place. Once all rows are done, the counts replace the text.
    if (Progress->text().isEmpty() || next_ >= Model->Rows().size())
        Progress->setText(Model->Rows().isEmpty() ? QString()
                                                  : DictionaryTexts()
                                                        .Counts.arg(counts[int(TAddStatus::New)])
                                                        .arg(counts[int(TAddStatus::Stored)])
                                                        .arg(counts[int(TAddStatus::Form)])
                                                        .arg(counts[int(TAddStatus::Unknown)])
                                                        .arg(ticked));
}

// Moves the reader's mark to the newest dated look-up in the grid, ticked or not, since the
// learner has had the chance to take each of them.
void TfAddList::markReaderImported() {
    // Every look-up of the file has now been seen: the next import shows them so.
    QDateTime newest;
    for (const TAddRow& r : Model->Rows())
        if (r.lookedUp.isValid() && (!newest.isValid() || r.lookedUp > newest))
            newest = r.lookedUp;
    TIniFile ini(SettingsFileName());
    // The mark only moves forward, so importing an older copy of the file does not make later
    // look-ups appear new again.
    const QDateTime before = readerMark(ini, readerKey_);
    if (!newest.isValid() || (before.isValid() && before >= newest))
        return;
    ini.WriteString(kReaderSection, readerKey_, newest.toUTC().toString(Qt::ISODateWithMs));
    QString error;
    // The words are already in the base by now, so a failed write is only logged and does not turn
    // the add into an error.
    if (!ini.UpdateFile(&error))
        qWarning("reader import mark not written: %s", qPrintable(error));
}

// Collects the ticked rows, stores them in one call, then brings the grid, the exercise set, the
// reader's mark and the main table up to date. Nothing in the grid changes before the store call
// has succeeded, so after an error the same rows can be added again.
bool TfAddList::AddTicked() {
    const TDictionaryTexts& t = DictionaryTexts();
    if (Filling())
        return false;
    if (host_->State().ImportIsRunning || !DM || !DM->Connected()) {
        Result->setText(t.Busy);
        return false;
    }
    // A cell still being edited (Ctrl+Enter from its editor) is committed first.
    if (QWidget* focus = QApplication::focusWidget(); focus && Grid->isAncestorOf(focus))
        AddButton->setFocus();
    // The rows are read only now, because committing an open editor can change a word and with it
    // the status and tick of its row.
    QList<TeWord> words;
    // Maps an index in words to its grid row. With rows 0, 2 and 3 chosen, words[1] belongs to row
    // 2; results and errors come back by index in words.
    QList<int> rowOf;
    int already = 0, notTicked = 0, noWord = 0;
    for (int i = 0; i < Model->Rows().size(); ++i) {
        const TAddRow& r = Model->Rows()[i];
        if (r.status == TAddStatus::Stored) {
            ++already;
            continue;
        }
        // Pending rows fall in here as well, so after a stopped fill the rest is reported as not
        // ticked.
        if (!r.ticked || !addable(r)) {
            ++notTicked;
            continue;
        }
        if (r.word.word.isEmpty()) {
            ++noWord;
            continue;
        }
        // The number and collections go into a copy, so a failed add leaves the row as it was.
        TeWord w = r.word;
        w.N = 0;
        w.hidden = false;
        w.theme1 = Theme[0]->isChecked();
        w.theme2 = Theme[1]->isChecked();
        w.theme3 = Theme[2]->isChecked();
        words << w;
        rowOf << i;
    }
    if (words.isEmpty()) {
        Result->setText(t.NothingTicked);
        return false;
    }
    TListAddOutcome outcome;
    const TResult res = DM->AddWordsOnce(words, outcome);
    if (!res.Ok) {
        if (outcome.FailedAt >= 0) {
            // A failure tied to one word is reported with its line and text, and the grid moves to
            // that row. A negative index means the error concerns no single word.
            const int row = rowOf[outcome.FailedAt];
            const TAddRow& r = Model->Rows()[row];
            Result->setText(t.AddFailedAt.arg(r.line).arg(r.word.word, res.eMessage));
            Grid->setCurrentIndex(Model->index(row, TAddListModel::Word));
        } else {
            Result->setText(t.AddFailed.arg(res.eMessage));
        }
        return false;
    }
    QList<TSetWords> added;
    QStringList raced; // stored meanwhile: their stored rows are read for the grid
    int32_t firstN = 0;
    for (int k = 0; k < words.size(); ++k) {
        TAddRow& r = Model->Row(rowOf[k]);
        // A positive number is the new row in the base; otherwise the word was found there
        // already. Both end as Stored, but only new ones go to the exercise set.
        const int32_t n = outcome.Numbers[k];
        r.ticked = false;
        r.status = TAddStatus::Stored;
        if (n > 0) {
            r.word = words[k];
            r.word.N = n;
            if (!firstN)
                firstN = n;
            added << SetRowOf(r.word);
        } else {
            raced << r.word.word;
        }
    }
    if (!raced.isEmpty()) {
        QHash<QString, TeWord> stored;
        // If this read fails, the rows keep their own texts and are still shown as stored.
        if (DM->FindStoredWords(raced, stored))
            for (int k = 0; k < words.size(); ++k)
                if (outcome.Numbers[k] == 0 && stored.contains(words[k].word))
                    Model->Row(rowOf[k]).word = stored.value(words[k].word);
    }
    Model->RowsChanged(0, int(Model->Rows().size()) - 1);
    // Words found in the base during the add join those known before. Of five rows, with two
    // stored, one unticked and two ticked, one of which was already there, the message says 1
    // added and 4 not: 3 already stored and 1 not ticked.
    already += outcome.Already;
    QString text = t.Added.arg(outcome.Added)
                       .arg(already + notTicked + noWord)
                       .arg(already)
                       .arg(notTicked)
                       .arg(noWord);
    if (ToSet->isChecked() && !added.isEmpty())
        text += QLatin1Char(' ') + t.AddedToSet.arg(host_->AddToExerciseSet(added));
    // Runs for any completed add of a reader's list, even when every word turned out to be stored
    // already.
    if (!readerKey_.isEmpty())
        markReaderImported();
    Result->setText(text);
    // The main table is read again after the exercise set has been filled, and is given the first
    // new number. When nothing was added it is left alone.
    if (firstN > 0)
        DM->RefreshTable(firstN, QString(), QString());
    showCounts();
    UpdateEnabled();
    // True only when the base gained a word, so an add that found every word already stored gives
    // false.
    return outcome.Added > 0;
}

// ---------------------------------------------------------------- command

namespace {

// Keeps the window between openings.
class TAddListCommand : public QObject {
public:
    explicit TAddListCommand(TAddListHost* host) : host_(host) {}
    // The host window is the dialog's parent and may have deleted it first. The pointer is then
    // null, and deleting null does nothing.
    ~TAddListCommand() override { delete window_; }

    void Open() {
        if (!host_->EnsureConnected())
            return;
        // Created at the first opening and reused afterwards, so the pasted text and the grid are
        // still there when the window is opened again.
        if (!window_)
            window_ = new TfAddList(host_, &ProgramDictionary(), ProgramDictionaryError(),
                                    host_->HostWindow());
        window_->show();
        window_->raise();
        window_->activateWindow();
        window_->Input->setFocus();
    }
    void Update() {
        // Sets the menu action by the same conditions on import and connection that the Add button
        // uses, so the two agree. The window is refreshed only if it exists.
        const TMainActions& a = host_->Commands();
        EnableAction(a.actAddList, !host_->State().ImportIsRunning && DM && DM->Connected());
        if (window_)
            window_->UpdateEnabled();
    }
    void ApplyTexts() {
        const TMainActions& a = host_->Commands();
        a.actAddList->setText(DictionaryTexts().AddListCommand);
        a.actAddList->setToolTip(DictionaryTexts().AddListCommand);
        if (window_)
            window_->ApplyTexts();
    }

private:
    TAddListHost* host_;
    QPointer<TfAddList> window_;
};

} // namespace

// Connects the menu action and the frame's events to one command object. That object is the
// context of every connection, so they all end when it is destroyed.
void InstallAddList(TAddListHost* host) {
    const TMainActions& a = host->Commands();
    auto* command = new TAddListCommand(host);
    host->AdoptPage(command);
    MarkReady(a.actAddList);
    QObject::connect(a.actAddList, &QAction::triggered, command, [command] { command->Open(); });
    TFrameEvents* events = host->Events();
    QObject::connect(events, &TFrameEvents::ImportStateChanged, command,
                     [command] { command->Update(); });
    QObject::connect(events, &TFrameEvents::StoreConnected, command,
                     [command] { command->Update(); });
    QObject::connect(events, &TFrameEvents::LanguageApplied, command,
                     [command] { command->ApplyTexts(); });
    // Called once by hand, because the events report only later changes; without this the action
    // would have no text and no correct enabled state until the first of them.
    command->ApplyTexts();
    command->Update();
}
