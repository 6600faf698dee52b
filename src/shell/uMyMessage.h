// The program's own message windows: information, yes/no confirmation and "done".
#pragma once

#include <QDialog>

class QLabel;
class TColorButton;
class QPushButton;
class QScrollArea;
class QFontMetrics;

// Window geometry of the information window for a label of the given size.
struct TMessageLayout {
    int width, height; // the whole window
    int labelLeft;
    int buttonLeft, buttonTop;
};
TMessageLayout MessageLayout(int labelWidth, int labelHeight);

struct TConfirmLayout {
    int width; // the whole window; the height stays as designed
    int labelLeft;
    int yesLeft, noLeft;
};
TConfirmLayout ConfirmLayout(int labelWidth);

// The size of a label showing all of text: a single line as wide as its text while
// it fits maxWidth; anything longer or of several lines wrapped at maxWidth (a word
// wider than that keeps its width).
QSize MessageTextSize(const QFontMetrics& fm, const QString& text, int maxWidth);

// The window frame the layout sizes include (borders and caption of a dialog).
inline constexpr int kFrameWidth = 6;
inline constexpr int kFrameHeight = 18;

class TfMyMessage : public QDialog {
    Q_OBJECT
public:
    TfMyMessage(QWidget* owner, const QString& text);
    QLabel* Label1;
    TColorButton* btOk;
    QScrollArea* TextArea = nullptr; // holds Label1 when the text is larger than the screen
};

class TfMyMessageDlg : public QDialog {
    Q_OBJECT
public:
    TfMyMessageDlg(QWidget* owner, const QString& text);
    QLabel* Label1;
    QPushButton* btYes;
    QPushButton* btNo;
    QScrollArea* TextArea = nullptr; // holds Label1 when the text is larger than the screen
};

class TfDone : public QDialog {
    Q_OBJECT
public:
    explicit TfDone(QWidget* owner);
    QLabel* Label1;
    TColorButton* btOk;
};

void ShowMyMessage(QWidget* owner, const QString& text);
// Which answer Enter gives: No where saying Yes by mistake would cost the learner.
enum class TDefaultAnswer { Yes, No };
bool MyMessageDlg(QWidget* owner, const QString& text, TDefaultAnswer answer = TDefaultAnswer::Yes);
void ShowMyDone(QWidget* owner);

class TDM;
enum class TBaseFault;
// The user's sentence for why the word base cannot be used.
QString BaseFaultSentence(TBaseFault fault);
// A store failure as the user reads it: the sentence first when the engine's text
// tells what is wrong with the base, then the text itself.
QString ExplainStoreFailure(const QString& message);
// The store's messages go to the information window on the main thread, from
// whatever thread the store runs on, explained as above.
void RouteStoreMessages(TDM& dm, QWidget* owner);

// The font every message window uses ("Tahoma" 8 points).
QFont MessageFont();
