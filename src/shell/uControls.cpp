#include "uControls.h"

#include <QAction>
#include <QIcon>
#include <QStandardPaths>

#include <cmath>

void UseIconTheme() {
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString& dir : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                        QStringLiteral("icons"),
                                                        QStandardPaths::LocateDirectory))
        if (!paths.contains(dir))
            paths << dir;
    QIcon::setThemeSearchPaths(paths);
    const QString theme = QIcon::themeName();
    if (theme.isEmpty() || theme == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("breeze"));
}

void TColorButton::SetFaceColor(const QColor& c) {
    QPalette p = palette();
    p.setColor(QPalette::Button, c);
    setPalette(p);
    setAutoFillBackground(true);
}

namespace {
constexpr char kPending[] = "lexaroPending";
} // namespace

void MarkPending(QAction* action) {
    action->setProperty(kPending, true);
    action->setEnabled(false);
}

void MarkReady(QAction* action) {
    action->setProperty(kPending, QVariant());
}

void EnableAction(QAction* action, bool enabled) {
    action->setEnabled(enabled && !action->property(kPending).toBool());
}

int RoundHalfEven(double v) {
    // The default floating-point rounding mode rounds halves to even.
    return static_cast<int>(std::nearbyint(v));
}
