#include "uSpeechThread.h"
