#include "uTrainer.h"

#include "platform/dataset/DataSetModel.h"
#include "store/uDM.h"
#include "uControls.h"
#include "uGlobals.h"
#include "uSettings.h"
#include "uSpeechThread.h"
#include "uWordSet.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

// ---------------------------------------------------------------- pure parts

TStudiedSide ComposeStudiedSide(const TSetRowTexts& row, const QString& sep) {
    // Forms in brackets after the word; a third form without a second keeps the
    // bracket's place empty, as the printed card writes it.
    const auto forms = [&sep](const QString& first, const QString& second, const QString& third,
                              const QString& lonelyClose) {
        QString line = first;
        if (!second.isEmpty()) {
            line += QStringLiteral(" (") + second;
            line += third.isEmpty() ? lonelyClose : sep + third + QLatin1Char(')');
        } else if (!third.isEmpty()) {
            line += QStringLiteral(" ( ") + sep + third + QLatin1Char(')');
        }
        return line;
    };
    TStudiedSide s;
    s.wordLine = forms(row.word, row.verb2, row.verb3, QStringLiteral(" )"));
    const QString transk = forms(row.transk, row.transk2, row.transk3, QStringLiteral(")"));
    s.transkLine = transk.isEmpty() ? QString() : QLatin1Char('[') + transk + QLatin1Char(']');
    s.wordForVoice = row.word;
    if (!row.verb2.isEmpty())
        s.wordForVoice += QStringLiteral(", ") + row.verb2;
    if (!row.verb3.isEmpty())
        s.wordForVoice += QStringLiteral(", ") + row.verb3;
    return s;
}

int CountWrappedLines(int width, const QString& text,
                      const std::function<int(const QString&)>& measure) {
    if (text.isEmpty() || !text.contains(QLatin1Char(' ')))
        return 1;
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return 1;
    int lines = 1;
    QString line = words[0];
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString joined = line + QLatin1Char(' ') + words[i];
        const bool last = i == words.size() - 1;
        const bool fits = last ? measure(joined) <= width : measure(joined) < width;
        if (fits) {
            line = joined;
        } else {
            ++lines;
            line = words[i];
        }
    }
    return lines;
}

void FitWordLayout(int panelWidth, int panelHeight, int wordTextHeight, int wordLines,
                   int transkTextHeight, int transkLines, TLabelBox& word, TLabelBox& transk) {
    word.left = 10;
    word.width = panelWidth - 20;
    word.height = wordTextHeight * wordLines;
    transk.height = transkTextHeight * transkLines;
    word.top = RoundHalfEven((panelHeight - word.height - transk.height - 5) / 2.0);
    transk.left = word.left;
    transk.width = word.width;
    transk.top = word.top + word.height + 1;
}

int WelcomeWidth(int panelWidth) {
    return std::min(panelWidth - 100, 1000);
}

TLabelBox WelcomeLayout(int panelWidth, int panelHeight, int textHeight, int lines) {
    TLabelBox b{};
    b.width = WelcomeWidth(panelWidth);
    b.height = RoundHalfEven((lines * 0.5 + 1) * textHeight);
    b.left = 10 + RoundHalfEven((panelWidth - b.width) / 2.0);
    b.top = std::max(RoundHalfEven((panelHeight - b.height) / 2.0), 20);
    return b;
}

// ---------------------------------------------------------------- the page

TTrainerPage::TTrainerPage(TTrainerHost* host)
    : QObject(host->HostWindow()), host_(host), a_(host->Commands()), s_(host->State()),
      w_(host->TrainerWidgets()) {
    setObjectName(QStringLiteral("TrainerPage"));
    host_->AdoptPage(this);
    StartSpeech = [speech = host->Speech()](quint16 voice, quint16 volume, int rate,
                                            const QString& text) {
        TSpeechThread::Start(speech, voice, volume, rate, text);
    };
    connect(a_.actFirstWord, &QAction::triggered, this, [this] { composeFirst(true); });
    connect(a_.actSecondWord, &QAction::triggered, this, [this] { composeFirst(false); });
    connect(a_.actNextWord, &QAction::triggered, this, [this] { move(true); });
    connect(a_.actPrevWord, &QAction::triggered, this, [this] { move(false); });
    connect(a_.actPlaySoundOneTime, &QAction::triggered, this, [this] {
        const QString text = textToSpeak();
        if (s_.SpeechOn)
            s_.NextWord = {text, true};
        else
            SpeakWordOnce(text);
    });
    connect(w_.DelayTimer, &QTimer::timeout, this, &TTrainerPage::DelayTimerTick);
    host_->Hooks().OnDoNext = [this] {
        const TNextWord next = s_.NextWord;
        s_.NextWord.Word.clear();
        SpeakWord(next.Word, next.OneTime);
    };
    host_->Hooks().OnLayoutWelcome = [this] { LayoutWelcomeLabel(); };
    w_.playPanel->installEventFilter(this);
    if (auto* setPage = host_->HostWindow()->findChild<TWordSetPage*>())
        connect(setPage->Model(), &TDataSetModel::CurrentChanged, this,
                &TTrainerPage::followSetRow);
}

// The set's commands act on its current row, so a card on screen always shows that
// row: after a removal, a clearing, a load or a choice in the set's grid.
void TTrainerPage::followSetRow() {
    if (moving_ || language == 0 || !w_.lbWelcome->isHidden())
        return;
    if (DM->SetEmpty()) {
        w_.lbWord->clear();
        w_.lbTranskr->clear();
        s_.CurrentWordN = -1;
        language = 0;
        return;
    }
    if (DM->cdsSetWords.FieldValue(QStringLiteral("N")).toInt() != s_.CurrentWordN)
        ShowFirstSide();
}

bool TTrainerPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == w_.playPanel && event->type() == QEvent::Resize) {
        FitWordLabels();
        LayoutWelcomeLabel();
    }
    return QObject::eventFilter(watched, event);
}

TSetRowTexts TTrainerPage::currentRow() const {
    const TClientDataSet& set = DM->cdsSetWords;
    const auto text = [&set](const char* f) {
        return set.AsString(set.RecNo(), set.FieldIndex(QLatin1String(f)));
    };
    return {text("word"),    text("verb2"),   text("verb3"),     text("transk"),
            text("transk2"), text("transk3"), text("translated")};
}

void TTrainerPage::composeStudied(const QString& sep) {
    language = 1;
    s_.CurrentWordN = DM->cdsSetWords.FieldValue(QStringLiteral("N")).toInt();
    const TStudiedSide side = ComposeStudiedSide(currentRow(), sep);
    w_.lbWord->setText(side.wordLine);
    w_.lbTranskr->setText(side.transkLine);
    WordForVoice = side.wordForVoice;
}

void TTrainerPage::composeTranslation() {
    language = 2;
    w_.lbTranskr->clear();
    s_.CurrentWordN = DM->cdsSetWords.FieldValue(QStringLiteral("N")).toInt();
    w_.lbWord->setText(currentRow().translated);
}

void TTrainerPage::ShowFirstSide() {
    if (w_.tbtSequence->isChecked())
        composeTranslation();
    else
        composeStudied(QStringLiteral(" | "));
    FitWordLabels();
    ProgramSettings.DSetE = s_.CurrentWordN;
}

void TTrainerPage::showWordLabels() {
    w_.lbWelcome->hide();
    w_.lbWord->show();
    w_.lbTranskr->show();
}

void TTrainerPage::composeFirst(bool firstSideCommand) {
    if (DM->SetEmpty())
        return;
    showWordLabels();
    // The studied word is the first side unless the sequence is reversed.
    const bool studied = firstSideCommand != w_.tbtSequence->isChecked();
    if (studied)
        composeStudied(firstSideCommand ? QStringLiteral(" | ") : QStringLiteral("; "));
    else
        composeTranslation();
    offer(studied ? WordForVoice : currentRow().translated, false);
    FitWordLabels();
}

bool TTrainerPage::excluded() const {
    const bool learned = DM->cdsSetWords.FieldValue(QStringLiteral("hidden")).toInt() == 1;
    switch (host_->WordStatusFilter()) {
    case 1:
        return learned;
    case 2:
        return !learned;
    default:
        return false;
    }
}

void TTrainerPage::move(bool forward) {
    TClientDataSet& set = DM->cdsSetWords;
    if (DM->SetEmpty())
        return;
    showWordLabels();
    const int count = set.RecordCount();
    const auto step = [&] {
        set.SetRecNo(((set.RecNo() + (forward ? 1 : -1)) % count + count) % count);
    };
    moving_ = true; // the card follows below
    set.DisableControls();
    step();
    for (int counter = 0; counter < count - 1 && excluded(); ++counter)
        step();
    set.EnableControls();
    moving_ = false;
    ShowFirstSide();
    DelayPool = 10;
    if (!w_.DelayTimer->isActive())
        w_.DelayTimer->start();
}

QString TTrainerPage::textToSpeak() const {
    if (language == 1)
        return WordForVoice;
    if (language == 2)
        return currentRow().translated;
    return QString();
}

void TTrainerPage::offer(const QString& text, bool oneTime) {
    if (s_.SpeechOn)
        s_.NextWord = {text, oneTime};
    else
        SpeakWord(text, oneTime);
}

void TTrainerPage::DelayTimerTick() {
    DelayPool -= 2;
    if (DelayPool > 0)
        return;
    w_.DelayTimer->stop();
    offer(textToSpeak(), false);
}

void TTrainerPage::SpeakWord(const QString& text, bool oneTime) {
    if (text.isEmpty())
        return;
    if (oneTime) {
        SpeakWordOnce(text);
        return;
    }
    const bool first = language == 1 && w_.tbtAudio1->isChecked();
    const bool second = language == 2 && w_.tbtAudio2->isChecked();
    if (first || second)
        SpeakWordOnce(text);
}

void TTrainerPage::SpeakWordOnce(const QString& text) {
    if (text.isEmpty() || !StartSpeech)
        return;
    const TProgramSettings& p = ProgramSettings;
    if (language == 1 && p.languageFirst > 0)
        StartSpeech(p.languageFirst - 1, p.sVolume1, p.sRate1, text);
    else if (language == 2 && p.languageSecond > 0)
        StartSpeech(p.languageSecond - 1, p.sVolume2, p.sRate2, text);
}

// ---------------------------------------------------------------- label fitting

namespace {
int textHeight(const QFont& f) {
    return QFontMetrics(f).height();
}
} // namespace

void TTrainerPage::FitWordLabels() {
    QFrame* panel = w_.playPanel;
    QLabel* word = w_.lbWord;
    QLabel* transk = w_.lbTranskr;
    const QFontMetrics measureFont(word->font());
    const auto measure = [&measureFont](const QString& t) {
        return measureFont.horizontalAdvance(t);
    };
    TLabelBox w{}, t{};
    const int wordWidth = panel->width() - 20;
    FitWordLayout(panel->width(), panel->height(), textHeight(word->font()),
                  CountWrappedLines(wordWidth, word->text(), measure), textHeight(transk->font()),
                  CountWrappedLines(transk->width(), transk->text(), measure), w, t);
    word->setGeometry(w.left, w.top, w.width, w.height);
    transk->setGeometry(t.left, t.top, t.width, t.height);
}

void TTrainerPage::LayoutWelcomeLabel() {
    QFrame* panel = w_.playPanel;
    QLabel* welcome = w_.lbWelcome;
    welcome->setContentsMargins(0, 0, 0, 0);
    const QFontMetrics measureFont(w_.lbWord->font());
    const int lines = CountWrappedLines(
        WelcomeWidth(panel->width()), welcome->text(),
        [&measureFont](const QString& t) { return measureFont.horizontalAdvance(t); });
    const TLabelBox b =
        WelcomeLayout(panel->width(), panel->height(), textHeight(welcome->font()), lines);
    welcome->setGeometry(b.left, b.top, b.width, b.height);
}

void InstallTrainer(TTrainerHost* host) {
    auto* trainer = new TTrainerPage(host);
    // The settings dialog: "Ok" applies the look, the labels, the language, the
    // notice and the search window's language, in this order.
    const auto edit = [host, trainer](int page) {
        bool baseChanged = false;
        if (!EditSettings(host->HostWindow(), page, ProgramSettings, &baseChanged))
            return;
        host->ApplyTrainerLook();
        trainer->FitWordLabels();
        host->ApplyLanguage(ProgramSettings.Language);
        trainer->LayoutWelcomeLabel();
        host->ApplySearchLanguage();
        if (host->Hooks().OnSettingsApplied)
            host->Hooks().OnSettingsApplied();
        if (baseChanged)
            host->ReconnectBase();
    };
    QObject::connect(host->Commands().actSettings, &QAction::triggered, trainer,
                     [edit] { edit(0); });
    QObject::connect(host->Commands().actSpeechSettings, &QAction::triggered, trainer,
                     [edit] { edit(1); });
}
