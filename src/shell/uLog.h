// The log window: lines written by background jobs, kept for the whole run.
#pragma once

#include <QWidget>

class QPlainTextEdit;
class QPushButton;
class QFrame;

class TfLog : public QWidget {
    Q_OBJECT
public:
    explicit TfLog(QWidget* parent = nullptr);

    void AddLine(const QString& line);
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
