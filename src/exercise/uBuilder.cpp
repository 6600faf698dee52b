#include "uBuilder.h"
