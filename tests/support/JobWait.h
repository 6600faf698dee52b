// Waiting in tests for what runs beside them: background jobs, and a started program's
// signal handler.
#pragma once

#include "uJob.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QtTest>

// Serves the jobs' steps as they come (a polling wait would sleep between them) until
// every job has ended.
inline void waitForJobs() {
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&loop] {
        if (TJob::RunningCount() == 0)
            loop.quit();
    });
    check.start(20);
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    if (TJob::RunningCount() != 0)
        loop.exec();
    QCOMPARE(TJob::RunningCount(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
