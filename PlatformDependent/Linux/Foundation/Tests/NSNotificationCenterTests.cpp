// The in-process notification centre and the main run loop's queue and clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlatformDependent/Linux/Foundation/NSNotificationCenter.h"
#include "PlatformDependent/Linux/Foundation/NSRunLoop.h"
#include "Runtime/Utilities/EngineClock.h"

namespace
{
// An observer bound to &sender is heard for posts from that object alone, while nullptr as the
// sender matches posts from both objects.
TEST(NSNotificationCenter, ObserversHearTheirNameAndSenderInTheOrderAdded)
{
    NSNotificationCenter center;
    int sender = 0;
    int other = 0;
    std::vector<std::string> heard;
    center.AddObserver("a", nullptr, [&](const NSNotification& n) { heard.push_back("any sender " + n.name); });
    center.AddObserver("a", &sender, [&](const NSNotification& n) { heard.push_back("sender " + n.name); });
    const uint64_t all = center.AddObserver("", nullptr, [&](const NSNotification& n) { heard.push_back("all " + n.name); });
    center.PostNotificationName("a", &sender, {{"url", "x"}});
    center.PostNotificationName("a", &other);
    center.PostNotificationName("b", &sender);
    // The three posts give 3 + 2 + 1 entries: the second comes from other, so the observer bound
    // to &sender stays silent.
    EXPECT_EQ(heard, (std::vector<std::string>{"any sender a", "sender a", "all a", "any sender a", "all a", "all b"}));
    EXPECT_TRUE(center.RemoveObserver(all));
    EXPECT_FALSE(center.RemoveObserver(all));
    EXPECT_EQ(center.ObserverCount(), 2u);
}

TEST(NSNotificationCenter, AnObserverMayPostAndRemoveItselfDuringAPost)
{
    NSNotificationCenter center;
    std::vector<std::string> heard;
    uint64_t self = 0;
    // The lambda captures self by reference because the id is known only once AddObserver has
    // returned; a copy would still hold 0.
    self = center.AddObserver("first", nullptr,
                              [&](const NSNotification& n)
                              {
                                  heard.push_back(n.name);
                                  center.RemoveObserver(self);
                                  center.PostNotificationName("second", nullptr);
                              });
    center.AddObserver("second", nullptr, [&](const NSNotification& n) { heard.push_back(n.name + " " + std::to_string(n.userInfo.size())); });
    center.PostNotificationName("first", nullptr);
    center.PostNotificationName("first", nullptr);
    // The removal inside the first call leaves the second post of "first" without an observer, so
    // each name is heard once.
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "second 0"}));
}

TEST(NSRunLoop, TasksRunInOrderAndATaskQueuedDuringATurnWaitsForTheNext)
{
    NSRunLoop loop;
    std::vector<int> ran;
    // Task 1 queues the push of 3 while its own turn is under way. If that task ran in the same
    // turn, a task that queues itself again would keep the turn from ending.
    loop.PerformAsync([&] { ran.push_back(1); loop.PerformAsync([&] { ran.push_back(3); }); });
    loop.PerformAsync([&] { ran.push_back(2); });
    EXPECT_TRUE(loop.RunOnce());
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(loop.PendingTaskCount(), 1u);
    EXPECT_TRUE(loop.RunOnce());
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(loop.RunOnce());
}

// A source that fires once: Fire moves the deadline to kNever, as a deadline left in the past
// would be due again on the next turn.
class FixedSource : public NSRunLoopSource
{
public:
    int64_t deadline = 0;
    int fired = 0;
    int64_t NextFireNs() const override { return deadline; }
    void Fire(int64_t) override
    {
        ++fired;
        deadline = NSRunLoopSource::kNever;
    }
};

TEST(NSRunLoop, WaitingOnTheVirtualClockLandsOnTheDeadlineOrTheLimit)
{
    VirtualClock clock;
    NSRunLoop loop;
    loop.SetVirtualClock(&clock);
    FixedSource source;
    source.deadline = 250000000;
    loop.AddSource(&source);
    loop.AddSource(&source);
    // The limit of 100 ms lies before the deadline of 250 ms, so the clock stops at the limit and
    // the turn after it finds nothing due.
    loop.WaitForNextEvent(100000000);
    EXPECT_NEAR(static_cast<double>(loop.NowNs()), 100000000.0, 2.0);
    EXPECT_FALSE(loop.RunOnce());
    loop.WaitForNextEvent(NSRunLoopSource::kNever);
    EXPECT_NEAR(static_cast<double>(loop.NowNs()), 250000000.0, 2.0);
    EXPECT_TRUE(loop.RunOnce());
    EXPECT_EQ(source.fired, 1);
    // A queued task ends a wait at once.
    loop.PerformAsync([] {});
    // The clock must not move at all here, although the limit is a whole second away.
    const int64_t before = loop.NowNs();
    loop.WaitForNextEvent(before + 1000000000);
    EXPECT_EQ(loop.NowNs(), before);
    // The source was added twice, yet one removal has to be enough to forget it.
    loop.RemoveSource(&source);
    EXPECT_FALSE(loop.HasSource(&source));
}
} // namespace
