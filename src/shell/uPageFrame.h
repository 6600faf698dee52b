// What every page reaches of the main window: the window (parent of the page's
// objects and owner of its messages), the command table, the shared state, hooks
// and file dialogs, and the host of background jobs. The main window implements
// it; a page's own host adds the widgets and calls only that page uses.
#pragma once

#include "uActions.h"
#include "uMainState.h"

#include <QObject>

class QWidget;
class TJobHost;

// The main window's moments the pages follow.
class TFrameEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // The language was applied: grids refresh their column titles.
    void LanguageApplied();
    // The settings were read into MainSettings / are about to be written from it.
    void SettingsLoaded();
    void SettingsSaving();
    // The store was connected on the first tick (or failed to).
    void StoreConnected(bool ok);
    // A background job started or ended.
    void ImportStateChanged();
};

class TPageFrame {
public:
    virtual ~TPageFrame() = default;

    virtual QWidget* HostWindow() = 0;
    virtual TMainActions& Commands() = 0;
    virtual TMainState& State() = 0;
    virtual TMainHooks& Hooks() = 0;
    virtual TMainFileDialogs& FileDialogs() = 0;
    virtual TJobHost* Jobs() = 0;
    virtual TFrameEvents* Events() = 0;
    // Takes a page's controller: the window deletes it before its widgets.
    virtual void AdoptPage(QObject* page) = 0;
};
