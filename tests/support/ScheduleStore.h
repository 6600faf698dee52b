// What a test of the schedule's commands starts from: a program folder, a fresh word
// base with the schedule's tables, and the store on it as the program's DM, under the
// schedule's default settings.
#pragma once

#include "JobWait.h"
#include "ProgramFolder.h"
#include "TestBase.h"
#include "store/uDM.h"
#include "uGlobals.h"

#include <QAction>

#include <algorithm>
#include <memory>

class TScheduleStore {
protected:
    // A failure fails the running test.
    void OpenStore() {
        folder_ = std::make_unique<ProgramFolder>();
        ScheduleSettings = fsrs::TScheduleSettings{};
        base_ = std::make_unique<TestBase>();
        QVERIFY2(base_->ok(), qPrintable(base_->error()));
        dm_ = std::make_unique<TDM>(base_->path());
        DM = dm_.get();
        QVERIFY(dm_->ConnectToDataBase().Ok);
        QVERIFY(dm_->ScheduleReady());
    }
    // Waits for the jobs still running, then lets everything go.
    void CloseStore() {
        waitForJobs();
        DM = nullptr;
        dm_.reset();
        base_.reset();
        folder_.reset();
    }

    // The window's commands are enabled only while no job runs and the base is
    // connected.
    template <class Window>
    void CheckCommandsFollowJobsAndBase(Window& w, const QList<QAction*>& commands) {
        const auto all = [&](bool on) {
            return std::all_of(commands.begin(), commands.end(),
                               [on](QAction* a) { return a->isEnabled() == on; });
        };
        QVERIFY(all(true));
        w.ImportProcessOn();
        QVERIFY(all(false));
        w.ImportProcessOff();
        QVERIFY(all(true));
        QVERIFY(dm_->Disconnect());
        emit w.StoreConnected(false);
        QVERIFY(all(false));
        QVERIFY(dm_->ConnectToDataBase().Ok);
        emit w.StoreConnected(true);
        QVERIFY(all(true));
    }

    std::unique_ptr<ProgramFolder> folder_;
    std::unique_ptr<TestBase> base_;
    std::unique_ptr<TDM> dm_;
};
