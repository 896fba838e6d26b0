#include "app_state.h"

APP_STATE AppState = {0, nullptr, nullptr, FT_OK, nullptr, {0}, {0}, 0, false};
