/*
 * Shows which share of the dictionary's counted words the learner already knows, and a table of
 * words that would add to it. Refresh reads the dictionary and the known words into coverage_, or
 * puts a reason into error_, and fill turns these fields into label texts and table rows. The
 * constructor and ApplyTexts go through fill as well, so the section can be redrawn without
 * reading anything again. The dictionary passed to Refresh is kept by address and must outlive
 * every later redraw.
 */
#include "uCoverageView.h"

#include "store/uDM.h"
#include "uDictionaryTexts.h"
#include "uGlobals.h"
#include "uLanguage.h"
#include "uMyMessage.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

TCoverageView::TCoverageView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CoverageView"));
    Title = new QLabel(this);
    Title->setObjectName(QStringLiteral("CoverageTitle"));
    QFont bold = Title->font();
    bold.setBold(true);
    Title->setFont(bold);
    Share = new QLabel(this);
    Share->setObjectName(QStringLiteral("CoverageShare"));
    Share->setWordWrap(true);
    Share->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Explanation = new QLabel(this);
    Explanation->setObjectName(QStringLiteral("CoverageExplanation"));
    Explanation->setWordWrap(true);
    Explanation->setForegroundRole(QPalette::PlaceholderText);
    GainsTitle = new QLabel(this);
    GainsTitle->setObjectName(QStringLiteral("CoverageGainsTitle"));
    Gains = new QTableWidget(0, 4, this);
    Gains->setObjectName(QStringLiteral("CoverageGains"));
    Gains->horizontalHeader()->hide();
    Gains->verticalHeader()->hide();
    Gains->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Gains->setSelectionMode(QAbstractItemView::NoSelection);
    Gains->setShowGrid(false);
    Gains->setWordWrap(false); // a long translation is cut, the rows stay one line
    // The table scrolls: the charts below keep their room.
    Gains->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    Gains->setMinimumHeight(60);
    Gains->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    Gains->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    Gains->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    Gains->horizontalHeader()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 0, 0);
    layout->addWidget(Title);
    layout->addWidget(Share);
    layout->addWidget(Explanation);
    layout->addWidget(GainsTitle);
    layout->addWidget(Gains, 1);
    ApplyTexts();
}

// The base is read only once the dictionary is found open. Both failures empty coverage_ and still
// call fill, so the figures of an earlier successful read do not stay beside the error text.
bool TCoverageView::Refresh(TDM& dm, const TDictionary& dict) {
    dict_ = &dict;
    error_.clear();
    if (!dict.IsOpen()) {
        error_ = DictionaryTexts().Unavailable.arg(ProgramDictionaryError());
        coverage_ = {};
        fill();
        return false;
    }
    QStringList known;
    QString error;
    if (!dm.ReadKnownWords(known, &error)) {
        error_ = ExplainStoreFailure(error);
        coverage_ = {};
        fill();
        return false;
    }
    coverage_ = CoverageOf(dict, known);
    fill();
    return true;
}

void TCoverageView::ApplyTexts() {
    fill();
}

void TCoverageView::fill() {
    const TDictionaryTexts& t = DictionaryTexts();
    Title->setText(t.CoverageTitle);
    Explanation->setText(t.CoverageHelp);
    GainsTitle->setText(t.CoverageTop);
    const QLocale loc = InterfaceLocale(ProgramSettings.Language);
    if (!error_.isEmpty())
        Share->setText(error_);
    else if (coverage_.knownHeadwords == 0)
        Share->setText(t.CoverageNone);
    else
        Share->setText(t.Coverage.arg(loc.toString(coverage_.Percent(), 'f', 1)));
    // Before the first Refresh dict_ is null, so the table stays hidden and its heading empty.
    // With a dictionary, no error and no gains, the heading says instead that nothing is left to
    // learn.
    const bool gains = error_.isEmpty() && dict_ && !coverage_.gains.isEmpty();
    GainsTitle->setText(gains                       ? t.CoverageTop
                        : error_.isEmpty() && dict_ ? t.CoverageAllKnown
                                                    : QString());
    Gains->setVisible(gains);
    // Old rows are dropped before the early return, so a hidden table keeps no buttons for words
    // of an earlier read.
    Gains->setRowCount(0);
    if (!gains)
        return;
    Gains->setRowCount(int(coverage_.gains.size()));
    for (int row = 0; row < coverage_.gains.size(); ++row) {
        const TDictEntry e = dict_->Entry(coverage_.gains[row]);
        // A word counted 50 times in a total of 20000 adds 0.25 percent. A total of zero gives 0
        // instead of a division by zero.
        const double adds =
            coverage_.total > 0 ? 100.0 * double(e.count) / double(coverage_.total) : 0.0;
        Gains->setItem(row, 0, new QTableWidgetItem(e.word.word));
        Gains->setItem(row, 1, new QTableWidgetItem(e.word.translated));
        auto* share = new QTableWidgetItem(t.CoverageGain.arg(loc.toString(adds, 'f', 2)));
        share->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Gains->setItem(row, 2, share);
        auto* add = new QPushButton(t.CoverageAdd);
        add->setObjectName(QStringLiteral("CoverageAdd%1").arg(row));
        // The state is taken when the row is made: OnAdd has to be set before the fill, or the
        // buttons stay disabled until the next one.
        add->setEnabled(bool(OnAdd));
        // The entry is captured by value, because e ends with this pass of the loop while the
        // button lives on. OnAdd is tested again at the click, as it may have been cleared since
        // the row was made.
        connect(add, &QPushButton::clicked, this, [this, e] {
            if (!OnAdd)
                return;
            const QString said = OnAdd(e);
            if (!said.isEmpty())
                ShowMyMessage(window(), said);
        });
        Gains->setCellWidget(row, 3, add);
    }
    Gains->resizeRowsToContents();
}
