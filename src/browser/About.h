// The About window: product, version, author, home page and where the starter words
// come from.
#pragma once

#include <QDialog>
#include <QLabel>

// What the About window tells about the product.
inline constexpr char kProductName[] = "Lexaro";
inline constexpr char kProductVersion[] = "1.2.2";
inline constexpr char kProductAuthor[] = "The Lexaro project";
// The product has no home page: its page row says what the program is instead.
inline constexpr char kProductPage[] = ""; // an address without a scheme, when there is one
inline constexpr char kProductDescription[] =
    "A desktop program for learning the words of a foreign language";

// The data the starter word base is made from, with their licences; the CEFR-J list
// asks to be cited, Octanove's is CC BY-SA 4.0.
inline constexpr char kStarterWordsCredit[] =
    "V. K. Mueller's English-Russian Dictionary (GPL-2+); SUBTLEXus word frequencies "
    "(ISC); levels: The CEFR-J Wordlist 1.5, Yukio Tono, TUFS (cited by its terms); "
    "Octanove Vocabulary Profile C1/C2 1.0, Octanove Labs (CC BY-SA 4.0)";

class QFrame;
class QPushButton;

// A label that looks like a link and reports a click on it; as a plain label it
// does neither.
class TLinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLinkLabel(const QString& text, QWidget* parent = nullptr, bool isLink = true);

signals:
    void Clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool isLink_;
};

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* owner = nullptr);

    // Shows the window modally over owner until it is closed.
    static void Execute(QWidget* owner);

    QFrame* Panel1;
    QLabel* lbProductName;
    QLabel* lbVersion;
    QLabel* lbAuthor;
    QLabel* lbPage;
    QLabel* lbWords;
    QLabel* Words;
    QLabel* ProductName;
    QLabel* Version;
    QLabel* Author;
    TLinkLabel* lnkPage;
    QPushButton* btOk;

private:
    void lnkPageClick();
};
