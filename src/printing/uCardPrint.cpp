/*
 * Paints one side of a card list onto a paged device, be it a printer or a PDF writer that fills
 * memory. The calls for fronts, backs and the in-memory PDF all meet in printSide, which reads the
 * geometry from the device, asks the layout functions where texts and cut lines go, and draws page
 * after page. The layout measures text through a callback bound to the painter's font and the
 * device, so positions come out in device units. Success needs a started painter, every page break
 * granted and a document that ended properly.
 */
#include "uCardPrint.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

TPrinterGeometry GeometryOf(const QPagedPaintDevice& printer) {
    // A printer's and a PDF writer's logical resolution is the one set for printing.
    const int resolution = printer.logicalDpiX();
    // In the standard layout mode the paint rectangle leaves out the margins and the full one
    // keeps them, so left() and top() give the offset of the printable area on the sheet.
    const QRect page = printer.pageLayout().paintRectPixels(resolution);
    const QRect paper = printer.pageLayout().fullRectPixels(resolution);
    return ReadPrinterGeometry(printer.logicalDpiX(), printer.logicalDpiY(), page.width(),
                               page.height(), page.left(), page.top(), paper.width(),
                               paper.height());
}

std::unique_ptr<QPrinter> PdfPrinter(const QString& fileName) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(fileName);
    printer->setResolution(kPdfResolution);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(QPageLayout::Portrait);
    return printer;
}

namespace {

bool printSide(QPagedPaintDevice& printer, const QList<TThreeWordsP>& cards, int side,
               const TPrintProgress& progress) {
    // An empty list counts as success before the painter starts, so no blank document is begun.
    if (cards.isEmpty())
        return true;
    QPainter p;
    if (!p.begin(&printer))
        return false;
    QFont font(QStringLiteral("Times New Roman"), side == 1 ? kFrontPointSize : kBackPointSize);
    p.setFont(font);
    // The metrics are tied to the device; without it, widths would be in screen pixels and
    // misplace the texts at print resolution.
    const QFontMetrics fm(p.font(), &printer);
    // The layout measures the same texts several times; each is measured once.
    QHash<QString, QSize> sizes;
    const TMeasure measure = [&fm, &sizes](const QString& s) {
        auto it = sizes.constFind(s);
        if (it == sizes.constEnd())
            it = sizes.insert(s, QSize(fm.horizontalAdvance(s), fm.height()));
        return *it;
    };
    const TPrinterGeometry g = GeometryOf(printer);
    const TCardGeometry c = CardGeometry(g);
    const int lmax = Lmax(g);
    const QPen textPen = p.pen();
    const auto drawCutLines = [&] {
        p.setPen(kCutLineGrey);
        for (const TCutLine& l : CutLines(g, c))
            p.drawLine(l.from, l.to);
        p.setPen(textPen);
    };
    bool ok = true;
    if (side == 2)
        drawCutLines();
    // k is the place on the current page, counted from 1; done is the total over all pages. With
    // six cards a page, the seventh makes k 7, which begins a page and sets k back to 1. Exactly
    // six cards leave no blank second sheet.
    int k = 0, done = 0;
    for (const TThreeWordsP& card : cards) {
        if (++k > kCardsPerPage) {
            if (!printer.newPage()) {
                ok = false;
                break;
            }
            if (side == 2)
                drawCutLines();
            k = 1;
        }
        const QPoint centre = CardCentre(c, k, side);
        const QList<TPlacedText> texts = side == 1 ? FrontTexts(card, centre, lmax, g.dpiY, measure)
                                                   : BackTexts(card, centre, lmax, g.dpiY, measure);
        for (const TPlacedText& t : texts) {
            p.setPen(t.green ? QPen(kTranscriptionGreen) : textPen);
            // drawText expects the baseline, so the ascent is added to the y of the text's top.
            p.drawText(t.at.x(), t.at.y() + fm.ascent(), t.text);
        }
        p.setPen(textPen);
        if (progress)
            progress(++done);
    }
    // The document is ended whatever happened.
    const bool ended = p.end();
    return ok && ended;
}

} // namespace

bool PrintCardFronts(QPagedPaintDevice& printer, const QList<TThreeWordsP>& cards,
                     const TPrintProgress& progress) {
    return printSide(printer, cards, 1, progress);
}

bool PrintCardBacks(QPagedPaintDevice& printer, const QList<TThreeWordsP>& cards,
                    const TPrintProgress& progress) {
    return printSide(printer, cards, 2, progress);
}

QByteArray CardsPdf(const QPageLayout& layout, int resolution, const QList<TThreeWordsP>& cards,
                    int side, const TPrintProgress& progress) {
    // Declared before the writer so that it outlives it on every way out, the early return
    // included.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(resolution);
        if (!pdf.setPageLayout(layout) || !printSide(pdf, cards, side, progress))
            return {};
    } // the writer ends the document when it goes
    return buffer.data();
}

QPageLayout PdfPageLayout() {
    return PdfPrinter(QString())->pageLayout();
}

// The start is tested on the raw bytes and the end on trimmed ones: a leading blank fails, a final
// line feed passes. Empty bytes fail too, which is how a caller notices that CardsPdf gave up.
bool IsWholePdf(const QByteArray& bytes) {
    // The mark may be followed by a line end, nothing else.
    return bytes.startsWith("%PDF-") && bytes.trimmed().endsWith("%%EOF");
}
