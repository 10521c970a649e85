#pragma once

#include <QString>

#include <chrono>

namespace tovix::shtrih {

// Where the label scale is and how to talk to it.
struct ShtrihConfig {
    QString host;      // IPv4 address in dotted form
    QString password;  // only its first four characters travel
    QString encoding = QStringLiteral("windows1251");
    int port = 1111;
    std::chrono::milliseconds timeout{1000};
    std::chrono::milliseconds commandDelay{10};
};

}  // namespace tovix::shtrih
