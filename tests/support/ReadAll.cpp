/*
 * Drains a descriptor in chunks of up to 8192 bytes; an error returns what was gathered, and the
 * descriptor stays open.
 */
#include "ReadAll.h"

#include <cerrno>
#include <unistd.h>

namespace moravik::TestSupport {

std::string readAll(int fd) {
    std::string out;
    char buf[8192];
    for (;;) {
        const auto n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return out;
        out.append(buf, static_cast<std::size_t>(n));
    }
}

} // namespace moravik::TestSupport
