#include "platform/FolderProbe.h"

#include "platform/UniqueFd.h"

#include <condition_variable>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <map>
#include <system_error>
#include <thread>

namespace moravik::FileSystem {

namespace {

void readFolder(const std::string &folder) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd)
        return;
    DIR *dir = ::fdopendir(fd.release());
    if (!dir)
        return;
    (void)::readdir(dir);
    ::closedir(dir);
}

struct Probe {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
};

// Folders whose probe has not answered yet.
std::mutex pendingMutex;
std::map<std::string, std::shared_ptr<Probe>> pending;

void finish(const std::string &folder, const std::shared_ptr<Probe> &probe) {
    {
        std::lock_guard lock(pendingMutex);
        pending.erase(folder);
    }
    std::lock_guard lock(probe->mutex);
    probe->done = true;
    probe->answered.notify_all();
}

} // namespace

bool folderAnswers(const std::string &folder, std::chrono::milliseconds limit) {
    std::shared_ptr<Probe> probe;
    bool started = false;
    {
        std::lock_guard lock(pendingMutex);
        auto &slot = pending[folder];
        if (!slot) {
            slot = std::make_shared<Probe>();
            started = true;
        }
        probe = slot;
    }
    if (started) {
        try {
            std::thread([probe, folder] {
                readFolder(folder);
                finish(folder, probe);
            }).detach();
        } catch (const std::system_error &) {
            readFolder(folder);
            finish(folder, probe);
            return true;
        }
    }
    std::unique_lock lock(probe->mutex);
    return probe->answered.wait_for(lock, limit, [&] { return probe->done; });
}

} // namespace moravik::FileSystem
