// Answers the program's modal windows as they open, the way a user who agrees to
// everything (or refuses everything) would, and notes what each of them said.
#pragma once

#include "uControls.h"
#include "uMyMessage.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

struct ModalAnswerer {
    QStringList shown;    // in order: "message: text", "question: text", "done"
    QStringList messages; // the information window's texts alone
    QStringList others;   // class names of any other dialog, closed with Cancel
    bool agree = true;    // the answer to every question
    QTimer timer;

    ModalAnswerer() {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* m = QApplication::activeModalWidget();
            if (auto* question = qobject_cast<TfMyMessageDlg*>(m)) {
                shown << "question: " + question->Label1->text();
                (agree ? question->btYes : question->btNo)->click();
            } else if (auto* message = qobject_cast<TfMyMessage*>(m)) {
                shown << "message: " + message->Label1->text();
                messages << message->Label1->text();
                message->btOk->click();
            } else if (auto* done = qobject_cast<TfDone*>(m)) {
                shown << "done";
                done->btOk->click();
            } else if (auto* d = qobject_cast<QDialog*>(m)) {
                others << d->metaObject()->className();
                d->reject();
            }
        });
        timer.start();
    }
};
