// The trainer page: flash cards of the exercise, moved through with the arrow keys,
// each side shown and spoken with the voice of its language.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class TfMain;
class QLabel;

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

class TTrainerPage : public QObject {
    Q_OBJECT
public:
    explicit TTrainerPage(TfMain* main);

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

    TfMain* main_;
    bool moving_ = false;
};

void InstallTrainer(TfMain* main);
