#include "uAnkiImportDlg.h"

void InstallAnkiImport(TExchangeHost*) {}
