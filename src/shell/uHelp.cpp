/*
 * Shows local HTML help pages in a window of the program, once they prove small and shallow enough
 * to lay out. ShowHelp checks the first page and reports a failure in a message; a good page goes
 * to the browser, whose loadResource reads and checks it again, as it does local pages reached by
 * links. Both use readHelpPage, which hands the bytes to HelpPageFits. A failure in loadResource
 * becomes the text of the page itself.
 */
#include "uHelp.h"

#include "uGlobals.h"
#include "uMyMessage.h"
#include "uSettingsFile.h"

#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {

// Elements without an end tag, or whose end tag may be left out: they do not nest.
bool nests(QByteArrayView name) {
    static constexpr std::array<const char*, 30> kFlat = {
        "area",   "base",     "br",    "col",    "embed", "hr",      "img",   "input",
        "link",   "meta",     "param", "source", "track", "wbr",     "p",     "li",
        "dt",     "dd",       "tr",    "td",     "th",    "thead",   "tbody", "tfoot",
        "option", "colgroup", "html",  "head",   "body",  "optgroup"};
    for (const char* f : kFlat)
        if (name.compare(QByteArrayView(f), Qt::CaseInsensitive) == 0)
            return false;
    return true;
}

bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Reads a help page within the bounds: false with the reason when it cannot be read,
// true with fits false when it is damaged.
bool readHelpPage(const QString& fileName, QByteArray& html, bool& fits, QString& error) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        error = f.errorString();
        return false;
    }
    // One byte more than the bounds tell a page that is too large.
    html = f.read(THelpBounds::kBytes + 1);
    // An empty result can mean an empty file or a failed read, so the file's error state decides.
    if (f.error() != QFileDevice::NoError) {
        error = f.errorString();
        return false;
    }
    fits = HelpPageFits(html);
    return true;
}

QString damagedText(const QString& fileName) {
    return SharedTexts.HelpDamaged.arg(QDir::toNativeSeparators(fileName));
}

} // namespace

// One pass over the tags, building no tree: end tags are counted, not matched by name. For a div
// holding a p and a table with one td, div makes depth 1, table makes depth 2 and tables 1, td
// makes cells 1, and p adds nothing.
bool HelpPageFits(QByteArrayView html) {
    if (html.size() > THelpBounds::kBytes)
        return false;
    int depth = 0, tables = 0, cells = 0;
    const qsizetype n = html.size();
    for (qsizetype i = html.indexOf('<'); i >= 0 && i < n; i = html.indexOf('<', i)) {
        if (html.sliced(i).startsWith("<!--")) {
            const qsizetype end = html.indexOf("-->", i + 4);
            if (end < 0)
                break;
            i = end + 3;
            continue;
        }
        qsizetype j = i + 1;
        const bool closing = j < n && html[j] == '/';
        if (closing)
            ++j;
        qsizetype k = j;
        while (k < n && isNameChar(html[k]))
            ++k;
        const qsizetype end = html.indexOf('>', k);
        if (end < 0)
            break;
        const QByteArrayView name = html.sliced(j, k - j);
        i = end + 1;
        const bool table = name.compare("table", Qt::CaseInsensitive) == 0;
        // Counted before the nests test, which would skip td and th. The count runs over the whole
        // page: cell 4000 passes, cell 4001 fails.
        if (!closing &&
            (name.compare("td", Qt::CaseInsensitive) == 0 ||
             name.compare("th", Qt::CaseInsensitive) == 0) &&
            ++cells > THelpBounds::kTableCells)
            return false;
        // An empty name is a declaration or a stray bracket, and a slash before the closing
        // bracket ends the element at once; neither changes the depth.
        if (name.isEmpty() || html[end - 1] == '/' || !nests(name))
            continue;
        if (closing) {
            // Held at zero so that surplus end tags cannot offset elements opened later.
            depth = std::max(0, depth - 1);
            if (table)
                tables = std::max(0, tables - 1);
        } else if (++depth > THelpBounds::kDepth ||
                   (table && ++tables > THelpBounds::kTableDepth)) {
            // Three tables inside one another pass and the fourth ends the scan, as does the 101st
            // open element.
            return false;
        }
    }
    return true;
}

QVariant THelpBrowser::loadResource(int type, const QUrl& name) {
    if (type != QTextDocument::HtmlResource || !name.isLocalFile())
        return QTextBrowser::loadResource(type, name);
    QByteArray html;
    bool fits = false;
    QString error;
    // The message is shown as HTML, so it is escaped to keep special characters in the name or
    // reason readable.
    if (!readHelpPage(name.toLocalFile(), html, fits, error))
        return SharedTexts.FileUnreadable.arg(QDir::toNativeSeparators(name.toLocalFile()), error)
            .toHtmlEscaped();
    if (!fits)
        return damagedText(name.toLocalFile()).toHtmlEscaped();
    return html;
}

THelpWindow::THelpWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName(QStringLiteral("fHelp"));
    Browser = new THelpBrowser(this);
    Browser->setObjectName(QStringLiteral("Browser"));
    Browser->setFrameShape(QFrame::NoFrame);
    // Anchors and local pages open here; web addresses go to the desktop.
    Browser->setOpenLinks(true);
    Browser->setOpenExternalLinks(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Browser);
    // Connected before ShowHelp sets the source, so the first page names the window too.
    connect(Browser, &QTextBrowser::sourceChanged, this, &THelpWindow::showTitle);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    // Wide enough for the help's tables, never larger than the screen.
    const bool onOwner = owner && owner->isVisible();
    const QRect room = AvailableGeometryAt(onOwner ? owner->frameGeometry().center() : QPoint());
    // A work area of 1920 by 1040 gives 960 by 760; one of 800 by 600 gives 720 by 540.
    resize(std::min(960, room.width() * 9 / 10), std::min(760, room.height() * 9 / 10));
    // Centred on the owner, kept on the screen with room for the window's frame.
    QRect r(QPoint(), size());
    r.moveCenter(onOwner ? owner->frameGeometry().center() : room.center());
    move(FitRectInto(r, room.adjusted(8, 30, -8, -8)).topLeft());
}

// An owner that already has its window gets it back on the page it last showed; fileName is then
// neither read nor checked. Null means that no window was opened.
THelpWindow* THelpWindow::ShowHelp(QWidget* owner, const QString& fileName) {
    THelpWindow* w =
        owner ? owner->findChild<THelpWindow*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!w) {
        // A page the window could not show opens no window at all.
        QByteArray html;
        bool fits = false;
        QString error;
        if (!readHelpPage(fileName, html, fits, error)) {
            ShowMyMessage(
                owner, SharedTexts.FileUnreadable.arg(QDir::toNativeSeparators(fileName), error));
            return nullptr;
        }
        if (!fits) {
            ShowMyMessage(owner, damagedText(fileName));
            return nullptr;
        }
        w = new THelpWindow(owner);
        w->Browser->setSource(QUrl::fromLocalFile(fileName));
    }
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

void THelpWindow::showTitle() {
    const QString title = Browser->documentTitle();
    // A page without a title, such as the text for an unreadable one, shows its file name.
    setWindowTitle(title.isEmpty() ? Browser->source().fileName() : title);
}
