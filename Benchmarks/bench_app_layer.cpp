// The application layer's share of a frame and its pacing.
//
// Tick: one display-link tick of the headless layer (the orientation check, the layout and surface
// checks, the engine's input update and loop step, the present to the display manager) against the
// loop step alone. The loop step is the player loop over its default table with every system slot
// filled with one no-op (the engine's loop walk with nothing to do), reached through the layer's
// engine table; so the difference is the layer's own cost per frame.
//
// Paced60: 600 ticks of the display link at 60 Hz on the real clock, through the application's main
// loop (life-cycle events, run loop, absolute CLOCK_MONOTONIC deadlines), against a bare loop of
// clock_nanosleep to absolute deadlines on the same grid. Reported: the mean interval between ticks
// and the 99th percentile of lateness (how long after its deadline a tick ran), in microseconds.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/NoOpPlayerLoop.h"
#include "Classes/DurezAppController.h"
#include "Classes/DurezEngine.h"
#include "Classes/DurezInfo.h"
#include "PlatformDependent/Linux/Foundation/NSRunLoop.h"
#include "PlatformDependent/Linux/QuartzCore/CADisplayLink.h"
#include "PlatformDependent/Linux/UIKit/UIApplication.h"
#include "PlatformDependent/Linux/UIKit/UIScreen.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Utilities/EngineClock.h"

namespace
{
constexpr int kPacedTicks = 600;
constexpr int64_t kNs = 1000000000;

bool g_Paused = false;

const DurezEngineCalls kLoopOnly = {
    [](const char*) {}, [] {}, [] {}, [] {}, [] { PlayerLoop(); }, [](int32_t pause) { g_Paused = pause != 0; },
    [] {},              [] {}, [] { return g_Paused; }, [](bool) {}, [] {}, [] {},
};

// A controller that, once started, runs the benchmark's iterations as display-link ticks.
class TickController : public DurezAppController
{
public:
    explicit TickController(benchmark::State& state) : m_State(state)
    {
        const int32_t none[] = {apiNone};
        SetRenderingAPIList(none, 1);
    }

    void StartDurez(UIApplication& application) override
    {
        DurezAppController::StartDurez(application);
        for (auto _ : m_State)
            RepaintDisplayLink();
        application.Terminate(0);
    }

private:
    benchmark::State& m_State;
};

void BM_Tick_Engine(benchmark::State& state)
{
    if (!InstallNoOpPlayerLoop() || !UIScreen::MakeMainScreen(750, 1334, 2, 60))
    {
        state.SkipWithError("the player loop or the screen could not be set up");
        return;
    }
    SetDurezEngineCalls(&kLoopOnly);
    VirtualClock clock;
    UIApplicationOptions options;
    options.virtualClock = &clock;
    options.installSignals = false;
    {
        TickController controller(state);
        UIApplicationMain(0, nullptr, controller, options);
    }
    SetDurezEngineCalls(nullptr);
    UIScreen::DestroyMainScreen();
    RemoveNoOpPlayerLoop();
}

void BM_Tick_PlayerLoop(benchmark::State& state)
{
    if (!InstallNoOpPlayerLoop())
    {
        state.SkipWithError("the player loop could not be set up");
        return;
    }
    for (auto _ : state)
        PlayerLoop();
    RemoveNoOpPlayerLoop();
}

int64_t MonotonicNs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * kNs + now.tv_nsec;
}

void ReportPacing(benchmark::State& state, const std::vector<int64_t>& times, std::vector<int64_t>& lateness)
{
    if (times.size() < 2)
        return;
    const double mean = static_cast<double>(times.back() - times.front()) / static_cast<double>(times.size() - 1);
    std::sort(lateness.begin(), lateness.end());
    const int64_t p99 = lateness[std::min(lateness.size() - 1, lateness.size() * 99 / 100)];
    state.counters["mean_interval_us"] = mean / 1000.0;
    state.counters["interval_error_pct"] = (mean - 1e9 / 60) / (1e9 / 60) * 100.0;
    state.counters["p99_lateness_us"] = static_cast<double>(p99) / 1000.0;
}

class PacedDelegate : public UIApplicationDelegate
{
public:
    std::vector<int64_t> times;
    std::vector<int64_t> lateness;

    void DidBecomeActive(UIApplication& application) override
    {
        m_Link = std::make_unique<CADisplayLink>(
            [this, &application]
            {
                const int64_t now = application.GetRunLoop().NowNs();
                times.push_back(now);
                lateness.push_back(now - m_Link->GetTimestampNs());
                if (static_cast<int>(times.size()) == kPacedTicks)
                    application.Terminate(0);
            });
        m_Link->SetPreferredFramesPerSecond(60);
        m_Link->AddToRunLoop(application.GetRunLoop());
    }
    void WillTerminate(UIApplication&) override { m_Link.reset(); }

private:
    std::unique_ptr<CADisplayLink> m_Link;
};

void BM_Paced60_Engine(benchmark::State& state)
{
    std::vector<int64_t> times;
    std::vector<int64_t> lateness;
    for (auto _ : state)
    {
        PacedDelegate delegate;
        UIApplicationOptions options;
        options.installSignals = false;
        UIApplicationMain(0, nullptr, delegate, options);
        times.swap(delegate.times);
        lateness.swap(delegate.lateness);
    }
    ReportPacing(state, times, lateness);
}

void BM_Paced60_ClockNanosleep(benchmark::State& state)
{
    std::vector<int64_t> times;
    std::vector<int64_t> lateness;
    for (auto _ : state)
    {
        times.clear();
        lateness.clear();
        const int64_t anchor = MonotonicNs();
        for (int k = 0; k < kPacedTicks; ++k)
        {
            const int64_t deadline = anchor + static_cast<int64_t>(k) * kNs / 60;
            timespec until{static_cast<time_t>(deadline / kNs), static_cast<long>(deadline % kNs)};
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR)
            {
            }
            const int64_t now = MonotonicNs();
            times.push_back(now);
            lateness.push_back(now - deadline);
        }
    }
    ReportPacing(state, times, lateness);
}
} // namespace

BENCHMARK(BM_Tick_Engine)->Name("BM_Tick/Engine");
BENCHMARK(BM_Tick_PlayerLoop)->Name("BM_Tick/PlayerLoop");
BENCHMARK(BM_Paced60_Engine)->Name("BM_Paced60/Engine")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paced60_ClockNanosleep)->Name("BM_Paced60/ClockNanosleep")->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
