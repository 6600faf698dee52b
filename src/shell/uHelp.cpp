#include "uHelp.h"

#include "uSettingsFile.h"

#include <QKeySequence>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

THelpWindow::THelpWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName(QStringLiteral("fHelp"));
    Browser = new QTextBrowser(this);
    Browser->setObjectName(QStringLiteral("Browser"));
    Browser->setFrameShape(QFrame::NoFrame);
    // Anchors and local pages open here; web addresses go to the desktop.
    Browser->setOpenLinks(true);
    Browser->setOpenExternalLinks(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Browser);
    connect(Browser, &QTextBrowser::sourceChanged, this, &THelpWindow::showTitle);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    // Wide enough for the help's tables, never larger than the screen.
    const bool onOwner = owner && owner->isVisible();
    const QRect room = AvailableGeometryAt(onOwner ? owner->frameGeometry().center() : QPoint());
    resize(std::min(960, room.width() * 9 / 10), std::min(760, room.height() * 9 / 10));
    // Centred on the owner, kept on the screen with room for the window's frame.
    QRect r(QPoint(), size());
    r.moveCenter(onOwner ? owner->frameGeometry().center() : room.center());
    move(FitRectInto(r, room.adjusted(8, 30, -8, -8)).topLeft());
}

THelpWindow* THelpWindow::ShowHelp(QWidget* owner, const QString& fileName) {
    THelpWindow* w =
        owner ? owner->findChild<THelpWindow*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!w) {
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
    setWindowTitle(title.isEmpty() ? Browser->source().fileName() : title);
}
