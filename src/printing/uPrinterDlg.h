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
class TfMain;

// The texts of "<print>": lines 0..7 as the window has them, 8 the PDF entry of the
// printer list, 9 the message of a print the printer did not take.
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
    // The same into a given PDF file (the file dialog's answer).
    bool PrintSideToPdf(int side, const QString& fileName);

    QStringList Texts;
    QLabel *Label1, *Label2, *Label3, *Label4;
    QComboBox* ComboBox1;
    TColorButton *btFirstSide, *btSecondSide, *btCancel;
    QProgressBar* PrBar;

private:
    bool printOn(class QPrinter& printer, int side);
    QList<TThreeWordsP> cards_;
};

// Builds the card list from the exercise set (ascending N) and opens the dialog.
void InstallPrinting(TfMain* main);
