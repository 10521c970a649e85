#pragma once

#include "core/utils/functions/shop_clock.h"

#include <QString>

namespace tovix::test {

// The company's zone the screens show times in, for one test.
class ScopedShopZone {
public:
    explicit ScopedShopZone(QString zone) {
        ShopClock::setZoneSource([zone] { return zone; });
    }
    ~ScopedShopZone() { ShopClock::setZoneSource({}); }
    ScopedShopZone(const ScopedShopZone&) = delete;
    ScopedShopZone& operator=(const ScopedShopZone&) = delete;
};

}  // namespace tovix::test
