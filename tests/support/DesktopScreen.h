// The offscreen platform's screen is 800 by 800 unless configured. Windows fit
// themselves into their screen's work area, so tests that check where a window
// opens give it a desktop-sized screen (1280 by 800).
#pragma once

#include <QApplication>
#include <QtTest>

inline void UseDesktopSizedScreen() {
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
        qputenv("QT_QPA_PLATFORM",
                "offscreen:configfile=" LEXARO_TEST_SUPPORT "/DesktopScreen.json");
}

// QTEST_MAIN on that screen.
#define LEXARO_DESKTOP_TEST_MAIN(TestObject)                                                       \
    int main(int argc, char** argv) {                                                              \
        UseDesktopSizedScreen();                                                                   \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
