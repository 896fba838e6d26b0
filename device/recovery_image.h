// The factory EEPROM image that every recovered card receives. Assembled by
// a static initialiser before wWinMain runs; read-only afterwards.
#pragma once

#include "device_library.h"

extern const FT_EEPROM_X_SERIES &xSeriesImage;
extern const char manufacturerText[9];
extern const char manufacturerIdText[64];
extern const char descriptionText[29];
extern const char serialNumberText[64];
extern const char versionText[12];
