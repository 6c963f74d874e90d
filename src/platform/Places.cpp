#include "platform/Places.h"

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace moravik::places {

std::string homeFolder() {
    if (const char *home = std::getenv("HOME"); home && home[0] == '/')
        return home;
    if (const passwd *pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return pw->pw_dir;
    return "/";
}

std::string temporaryFolder() {
    if (const char *tmp = std::getenv("TMPDIR"); tmp && tmp[0] == '/') {
        struct stat st {};
        if (::stat(tmp, &st) == 0 && S_ISDIR(st.st_mode))
            return tmp;
    }
    return "/tmp";
}

} // namespace moravik::places
