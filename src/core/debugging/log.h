#pragma once

// The application log lives with the logging services; this header keeps the older include path.
#include "core/services/logging/log.h"
