#pragma once
// A home store's scanner with scripted volumes and sizes, whose measurement waits at a gate.

#include "storage/ui/HomeStore.h"

#include "Gate.h"

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace moravik::TestSupport {

struct ScriptedOverviewScanner {
    std::vector<VolumeInfo> volumes{{"/", "", 500'000'000'000, 80'000'000'000},
                                    {"/media/ana/USB", "USB", 64'000'000'000, 64'000'000'000}};
    std::vector<std::int64_t> sizes{1, 2, 3, 4, 5, 6, 7};
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::shared_ptr<std::atomic<int>> volumeCalls = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> measureCalls = std::make_shared<std::atomic<int>>(0);
    // Whether the measurement had been asked to stop when its gate opened.
    std::shared_ptr<std::atomic<bool>> stopSeen = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::optional<VolumeInfo>> lastMain =
        std::make_shared<std::optional<VolumeInfo>>();
    // With a Trash size, the scanner measures the Trash too, waiting at its own gate.
    std::optional<TrashMeasurement::TrashSize> trash;
    std::shared_ptr<Gate> trashGate = std::make_shared<Gate>();

    HomeStore::Scanner scanner() const {
        HomeStore::Scanner out{
            [v = volumes, calls = volumeCalls] {
                ++*calls;
                return v;
            },
            [s = sizes, gate = gate, calls = measureCalls, last = lastMain,
             stopped = stopSeen](const std::optional<VolumeInfo> &main, std::stop_token stop) {
                ++*calls;
                *last = main;
                gate->pass();
                *stopped = stop.stop_requested();
                std::vector<StorageCategory> out;
                for (std::size_t i = 0; i < allCases<StorageKind>.size(); ++i)
                    out.push_back({allCases<StorageKind>[i], s[i]});
                return out;
            }};
        if (trash)
            out.trash = [t = *trash, gate = trashGate](const std::vector<VolumeInfo> &,
                                                       std::stop_token) {
                gate->pass();
                return std::optional(t);
            };
        return out;
    }
};

} // namespace moravik::TestSupport
