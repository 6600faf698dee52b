// Voices over espeak-ng (to be filled in).
#pragma once
