#pragma once

#include "core/value/value.h"

namespace tovix {

// How far one request of a screen controller has come.
enum class SubmissionStatus { initial,
                              inProgress,
                              success,
                              failure,
                              canceled };
TOVIX_ENUM(SubmissionStatus, initial, inProgress, success, failure, canceled)

}  // namespace tovix
