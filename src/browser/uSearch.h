// The search window: the user types a text and picks a column; the main window
// walks its word list for it. The window is created once and then only hidden.
#pragma once

#include <QDialog>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TfSearch : public QDialog {
    Q_OBJECT
public:
    // Columns the search looks in, as passed to the main window.
    enum Field : quint16 { FieldWord = 0, FieldTranslated = 1, FieldVerb2 = 2, FieldVerb3 = 3 };

    explicit TfSearch(QWidget* owner = nullptr);
    ~TfSearch() override; // writes the position to section "Search"

    // Finds the application's search window or creates it owned by mainWindow,
    // then shows it, raises it and puts the focus into eSearch.
    static TfSearch* ShowSearch(QWidget* mainWindow);

    // Applies section "<search>" of the given language file.
    void SetLanguage(const QString& fileName);

    // The column chosen by the radio buttons.
    quint16 SearchField() const;
    // The edit's text in lower case, blanks kept.
    QString SearchText() const;

    QLabel* Label1;
    QLineEdit* eSearch;
    QGroupBox* GroupBox2;
    QRadioButton* rbtLang1;
    QRadioButton* rbtVerb2;
    QRadioButton* rbtVerb3;
    QRadioButton* rbtLang2;
    QPushButton* btSearchDown;
    QPushButton* btSearchUp;
    QPushButton* btClose;
    QAction* actSearchDown;
    QAction* actSearchUp;

public slots:
    // Re-reads the language in force (the main window calls it by name).
    Q_INVOKABLE void ApplyLanguage();

signals:
    void SearchRequested(quint16 field, const QString& lowerText, bool down);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
