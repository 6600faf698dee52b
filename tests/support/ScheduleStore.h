// What a test of the schedule's commands starts from: a program folder, a fresh word
// base with the schedule's tables, and the store on it as the program's DM, under the
// schedule's default settings.
#pragma once

#include "JobWait.h"
#include "ProgramFolder.h"
#include "TestBase.h"
#include "store/uDM.h"
#include "uGlobals.h"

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

    std::unique_ptr<ProgramFolder> folder_;
    std::unique_ptr<TestBase> base_;
    std::unique_ptr<TDM> dm_;
};
