// Pasting a long one-line statement into the SQL page's editor, a text of 165 KB and
// one four times as long: the time must follow the text's length (about x4), never
// its square. Two runs without a place to break a line (letters only; digits and
// commas) against the baseline of the same run, a text of the same length with
// blanks; and, on the shorter text, the editor's plain Qt base for comparison.
#include "uControls.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QPlainTextEdit>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

QString text(const QString& piece, qsizetype size) {
    QString s = QStringLiteral("select * from words where word in (");
    while (s.size() < size)
        s += piece;
    return s + QStringLiteral(")");
}

// From the paste to the text laid out and drawn, with the cursor at its end.
double pasteMs(QPlainTextEdit& edit, const QString& s) {
    edit.clear();
    QApplication::processEvents();
    QApplication::clipboard()->setText(s);
    QElapsedTimer t;
    t.start();
    edit.paste();
    edit.moveCursor(QTextCursor::End);
    QApplication::processEvents();
    edit.viewport()->repaint();
    const double ms = t.nsecsElapsed() / 1e6;
    if (edit.document()->characterCount() != s.size() + 1)
        std::printf("  (the text did not arrive whole)\n");
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto shown = [](QPlainTextEdit* e) {
        QFont f(QStringLiteral("Tahoma"));
        f.setPixelSize(16);
        e->setFont(f);
        e->resize(950, 370);
        e->show();
        return std::unique_ptr<QPlainTextEdit>(e);
    };
    const auto ours = shown(new TStatementEdit(0));
    const qsizetype small = 165'000, large = 4 * small;
    struct TCase {
        const char* name;
        QString piece;
    };
    const TCase cases[] = {{"with blanks (baseline)", QStringLiteral("'abcdefgh' or ")},
                           {"letters, no break", QStringLiteral("abcdefgh")},
                           {"digits and commas", QStringLiteral("12345,")}};
    std::printf("paste into the SQL page's editor, ms: %8s %8s %6s\n", "165 KB", "660 KB", "ratio");
    for (const TCase& c : cases) {
        const double a = pasteMs(*ours, text(c.piece, small));
        const double b = pasteMs(*ours, text(c.piece, large));
        std::printf("  %-34s %8.0f %8.0f %6.1f\n", c.name, a, b, b / a);
    }
    const auto plain = shown(new QPlainTextEdit);
    std::printf("  %-34s %8.0f %8s\n", "plain editor, letters, no break",
                pasteMs(*plain, text(cases[1].piece, small)), "-");
    return 0;
}
