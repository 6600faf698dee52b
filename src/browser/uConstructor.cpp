#include "uConstructor.h"
