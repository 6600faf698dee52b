/*
 * Draws and sizes the tabs of a QTabWidget in two forms: a column on the left with captions turned
 * upwards, and a row on top. TPageControl creates the bar and hands it the form and the tab
 * length; the bar's OwnerDraw flag, set through SetOwnerDraw, chooses between the style's painting
 * and its own.
 */
#include "uPageControl.h"

#include "uGlobals.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionTab>

#include <algorithm>

TOwnTabBar::TOwnTabBar(bool outer, int tabLength, QWidget* parent)
    : QTabBar(parent), outer_(outer), tabLength_(tabLength) {
    setExpanding(false);
    setDrawBase(false);
    setFocusPolicy(Qt::NoFocus); // the page controls are not tab stops
}

QSize TOwnTabBar::tabSizeHint(int index) const {
    const QSize base = QTabBar::tabSizeHint(index);
    const int thickness = fontMetrics().height() + 8;
    // In the left column the fixed length runs downwards, so it is the height: a font 13 high
    // gives a tab 21 wide and tabLength_ high.
    if (outer_)
        return QSize(thickness, tabLength_);
    return QSize(tabLength_, std::max(base.height(), thickness));
}

void TOwnTabBar::paintEvent(QPaintEvent* e) {
    if (!OwnerDraw) {
        QTabBar::paintEvent(e);
        return;
    }
    QPainter p(this);
    for (int i = 0; i < count(); ++i) {
        QRect r = tabRect(i);
        const bool selected = i == currentIndex();
        QStyleOptionTab opt;
        initStyleOption(&opt, i);
        // The style draws just the tab's shape; the caption is painted below.
        opt.text.clear();
        opt.icon = QIcon();
        style()->drawControl(QStyle::CE_TabBarTabShape, &opt, &p, this);
        // The own colour fills the tab; the selected one keeps the style's raised edge.
        const QRect fill = r.adjusted(2, 2, selected ? -1 : -2, selected ? -1 : -2);
        p.fillRect(fill, OwnColor());
        p.setPen(Qt::black);
        p.setFont(font());
        // The mnemonic mark would otherwise be painted as a character.
        const QString text = QString(tabText(i)).remove(QLatin1Char('&'));
        if (outer_) {
            // Upwards from near the bottom-left of the tab.
            p.save();
            p.setClipRect(r);
            // After the turn, glyphs rise to the left of the baseline. With an ascent of 11 it
            // stands 15 from the tab's left edge, leaving 4 free.
            p.translate(r.left() + 4 + fontMetrics().ascent(), r.bottom() - 5);
            p.rotate(-90);
            p.drawText(0, 0, text);
            p.restore();
        } else {
            const QFontMetrics fm(font());
            const int x = r.center().x() - fm.horizontalAdvance(text) / 2;
            const int y = r.center().y() - fm.height() / 2;
            p.drawText(QRect(x, y, fm.horizontalAdvance(text) + 1, fm.height()),
                       Qt::AlignLeft | Qt::AlignTop, text);
        }
    }
}

TPageControl::TPageControl(bool outer, int tabLength, QWidget* parent) : QTabWidget(parent) {
    tabs_ = new TOwnTabBar(outer, tabLength, this);
    // Qt requires its own bar to be replaced before the first page is added.
    setTabBar(tabs_);
    setTabPosition(outer ? QTabWidget::West : QTabWidget::North);
    setFocusPolicy(Qt::NoFocus);
    setDocumentMode(false);
}

void TPageControl::SetOwnerDraw(bool on) {
    tabs_->OwnerDraw = on;
    // OwnerDraw is a plain field, so the repaint must be asked for.
    tabs_->update();
}
