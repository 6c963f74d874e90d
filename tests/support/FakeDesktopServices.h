#pragma once
// A scripted desktop for store tests: answers and outcomes are set in advance, calls recorded.

#include "platform/ui/DesktopServices.h"

#include "Gate.h"

#include <deque>
#include <map>
#include <vector>

namespace moravik::TestSupport {

class FakeDesktopServices : public DesktopServices {
public:
    std::optional<std::string> chooseFolder(const QString &confirmTitle) override {
        chooserTitles.push_back(confirmTitle);
        return nextFolder;
    }
    std::optional<std::string> chooseFile(const QString &title) override {
        chooserTitles.push_back(title);
        return nextFile;
    }
    bool confirm(const AlertRequest &request) override {
        alerts.push_back(request);
        if (answers.empty())
            return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void reveal(const std::string &path) override { revealed.push_back(path); }
    // Called on a store's background thread, as the real one is.
    TrashOutcome moveToTrash(const std::string &path) override {
        if (holdMoves)
            holdMoves->pass();
        trashed.push_back(path);
        if (const auto it = failures.find(path); it != failures.end())
            return TrashOutcome{false, it->second};
        return TrashOutcome{true, {}};
    }

    // Script.
    std::optional<std::string> nextFolder;
    std::optional<std::string> nextFile;
    std::deque<bool> answers;                // confirm() answers in order; false when empty
    std::map<std::string, QString> failures; // paths whose move fails, with the error text
    Gate *holdMoves = nullptr;               // when set, every move waits until it opens

    // Record.
    std::vector<QString> chooserTitles;
    std::vector<AlertRequest> alerts;
    std::vector<std::string> revealed;
    std::vector<std::string> trashed;
};

} // namespace moravik::TestSupport
