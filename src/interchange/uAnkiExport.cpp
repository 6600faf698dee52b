#include "uAnkiExport.h"
