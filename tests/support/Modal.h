// Answering the program's modal windows from a test, the way a user would.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs `answer` on the modal window that the next call opens.
inline void whenModal(std::function<void(QWidget*)> answer) {
    QTimer::singleShot(0, [answer] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) {
            whenModal(answer);
            return;
        }
        answer(w);
    });
}
