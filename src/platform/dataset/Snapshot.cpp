#include "Snapshot.h"
