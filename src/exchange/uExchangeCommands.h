// The main window's commands for word files: the exports and the replacement dialog.
#pragma once

#include "uPageFrame.h"

#include <QList>

#include <functional>

class QAction;

// What the word file commands need of the main window besides the frame.
class TExchangeHost : public virtual TPageFrame {
public:
    virtual bool EnsureConnected() = 0;
};

void InstallExchange(TExchangeHost* host);

// Marks the commands ready and keeps them enabled only while the base is connected, no
// job runs and `ready` (when given) agrees; applyTexts runs now and whenever the
// interface language changes.
void FollowJobsAndBase(TExchangeHost* host, const QList<QAction*>& commands,
                       const std::function<void()>& applyTexts,
                       const std::function<bool()>& ready = {});
