#include "uSettings.h"
