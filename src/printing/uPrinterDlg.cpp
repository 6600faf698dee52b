/*
 * Lets the user choose a printer or a PDF file and print the two card sides as separate documents.
 * InstallPrinting reads the open word set into a card list and runs the dialog over it; the
 * buttons lead to PrintSide, which branches to a file or a queue. Both branches first have render
 * build the entire PDF in memory, and stop if it is not whole. The selected printer is kept in the
 * settings, read by ReadPrintIni after construction and written by the destructor.
 */
#include "uPrinterDlg.h"

#include "platform/textfile/TextFile.h"
#include "store/uDM.h"
#include "uCardPrint.h"
#include "uControls.h"
#include "uFileDialog.h"
#include "uGlobals.h"
#include "uIniFile.h"
#include "uKillVistaColors.h"
#include "uLanguage.h"
#include "uMyMessage.h"
#include "uPageFrame.h"
#include "uPrintQueue.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>

namespace {

constexpr int kClientWidth = 417, kClientHeight = 395;
const QString kSection = QStringLiteral("Print");
const QString kKey = QStringLiteral("printer");

} // namespace

// The positions are a contract: the dialog takes its texts by index, so a new line belongs at the
// end, and language files must keep the same order.
QStringList DefaultPrintTexts() {
    return {
        QString::fromUtf8("Печать карточек"),
        QString::fromUtf8("1. Для печати флеш-карт вставьте листы бумаги формата A4 в принтер"),
        QString::fromUtf8("2. Нажмите кнопку \"Печать стороны 1\" и подождите, пока принтер не "
                          "закончит печать всех листов."),
        QString::fromUtf8("Печать стороны 1"),
        QString::fromUtf8("Печать стороны 2"),
        QString::fromUtf8("3. Напечатанные с одной стороны листы повторно вставьте в принтер "
                          "другой стороной не меняя порядка листов. Нажмите кнопку \"Печать "
                          "стороны 2\" и подождите, пока принтер не закончит печать всех листов."),
        QString::fromUtf8("4. Разрежьте ножницами листы на отдельные карточки, используя линии "
                          "резки на напечатанных листах."),
        QString::fromUtf8("Закрыть"),
        QString::fromUtf8("PDF-файл"),
        QString::fromUtf8("Не удалось напечатать: принтер не принял документ."),
        QString::fromUtf8("Принтер \"%1\" не принял документ: %2"),
        QString::fromUtf8("Сторона %1 записана в файл \"%2\"."),
        QString::fromUtf8("Сторона %1 отправлена на принтер \"%2\" (задание %3)."),
    };
}

// Builds the controls first and fills in their texts afterwards. The saved printer is not restored
// here; the caller does that with ReadPrintIni.
TfPrinterDlg::TfPrinterDlg(const QList<TThreeWordsP>& cards, QWidget* owner)
    : QDialog(owner), cards_(cards) {
    setObjectName(QStringLiteral("fPrinterDlg"));
    setWindowFlags(kDialogWindowFlags);
    setFont(MessageFont());
    setFixedSize(kClientWidth, kClientHeight);
    const auto label = [this](const char* name, int top, int height) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->setGeometry(16, top, kClientWidth - 32, height);
        return l;
    };
    const auto button = [this](const char* name, int left, int top, int width) {
        auto* b = new TColorButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(left, top, width, 27);
        // Without this, a button in a dialog can become the default one, and pressing Enter could
        // start a print.
        b->setAutoDefault(false);
        return b;
    };
    Label2 = label("Label2", 12, 32);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(16, 48, kClientWidth - 32, 24);
    Label1 = label("Label1", 86, 44);
    btFirstSide = button("btFirstSide", 16, 132, 180);
    Label3 = label("Label3", 172, 72);
    btSecondSide = button("btSecondSide", 16, 248, 180);
    Label4 = label("Label4", 288, 44);
    PrBar = new QProgressBar(this);
    PrBar->setObjectName(QStringLiteral("PrBar"));
    PrBar->setGeometry(16, 340, 280, 13);
    PrBar->setTextVisible(false);
    PrBar->hide();
    btCancel = button("btCancel", kClientWidth - 16 - 100, 356, 100);
    connect(btFirstSide, &QPushButton::clicked, this, [this] { PrintSide(1); });
    connect(btSecondSide, &QPushButton::clicked, this, [this] { PrintSide(2); });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::close);

    // Runs after all the controls exist, as the dialog is handed over with its children in place.
    if (OwnDrawLook)
        KillColors(this);
    Texts = LanguageSectionOver(QStringLiteral("<print>"), DefaultPrintTexts());
    setWindowTitle(Texts[0]);
    Label2->setText(Texts[1]);
    Label1->setText(Texts[2]);
    btFirstSide->setText(Texts[3]);
    btSecondSide->setText(Texts[4]);
    Label3->setText(Texts[5]);
    Label4->setText(Texts[6]);
    btCancel->setText(Texts[7]);
    ComboBox1->addItems(PrinterNames());
    // The last entry is the PDF one; only its shown text is translated. PdfSelected therefore goes
    // by position, not by text.
    ComboBox1->setItemText(ComboBox1->count() - 1, Texts[8]);
    // Without system printers the PDF entry is also the first, so something is selected either
    // way.
    ComboBox1->setCurrentIndex(0);
}

// The choice is saved however the dialog was closed, even if nothing was printed.
TfPrinterDlg::~TfPrinterDlg() {
    if (ComboBox1->currentIndex() < 0)
        return;
    TIniFile ini(SettingsFileName());
    // The PDF entry is kept under one name whatever the language.
    ini.WriteString(kSection, kKey,
                    PdfSelected() ? PrinterNames().last() : ComboBox1->currentText());
    ini.UpdateFile();
}

QStringList TfPrinterDlg::PrinterNames() {
    return QPrinterInfo::availablePrinterNames() << QStringLiteral("PDF");
}

bool TfPrinterDlg::PdfSelected() const {
    // For an empty box both sides would be -1 and this would be true, so the callers test for a
    // negative index first.
    return ComboBox1->currentIndex() == ComboBox1->count() - 1;
}

void TfPrinterDlg::ReadPrintIni() {
    // A missing key reads as an empty name, which leaves the constructor's selection alone.
    const QString name = TIniFile(SettingsFileName()).ReadString(kSection, kKey, QString());
    if (name.isEmpty())
        return;
    // The index found here is used in ComboBox1, so this list must have the same order as the one
    // the constructor added. A saved "PDF" matches the untranslated last name.
    const QStringList names = PrinterNames();
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0) {
            ComboBox1->setCurrentIndex(i);
            return;
        }
}

// Paints a side into memory and accepts it only if the bytes form a whole PDF. The failure message
// is shown here, so callers that get empty bytes just return false.
QByteArray TfPrinterDlg::render(const QPageLayout& layout, int resolution, int side) {
    // More than one sheet shows its progress.
    const bool many = cards_.size() > kCardsPerPage;
    if (many) {
        PrBar->setRange(0, static_cast<int>(cards_.size()));
        PrBar->setValue(0);
        PrBar->show();
    }
    // Override cursors form a stack: this one is taken off before any message appears, so the
    // message box has the normal pointer.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto progress = [this, many](int done) {
        if (!many)
            return;
        PrBar->setValue(done);
        // Lets the bar repaint while the painting blocks the event loop. User input is held back,
        // so a click cannot start a second print or close the dialog in the middle of this one.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    QByteArray pdf = CardsPdf(layout, resolution, cards_, side, progress);
    QApplication::restoreOverrideCursor();
    PrBar->hide();
    if (!IsWholePdf(pdf)) {
        ShowMyMessage(this, Texts[9]);
        return {};
    }
    return pdf;
}

bool TfPrinterDlg::PrintSideToPdf(int side, const QString& fileName) {
    // Uses the resolution and page layout of PdfPrinter, so the file looks the same whichever
    // printers are installed.
    const QByteArray pdf = render(PdfPageLayout(), kPdfResolution, side);
    if (pdf.isEmpty())
        return false;
    // Written whole or not at all: a full disk or a folder that cannot be written
    // leaves no broken file under the chosen name, and says why.
    const QString shownName = QDir::toNativeSeparators(fileName);
    QString error;
    if (!textfile::WriteBytes(fileName, pdf, &error)) {
        ShowMyMessage(this, SharedTexts.FileNotWritten.arg(shownName, error));
        return false;
    }
    // The chained calls fill the lowest remaining marker in turn: the side goes into %1, then the
    // file name into %2.
    ShowMyMessage(this, Texts[11].arg(side).arg(shownName));
    return true;
}

bool TfPrinterDlg::PrintSideOnQueue(int side, const QString& queue) {
    // The pages as the printer sets them up; the queue gets the finished document.
    const QPrinter printer(QPrinterInfo::printerInfo(queue), QPrinter::HighResolution);
    const QByteArray pdf = render(printer.pageLayout(), printer.resolution(), side);
    if (pdf.isEmpty())
        return false;
    int job = 0;
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The job's title joins the window title and the caption of the pressed button, index 3 for
    // side 1 and 4 for side 2, so the two sides can be told apart in the queue.
    const bool taken = SubmitPdfJob(
        queue, Texts[0] + QStringLiteral(" - ") + Texts[side == 1 ? 3 : 4], pdf, &job, &error);
    QApplication::restoreOverrideCursor();
    if (!taken) {
        ShowMyMessage(this, Texts[10].arg(queue, error));
        return false;
    }
    ShowMyMessage(this, Texts[12].arg(side).arg(queue).arg(job));
    return true;
}

void TfPrinterDlg::PrintSide(int side) {
    // With no selection or no cards nothing happens, not even a message.
    if (ComboBox1->currentIndex() < 0 || cards_.isEmpty())
        return;
    if (PdfSelected()) {
        // The suggested name carries the side and a stamp, as in cards_side1_ followed by
        // FileStamp() and .pdf, which keeps the two sides from sharing a name.
        TFileDialog dlg{true, QStringLiteral("PDF (*.pdf)|*.pdf"),
                        QStringLiteral("cards_side%1_").arg(side) + FileStamp() +
                            QStringLiteral(".pdf"),
                        QStringLiteral("pdf")};
        // A cancelled file dialog prints nothing. The result is not needed here, because the
        // called method has already told the user how it went.
        if (dlg.Execute(this))
            PrintSideToPdf(side, dlg.FileName);
        return;
    }
    // For entries other than the PDF one the shown text is the system's printer name, so it can
    // serve as the queue name.
    PrintSideOnQueue(side, ComboBox1->currentText());
}

void InstallPrinting(TPageFrame* host) {
    QAction* actPrint = host->Commands().actPrint;
    QWidget* main = host->HostWindow();
    MarkReady(actPrint);
    // main is the connection's context object, so the handler goes away with the window it
    // captures.
    QObject::connect(actPrint, &QAction::triggered, main, [main] {
        if (!DM || !DM->SetOpen())
            return;
        QList<TThreeWordsP> cards;
        TClientDataSet& set = DM->cdsSetWords;
        // Must be paired with EndBulkChange below; a return put between the two would leave the
        // set in its bulk state.
        set.BeginBulkChange(); // the grid does not follow the walk
        const auto col = [&set](const char* name) {
            return set.FieldIndex(QString::fromLatin1(name));
        };
        // Columns are looked up once by name, then used by index for every row.
        const int word = col("word"), verb2 = col("verb2"), verb3 = col("verb3"),
                  transk = col("transk"), transk2 = col("transk2"), transk3 = col("transk3"),
                  translated = col("translated");
        // The set's index is on N: its rows come in ascending N.
        for (int i = 0; i < set.RecordCount(); ++i) {
            TThreeWordsP c;
            c.word = set.AsString(i, word);
            c.verb2 = set.AsString(i, verb2);
            c.verb3 = set.AsString(i, verb3);
            c.Transk = set.AsString(i, transk);
            c.Transk2 = set.AsString(i, transk2);
            c.Transk3 = set.AsString(i, transk3);
            c.Transl = set.AsString(i, translated);
            cards << c;
        }
        set.EndBulkChange();
        // The dialog lives on the stack with its own card list, so its destructor saves the
        // printer choice as soon as exec has returned and the handler ends.
        TfPrinterDlg dialog(cards, main);
        dialog.ReadPrintIni();
        dialog.exec();
    });
}
