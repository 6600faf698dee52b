#include "SpVoice.h"
