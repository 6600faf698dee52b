#include "uAnkiExportDlg.h"

void InstallAnkiExport(TExchangeHost*) {}
