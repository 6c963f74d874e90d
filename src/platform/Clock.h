#pragma once
// The wall clock, read in one place so that a test can set the time the program sees.

#include <ctime>
#include <optional>

namespace moravik::Clock {

// Now (CLOCK_REALTIME), or the time a test has set.
timespec now();

// The same time of day `days` calendar days before now, in local time: the day's own
// daylight-saving offset is found, so a day is not always 24 hours.
timespec daysBeforeNow(int days);

// For tests: the time now() gives from here on, for every thread; nullopt goes back to the real
// clock.
void setForTesting(std::optional<timespec> time);

} // namespace moravik::Clock
