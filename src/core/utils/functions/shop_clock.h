#pragma once

// Times on screen read as the shop's wall clock: an instant (a server time, a time the program
// took from the machine's clock) is shown in the company's zone, the setting "timeZone"
// ("+05:00"), as sales are stamped; the machine's own zone only while no company zone is known.

#include <QDateTime>
#include <QString>

#include <functional>

namespace tovix::ShopClock {

// Where the company's zone text is read from (the settings store); none reads no zone.
void setZoneSource(std::function<QString()> source);

// The instant with the shop's calendar fields: in the company's zone, or the machine's zone
// without one. An invalid time stays invalid.
QDateTime wallClock(const QDateTime& instant);

// A time read from a stored text: a text with a zone (a server time) is an instant and moves
// to the shop's zone; a text without one already reads as the shop's wall clock and stays.
QDateTime ofStoredText(const QDateTime& read);

// The shop's wall clock now.
QDateTime now();

// The shop's calendar day now: "today" of every picker, preset, calendar and default period.
QDate today();

}  // namespace tovix::ShopClock
