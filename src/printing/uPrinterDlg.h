// The printing dialog: the printer (or a PDF file), the four steps of printing both
// sides, and the two print buttons.
#pragma once

#include "store/uTypes.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class QComboBox;
class QLabel;
class QProgressBar;
class TColorButton;
class TPageFrame;

// The texts of "<print>": lines 0..7 as the window has them, 8 the PDF entry of the
// printer list, 9 the message of a print that could not be made, 10 that of a printer
// queue refusing it (%1 queue, %2 reason), 11 and 12 what a print did (%1 side, %2 the
// file or the queue, %3 the queue's job number).
QStringList DefaultPrintTexts();

class TfPrinterDlg : public QDialog {
    Q_OBJECT
public:
    TfPrinterDlg(const QList<TThreeWordsP>& cards, QWidget* owner);
    ~TfPrinterDlg() override; // writes the chosen printer to the settings

    // Selects the printer the settings name, when it is listed.
    void ReadPrintIni();
    // The printers as the system lists them, then the PDF entry.
    static QStringList PrinterNames();
    bool PdfSelected() const;

    // side 1 or 2 on the selected printer; a PDF entry asks for the file first.
    void PrintSide(int side);
    // The same into a given PDF file (the file dialog's answer) or onto a given printer
    // queue. Each tells what it did, or why it did not; true when it printed.
    bool PrintSideToPdf(int side, const QString& fileName);
    bool PrintSideOnQueue(int side, const QString& queue);

    QStringList Texts;
    QLabel *Label1, *Label2, *Label3, *Label4;
    QComboBox* ComboBox1;
    TColorButton *btFirstSide, *btSecondSide, *btCancel;
    QProgressBar* PrBar;

private:
    // The side as a whole PDF document; empty (the failure told) when it cannot be made.
    QByteArray render(const class QPageLayout& layout, int resolution, int side);
    QList<TThreeWordsP> cards_;
};

// Builds the card list from the exercise set (ascending N) and opens the dialog.
void InstallPrinting(TPageFrame* host);
