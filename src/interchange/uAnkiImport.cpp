#include "uAnkiImport.h"
