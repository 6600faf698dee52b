// The trainer page: flash cards of the exercise, moved through with the arrow keys,
// each side shown and spoken with the voice of its language.
#pragma once

#include "uPageFrame.h"

#include <QObject>
#include <QString>

#include <functional>

class QFrame;
class QLabel;
class QTimer;
class QToolButton;
class TSpeechHost;

// The two lines and the spoken text of the studied-word side of a set row.
struct TStudiedSide {
    QString wordLine;
    QString transkLine;
    QString wordForVoice;
};
struct TSetRowTexts {
    QString word, verb2, verb3, transk, transk2, transk3, translated;
};
// sep is " | " for the first side, "; " when the studied word is the second side.
TStudiedSide ComposeStudiedSide(const TSetRowTexts& row, const QString& sep);

// Lines a text takes in a width, filled greedily at blanks; measure gives a text's width.
int CountWrappedLines(int width, const QString& text,
                      const std::function<int(const QString&)>& measure);

struct TLabelBox {
    int left, top, width, height;
    bool operator==(const TLabelBox&) const = default;
};
// The word and transcription labels for a panel size, text heights and line counts.
void FitWordLayout(int panelWidth, int panelHeight, int wordTextHeight, int wordLines,
                   int transkTextHeight, int transkLines, TLabelBox& word, TLabelBox& transk);
// The welcome label: width first (it decides the lines), then the rest.
int WelcomeWidth(int panelWidth);
TLabelBox WelcomeLayout(int panelWidth, int panelHeight, int textHeight, int lines);

// The trainer page's widgets, made by the main window.
struct TTrainerWidgets {
    QFrame* playPanel = nullptr;
    QLabel *lbWord = nullptr, *lbTranskr = nullptr, *lbWelcome = nullptr;
    QTimer* DelayTimer = nullptr;
    QToolButton *tbtSequence = nullptr, *tbtAudio1 = nullptr, *tbtAudio2 = nullptr;
};

// What the trainer page needs of the main window besides the frame.
class TTrainerHost : public virtual TPageFrame {
public:
    virtual TTrainerWidgets TrainerWidgets() = 0;
    virtual TSpeechHost* Speech() = 0;
    // The word filter as the settings encode it (1, 2, 3).
    virtual int WordStatusFilter() const = 0;
    // What the settings dialog's "Ok" applies.
    virtual void ApplyTrainerLook() = 0;
    virtual void ApplyLanguage(int language) = 0;
    virtual void ApplySearchLanguage() = 0;
    // The base's settings changed: connect again as they say.
    virtual void ReconnectBase() = 0;
};

class TTrainerPage : public QObject {
    Q_OBJECT
public:
    explicit TTrainerPage(TTrainerHost* host);

    uint16_t language = 0; // 1 studied side shown, 2 translation, 0 none yet
    QString WordForVoice;
    int DelayPool = 0;

    void ShowFirstSide();
    void FitWordLabels();
    void LayoutWelcomeLabel();
    void SpeakWord(const QString& text, bool oneTime = false);
    void SpeakWordOnce(const QString& text);
    void DelayTimerTick();

    // Starts the speech job; tests replace it to hear what would be said.
    std::function<void(quint16 voice, quint16 volume, int rate, const QString& text)> StartSpeech;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showWordLabels();
    void composeFirst(bool firstSideCommand);
    void composeStudied(const QString& sep);
    void composeTranslation();
    void showSide(bool studied, const QString& sep);
    void move(bool forward);
    bool excluded() const;
    QString textToSpeak() const;
    void offer(const QString& text, bool oneTime);
    TSetRowTexts currentRow() const;
    void followSetRow();

    TTrainerHost* host_;
    TMainActions& a_;
    TMainState& s_;
    const TTrainerWidgets w_;
    bool moving_ = false;
};

void InstallTrainer(TTrainerHost* host);
