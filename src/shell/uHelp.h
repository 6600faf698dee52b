// The help file in a window of the program: it needs no web browser.
#pragma once

#include <QByteArrayView>
#include <QTextBrowser>
#include <QWidget>

// What the help window lays out: far above the shipped help (some 60 KB, about 400
// table cells, tables not nested) and far below what keeps the text engine busy for
// long, since laying out a nested table costs about twice its inner tables.
struct THelpBounds {
    static constexpr qsizetype kBytes = 512 * 1024;
    static constexpr int kDepth = 100;    // elements inside one another
    static constexpr int kTableDepth = 3; // tables inside one another
    static constexpr int kTableCells = 4000;
};
// True when an HTML page keeps within THelpBounds.
bool HelpPageFits(QByteArrayView html);

// The help's pages: a local page beyond the bounds is not laid out; the window
// says it is damaged instead.
class THelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    using QTextBrowser::QTextBrowser;
    QVariant loadResource(int type, const QUrl& name) override;
};

// Links inside the help are followed in the window; links to the web go to the
// desktop's browser. One window per owner, hidden when closed and shown again.
class THelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit THelpWindow(QWidget* owner);

    // Shows fileName in owner's help window, made on first use. A help file that
    // cannot be read or is damaged opens no window; the message says why.
    static THelpWindow* ShowHelp(QWidget* owner, const QString& fileName);

    QTextBrowser* Browser;

private:
    void showTitle();
};
