// The stores' background helper: what a job posts runs on the owner's thread, only while the
// owner lives and only while the job is the latest one; a replaced job is asked to stop.

#include "platform/ui/BackgroundWork.h"
#include "platform/ui/WorkQueues.h"

#include "EventLoop.h"
#include "Gate.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace moravik {
namespace {

using TestSupport::Gate;
using TestSupport::waitUntil;

TEST(BackgroundWork, OnlyTheLatestJobsPostsRunAndOnTheOwnersThread) {
    QObject owner;
    BackgroundWork work(&owner);
    std::vector<int> shown;
    bool onOwnersThread = true;
    Gate firstMayEnd;
    std::atomic<bool> firstWasStopped{false};
    ASSERT_TRUE(work.start([&](const BackgroundWork::Job &job) {
        firstMayEnd.pass();
        firstWasStopped = job.stopToken().stop_requested();
        job.post([&] { shown.push_back(1); });
    }));
    ASSERT_TRUE(work.start([&](const BackgroundWork::Job &job) {
        job.post([&] {
            onOwnersThread = QThread::currentThread() == owner.thread();
            shown.push_back(2);
        });
    }));
    ASSERT_TRUE(waitUntil([&] { return !shown.empty(); }));
    firstMayEnd.open();
    WorkQueues::waitForBackgroundTasks();
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, std::vector<int>{2});
    EXPECT_TRUE(onOwnersThread);
    EXPECT_TRUE(firstWasStopped);
}

TEST(BackgroundWork, StopMakesTheRunningJobStale) {
    QObject owner;
    BackgroundWork work(&owner);
    Gate mayEnd;
    bool shown = false;
    ASSERT_TRUE(work.start([&](const BackgroundWork::Job &job) {
        mayEnd.pass();
        job.post([&] { shown = true; });
    }));
    work.stop();
    mayEnd.open();
    WorkQueues::waitForBackgroundTasks();
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown);
}

TEST(BackgroundWork, NothingPostedReachesAnOwnerThatWent) {
    auto shown = std::make_shared<std::atomic<int>>(0);
    Gate mayPost, posted;
    auto owner = std::make_unique<QObject>();
    auto work = std::make_unique<BackgroundWork>(owner.get());
    ASSERT_TRUE(work->start([shown, &mayPost, &posted](const BackgroundWork::Job &job) {
        job.post([shown] { ++*shown; }); // queued before the owner goes
        posted.open();
        mayPost.pass();
        job.post([shown] { ++*shown; }); // after
    }));
    posted.pass(); // no event is processed meanwhile
    work.reset();
    owner.reset();
    mayPost.open();
    WorkQueues::waitForBackgroundTasks();
    QCoreApplication::processEvents();
    EXPECT_EQ(*shown, 0);
}

} // namespace
} // namespace moravik
