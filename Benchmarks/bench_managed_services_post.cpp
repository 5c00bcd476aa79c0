// BM_PostExec1000: one frame of the main thread's work queue. Four posting threads post 250 callbacks
// each, then the main thread runs the frame's work once. /Managed posts through
// DurezSynchronizationContext (the queue's monitor, a managed Queue of work requests, the callbacks
// run as delegates through Exec); /MutexDeque is the same protocol over a std::mutex and a std::deque
// of plain function pointers (the count read once under the lock, each request taken under it and run
// outside). The posting threads live for the whole benchmark and start each frame on the main
// thread's signal, so thread start-up is not measured. Part of bench_managed_services (its main starts the
// runtime).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleSynchronizationContext.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace postbench
{
constexpr int kPosters = 4;
constexpr int kPostsEach = 250;

std::int64_t g_Ran = 0;

struct Callbacks : scripting::Object
{
    SCRIPTING_OBJECT(Callbacks, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Benchmarks/Callbacks.members.inc"
};

inline void Callbacks::Count(scripting::Object*)
{
    ++g_Ran;
}

void CountNative(void*)
{
    ++g_Ran;
}

// Posting threads that post one frame's share each time the main thread opens a frame. They spin
// (yielding) on a frame counter rather than sleeping, so the frame measures the posting and the run,
// not the kernel's wake-up latency.
class Posters
{
public:
    explicit Posters(std::function<void()> postShare) : m_Share(std::move(postShare))
    {
        for (int i = 0; i < kPosters; ++i)
            m_Threads.emplace_back(
                [this]
                {
                    scripting::ThreadAttach(scripting::DomainGet());
                    std::int64_t seen = 0;
                    for (;;)
                    {
                        std::int64_t frame;
                        while ((frame = m_Frame.load(std::memory_order_acquire)) == seen)
                            std::this_thread::yield();
                        if (frame < 0)
                            return;
                        seen = frame;
                        m_Share();
                        m_Posted.fetch_add(1, std::memory_order_acq_rel);
                    }
                });
    }
    ~Posters()
    {
        m_Frame.store(-1, std::memory_order_release);
        for (std::thread& thread : m_Threads)
            thread.join();
    }
    // Returns when every poster has posted its share of a new frame.
    void PostFrame()
    {
        const std::int64_t frame = m_Frame.load(std::memory_order_relaxed) + 1;
        m_Frame.store(frame, std::memory_order_release);
        while (m_Posted.load(std::memory_order_acquire) < frame * kPosters)
            std::this_thread::yield();
    }

private:
    std::function<void()> m_Share;
    std::atomic<std::int64_t> m_Frame{0};
    std::atomic<std::int64_t> m_Posted{0};
    std::vector<std::thread> m_Threads;
};
} // namespace postbench

namespace postbench
{
#define SCRIPTING_MEMBERS_DEFINE Callbacks
#include "Benchmarks/Callbacks.members.inc"
} // namespace postbench

SCRIPTING_CLASS(postbench::Callbacks, "Bench", "PostCallbacks", "BenchManagedServices.dll")
{
    using namespace postbench;
#define SCRIPTING_MEMBERS_REGISTER
#include "Benchmarks/Callbacks.members.inc"
}

namespace
{
void BM_PostExec1000_Managed(benchmark::State& state)
{
    using RazezAraruz::DurezSynchronizationContext;
    scripting::MethodRecord* method =
        scripting::ClassGetMethodFromName(postbench::Callbacks::ManagedClass(), "Count", 1);
    const scripting::GCHandle context = scripting::GCHandleNew(DurezSynchronizationContext::New(), false);
    const scripting::GCHandle callback = scripting::GCHandleNew(
        scripting::DelegateNew(scripting::SendOrPostCallback::ManagedClass(), nullptr, method, nullptr),
        false);
    {
        postbench::Posters posters(
            [context, callback]
            {
                auto* queue =
                    static_cast<DurezSynchronizationContext*>(scripting::GCHandleGetTarget(context));
                auto* call =
                    static_cast<scripting::SendOrPostCallback*>(scripting::GCHandleGetTarget(callback));
                for (int i = 0; i < postbench::kPostsEach; ++i)
                    queue->Post(call, nullptr);
            });
        auto* queue = static_cast<DurezSynchronizationContext*>(scripting::GCHandleGetTarget(context));
        for (auto _ : state)
        {
            posters.PostFrame();
            queue->Exec();
        }
    }
    benchmark::DoNotOptimize(postbench::g_Ran);
    state.SetItemsProcessed(state.iterations() * postbench::kPosters * postbench::kPostsEach);
    scripting::GCHandleFree(callback);
    scripting::GCHandleFree(context);
}
BENCHMARK(BM_PostExec1000_Managed)->Name("BM_PostExec1000/Managed")->UseRealTime();

// The same protocol over a mutex and a deque of plain calls.
class MutexDequeQueue
{
public:
    void Post(void (*callback)(void*), void* state)
    {
        std::lock_guard lock(m_Mutex);
        m_Queue.emplace_back(callback, state);
    }
    void Exec()
    {
        std::size_t count;
        {
            std::lock_guard lock(m_Mutex);
            count = m_Queue.size();
        }
        for (std::size_t i = 0; i < count; ++i)
        {
            std::pair<void (*)(void*), void*> request;
            {
                std::lock_guard lock(m_Mutex);
                request = m_Queue.front();
                m_Queue.pop_front();
            }
            request.first(request.second);
        }
    }

private:
    std::mutex m_Mutex;
    std::deque<std::pair<void (*)(void*), void*>> m_Queue;
};

void BM_PostExec1000_MutexDeque(benchmark::State& state)
{
    MutexDequeQueue queue;
    {
        postbench::Posters posters(
            [&queue]
            {
                for (int i = 0; i < postbench::kPostsEach; ++i)
                    queue.Post(&postbench::CountNative, nullptr);
            });
        for (auto _ : state)
        {
            posters.PostFrame();
            queue.Exec();
        }
    }
    benchmark::DoNotOptimize(postbench::g_Ran);
    state.SetItemsProcessed(state.iterations() * postbench::kPosters * postbench::kPostsEach);
}
BENCHMARK(BM_PostExec1000_MutexDeque)->Name("BM_PostExec1000/MutexDeque")->UseRealTime();
} // namespace
