// The help file in a window of the program: it needs no web browser.
#pragma once

#include <QWidget>

class QTextBrowser;

// Links inside the help are followed in the window; links to the web go to the
// desktop's browser. One window per owner, hidden when closed and shown again.
class THelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit THelpWindow(QWidget* owner);

    // Shows fileName in owner's help window, made on first use.
    static THelpWindow* ShowHelp(QWidget* owner, const QString& fileName);

    QTextBrowser* Browser;

private:
    void showTitle();
};
