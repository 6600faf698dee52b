/*
 * Lays out a fixed-size modal dialog at pixel coordinates: captions and values in a bevelled
 * panel, with the Ok button below. The constructor fills the rows from the constants in the
 * header, and only the title can be replaced by the language file. One row holds either a
 * clickable address or a plain description, and the click handler is connected only for the
 * address. Execute is the usual way in: it creates the dialog, runs it and destroys it on return.
 */
#include "About.h"

#include "uControls.h"
#include "uKillVistaColors.h"
#include "uLanguage.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <qdrawutil.h>

namespace {

// One row more than the product rows need: the starter words' sources, over three lines.
constexpr int kWordsRowHeight = 130; // the word sources, over several lines
// The height is 204 + 130 = 334. The panel ends at 8 + 283 = 291 and the button covers 300 to 325,
// so a change of the words row moves panel and button together.
constexpr int kClientWidth = 362, kClientHeight = 204 + kWordsRowHeight;
constexpr int kOkWidth = 75, kOkHeight = 25;

// A panel with a lowered outer and a raised inner bevel.
class TBevelPanel : public QFrame {
public:
    using QFrame::QFrame;

protected:
    // QFrame's own painting is not called, so a frame style set on the panel has no effect. The
    // fill comes first because the two one-pixel frames are drawn over it, the second one pixel
    // further in.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Window));
        qDrawShadePanel(&p, rect(), palette(), true, 1);
        qDrawShadePanel(&p, rect().adjusted(1, 1, -1, -1), palette(), false, 1);
    }
};

// Coordinates are relative to the parent, and the text is shown literally, never as markup. The
// height is 16 pixels for a single line, centred vertically; a caller that needs several lines
// must change alignment, wrapping and size afterwards.
QLabel* label(QWidget* parent, const char* name, const QString& text, int left, int top, int width,
              Qt::Alignment align) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(align | Qt::AlignVCenter);
    l->setGeometry(left, top, width, 16);
    return l;
}

} // namespace

TLinkLabel::TLinkLabel(const QString& text, QWidget* parent, bool isLink)
    : QLabel(text, parent), isLink_(isLink) {
    setTextFormat(Qt::PlainText);
    if (!isLink)
        return;
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 255));
    setPalette(p);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* e) {
    // The widget that was pressed also gets the release, even outside its bounds, so the rectangle
    // test lets the user cancel a click by dragging away.
    if (isLink_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit Clicked();
    QLabel::mouseReleaseEvent(e);
}

TAboutBox::TAboutBox(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowFlags(kDialogWindowFlags);
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(11);
    setFont(f);
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(kClientWidth, kClientHeight);

    Panel1 = new TBevelPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(8, 8, 346, 153 + kWordsRowHeight);
    // Panels keep the system colour under the own look.
    QPalette pp = Panel1->palette();
    pp.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
    Panel1->setPalette(pp);

    constexpr int titleLeft = 12, titleWidth = 128, valueLeft = 148, valueWidth = 186;
    // Tops of the rows inside the panel. The last starts at 158 and is 130 - 8 = 122 high, so it
    // ends at 280, within the panel's 283.
    constexpr int rows[] = {18, 52, 86, 120, 158};
    const Qt::Alignment right = Qt::AlignRight, left = Qt::AlignLeft;
    lbProductName = label(Panel1, "lbProductName", QStringLiteral("Product Name  :"), titleLeft,
                          rows[0], titleWidth, right);
    lbVersion = label(Panel1, "lbVersion", QStringLiteral("Version  :"), titleLeft, rows[1],
                      titleWidth, right);
    lbAuthor = label(Panel1, "lbAuthor", QStringLiteral("Author  :"), titleLeft, rows[2],
                     titleWidth, right);
    lbPage =
        label(Panel1, "lbPage", QStringLiteral("Page  :"), titleLeft, rows[3], titleWidth, right);
    ProductName = label(Panel1, "ProductName", QString::fromUtf8(kProductName), valueLeft, rows[0],
                        valueWidth, left);
    Version = label(Panel1, "Version", QString::fromUtf8(kProductVersion), valueLeft, rows[1],
                    valueWidth, left);
    Author = label(Panel1, "Author", QString::fromUtf8(kProductAuthor), valueLeft, rows[2],
                   valueWidth, left);
    const QString page = QString::fromUtf8(kProductPage);
    if (!page.isEmpty()) {
        lnkPage = new TLinkLabel(page, Panel1);
        lnkPage->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Only the text itself is the link, not the empty rest of the row.
        lnkPage->move(valueLeft, rows[3]);
        lnkPage->resize(lnkPage->sizeHint().width(), 16);
        connect(lnkPage, &TLinkLabel::Clicked, this, &TAboutBox::lnkPageClick);
    } else {
        // No address to open: what the program is, as plain text over two lines.
        lnkPage = new TLinkLabel(QString::fromUtf8(kProductDescription), Panel1, false);
        lnkPage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        lnkPage->setWordWrap(true);
        // Room for two wrapped lines at the font's real height, which the 16 pixels of an ordinary
        // row would cut off.
        lnkPage->setGeometry(valueLeft, rows[3], valueWidth, 2 * lnkPage->fontMetrics().height());
    }
    lnkPage->setObjectName(QStringLiteral("lnkPage"));
    lbWords =
        label(Panel1, "lbWords", QStringLiteral("Words  :"), titleLeft, rows[4], titleWidth, right);
    Words = label(Panel1, "Words", QString::fromUtf8(kStarterWordsCredit), valueLeft, rows[4],
                  valueWidth, left);
    // Replaces the centred single line that label() sets up, so that the long credit starts level
    // with its caption.
    Words->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Words->setWordWrap(true);
    Words->resize(valueWidth, kWordsRowHeight - 8);

    btOk = new QPushButton(QStringLiteral("Ok"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    // (362 - 75) / 2.0 is 143.5, so the rounding rule decides between 143 and 144.
    btOk->setGeometry(RoundHalfEven((kClientWidth - kOkWidth) / 2.0), 170 + kWordsRowHeight,
                      kOkWidth, kOkHeight);
    btOk->setDefault(true);
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);

    // With no section for this window the built-in title stays; otherwise its first line becomes
    // the title.
    const QStringList t = LanguageSection(QStringLiteral("<about>"));
    if (!t.isEmpty())
        setWindowTitle(t[0]);

    if (IsVistaFamily())
        KillColors(this);
}

void TAboutBox::Execute(QWidget* owner) {
    // The box lives on the stack and exec() blocks until it closes, so its child widgets go with
    // it on return.
    TAboutBox box(owner);
    box.exec();
}

void TAboutBox::lnkPageClick() {
    // The address is shown without a scheme; the browser gets it as typed.
    QDesktopServices::openUrl(QUrl::fromUserInput(lnkPage->text()));
}
