// The flash-card layout: geometry, card places, side-1 lines, wrapping and the
// placements of both sides, measured with a font of fixed width so the numbers show.
#include "Files.h"
#include "FullDisk.h"
#include "ModalAnswerer.h"
#include "ProgramFolder.h"
#include "uCardLayout.h"
#include "uCardPrint.h"
#include "uControls.h"
#include "uIniFile.h"
#include "uPrintQueue.h"
#include "uPrinterDlg.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>

#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>

#include <QtTest>

namespace {

// Every character 10 units wide, every line 40 high.
QSize fixed(const QString& s) {
    return {10 * static_cast<int>(s.size()), 40};
}

// A4 at 600 dpi with 4 mm margins all round (94.488... units: 94 and 95 on the sides).
TPrinterGeometry a4() {
    return ReadPrinterGeometry(600, 600, 4772, 6826, 94, 95, 4960, 7016);
}

TThreeWordsP card(const QString& word, const QString& transk = {}, const QString& transl = {}) {
    TThreeWordsP c;
    c.word = word;
    c.Transk = transk;
    c.Transl = transl;
    return c;
}

} // namespace

class TstPrinting : public QObject {
    Q_OBJECT

private slots:
    void geometry();
    void geometryTable_data();
    void geometryTable();
    void marginsRoundHalvesToEven_data();
    void marginsRoundHalvesToEven();
    void cardPlacesMirrorOnTheBack();
    void formsLine_data();
    void formsLine();
    void wrapping_data();
    void wrapping();
    void oneLineFront();
    void wrappedFrontKeepsTwentySlots();
    void backCentresItsBlock();
    void cutLines();
    void sevenCardsPrintTwoPagesAPside();
    void backsLieBehindTheirFronts();
    void cutLinesOnEverySecondSidePage();

    // The dialog.
    void dialogTexts_data();
    void dialogTexts();
    void dialogShortSectionChangesOnlyItsLines();
    void dialogRemembersThePrinter();
    void dialogPrintsIntoPdf();
    void dialogSaysWhyAPdfIsNotWritten_data();
    void dialogSaysWhyAPdfIsNotWritten();
    void unknownQueueRefusesTheJob();
};

void TstPrinting::geometry() {
    const TPrinterGeometry g = a4();
    QCOMPARE(g.leftMM, 4);   // 94 / 600 * 25.4 = 3.98
    QCOMPARE(g.topMM, 4);    // 95 -> 4.02
    QCOMPARE(g.rightMM, 4);  // 4960 - 4772 - 94 = 94
    QCOMPARE(g.bottomMM, 4); // 7016 - 6826 - 95 = 95
    const TCardGeometry c = CardGeometry(g);
    QCOMPARE(c.xs, 2386);
    QCOMPARE(c.y1, 2275); // 2275.33
    QCOMPARE(c.y2, 4551); // 4550.67
    QCOMPARE(c.xL, 1193);
    QCOMPARE(c.xR, 3579);
    QCOMPARE(c.yT, 1138); // 1137.67
    QCOMPARE(c.yM, 3413);
    QCOMPARE(c.yB, 5688); // 5688.33
    QCOMPARE(Lmax(g), 2386 - 8 - 400);
}

void TstPrinting::geometryTable_data() {
    QTest::addColumn<QList<int>>("device"); // dpi, W, H, offX, offY, physW, physH
    // leftMM, topMM, rightMM, bottomMM, xs, y1, y2, xL, xR, yT, yM, yB, Lmax
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("300 dpi, 4 and 5 mm")
        << QList<int>{300, 2380, 3388, 50, 60, 2480, 3508}
        << QList<int>{4, 5, 4, 5, 1190, 1129, 2259, 595, 1785, 565, 1694, 2823, 782};
    QTest::newRow("1200 dpi, halves to even")
        << QList<int>{1200, 9521, 13559, 200, 236, 9921, 14031}
        << QList<int>{4, 5, 4, 5, 4760, 4520, 9039, 2380, 7141, 2260, 6780, 11299, 4352};
    QTest::newRow("600 dpi, no margins")
        << QList<int>{600, 4961, 7016, 0, 0, 4961, 7016}
        << QList<int>{0, 0, 0, 0, 2480, 2339, 4677, 1240, 3721, 1169, 3508, 5847, 2080};
}

void TstPrinting::geometryTable() {
    QFETCH(QList<int>, device);
    QFETCH(QList<int>, expected);
    const TPrinterGeometry g = ReadPrinterGeometry(device[0], device[0], device[1], device[2],
                                                   device[3], device[4], device[5], device[6]);
    const TCardGeometry c = CardGeometry(g);
    QCOMPARE((QList<int>{g.leftMM, g.topMM, g.rightMM, g.bottomMM, c.xs, c.y1, c.y2, c.xL, c.xR,
                         c.yT, c.yM, c.yB, Lmax(g)}),
             expected);
}

void TstPrinting::marginsRoundHalvesToEven_data() {
    QTest::addColumn<int>("off");
    QTest::addColumn<int>("mm");
    // At 254 dpi one unit is 0.1 mm: 25 units are 2.5 mm, 35 are 3.5 mm.
    QTest::newRow("2.5 goes to 2") << 25 << 2;
    QTest::newRow("3.5 goes to 4") << 35 << 4;
    QTest::newRow("2.6 goes to 3") << 26 << 3;
}

void TstPrinting::marginsRoundHalvesToEven() {
    QFETCH(int, off);
    QFETCH(int, mm);
    const TPrinterGeometry g =
        ReadPrinterGeometry(254, 254, 2000, 2900, off, off, 2000 + 2 * off, 2900 + 2 * off);
    QCOMPARE(g.leftMM, mm);
    QCOMPARE(g.rightMM, mm);
    QCOMPARE(g.bottomMM, mm);
}

void TstPrinting::cardPlacesMirrorOnTheBack() {
    const TCardGeometry c = CardGeometry(a4());
    const QList<QPoint> front = {{c.xL, c.yT}, {c.xR, c.yT}, {c.xL, c.yM},
                                 {c.xR, c.yM}, {c.xL, c.yB}, {c.xR, c.yB}};
    for (int k = 1; k <= kCardsPerPage; ++k) {
        QCOMPARE(CardCentre(c, k, 1), front[k - 1]);
        // Turned over along the long edge, the back lies behind the front.
        const QPoint back = CardCentre(c, k, 2);
        QCOMPARE(back.y(), front[k - 1].y());
        QCOMPARE(back.x(), front[k - 1].x() == c.xL ? c.xR : c.xL);
    }
}

void TstPrinting::formsLine_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("third");
    QTest::addColumn<QString>("line");
    QTest::newRow("both forms") << "go"
                                << "went"
                                << "gone"
                                << "go (went | gone)";
    QTest::newRow("second only") << "go"
                                 << "went"
                                 << ""
                                 << "go (went)";
    QTest::newRow("third only") << "go"
                                << ""
                                << "gone"
                                << "go (  | gone)";
    QTest::newRow("none") << "cat"
                          << ""
                          << ""
                          << "cat";
    QTest::newRow("no base") << ""
                             << ""
                             << ""
                             << "";
}

void TstPrinting::formsLine() {
    QFETCH(QString, base);
    QFETCH(QString, second);
    QFETCH(QString, third);
    QFETCH(QString, line);
    QCOMPARE(FormsLine(base, second, third), line);
}

void TstPrinting::wrapping_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("widest");
    QTest::newRow("empty") << "   " << 100 << QStringList{} << 0;
    QTest::newRow("fits") << " one two " << 100 << QStringList{"one two"} << 70;
    QTest::newRow("greedy") << "aa bb cc dd" << 50 << QStringList{"aa bb", "cc dd"} << 50;
    QTest::newRow("runs of blanks") << "aa    bb cc" << 50 << QStringList{"aa bb", "cc"} << 50;
    QTest::newRow("a word wider than the limit stands alone")
        << "a verylongword b" << 50 << QStringList{"a", "verylongword", "b"} << 120;
    QTest::newRow("one long word") << "verylongword" << 50 << QStringList{"verylongword"} << 120;
    QTest::newRow("';' is plain text") << "a;b c;d" << 30 << QStringList{"a;b", "c;d"} << 30;
}

void TstPrinting::wrapping() {
    QFETCH(QString, text);
    QFETCH(int, limit);
    QFETCH(QStringList, lines);
    QFETCH(int, widest);
    const TWrapped w = MeasureWrapped(text, limit, fixed);
    QCOMPARE(w.lines, lines.size());
    QCOMPARE(w.widest, widest);
    // Drawn at the widest measured width, the lines are the measured ones.
    QCOMPARE(WrappedLines(text, w.widest, fixed), lines);
}

void TstPrinting::oneLineFront() {
    const QPoint centre(1000, 1000);
    // Alone: centred on the card.
    QCOMPARE(FrontTexts(card("cat"), centre, 1000, 600, fixed),
             (QList<TPlacedText>{{"cat", {985, 980}, false}}));
    // With its transcription 5 mm (118 units) above and below the centre; the wider
    // transcription sets the word line's left edge.
    TThreeWordsP c = card("cat", "kæt");
    c.verb2 = "";
    QCOMPARE(
        FrontTexts(c, centre, 1000, 600, fixed),
        (QList<TPlacedText>{{"cat", {975, 980 - 118}, false}, {"[kæt]", {975, 980 + 118}, true}}));
}

void TstPrinting::wrappedFrontKeepsTwentySlots() {
    // 30 words of 5 characters at a limit of 50: one word a line, 30 slots wanted.
    QStringList words;
    for (int i = 0; i < 30; ++i)
        words << QString("w%1").arg(i, 4, 10, QChar('0'));
    const QList<TPlacedText> t =
        FrontTexts(card(words.join(' '), "t"), QPoint(1000, 3000), 50, 600, fixed);
    QCOMPARE(t.size(), kFrontSlots);
    const int g = 59; // 2.5 mm
    const int pitch = 40 + g;
    QCOMPARE(t[1].at.y() - t[0].at.y(), pitch - 75);
    QCOMPARE(t.last().text, QString("w0019"));
    QVERIFY(std::none_of(t.begin(), t.end(), [](const TPlacedText& p) { return p.green; }));
    // A short transcription after a wrapped word block: one empty slot between.
    const QList<TPlacedText> two =
        FrontTexts(card("aaaa bbbb", "tt"), QPoint(1000, 1000), 60, 600, fixed);
    QCOMPARE(two.size(), 3);
    QCOMPARE(two[2].text, QString("[tt]"));
    QVERIFY(two[2].green);
    QCOMPARE(two[2].at.y() - two[0].at.y(), 3 * (pitch - 75));
}

void TstPrinting::backCentresItsBlock() {
    const QPoint centre(1000, 1000);
    QVERIFY(BackTexts(card("cat"), centre, 500, 600, fixed).isEmpty());
    const TThreeWordsP c = card("cat", "", "aaaa bbbb cccc");
    const QList<TPlacedText> t = BackTexts(c, centre, 90, 600, fixed);
    // Two lines of 90 and 40; 1 mm (24 units) enters the centring only.
    QCOMPARE(t, (QList<TPlacedText>{{"aaaa bbbb", {955, 1000 - 52}, false},
                                    {"cccc", {955, 1000 - 52 + 40}, false}}));
}

void TstPrinting::cutLines() {
    const TPrinterGeometry g = a4();
    const TCardGeometry c = CardGeometry(g);
    QCOMPARE(CutLines(g, c), (QList<TCutLine>{{{2386, 4}, {2386, 6826 - 4}},
                                              {{4, 2275}, {4772 - 4, 2275}},
                                              {{4, 4551}, {4772 - 4, 4551}}}));
}

namespace {
int pdfPages(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray pdf = f.readAll();
    return static_cast<int>(pdf.count("/Type /Page\n") + pdf.count("/Type /Page>>") +
                            pdf.count("/Type /Page ") - pdf.count("/Type /Pages "));
}
} // namespace

void TstPrinting::sevenCardsPrintTwoPagesAPside() {
    QTemporaryDir dir;
    QList<TThreeWordsP> cards;
    for (int i = 0; i < 7; ++i)
        cards << card(QString("word%1").arg(i), "wɜːd", QString::fromUtf8("слово %1").arg(i));
    const auto front = PdfPrinter(dir.filePath("front.pdf"));
    const TPrinterGeometry g = GeometryOf(*front);
    QCOMPARE(g.dpiX, 600);
    // A4 is 210 x 297 mm, some 4961 x 7016 units at 600 dpi (the PDF's page is in whole
    // points); the printable area lies inside it.
    QVERIFY(std::abs(g.physW - 4961) <= 5 && std::abs(g.physH - 7016) <= 5);
    QVERIFY(g.W > 4000 && g.W <= g.physW && g.H > 6000 && g.H <= g.physH);
    QVERIFY(PrintCardFronts(*front, cards));
    const auto back = PdfPrinter(dir.filePath("back.pdf"));
    QVERIFY(PrintCardBacks(*back, cards));
    QCOMPARE(pdfPages(dir.filePath("front.pdf")), 2);
    QCOMPARE(pdfPages(dir.filePath("back.pdf")), 2);
    // Nothing to print: no document at all.
    const auto none = PdfPrinter(dir.filePath("none.pdf"));
    QVERIFY(PrintCardFronts(*none, {}));
    QVERIFY(!QFile::exists(dir.filePath("none.pdf")));
}

namespace {

// Where pdftotext finds each word of a PDF: page number (from 1) and the centre of
// its box, in points; with the page size.
struct TWordBox {
    int page;
    QPointF centre;
};
struct TPdfWords {
    QSizeF page;
    QMultiHash<QString, TWordBox> words;
};

TPdfWords pdfWords(const QString& pdf) {
    TPdfWords out;
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {"-bbox", pdf, "-"});
    if (!p.waitForFinished(30000))
        return out;
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression pageRe(
        QStringLiteral(R"re(<page width="([\d.]+)" height="([\d.]+)")re"));
    static const QRegularExpression wordRe(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    int page = 0;
    for (const QString& line : html.split('\n')) {
        if (const auto m = pageRe.match(line); m.hasMatch()) {
            ++page;
            out.page = {m.captured(1).toDouble(), m.captured(2).toDouble()};
        } else if (const auto w = wordRe.match(line); w.hasMatch()) {
            const QPointF c((w.captured(1).toDouble() + w.captured(3).toDouble()) / 2,
                            (w.captured(2).toDouble() + w.captured(4).toDouble()) / 2);
            out.words.insert(w.captured(5), {page, c});
        }
    }
    return out;
}

constexpr double kPointsPerMm = 72 / 25.4;

} // namespace

// Turned over along the long edge, side 2 of a sheet lies mirrored on side 1: every
// translation must sit behind its word, page by page, within 1 mm; the seventh card
// starts page 2 at the top left on the front and the top right on the back; a card
// without a translation keeps its place empty.
void TstPrinting::backsLieBehindTheirFronts() {
    QTemporaryDir dir;
    QList<TThreeWordsP> cards;
    for (int i = 0; i < 7; ++i)
        cards << card(QString("front%1").arg(i), "", i == 1 ? QString() : QString("back%1").arg(i));
    QVERIFY(PrintCardFronts(*PdfPrinter(dir.filePath("f.pdf")), cards));
    QVERIFY(PrintCardBacks(*PdfPrinter(dir.filePath("b.pdf")), cards));
    const TPdfWords front = pdfWords(dir.filePath("f.pdf"));
    const TPdfWords back = pdfWords(dir.filePath("b.pdf"));
    QVERIFY2(front.words.size() == 7, "pdftotext found no words");
    QCOMPARE(back.words.size(), 6);
    QVERIFY(!back.words.contains("back1"));
    for (int i = 0; i < 7; ++i) {
        if (i == 1)
            continue;
        const TWordBox f = front.words.value(QString("front%1").arg(i));
        const TWordBox b = back.words.value(QString("back%1").arg(i));
        QCOMPARE(b.page, f.page);
        const QPointF mirrored(back.page.width() - b.centre.x(), b.centre.y());
        QVERIFY2(std::abs(mirrored.x() - f.centre.x()) <= kPointsPerMm &&
                     std::abs(mirrored.y() - f.centre.y()) <= kPointsPerMm,
                 qPrintable(QString("card %1: front (%2, %3), mirrored back (%4, %5)")
                                .arg(i)
                                .arg(f.centre.x())
                                .arg(f.centre.y())
                                .arg(mirrored.x())
                                .arg(mirrored.y())));
    }
    const TWordBox seventh = front.words.value("front6");
    QCOMPARE(seventh.page, 2);
    QVERIFY(seventh.centre.x() < front.page.width() / 2 &&
            seventh.centre.y() < front.page.height() / 3);
    const TWordBox seventhBack = back.words.value("back6");
    QVERIFY(seventhBack.centre.x() > back.page.width() / 2 &&
            seventhBack.centre.y() < back.page.height() / 3);
}

void TstPrinting::cutLinesOnEverySecondSidePage() {
    QTemporaryDir dir;
    QList<TThreeWordsP> cards;
    for (int i = 0; i < 13; ++i)
        cards << card("w", "", "t");
    QVERIFY(PrintCardBacks(*PdfPrinter(dir.filePath("b.pdf")), cards));
    QProcess render;
    render.start("pdftoppm", {"-r", "50", "-png", dir.filePath("b.pdf"), dir.filePath("page")});
    QVERIFY(render.waitForFinished(60000));
    const QStringList pages = QDir(dir.path()).entryList({"page*.png"}, QDir::Files, QDir::Name);
    QCOMPARE(pages.size(), 3);
    for (const QString& name : pages) {
        const QImage img(dir.filePath(name));
        QVERIFY(!img.isNull());
        // Grey along the vertical split, at mid height of each row of cards.
        const int x = img.width() / 2;
        int grey = 0;
        for (int row = 0; row < 3; ++row) {
            const int y = img.height() * (2 * row + 1) / 6;
            for (int dx = -2; dx <= 2; ++dx) {
                const QColor c = img.pixelColor(x + dx, y);
                if (c.red() < 200 && std::abs(c.red() - c.green()) < 10 &&
                    std::abs(c.red() - c.blue()) < 10) {
                    ++grey;
                    break;
                }
            }
        }
        QVERIFY2(grey == 3, qPrintable(name));
    }
}

void TstPrinting::dialogTexts_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("pdf");
    QTest::newRow("ru") << 0 << QString::fromUtf8("Печать карточек")
                        << QString::fromUtf8("Печать стороны 1") << QString::fromUtf8("PDF-файл");
    QTest::newRow("en") << 1 << "Print cards"
                        << "Print side 1"
                        << "PDF file";
}

void TstPrinting::dialogTexts() {
    QFETCH(int, language);
    QFETCH(QString, title);
    QFETCH(QString, first);
    QFETCH(QString, pdf);
    ProgramFolder folder;
    folder.copyLanguageFiles();
    ProgramSettings.Language = static_cast<uint16_t>(language);
    TfPrinterDlg d({}, nullptr);
    d.show();
    QCOMPARE(d.size(), QSize(417, 395));
    QCOMPARE(d.windowTitle(), title);
    QCOMPARE(d.btFirstSide->text(), first);
    // The system's printers, then the PDF file, which is always there.
    QCOMPARE(d.ComboBox1->itemText(d.ComboBox1->count() - 1), pdf);
    QCOMPARE(d.ComboBox1->currentIndex(), 0);
    // The Russian file holds the built-in texts, the messages too.
    if (language == 0)
        QCOMPARE(d.Texts, DefaultPrintTexts());
    QTest::keyClick(&d, Qt::Key_Escape);
    QVERIFY(!d.isVisible());
}

void TstPrinting::dialogShortSectionChangesOnlyItsLines() {
    ProgramFolder folder;
    QVERIFY(textfile::WriteLines(folder.file("Lexaro_ru.lng"),
                                 {"<print>", "Own title", "Own step 1", "<about>"}));
    TfPrinterDlg d({}, nullptr);
    QCOMPARE(d.windowTitle(), QString("Own title"));
    QCOMPARE(d.Label2->text(), QString("Own step 1"));
    QCOMPARE(d.Label1->text(), DefaultPrintTexts()[2]);
    QCOMPARE(d.btCancel->text(), QString::fromUtf8("Закрыть"));
}

void TstPrinting::dialogRemembersThePrinter() {
    ProgramFolder folder;
    folder.writeSettings({"[Print]", "printer=No such printer"});
    {
        TfPrinterDlg d({}, nullptr);
        d.ReadPrintIni();
        QCOMPARE(d.ComboBox1->currentIndex(), 0); // not installed: the first stays
        d.ComboBox1->setCurrentIndex(d.ComboBox1->count() - 1);
    } // closing without printing stores the choice
    QCOMPARE(TIniFile(SettingsFileName()).ReadString("Print", "printer", ""), QString("PDF"));
    TfPrinterDlg again({}, nullptr);
    again.ReadPrintIni();
    QVERIFY(again.PdfSelected());
}

void TstPrinting::dialogPrintsIntoPdf() {
    ProgramFolder folder;
    QList<TThreeWordsP> cards;
    for (int i = 0; i < 13; ++i)
        cards << card(QString("w%1").arg(i), "t", "p");
    TfPrinterDlg d(cards, nullptr);
    int shown = 0;
    QObject::connect(d.PrBar, &QProgressBar::valueChanged,
                     [&](int) { shown += !d.PrBar->isHidden(); });
    ModalAnswerer answers;
    QVERIFY(d.PrintSideToPdf(1, folder.file("side1.pdf")));
    QVERIFY(d.PrintSideToPdf(2, folder.file("side2.pdf")));
    QCOMPARE(pdfPages(folder.file("side1.pdf")), 3);
    QCOMPARE(pdfPages(folder.file("side2.pdf")), 3);
    QVERIFY(shown >= 13); // more than one sheet: the bar followed the cards
    QVERIFY(d.PrBar->isHidden());
    // The words stand where the print routine puts them on a PDF printer.
    QVERIFY(PrintCardFronts(*PdfPrinter(folder.file("direct.pdf")), cards));
    const TPdfWords file = pdfWords(folder.file("side1.pdf"));
    const TPdfWords direct = pdfWords(folder.file("direct.pdf"));
    QCOMPARE(file.page, direct.page);
    QCOMPARE(file.words.size(), direct.words.size());
    for (auto w = direct.words.cbegin(); w != direct.words.cend(); ++w) {
        if (direct.words.count(w.key()) > 1) // the transcriptions are all alike
            continue;
        const TWordBox at = file.words.value(w.key());
        QVERIFY2(at.page == w->page && (at.centre - w->centre).manhattanLength() < 0.5,
                 qPrintable(w.key()));
    }
    // Each side says where it went.
    QCOMPARE(answers.messages,
             (QStringList{QString::fromUtf8("Сторона 1 записана в файл \"%1\".")
                              .arg(QDir::toNativeSeparators(folder.file("side1.pdf"))),
                          QString::fromUtf8("Сторона 2 записана в файл \"%1\".")
                              .arg(QDir::toNativeSeparators(folder.file("side2.pdf")))}));
}

void TstPrinting::dialogSaysWhyAPdfIsNotWritten_data() {
    AddWriteFailureRows();
}

// A PDF that cannot be written whole leaves no file under the chosen name (an old
// one keeps its bytes), and the message names the file and the system's reason
// instead of telling that it was written.
void TstPrinting::dialogSaysWhyAPdfIsNotWritten() {
    QFETCH(QString, where);
    QFETCH(int, code);
    ProgramFolder folder;
    FullDisk disk;
    const QString path = WriteFailurePath(where, folder.dir.path(), "cards.pdf", disk);
    if (path.isEmpty())
        QSKIP("a small disk cannot be mounted here (it takes root)");
    QList<TThreeWordsP> cards;
    for (int i = 0; i < 13; ++i)
        cards << card(QString("word%1").arg(i), "wɜːd", QString::fromUtf8("слово %1").arg(i));
    TfPrinterDlg d(cards, nullptr);
    ModalAnswerer answers;
    QVERIFY(!d.PrintSideToPdf(1, path));
    QCOMPARE(answers.messages,
             QStringList{QString::fromUtf8("Не удалось записать файл \"%1\": %2")
                             .arg(QDir::toNativeSeparators(path), qt_error_string(code))});
    if (where == "full disk")
        QCOMPARE(FileBytes(path), QByteArray("old"));
    else if (where == "/dev/full")
        QVERIFY(!QFileInfo(path).isFile());
    else
        QVERIFY(!QFileInfo::exists(path));
}

// Without a queue of that name, whether the system has a print service or not, the
// job is refused with the system's reason, never reported as sent.
void TstPrinting::unknownQueueRefusesTheJob() {
    const QString queue = QStringLiteral("lexaro-no-such-queue");
    QList<TThreeWordsP> cards{card("word", "", "translation")};
    const QByteArray pdf = CardsPdf(PdfPageLayout(), kPdfResolution, cards, 1);
    QVERIFY(IsWholePdf(pdf));
    int job = -1;
    QString error;
    QVERIFY(!SubmitPdfJob(queue, "cards", pdf, &job, &error));
    QCOMPARE(job, -1);
    QVERIFY(!error.isEmpty());

    // The dialog's print button on such a printer says so.
    ProgramFolder folder;
    TfPrinterDlg d(cards, nullptr);
    d.ComboBox1->insertItem(0, queue);
    d.ComboBox1->setCurrentIndex(0);
    QVERIFY(!d.PdfSelected());
    ModalAnswerer answers;
    d.btFirstSide->click();
    QCOMPARE(answers.messages.size(), 1);
    const QString refused = QString::fromUtf8("Принтер \"%1\" не принял документ: ").arg(queue);
    QVERIFY2(answers.messages[0].startsWith(refused) && answers.messages[0].size() > refused.size(),
             qPrintable(answers.messages[0]));
}

QTEST_MAIN(TstPrinting)
#include "tst_printing.moc"
