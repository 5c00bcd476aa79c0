// The class-wide notification list: registrations counted per add, the last one removed, unknown
// removals ignored, and adds and removes from several threads all kept (the result does not depend
// on how the threads interleave).

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "Managed/ZuvEvovado/Records/NotificationList.h"

namespace zuvevovadotests
{
namespace
{
using List = ZuvEvovado::NotificationList<int>;

void Record(void* context, int argument)
{
    static_cast<std::vector<int>*>(context)->push_back(argument);
}

void Double(void* context, int argument)
{
    static_cast<std::vector<int>*>(context)->push_back(argument * 2);
}

TEST(NotificationList, ACallbackAddedTwiceAndRemovedOnceStaysOnce)
{
    List list;
    std::vector<int> seen;
    const List::Callback record{&Record, &seen};
    list.Add(record);
    list.Add(record);
    list.Remove(record);
    EXPECT_EQ(list.Count(), 1u);
    list.Raise(7);
    EXPECT_EQ(seen, (std::vector<int>{7}));
}

TEST(NotificationList, RemovingDropsTheLastRegistrationAndIgnoresStrangers)
{
    List list;
    std::vector<int> seen;
    std::vector<int> other;
    list.Add({&Record, &seen});
    list.Add({&Double, &seen});
    list.Add({&Record, &seen});
    list.Remove({&Record, &other}); // same function, other context: not registered
    list.Remove({&Double, &other});
    EXPECT_EQ(list.Count(), 3u);
    list.Remove({&Record, &seen});
    list.Raise(3);
    EXPECT_EQ(seen, (std::vector<int>{3, 6})) << "the last registration went; order kept";
    EXPECT_TRUE(other.empty());
}

TEST(NotificationList, ConcurrentAddsAndRemovesAreAllKept)
{
    List list;
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    std::vector<std::vector<int>> sinks(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&list, &sinks, t]
            {
                const List::Callback mine{&Record, &sinks[static_cast<std::size_t>(t)]};
                for (int i = 0; i < kEach; ++i)
                    list.Add(mine);
                for (int i = 0; i < kEach / 2; ++i)
                    list.Remove(mine);
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(list.Count(), static_cast<std::size_t>(kThreads * kEach / 2));
    list.Raise(1);
    for (const std::vector<int>& sink : sinks)
        EXPECT_EQ(sink.size(), static_cast<std::size_t>(kEach / 2));
}
} // namespace
} // namespace zuvevovadotests
