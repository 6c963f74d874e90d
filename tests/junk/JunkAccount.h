#pragma once
// An account of the test's own for the junk scanner: home, caches, data, config, a temporary
// folder, a system data folder for desktop entries and a PATH folder, all in one temp tree. The
// environment points at them while the object lives and is put back afterwards.

#include "TempTree.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace moravik::TestSupport {

class JunkAccount {
public:
    JunkAccount() {
        point("HOME", tree.folder("home"));
        point("XDG_CACHE_HOME", tree.folder("home/.cache"));
        point("XDG_DATA_HOME", tree.folder("home/.local/share"));
        point("XDG_CONFIG_HOME", tree.folder("home/.config"));
        point("TMPDIR", tree.folder("tmp"));
        point("XDG_DATA_DIRS", tree.folder("system"));
        point("PATH", tree.folder("bin"));
        tree.folder("system/applications");
    }
    ~JunkAccount() {
        for (const auto &[name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    JunkAccount(const JunkAccount &) = delete;
    JunkAccount &operator=(const JunkAccount &) = delete;

    // Sets (or, with nullopt, unsets) a variable until the account ends.
    void point(const std::string &name, std::optional<std::string> value) {
        if (!saved_.contains(name)) {
            const char *old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }

    std::string cache(std::string_view rel = {}) const { return under("home/.cache", rel); }
    std::string data(std::string_view rel = {}) const { return under("home/.local/share", rel); }
    std::string config(std::string_view rel = {}) const { return under("home/.config", rel); }
    std::string temporary(std::string_view rel = {}) const { return under("tmp", rel); }
    std::string home(std::string_view rel = {}) const { return under("home", rel); }

    // An executable stub in the PATH folder.
    std::string program(std::string_view name) const {
        const std::string p = tree.file("bin/" + std::string(name), 10);
        ::chmod(p.c_str(), 0755);
        return p;
    }

    // A desktop entry `<id>.desktop` in the system data folder (or under `folder`, relative to
    // the tree), whose program is made to exist unless told otherwise.
    std::string desktopEntry(std::string_view id, std::string_view name, std::string_view exec,
                             std::string_view extraLines = {}, bool programExists = true,
                             std::string_view folder = "system/applications") const {
        if (programExists)
            program(exec);
        const std::string text = "[Desktop Entry]\nType=Application\nName=" + std::string(name) +
                                 "\nExec=" + std::string(exec) + " %U\n" + std::string(extraLines);
        const std::string p = tree.file(std::string(folder) + "/" + std::string(id) + ".desktop");
        writeFile(p, text);
        return p;
    }

    static void writeFile(const std::string &path, std::string_view text);

    TempTree tree;

private:
    std::string under(std::string_view base, std::string_view rel) const {
        return rel.empty() ? tree.path(base)
                           : tree.path(std::string(base) + "/" + std::string(rel));
    }
    std::map<std::string, std::optional<std::string>> saved_;
};

inline void JunkAccount::writeFile(const std::string &path, std::string_view text) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

} // namespace moravik::TestSupport
