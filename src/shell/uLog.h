// The log window: lines written by background jobs, kept for the whole run.
#pragma once

#include <QWidget>

class QPlainTextEdit;
class QPushButton;
class QFrame;

// Where a window of frame size `size` goes beside `owner` (frames, screen coordinates)
// on a screen's work area: to its right, else to its left, else against the right
// edge of the screen over the owner; always whole on the screen where it fits.
QPoint PlaceBeside(const QRect& owner, const QSize& size, const QRect& screen);

class TfLog : public QWidget {
    Q_OBJECT
public:
    explicit TfLog(QWidget* parent = nullptr);

    void AddLine(const QString& line);
    // Shows the window in front, beside the owner when it was hidden; the owner keeps
    // the focus.
    void ShowBeside(QWidget* owner);
    QStringList Lines() const;
    // Writes every line, each ended by CR LF; false (with the reason) when it cannot.
    bool SaveToFile(const QString& fileName, QString* error = nullptr) const;

    QFrame* Panel1;
    QPushButton* btSave;
    QPlainTextEdit* Memo1;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void btSaveClick();
};
