// An owner for background jobs that shows nothing; tests and benchmarks override
// only what they watch.
#pragma once

#include "uJobHost.h"

#include <QWidget>

struct TQuietJobHost : TJobHost {
    QWidget window;
    QWidget* HostWindow() override { return &window; }
    void ImportProcessOn() override {}
    void ImportProcessOff() override {}
    void DoWriteWordSet() override {}
    void ReloadLastSet() override {}
    void RefreshList() override {}
    void SetStatusText(const QString&) override {}
    void ProgressShow() override {}
    void ProgressMax(int) override {}
    void ProgressPos(int) override {}
    void ProgressHide() override {}
    void AddLogLine(const QString&) override {}
    void ShowMyDoneMessage() override {}
};
