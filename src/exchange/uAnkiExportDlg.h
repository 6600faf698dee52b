#pragma once

#include "uExchangeCommands.h"

void InstallAnkiExport(TExchangeHost* host);
