#include "uSearch.h"
