#pragma once

#include "core/value/value.h"

namespace tovix {

// How far one request of a screen controller has come.
enum class SubmissionStatus { initial,
                              inProgress,
                              success,
                              failure };
TOVIX_ENUM(SubmissionStatus, initial, inProgress, success, failure)

}  // namespace tovix
