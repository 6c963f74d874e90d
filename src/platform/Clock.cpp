/*
 * Reads the real-time clock, or a value that replaces it under one mutex, and derives earlier
 * calendar days from it.
 */
#include "platform/Clock.h"

#include <mutex>

namespace moravik::Clock {

namespace {

std::mutex settingMutex;
std::optional<timespec> setting;

} // namespace

timespec now() {
    {
        std::lock_guard lock(settingMutex);
        if (setting)
            return *setting;
    }
    timespec real{};
    ::clock_gettime(CLOCK_REALTIME, &real);
    return real;
}

timespec daysBeforeNow(int days) {
    const timespec current = now();
    tm local{};
    ::localtime_r(&current.tv_sec, &local);
    // Out-of-range days are allowed: 3 March minus 5 gives day -2, which becomes 26 February in a
    // common year.
    local.tm_mday -= days; // mktime carries into months and years and finds the DST offset
    local.tm_isdst = -1;
    return timespec{::mktime(&local), current.tv_nsec};
}

void setForTesting(std::optional<timespec> time) {
    std::lock_guard lock(settingMutex);
    setting = time;
}

} // namespace moravik::Clock
