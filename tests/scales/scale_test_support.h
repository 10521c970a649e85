#pragma once

// Fake scales on pseudo-terminals for the reader, driver and repository tests, and the port
// listing that shows the readers only those (never the machine's own serial ports).

#include "fake_scale_device.h"
#include "scale_sdk/serial/serial_port.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace tovix::test {

inline scale_sdk::SerialPortListing onlyPorts(const std::vector<const fake_scale::FakeScaleDevice*>& devices, QStringList more = {}) {
    scale_sdk::SerialPortListing listing{.systemPorts = false, .extraNames = {}};
    for (const auto* d : devices) listing.extraNames.push_back(d->deviceName());
    listing.extraNames.append(more);
    return listing;
}

}  // namespace tovix::test
