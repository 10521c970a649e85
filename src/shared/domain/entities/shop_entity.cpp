#include "shared/domain/entities/shop_entity.h"

namespace tovix {

Status StatusIntConverter::fromJson(const Json& j) {
    return j.is_number() && j == Json(1) ? Status::active : Status::inactive;
}

Json StatusIntConverter::toJson(Status s) {
    return Json(s == Status::active ? 1 : 0);
}

}  // namespace tovix
