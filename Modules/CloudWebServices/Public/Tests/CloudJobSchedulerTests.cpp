/*
 * Checks a scheduler that runs function-and-pointer jobs on a worker thread of its own. The jobs
 * write either to a Record, which keeps value, thread name and thread id per job, or to an atomic
 * counter, and the test body compares these with what it scheduled. A job is accepted between
 * Start and Stop and refused outside that span. The job data belongs to the test and is passed as
 * a bare pointer, so it has to stay alive until the job has run.
 */
#include "Modules/CloudWebServices/Public/CloudJobScheduler.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Jobs/JobQueue.h"

using namespace RazezAraruz::CloudWebService;

namespace
{
// The job system has to exist before a scheduler starts. Schedulers are locals of the test bodies,
// so their destructors run before TearDown takes the job system down.
class CloudServicesScheduler : public ::testing::Test
{
protected:
    void SetUp() override { JobSystemCreate(); }
    void TearDown() override
    {
        JobSystemStop();
        JobSystemDestroy();
    }
};

// What the jobs saw, in the order they ran.
struct Record
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> order;
    std::vector<std::string> threadNames;
    std::vector<pthread_t> threads;
    CloudJobScheduler* scheduler = nullptr;

    void Add(int value)
    {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        // One lock covers the three vectors, so index i describes the same job in each of them.
        // The name is fetched before the lock, as it concerns just the calling thread.
        std::lock_guard<std::mutex> lock(mutex);
        order.push_back(value);
        threadNames.emplace_back(name);
        threads.push_back(pthread_self());
        changed.notify_all();
    }
    // Returns false if fewer than count jobs were recorded within 60 seconds. The predicate is
    // tested before sleeping, so jobs that ran before this call count too.
    bool WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(60), [&] { return order.size() >= count; });
    }
};

struct Tagged
{
    Record* record;
    int value;
};

void RecordJob(void* data)
{
    Tagged* tagged = static_cast<Tagged*>(data);
    tagged->record->Add(tagged->value);
}

// Schedules its follow-up (value + 1) from the worker.
Tagged g_FollowUp;
void ChainJob(void* data)
{
    Tagged* tagged = static_cast<Tagged*>(data);
    tagged->record->Add(tagged->value);
    // The follow-up may run after this function has returned, so its data lives in a global and
    // not on the stack. Recording comes first, which puts the parent's value ahead of the
    // follow-up's.
    g_FollowUp = Tagged{tagged->record, tagged->value + 1};
    EXPECT_TRUE(tagged->record->scheduler->ScheduleJob(&RecordJob, &g_FollowUp));
}

void CountJob(void* data)
{
    static_cast<std::atomic<int64_t>*>(data)->fetch_add(1);
}
} // namespace

TEST_F(CloudServicesScheduler, StartAndStopAnswerByState)
{
    CloudJobScheduler scheduler;
    struct Step
    {
        const char* name;
        bool (CloudJobScheduler::*call)();
        bool expected;
        bool runningAfter;
    };
    const Step steps[] = {
        {"stop while stopped", &CloudJobScheduler::Stop, false, false},
        {"start", &CloudJobScheduler::Start, true, true},
        {"start again", &CloudJobScheduler::Start, false, true},
        {"stop", &CloudJobScheduler::Stop, true, false},
        {"stop twice", &CloudJobScheduler::Stop, false, false},
        {"restart", &CloudJobScheduler::Start, true, true},
    };
    // One scheduler goes through all the rows, so each row depends on the state the row before it
    // left. The last row leaves it running, and the destructor has to end it.
    for (const Step& step : steps)
    {
        EXPECT_EQ((scheduler.*step.call)(), step.expected) << step.name;
        EXPECT_EQ(scheduler.IsRunning(), step.runningAfter) << step.name;
    }
}

TEST_F(CloudServicesScheduler, SchedulingWhileStoppedAnswersFalseAndRunsNothing)
{
    Record record;
    Tagged tagged{&record, 1};
    {
        CloudJobScheduler scheduler;
        EXPECT_FALSE(scheduler.ScheduleJob(&RecordJob, &tagged));
        ASSERT_TRUE(scheduler.Start());
        ASSERT_TRUE(scheduler.Stop());
        EXPECT_FALSE(scheduler.ScheduleJob(&RecordJob, &tagged));
    }
    // Read after the scheduler's scope has closed, so a refused job that ran as late as the
    // destructor would show up here as well.
    EXPECT_TRUE(record.order.empty());
}

TEST_F(CloudServicesScheduler, JobsRunInOrderOnOneNamedWorkerAndQueuedOnesRunBeforeStopReturns)
{
    Record record;
    std::vector<Tagged> jobs;
    for (int i = 0; i < 200; ++i)
        jobs.push_back(Tagged{&record, i});
    CloudJobScheduler scheduler;
    ASSERT_TRUE(scheduler.Start());
    // Scheduling starts once the vector is full: a later push_back could move the elements and
    // leave the scheduled pointers dangling.
    for (Tagged& job : jobs)
        ASSERT_TRUE(scheduler.ScheduleJob(&RecordJob, &job));
    // Scheduled just before Stop: still runs before Stop returns.
    ASSERT_TRUE(scheduler.Stop());
    // An assertion and not an expectation, because the loop below indexes the recorded vectors up
    // to jobs.size().
    ASSERT_EQ(record.order.size(), jobs.size());
    for (size_t i = 0; i < jobs.size(); ++i)
    {
        EXPECT_EQ(record.order[i], static_cast<int>(i));
        EXPECT_EQ(record.threadNames[i], kCloudJobThreadName);
        EXPECT_TRUE(pthread_equal(record.threads[i], record.threads[0]));
    }
    EXPECT_FALSE(pthread_equal(record.threads[0], pthread_self()));
}

TEST_F(CloudServicesScheduler, AJobMayScheduleAFollowUpThatRunsBeforeStopReturns)
{
    Record record;
    CloudJobScheduler scheduler;
    // Set before ChainJob is scheduled, since that job reads the pointer on the worker.
    record.scheduler = &scheduler;
    Tagged first{&record, 10};
    ASSERT_TRUE(scheduler.Start());
    ASSERT_TRUE(scheduler.ScheduleJob(&ChainJob, &first));
    // The follow-up is scheduled from the worker; wait for it before stopping.
    ASSERT_TRUE(record.WaitFor(2));
    ASSERT_TRUE(scheduler.Stop());
    // ChainJob records 10 and schedules 10 + 1, so RecordJob records 11.
    EXPECT_EQ(record.order, (std::vector<int>{10, 11}));
}

TEST_F(CloudServicesScheduler, TwoSchedulersHaveTwoIndependentWorkers)
{
    // Declared before the schedulers, so it is destroyed after them, even when an assertion leaves
    // the test early.
    Record record;
    Tagged a{&record, 1};
    Tagged b{&record, 2};
    CloudJobScheduler first;
    CloudJobScheduler second;
    ASSERT_TRUE(first.Start());
    ASSERT_TRUE(second.Start());
    ASSERT_TRUE(first.ScheduleJob(&RecordJob, &a));
    ASSERT_TRUE(second.ScheduleJob(&RecordJob, &b));
    ASSERT_TRUE(record.WaitFor(2));
    EXPECT_TRUE(first.Stop());
    EXPECT_TRUE(second.Stop());
    // Either worker may record first, so the checks compare thread ids and names and leave the
    // order of the values open.
    ASSERT_EQ(record.threads.size(), 2u);
    EXPECT_FALSE(pthread_equal(record.threads[0], record.threads[1]));
    EXPECT_EQ(record.threadNames[0], kCloudJobThreadName);
    EXPECT_EQ(record.threadNames[1], kCloudJobThreadName);
}

TEST_F(CloudServicesScheduler, TheDestructorStopsAndRunsWhatWasQueued)
{
    Record record;
    Tagged tagged{&record, 7};
    {
        CloudJobScheduler scheduler;
        ASSERT_TRUE(scheduler.Start());
        ASSERT_TRUE(scheduler.ScheduleJob(&RecordJob, &tagged));
    }
    // There is no Stop call above: the 7 must have been recorded by the time the scheduler's
    // destructor finished.
    EXPECT_EQ(record.order, (std::vector<int>{7}));
}

// A request finishing on its own thread schedules while the main thread stops the scheduler: every
// job the scheduler accepted has run when Stop returns, and none is handed to a queue Stop freed
// (under the sanitizers that would be a use after free; without them a lost job or a crash).
TEST_F(CloudServicesScheduler, JobsScheduledFromAnotherThreadWhileItStopsRunOrAreRefused)
{
    CloudJobScheduler scheduler;
    std::atomic<int64_t> ran{0};
    std::atomic<int64_t> accepted{0};
    std::atomic<bool> quit{false};
    std::thread producer(
        [&]
        {
            while (!quit.load())
            {
                // The job may run before accepted is raised, so ran can be ahead of accepted for a
                // moment. The two are therefore compared after the producer has been joined.
                if (scheduler.ScheduleJob(&CountJob, &ran))
                    accepted.fetch_add(1);
                std::this_thread::yield();
            }
        });
    constexpr int kRounds = 300;
    for (int round = 0; round < kRounds; ++round)
    {
        const bool started = scheduler.Start();
        const bool stopped = scheduler.Stop();
        // Whatever was accepted before Stop returned has run; what is accepted now would be a job
        // given to a stopped scheduler.
        const int64_t ranNow = ran.load();
        const bool refused = !scheduler.ScheduleJob(&CountJob, &ran);
        // Each run of CountJob adds 1, so a job running after Stop would turn, say, 40 into 41
        // here. The producer keeps calling meanwhile, and its calls must be refused too.
        const bool nothingLate = ran.load() == ranNow;
        if (!started || !stopped || !refused || !nothingLate)
        {
            // Records the failure and breaks out, where a fatal assertion would return from the
            // test with the producer still joinable, and destroying a joinable std::thread ends
            // the program.
            ADD_FAILURE() << "round " << round << ": started " << started << ", stopped " << stopped
                          << ", refused once stopped " << refused << ", nothing ran after the stop "
                          << nothingLate;
            break;
        }
    }
    // Must come before the join, as the producer loops until it sees this flag.
    quit.store(true);
    producer.join();
    EXPECT_EQ(ran.load(), accepted.load()) << "jobs accepted and never run";
}
