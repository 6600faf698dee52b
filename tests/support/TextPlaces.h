// Checking that the texts of a language section land on the controls they belong to.
#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QStringList>
#include <QWidget>

#include <vector>

// Where a position of a language section lands: a control's caption or hint, or an
// item of a list.
struct TTextPlace {
    QString control;
    int item; // -1: the caption, -2: the hint
    int position;
};

// Builds a list of places: a control's caption, or `count` items of a list.
struct TTextPlaceList {
    std::vector<TTextPlace> places;
    void Caption(const char* name, int position) { places.push_back({name, -1, position}); }
    void Hint(const char* name, int position) { places.push_back({name, -2, position}); }
    void Items(const char* name, int first, int count) {
        for (int i = 0; i < count; ++i)
            places.push_back({name, i, first + i});
    }
};

inline QString TextAt(QWidget* root, const QString& name, int item) {
    QWidget* w = root->findChild<QWidget*>(name);
    if (!w)
        return QStringLiteral("<missing>");
    if (item == -2)
        return w->toolTip();
    if (item >= 0) {
        auto* c = qobject_cast<QComboBox*>(w);
        return c ? c->itemText(item) : QStringLiteral("<no list>");
    }
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    return QStringLiteral("<no text>");
}

// Every place whose text is not the one of its position in `section`.
inline QStringList TextMismatches(QWidget* root, const std::vector<TTextPlace>& places,
                                  const QStringList& section) {
    QStringList wrong;
    for (const TTextPlace& p : places) {
        const QString got = TextAt(root, p.control, p.item);
        if (got != section.value(p.position))
            wrong << QString("%1[%2] = \"%3\", position %4 = \"%5\"")
                         .arg(p.control)
                         .arg(p.item)
                         .arg(got)
                         .arg(p.position)
                         .arg(section.value(p.position));
    }
    return wrong;
}
