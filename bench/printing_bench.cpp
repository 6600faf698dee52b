// Printing both sides of a 1,000-word exercise into two A4 PDF files at 600 dpi,
// against a bare QPdfWriter loop that draws the very same texts at the very same
// places (worked out by the layout functions before the clock starts), with the same
// fonts, colours, page breaks and cut lines; both in the same run.
#include "uCardLayout.h"
#include "uCardPrint.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// The count need not fill whole pages: the number of pages expected at the end of main is rounded
// up from it.
constexpr int kCards = 1000;
constexpr int kRounds = 5; // the best of these counts, for both sides of the comparison

// Takes one draw from rng, so the order of calls decides the data. The set must not be empty,
// since index 0 would already lie outside it.
QString pick(QRandomGenerator& rng, const QStringList& set) {
    return set[rng.bounded(int(set.size()))];
}

// Cards as an exercise hands them over: English-like words with IPA-like
// transcriptions, Russian translations of one to three meanings, a tenth verbs with
// both forms, and a few translations long enough to wrap.
QList<TThreeWordsP> generateCards() {
    // en and ipa are read with one index, so entry s of one must be the spelling of entry s of the
    // other. Adding a syllable means adding it to both lists at the same place.
    static const QStringList en = {"ba", "con",  "der",  "ex",   "fa",  "gen", "hol",
                                   "in", "ject", "la",   "ment", "ner", "o",   "por",
                                   "ri", "sta",  "tion", "un",   "ver", "wil"};
    static const QStringList ipa = {"bə", "kɒn",   "dɜː", "eks",  "fæ",  "dʒen", "hɒl",
                                    "ɪn", "dʒekt", "lə",  "mənt", "nə",  "əʊ",   "pɔː",
                                    "rɪ", "steɪ",  "ʃən", "ʌn",   "vɜː", "wɪl"};
    static const QStringList ru = {
        "дом",       "здание",    "жилище",      "приходить", "уходить",  "держать",
        "поддержка", "понимание", "быстрый",     "медленно",  "вода",     "свет",
        "лёгкий",    "тяжёлый",   "решение",     "вопрос",    "отвечать", "обещание",
        "случай",    "событие",   "направление", "указывать", "сильный",  "слабость",
        "граница",   "предел",    "возможность", "способ",    "путь",     "дорога",
        "тишина",    "спокойный", "разрешать",   "запрещать", "ожидание", "надежда"};
    // The fixed seed gives the same cards on each run, which keeps figures from separate runs
    // comparable.
    QRandomGenerator rng(1000);
    QList<TThreeWordsP> cards;
    cards.reserve(kCards);
    for (int i = 0; i < kCards; ++i) {
        TThreeWordsP c;
        const int n = 1 + rng.bounded(3);
        for (int k = 0; k < n; ++k) {
            const int s = rng.bounded(int(en.size()));
            c.word += en[s];
            // Only a word of several syllables gets the stress mark, and only before its first:
            // "sta" and "tion" give "ˈsteɪʃən", while "sta" alone gives "steɪ".
            c.Transk += (k == 0 && n > 1 ? "ˈ" : "") + ipa[s];
        }
        QStringList meanings;
        // Cards 7, 47, 87 and so on, 25 in the thousand, get nine to twelve meanings and so
        // exercise the wrapping; the others get one to three. About a quarter of the meanings are
        // two words long.
        const int m = i % 40 == 7 ? 9 + rng.bounded(4) : 1 + rng.bounded(3);
        for (int k = 0; k < m; ++k)
            meanings << (rng.bounded(4) == 0 ? pick(rng, ru) + " " + pick(rng, ru) : pick(rng, ru));
        c.Transl = meanings.join(", ");
        // Cards 3, 13, 23 and so on, a hundred in all. The forms are made from the finished word
        // and transcription, so this has to follow the syllable loop.
        if (i % 10 == 3) {
            c.verb2 = c.word + "ed";
            c.verb3 = c.word + "en";
            c.Transk2 = c.Transk + "d";
            c.Transk3 = c.Transk + "ən";
        }
        cards << c;
    }
    return cards;
}

// Pages of a PDF file: its page objects.
int pdfPages(const QString& path) {
    // An unreadable file gives -1, which can never equal the expected number of pages and so fails
    // the check in main.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The character after "/Page" must not be an s, which leaves out the "/Type /Pages" nodes of
    // the page tree. The search sees only page objects written as plain text, not ones inside
    // compressed streams.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    // Latin-1 turns each byte into one character, so the binary streams in the file cannot upset
    // the decoding.
    const QString data = QString::fromLatin1(f.readAll());
    int n = 0;
    for (auto it = page.globalMatch(data); it.hasNext(); it.next())
        ++n;
    return n;
}

// What the program prints, in milliseconds (printer made, both files written).
double printOurs(const QList<TThreeWordsP>& cards, const QString& fronts, const QString& backs) {
    QElapsedTimer t;
    t.start();
    {
        // The block ends the life of this local before the clock is read, so the work done on its
        // destruction is timed too. The back side below is handled alike.
        const auto printer = PdfPrinter(fronts);
        if (!PrintCardFronts(*printer, cards))
            return -1;
    }
    {
        const auto printer = PdfPrinter(backs);
        if (!PrintCardBacks(*printer, cards))
            return -1;
    }
    return t.nsecsElapsed() / 1e6;
}

// Shared by the writer that measures and the one that is timed, so places worked out on the first
// fit the second. Margins come last because Qt checks them against the page size and orientation
// in force.
void setUpWriter(QPdfWriter& w, const QMarginsF& margins) {
    w.setResolution(600);
    w.setPageSize(QPageSize(QPageSize::A4));
    w.setPageOrientation(QPageLayout::Portrait);
    w.setPageMargins(margins, QPageLayout::Millimeter);
}

// Describes the writer's page in device pixels: the paint rectangle is the sheet less its margins,
// and its left and top are the offsets from the sheet's edge. The full rectangle gives the paper
// itself.
TPrinterGeometry writerGeometry(const QPdfWriter& w) {
    const QRect page = w.pageLayout().paintRectPixels(w.resolution());
    const QRect paper = w.pageLayout().fullRectPixels(w.resolution());
    return ReadPrinterGeometry(w.logicalDpiX(), w.logicalDpiY(), page.width(), page.height(),
                               page.left(), page.top(), paper.width(), paper.height());
}

// One side laid out beforehand: the texts of every card and the page's cut lines.
struct TSideLayout {
    // Kept so that drawBare builds the very font the texts were measured with.
    int pointSize = 0;
    int ascent = 0;
    // One inner list for each card, in card order; drawBare counts these lists to find the page
    // breaks.
    QList<QList<TPlacedText>> cards;
    QList<TCutLine> cutLines; // side 2 only
};

// Works out one side without drawing: the writer on the scratch path only supplies metrics and
// page geometry. The geometry goes back through the pointer, which must not be null, for main to
// compare with the printer's.
TSideLayout layOut(const QList<TThreeWordsP>& cards, int side, const QMarginsF& margins,
                   const QString& scratch, TPrinterGeometry* geometry) {
    QPdfWriter w(scratch);
    setUpWriter(w, margins);
    TSideLayout s;
    s.pointSize = side == 1 ? kFrontPointSize : kBackPointSize;
    // Given the writer as device, the metrics come out in its 600 dpi units rather than the
    // screen's.
    const QFontMetrics fm(QFont(QStringLiteral("Times New Roman"), s.pointSize), &w);
    s.ascent = fm.ascent();
    const TMeasure measure = [&fm](const QString& t) {
        return QSize(fm.horizontalAdvance(t), fm.height());
    };
    const TPrinterGeometry g = writerGeometry(w);
    *geometry = g;
    const TCardGeometry c = CardGeometry(g);
    const int lmax = Lmax(g);
    int k = 0;
    for (const TThreeWordsP& card : cards) {
        // Places on a page run from 1 to kCardsPerPage. After the last one the remainder is 0, so
        // the next card is back at place 1.
        k = k % kCardsPerPage + 1;
        const QPoint centre = CardCentre(c, k, side);
        s.cards << (side == 1 ? FrontTexts(card, centre, lmax, g.dpiY, measure)
                              : BackTexts(card, centre, lmax, g.dpiY, measure));
    }
    if (side == 2)
        s.cutLines = CutLines(g, c);
    return s;
}

// The floor: a QPdfWriter and a painter drawing the laid-out texts, nothing else.
bool drawBare(const TSideLayout& s, const QMarginsF& margins, const QString& file) {
    // Declared ahead of the painter so that it outlives it, on the early returns as well.
    QPdfWriter w(file);
    setUpWriter(w, margins);
    QPainter p;
    if (!p.begin(&w))
        return false;
    p.setFont(QFont(QStringLiteral("Times New Roman"), s.pointSize));
    const QPen textPen = p.pen();
    const QPen greenPen(kTranscriptionGreen);
    // Leaves the text pen set again after the grey lines. For side 1 the list is empty and nothing
    // is drawn.
    const auto cutLines = [&] {
        if (s.cutLines.isEmpty())
            return;
        p.setPen(kCutLineGrey);
        for (const TCutLine& l : s.cutLines)
            p.drawLine(l.from, l.to);
        p.setPen(textPen);
    };
    // The first page exists once the painter has begun, so its lines are drawn here; later pages
    // get theirs right after newPage.
    cutLines();
    int k = 0;
    for (const QList<TPlacedText>& texts : s.cards) {
        // The break comes before the first card of a new page, not after the last card of a full
        // one, so a count that fills its pages exactly leaves no blank page at the end.
        if (++k > kCardsPerPage) {
            if (!w.newPage())
                return false;
            cutLines();
            k = 1;
        }
        for (const TPlacedText& t : texts) {
            p.setPen(t.green ? greenPen : textPen);
            // drawText takes the baseline while the layout gives the top of the text, hence the
            // added ascent.
            p.drawText(t.at.x(), t.at.y() + s.ascent, t.text);
        }
        p.setPen(textPen);
    }
    // Ending the painter completes the document, so it belongs to the timed work and its failure
    // counts as a failed print.
    return p.end();
}

double printBare(const TSideLayout& front, const TSideLayout& back, const QMarginsF& margins,
                 const QString& fronts, const QString& backs) {
    QElapsedTimer t;
    t.start();
    if (!drawBare(front, margins, fronts) || !drawBare(back, margins, backs))
        return -1;
    return t.nsecsElapsed() / 1e6;
}

// All eight fields must match exactly; otherwise a place laid out for the bare writer would be a
// different spot on the printer's page.
bool sameGeometry(const TPrinterGeometry& a, const TPrinterGeometry& b) {
    return a.dpiX == b.dpiX && a.dpiY == b.dpiY && a.W == b.W && a.H == b.H && a.offX == b.offX &&
           a.offY == b.offY && a.physW == b.physW && a.physH == b.physH;
}

} // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform when constructed. A value already
    // set from outside is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QList<TThreeWordsP> cards = generateCards();

    // The bare writer takes the program's printer's margins, so that both canvases
    // and every place on them are the same.
    TPrinterGeometry ours;
    QMarginsF margins;
    {
        // Nothing is printed with this one; it is asked only for its geometry and margins.
        const auto printer = PdfPrinter(dir.filePath("probe.pdf"));
        ours = GeometryOf(*printer);
        margins = printer->pageLayout().margins(QPageLayout::Millimeter);
    }
    TPrinterGeometry g1, g2;
    QElapsedTimer layoutClock;
    layoutClock.start();
    const TSideLayout front = layOut(cards, 1, margins, dir.filePath("scratch1.pdf"), &g1);
    const TSideLayout back = layOut(cards, 2, margins, dir.filePath("scratch2.pdf"), &g2);
    // Not part of either figure: what the program spends on measuring and placing.
    const double layoutMs = layoutClock.nsecsElapsed() / 1e6;
    if (!sameGeometry(ours, g1) || !sameGeometry(ours, g2)) {
        std::fprintf(stderr, "the bare writer's page differs from the printer's\n");
        return 1;
    }

    // Fonts loaded and caches filled before either side is timed.
    const QList<TThreeWordsP> warm = cards.mid(0, 2 * kCardsPerPage);
    // Up to two pages of cards, so that the page break is warmed up too. The time is dropped and
    // only failure matters.
    if (printOurs(warm, dir.filePath("w1.pdf"), dir.filePath("w2.pdf")) < 0)
        return 1;

    const QString oursFronts = dir.filePath("ours-side1.pdf");
    const QString oursBacks = dir.filePath("ours-side2.pdf");
    const QString bareFronts = dir.filePath("bare-side1.pdf");
    const QString bareBacks = dir.filePath("bare-side2.pdf");
    // A negative value means no round has been counted yet, so the first round's time is taken as
    // it is.
    double oursMs = -1, bareMs = -1;
    for (int r = 0; r < kRounds; ++r) {
        // The two sides alternate within each round, so a slow spell of the machine is less likely
        // to fall on one of them alone. Each round writes to the same names, and the checks below
        // see the last round's files.
        const double o = printOurs(cards, oursFronts, oursBacks);
        const double b = printBare(front, back, margins, bareFronts, bareBacks);
        if (o < 0 || b < 0) {
            std::fprintf(stderr, "printing failed\n");
            return 1;
        }
        oursMs = oursMs < 0 ? o : std::min(oursMs, o);
        bareMs = bareMs < 0 ? b : std::min(bareMs, b);
    }

    // Division rounded up: at 12 cards a page, 1011 / 12 would give 84, that is 83 full pages and
    // one with 4 cards.
    const int expected = (kCards + kCardsPerPage - 1) / kCardsPerPage;
    const int pages[4] = {pdfPages(oursFronts), pdfPages(oursBacks), pdfPages(bareFronts),
                          pdfPages(bareBacks)};
    // A time counts only if both sides produced all their pages.
    for (int n : pages)
        if (n != expected) {
            std::fprintf(stderr, "a file has %d pages, not %d\n", n, expected);
            return 1;
        }

    std::printf("printing bench (best of %d)\n", kRounds);
    // The goal is printed for the reader; the ratio does not change the exit code.
    std::printf("  both sides of %d cards into PDF   ours %8.1f ms   bare QPdfWriter %8.1f ms   "
                "ratio %.2f (goal <= 1.5)\n",
                kCards, oursMs, bareMs, oursMs / bareMs);
    std::printf("  the layout of both sides alone (measuring, wrapping, placing), timed cold "
                "once beforehand: %.1f ms\n",
                layoutMs);
    std::printf("  pages: ours side 1 %d, side 2 %d   bare side 1 %d, side 2 %d\n", pages[0],
                pages[1], pages[2], pages[3]);
    std::printf("  file sizes: ours %lld + %lld bytes   bare %lld + %lld bytes\n",
                static_cast<long long>(QFile(oursFronts).size()),
                static_cast<long long>(QFile(oursBacks).size()),
                static_cast<long long>(QFile(bareFronts).size()),
                static_cast<long long>(QFile(bareBacks).size()));
    return 0;
}
