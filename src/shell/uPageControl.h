// The page controls of the main window and its dialogs.
#pragma once

#include <QTabBar>
#include <QTabWidget>

// Tabs drawn in the own colour look: the outer ones on the left with the caption
// reading upwards, the inner ones on top with the caption centred.
class TOwnTabBar : public QTabBar {
    Q_OBJECT
public:
    TOwnTabBar(bool outer, int tabLength, QWidget* parent = nullptr);
    bool OwnerDraw = false;

protected:
    QSize tabSizeHint(int index) const override;
    void paintEvent(QPaintEvent* e) override;

private:
    bool outer_;
    int tabLength_;
};

class TPageControl : public QTabWidget {
    Q_OBJECT
public:
    TPageControl(bool outer, int tabLength, QWidget* parent = nullptr);
    void SetOwnerDraw(bool on);
    TOwnTabBar* Tabs() const { return tabs_; }

private:
    TOwnTabBar* tabs_;
};
