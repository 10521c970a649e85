#pragma once

#include "shared/presentation/submission_status.h"
