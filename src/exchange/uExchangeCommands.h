// The main window's commands for word files: the exports and the replacement dialog.
#pragma once

class TfMain;

void InstallExchange(TfMain* main);
