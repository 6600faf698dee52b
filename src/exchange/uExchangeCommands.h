// The main window's commands for word files: the exports and the replacement dialog.
#pragma once

#include "uPageFrame.h"

// What the word file commands need of the main window besides the frame.
class TExchangeHost : public virtual TPageFrame {
public:
    virtual bool EnsureConnected() = 0;
};

void InstallExchange(TExchangeHost* host);
