/*
 * Connects the two export commands to a modal window that writes words to an Anki deck or a text
 * file. The window counts the words of each choice when it is built, then reads a choice's notes
 * the first time it is picked and keeps them in notes_, where updateSummary takes its size
 * estimate from. Exporting goes from chooseFile to StartExport, which moves those notes into a
 * request for a background job. From then until the job's finished signal the controls are locked
 * and the window refuses to close; the signal then closes it.
 */
#include "uAnkiExportDlg.h"

#include "platform/sapi/SpVoice.h"
#include "store/uDM.h"
#include "uAnkiExportJob.h"
#include "uAnkiExportTexts.h"
#include "uControls.h"
#include "uFileDialog.h"
#include "uGlobals.h"
#include "uJob.h"
#include "uKillVistaColors.h"
#include "uMyMessage.h"
#include "uScheduleSettings.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

// The choices index rbScope, counts_ and notes_ alike; 1 to 3, between these two, are also the
// theme numbers scopeOf passes on.
constexpr int kSetChoice = 0, kAllChoice = 4;

// The choices kept for the next time the window opens in this run.
struct TLastChoices {
    QString Deck = QStringLiteral("Lexaro");
    bool Reverse = false, Sound = true;
};
TLastChoices& lastChoices() {
    static TLastChoices last;
    return last;
}

// One dialog a kind, so that each keeps the folder it was last answered in.
TFileDialog& fileDialog(TfAnkiExport::TKind kind) {
    static TFileDialog deck{true, {}, {}, QStringLiteral("apkg")};
    static TFileDialog text{true, {}, {}, QStringLiteral("txt")};
    return kind == TfAnkiExport::Deck ? deck : text;
}

// The deck's name as a file name: characters no file system takes become "_".
QString fileNameOf(const QString& deck) {
    QString name = deck.trimmed();
    // "a/b: c" becomes "a_b_ c"; a name that is blank after trimming falls back to the default
    // below.
    name.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]")),
                 QStringLiteral("_"));
    return name.isEmpty() ? QStringLiteral("Lexaro") : name;
}

void openWindow(TExchangeHost* host, TfAnkiExport::TKind kind) {
    // Comes first because the set's numbers are read through DM in the next step.
    if (!host->EnsureConnected())
        return;
    TfAnkiExport window(host->Jobs(), kind, ExerciseSetNumbers(*DM), host->HostWindow());
    window.exec();
}

void applyTexts(TExchangeHost* host) {
    const TMainActions& a = host->Commands();
    const TAnkiExportTexts& t = AnkiExportTexts();
    a.actExportAnki->setText(t.DeckCommand);
    a.actExportAnki->setToolTip(t.DeckCommand);
    a.actExportAnkiText->setText(t.TextCommand);
    a.actExportAnkiText->setToolTip(t.TextCommand);
}

} // namespace

QList<int32_t> ExerciseSetNumbers(TDM& dm) {
    QList<int32_t> numbers;
    TClientDataSet& set = dm.cdsSetWords;
    // A closed data set or one without the column gives -1 and so an empty list, which the window
    // shows as a set of 0 words.
    const int field = set.Active() ? set.FieldIndex(QStringLiteral("N")) : -1;
    if (field < 0)
        return numbers;
    for (int i = 0; i < set.RecordCount(); ++i)
        if (const QVariant v = set.Value(i, field); !v.isNull())
            numbers << int32_t(v.toInt());
    return numbers;
}

void InstallAnkiExport(TExchangeHost* host) {
    const TMainActions& a = host->Commands();
    QWidget* main = host->HostWindow();
    // With main as the context the connection ends when main is destroyed; host is captured as a
    // bare pointer and has to live as long.
    QObject::connect(a.actExportAnki, &QAction::triggered, main,
                     [host] { openWindow(host, TfAnkiExport::Deck); });
    QObject::connect(a.actExportAnkiText, &QAction::triggered, main,
                     [host] { openWindow(host, TfAnkiExport::Text); });
    FollowJobsAndBase(host, {a.actExportAnki, a.actExportAnkiText}, [host] { applyTexts(host); });
}

// ---------------------------------------------------------------- the window

TfAnkiExport::TfAnkiExport(TJobHost* main, TKind kind, QList<int32_t> setNumbers, QWidget* parent)
    : QDialog(parent), TDialogJobHost(main), kind_(kind), set_(std::move(setNumbers)) {
    setObjectName(QStringLiteral("fAnkiExport"));
    setWindowFlags(kDialogWindowFlags);
    setFont(MessageFont());
    const TAnkiExportTexts& t = AnkiExportTexts();
    setWindowTitle(kind == Deck ? t.DeckTitle : t.TextTitle);

    auto* group = new QGroupBox(t.What, this);
    // Wide enough for the title (bold in most title bars) beside the frame's buttons.
    QFont bold = font();
    bold.setBold(true);
    group->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(windowTitle()) + 120);
    auto* choices = new QVBoxLayout(group);
    for (size_t i = 0; i < rbScope.size(); ++i) {
        rbScope[i] = new QRadioButton(group);
        rbScope[i]->setObjectName(QStringLiteral("rbScope%1").arg(i));
        choices->addWidget(rbScope[i]);
        // toggled also fires for the button being switched off; reacting only to the one going on
        // gives one update a change.
        connect(rbScope[i], &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                updateSummary();
        });
    }
    edDeck = new QLineEdit(lastChoices().Deck, this);
    edDeck->setObjectName(QStringLiteral("edDeck"));
    edDeck->setMaxLength(200);
    cbReverse = new QCheckBox(t.Reverse, this);
    cbReverse->setObjectName(QStringLiteral("cbReverse"));
    cbReverse->setChecked(lastChoices().Reverse);
    cbSound = new QCheckBox(t.Sound, this);
    cbSound->setObjectName(QStringLiteral("cbSound"));
    lbVoice = new QLabel(t.NoVoice, this);
    lbVoice->setObjectName(QStringLiteral("lbVoice"));
    lbSummary = new QLabel(this);
    lbSummary->setObjectName(QStringLiteral("lbSummary"));
    lbSummary->setWordWrap(true);
    PrBar = new QProgressBar(this);
    PrBar->setObjectName(QStringLiteral("PrBar"));
    PrBar->setTextVisible(false);
    PrBar->setFixedHeight(13);
    // The bar keeps its room while hidden, so the window does not jump.
    QSizePolicy keep = PrBar->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    PrBar->setSizePolicy(keep);
    PrBar->hide();
    progressBar_ = PrBar;
    const auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // Without this a focused button would become the default one, and Enter would press it
        // instead of btExport.
        b->setAutoDefault(false);
        return b;
    };
    btExport = button("btExport", t.Export);
    btExport->setDefault(true);
    btStop = button("btStop", t.Stop);
    btStop->setEnabled(false);
    btClose = button("btClose", t.Close);

    auto* deck = new QFormLayout;
    deck->addRow(t.DeckName, edDeck);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {btExport, btStop, btClose})
        buttons->addWidget(b);
    auto* all = new QVBoxLayout(this);
    all->addWidget(group);
    all->addLayout(deck);
    all->addWidget(cbReverse);
    all->addWidget(cbSound);
    all->addWidget(lbVoice);
    all->addWidget(lbSummary);
    all->addWidget(PrBar);
    all->addLayout(buttons);
    // The window follows its layout's size, so it shrinks when the deck's boxes are hidden below.
    all->setSizeConstraint(QLayout::SetFixedSize);

    // The text file has neither sound nor cards.
    if (kind == Text) {
        cbReverse->hide();
        cbSound->hide();
        lbVoice->hide();
    } else {
        hasVoices_ = !TSpVoice::GetVoices().isEmpty();
        // Without voices the box is forced off; the destructor then leaves the remembered choice
        // alone, so it returns once a voice exists.
        cbSound->setChecked(hasVoices_ && lastChoices().Sound);
        lbVoice->setVisible(!hasVoices_);
    }

    // How many words each choice holds.
    if (!DM) {
        // -1 marks an unknown count: it is shown as 0, and updateEnabled keeps that choice
        // disabled.
        counts_.fill(-1);
        readError_ = SharedTexts.BaseNotConnected;
    } else if (!anki::CountScopes(*DM, set_, counts_, &readError_)) {
        counts_.fill(-1);
    }
    const auto count = [this](int i) { return QString::number(std::max(0, counts_[size_t(i)])); };
    rbScope[kSetChoice]->setText(t.ScopeSet.arg(count(kSetChoice)));
    for (int k = 1; k <= 3; ++k)
        rbScope[size_t(k)]->setText(t.ScopeTheme.arg(QString::number(k), count(k)));
    rbScope[kAllChoice]->setText(t.ScopeAll.arg(count(kAllChoice)));
    // An empty exercise set would leave the export disabled at the start, so with 0 words there
    // the whole dictionary is picked.
    const int first = counts_[kSetChoice] > 0 ? kSetChoice : kAllChoice;
    // Runs updateSummary through the toggled connection, which uses the labels, boxes, buttons and
    // counts_; all of them must be ready by here.
    rbScope[size_t(first)]->setChecked(true);

    connect(edDeck, &QLineEdit::textChanged, this, [this] { updateEnabled(); });
    connect(cbSound, &QCheckBox::toggled, this, [this] { updateSummary(); });
    connect(btExport, &QPushButton::clicked, this, [this] { chooseFile(); });
    // Only raises the flag; the window stays until the job has finished.
    connect(btStop, &QPushButton::clicked, this, [this] { stop_ = true; });
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
    if (OwnDrawLook)
        KillColors(this);
    updateSummary();
}

// Keeps the choices however the window was closed. A blank deck name does not replace the last
// good one, and the text window leaves the deck's boxes as they were, since it never showed them.
TfAnkiExport::~TfAnkiExport() {
    TLastChoices& last = lastChoices();
    if (!edDeck->text().trimmed().isEmpty())
        last.Deck = edDeck->text().trimmed();
    if (kind_ == Deck) {
        last.Reverse = cbReverse->isChecked();
        if (hasVoices_)
            last.Sound = cbSound->isChecked();
    }
}

// Choice 2 gives the collection with theme 2; kAllChoice leaves the scope as constructed.
anki::TExportScope TfAnkiExport::scopeOf(int choice) const {
    anki::TExportScope scope;
    if (choice == kSetChoice) {
        scope.Kind = anki::TExportScope::ExerciseSet;
        scope.Numbers = set_;
    } else if (choice < kAllChoice) {
        scope.Kind = anki::TExportScope::Collection;
        scope.Theme = choice;
    }
    return scope;
}

int TfAnkiExport::choice() const {
    for (int i = 0; i < int(rbScope.size()); ++i)
        if (rbScope[size_t(i)]->isChecked())
            return i;
    // Nothing is checked: updateSummary and updateEnabled test for this, while Scope falls back to
    // the exercise set.
    return -1;
}

anki::TExportScope TfAnkiExport::Scope() const {
    return scopeOf(std::max(choice(), kSetChoice));
}

// Reads a choice's notes once and answers from notes_ afterwards. A failed read is not kept, so
// the next call tries again, and its message waits in readError_ for the summary. The pointer
// leads into notes_ and must not be used after that slot is moved out.
const anki::TNotesRead* TfAnkiExport::notesOf(int choice) {
    std::optional<anki::TNotesRead>& notes = notes_[size_t(choice)];
    if (!notes && DM) {
        anki::TNotesRead read;
        QString error;
        if (anki::ReadExportNotes(*DM, scopeOf(choice), ScheduleSettings.Parameters(), read,
                                  &error))
            notes = std::move(read);
        else
            readError_ = error;
    }
    return notes ? &*notes : nullptr;
}

void TfAnkiExport::updateSummary() {
    const TAnkiExportTexts& t = AnkiExportTexts();
    const int chosen = choice();
    const anki::TNotesRead* read = chosen >= 0 ? notesOf(chosen) : nullptr;
    if (!read) {
        lbSummary->setText(t.ReadFailed.arg(readError_));
    } else if (read->Notes.isEmpty()) {
        lbSummary->setText(t.NoWords);
    } else {
        qint64 size = 0;
        if (kind_ == Text) {
            size = anki::EstimateTextBytes(read->Notes);
        } else {
            size = anki::EstimatePackageSize(read->Notes);
            if (cbSound->isChecked()) {
                // The package deflates the voice's WAV files to about 0.78 of their size
                // (24.2 MB of sound for 1,000 words made an 18.75 MB package).
                qint64 sound = 0;
                for (const TeWord& w : read->Words)
                    sound += anki::EstimateSoundBytes(w, ProgramSettings.sRate1);
                // Multiplying first matters in whole numbers, where 78 / 100 alone would be 0:
                // 1,000,000 bytes of sound add 780,000.
                size += sound * 78 / 100;
            }
        }
        const QString n = QString::number(read->Notes.size());
        lbSummary->setText(
            (kind_ == Text ? t.SummaryText : t.SummaryDeck).arg(n, AnkiSizeText(size)));
    }
    // The picked choice decides whether btExport is on, so every change of the summary ends here.
    updateEnabled();
}

void TfAnkiExport::updateEnabled() {
    for (size_t i = 0; i < rbScope.size(); ++i)
        rbScope[i]->setEnabled(!locked_ && counts_[i] > 0);
    edDeck->setEnabled(!locked_);
    cbReverse->setEnabled(!locked_);
    cbSound->setEnabled(!locked_ && hasVoices_);
    // A checked button may stand for an empty choice, as when all counts are 0 and the whole
    // dictionary was picked; the count then keeps the export off.
    const int words = choice() >= 0 ? counts_[size_t(choice())] : 0;
    btExport->setEnabled(!locked_ && words > 0 && !edDeck->text().trimmed().isEmpty());
    btClose->setEnabled(!locked_);
    btStop->setEnabled(locked_);
}

// Locking sets a flag rather than counting, so locking twice is harmless and one unlock undoes
// both.
void TfAnkiExport::LockControls() {
    locked_ = true;
    updateEnabled();
}

void TfAnkiExport::UnlockControls() {
    locked_ = false;
    updateEnabled();
}

void TfAnkiExport::chooseFile() {
    if (runningJobs_ > 0 || !btExport->isEnabled())
        return;
    const TAnkiExportTexts& t = AnkiExportTexts();
    TFileDialog& dialog = fileDialog(kind_);
    const bool deck = kind_ == Deck;
    dialog.filter = (deck ? t.DeckFilter : t.TextFilter) +
                    (deck ? QStringLiteral("|*.apkg") : QStringLiteral("|*.txt"));
    // The folder answered last time, the deck's name.
    const QString name =
        fileNameOf(edDeck->text()) + (deck ? QStringLiteral(".apkg") : QStringLiteral(".txt"));
    // After an answer of "D:/decks/Old.apkg" the deck "Verbs" is offered as "D:/decks/Verbs.apkg";
    // before the first answer only the bare name is given.
    dialog.FileName =
        dialog.FileName.isEmpty() ? name : QFileInfo(dialog.FileName).absoluteDir().filePath(name);
    if (dialog.Execute(this))
        StartExport(dialog.FileName);
}

void TfAnkiExport::StartExport(const QString& fileName) {
    // Checked here again for a caller that does not come through chooseFile.
    if (runningJobs_ > 0)
        return;
    TAnkiExportRequest request;
    request.FileName = fileName;
    request.Scope = Scope();
    request.Options.DeckName = edDeck->text().trimmed();
    request.Options.Now = QDateTime::currentMSecsSinceEpoch();
    request.Text = kind_ == Text;
    // The hidden boxes of the text window can still be checked, cbReverse from the remembered
    // choice, so the kind has to be tested too.
    request.Options.Reverse = !request.Text && cbReverse->isChecked();
    request.Sound = !request.Text && cbSound->isChecked();
    // The English voice of the settings, at its rate; its loudness is Anki's to set.
    const TProgramSettings& p = ProgramSettings;
    // The setting counts voices from 1 and the request from 0: 3 becomes 2, and 0 or less becomes
    // -1.
    request.Voice.Voice = p.languageFirst > 0 ? p.languageFirst - 1 : -1;
    request.Voice.Rate = p.sRate1;
    request.Parameters = ScheduleSettings.Parameters();
    // The notes the size was told from are the ones written: the window is modal, so
    // the base has not changed since.
    if (const int chosen = std::max(choice(), kSetChoice); notes_[size_t(chosen)])
        request.Notes = std::move(notes_[size_t(chosen)]);
    // Cleared before the launch, so that a stop pressed once the job runs is not wiped out.
    stop_ = false;
    // The job takes the controls at its start; until then nothing may start another.
    LockControls();
    // The job works with this window as its host, so the window has to outlive it; closeEvent and
    // reject see to that through runningJobs_.
    TJob* job = TJob::Launch<TAnkiExportJob>(this, std::move(request));
    ++runningJobs_;
    // With this as the context the lambda runs in the window's thread. The signal does not tell
    // success from failure, so the window closes after a stopped or failed job as well.
    connect(job, &QThread::finished, this, [this] {
        --runningJobs_;
        accept();
    });
}

// Covers the title bar's close button; Escape and btClose arrive at reject, which needs the same
// check.
void TfAnkiExport::closeEvent(QCloseEvent* e) {
    if (runningJobs_ > 0)
        e->ignore();
    else
        QDialog::closeEvent(e);
}

void TfAnkiExport::reject() {
    if (runningJobs_ == 0)
        QDialog::reject();
}
