#pragma once

#include "uExchangeCommands.h"

void InstallAnkiImport(TExchangeHost* host);
