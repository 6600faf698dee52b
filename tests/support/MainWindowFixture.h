// A main window on a fresh word base in a program folder of its own: the pages the
// test needs are installed, the store is the window's, and the program's state is
// reset around it.
#pragma once

#include "ProgramFolder.h"
#include "TestBase.h"
#include "store/uDM.h"
#include "uGlobals.h"
#include "uMain.h"
#include "uMyMessage.h"

#include <QTemporaryDir>
#include <QTimer>

#include <memory>

struct MainWindowFixture {
    ProgramFolder folder;
    TestBase base;
    TDM dm;
    std::unique_ptr<TfMain> w;

    explicit MainWindowFixture(const TfMain::PageInstaller& install, bool connect = true)
        : dm(base.path()) {
        DM = &dm;
        if (connect)
            dm.ConnectToDataBase();
        w = std::make_unique<TfMain>(install);
        w->Timer1->stop(); // the tests drive the start-up steps themselves
        RouteStoreMessages(dm, w.get());
    }
    ~MainWindowFixture() {
        w.reset();
        DM = nullptr;
    }
};
