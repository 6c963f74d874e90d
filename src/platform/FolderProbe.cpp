/*
 * Finds out whether folders answer by reading each on a detached thread while the caller waits on
 * a shared Probe. The pending map lets callers asking about the same folder join one unanswered
 * probe; finish takes it out and wakes everyone waiting on it.
 */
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

// Gives no result: returning at all, even after a failed open, is the answer.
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
        // Removed before done is set, so a caller that has its answer and asks again starts a
        // fresh reading.
        std::lock_guard lock(pendingMutex);
        pending.erase(folder);
    }
    std::lock_guard lock(probe->mutex);
    probe->done = true;
    probe->answered.notify_all();
}

// The probe of `folder`, started unless one is still waiting; null when it was read here for
// want of a thread.
std::shared_ptr<Probe> probeOf(const std::string &folder) {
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
    if (!started)
        return probe;
    try {
        // Captured by value: the thread may outlive the caller, and its share keeps the Probe
        // alive.
        std::thread([probe, folder] {
            readFolder(folder);
            finish(folder, probe);
        }).detach();
    } catch (const std::system_error &) {
        // Read on the calling thread; finish then sets done, so the later wait returns at once.
        readFolder(folder);
        finish(folder, probe);
    }
    return probe;
}

} // namespace

std::vector<bool> foldersAnswer(std::span<const std::string> folders,
                                std::chrono::milliseconds limit) {
    // One deadline for all: with a limit of 2000 ms, if the first folder uses it up, the others
    // are not given 2000 ms more. Their wait then only reports whether done is already set.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::vector<std::shared_ptr<Probe>> probes;
    probes.reserve(folders.size());
    for (const std::string &folder : folders)
        probes.push_back(probeOf(folder));
    std::vector<bool> answers;
    answers.reserve(folders.size());
    for (const auto &probe : probes) {
        std::unique_lock lock(probe->mutex);
        answers.push_back(probe->answered.wait_until(lock, deadline, [&] { return probe->done; }));
    }
    return answers;
}

bool folderAnswers(const std::string &folder, std::chrono::milliseconds limit) {
    return foldersAnswer(std::span(&folder, 1), limit).front();
}

} // namespace moravik::FileSystem
