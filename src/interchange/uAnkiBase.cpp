#include "uAnkiBase.h"
