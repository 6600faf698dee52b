#include "uWord.h"
