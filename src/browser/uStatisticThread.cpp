#include "uStatisticThread.h"
