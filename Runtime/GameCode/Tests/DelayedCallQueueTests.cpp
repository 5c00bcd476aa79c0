/*
 * Compares the delayed-call queue with a simple ordered model and checks that a time that is not a
 * number is refused. Each random step applies the same change to both, then compares sizes and
 * from time to time the full order; at the end a filtered removal is checked against the model.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "Runtime/GameCode/DelayedCallQueue.h"

namespace
{
// The queue against std::multimap over a random mix of operations: inserts of few distinct times
// (many equal keys), erases from anywhere, re-times, and the ordered walk a pass makes.
TEST(DelayedCallQueueTest, MatchesAnOrderedMultimapUnderRandomOperations)
{
    DelayedCallQueue queue(kMemTempAlloc);
    // Never resized, because the queue and the model refer to the records by address.
    std::vector<DelayedCallRecord> records(3000);
    std::multimap<double, DelayedCallRecord*> model;
    std::vector<bool> queued(records.size(), false);
    // The fixed seed makes a failure repeatable.
    std::mt19937 random(1234);
    // Searches by pointer, since erasing by key would remove every record of the same time.
    auto eraseFromModel = [&](DelayedCallRecord* record)
    {
        for (auto it = model.begin(); it != model.end(); ++it)
            if (it->second == record)
            {
                model.erase(it);
                return;
            }
        FAIL() << "not in the model";
    };
    for (int step = 0; step < 40000; ++step)
    {
        const size_t index = random() % records.size();
        DelayedCallRecord* record = &records[index];
        // 200 times from 0 to 49.75; multiples of 0.25 are exact in binary, so equal times really
        // are equal.
        const double time = double(random() % 200) * 0.25;
        switch (random() % 4)
        {
            case 0:
            case 1:
                if (!queued[index])
                {
                    record->time = time;
                    ASSERT_TRUE(queue.Insert(record));
                    model.emplace(time, record); // after equal keys, like the queue
                    queued[index] = true;
                }
                break;
            case 2:
                // Erasing a record that is not queued must return false and change nothing.
                ASSERT_EQ(queue.Erase(record), bool(queued[index]));
                if (queued[index])
                    eraseFromModel(record);
                queued[index] = false;
                break;
            default:
                if (queued[index])
                {
                    // Even with an unchanged time the record moves behind its equals, as the
                    // model's erase and emplace do.
                    ASSERT_TRUE(queue.Retime(record, time));
                    eraseFromModel(record);
                    model.emplace(time, record);
                }
                break;
        }
        ASSERT_EQ(queue.GetSize(), model.size());
        if (step % 1000 == 0)
        {
            // The walk a pass makes, position by key.
            auto expected = model.begin();
            // Continues by time and sequence, not from a record's links.
            for (DelayedCallRecord* at = queue.First(); at != nullptr;
                 at = queue.FirstAfter(DelayedCallKey{at->time, at->sequence}), ++expected)
            {
                ASSERT_NE(expected, model.end());
                ASSERT_EQ(at, expected->second);
            }
            ASSERT_EQ(expected, model.end());
        }
    }
    // Removes the matching records and chains them through nextRemoved.
    DelayedCallRecord* taken = queue.TakeIf([](const DelayedCallRecord* r) { return r->time < 25.0; });
    size_t count = 0;
    double last = -1.0;
    for (; taken != nullptr; taken = taken->nextRemoved, ++count)
    {
        EXPECT_LT(taken->time, 25.0);
        EXPECT_GE(taken->time, last) << "taken in queue order";
        last = taken->time;
    }
    // lower_bound stops at the first time not below 25.0, so records at exactly 25.0 stay queued.
    EXPECT_EQ(count, size_t(std::distance(model.begin(), model.lower_bound(25.0))));
    EXPECT_EQ(queue.GetSize(), model.size() - count);
    EXPECT_TRUE(queue.First() == nullptr || queue.First()->time >= 25.0);
}

TEST(DelayedCallQueueTest, NotANumberIsRefused)
{
    DelayedCallQueue queue(kMemTempAlloc);
    DelayedCallRecord record;
    // A NaN has no place in an order, as every comparison with it is false.
    record.time = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(queue.Insert(&record));
    EXPECT_FALSE(queue.Insert(nullptr));
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_FALSE(queue.Erase(&record));
}
} // namespace
