#include "uAnkiPackage.h"
