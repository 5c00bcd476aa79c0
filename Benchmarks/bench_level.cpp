// The level scene and a level of the pack on the running player, in one run.
//
//   BM_LoadLevel/Engine: the level scene (level0 of the pack) loaded in single mode, then the level
//     (kLevelPath) loaded by the scene's level loader, board built, ball placed and hand dealt.
//   BM_LoadLevel/SceneOnly: the same scene load without the level. Goal: the board adds at most 50%.
//   BM_HeadlessFrame/Board: one iteration of the player loop (the clock moved by 1/60 s first) while
//     the ball runs a card's move; when a move ends, it is undone and the card played again outside
//     the timing.
//   BM_HeadlessFrame/Empty: the same loop over the scene without a level. Goal: the board adds at
//     most 20%.
//
// At start the data builder (PLAYER_DATA_BUILDER_PATH, run as a process) writes the level pack
// (LEVEL_PACK_DESCRIPTION) into a temporary folder, and the player starts over it in this process
// (Tests/Player) as the host starts it: the boot configuration, the engine's start-up with the null
// graphics device, the first scene. main runs every case on the main thread (the collector scans its
// stack); the clock is the player's injected one, so no case reads wall time for the game.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Benchmarks/BenchLevelPack.h"
#include "Game/Board/Ball.h"
#include "Game/Board/Board.h"
#include "Game/Board/Cards.h"
#include "Game/Board/LevelAssets.h"
#include "Game/Flow/LevelLoader.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Utilities/GUID.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Player/InProcessPlayer.h"

extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}

namespace levelbench
{
inline constexpr double kFrameSeconds = 1.0 / 60.0;
// The direction of the card the frame case plays (East).
inline constexpr int32_t kPlayDirection = 2;

struct Bench
{
    playertests::InProcessPlayer player;
    std::string folder;
    std::string scenePath;
    bool ready = false;
};

Bench& GetBench()
{
    static Bench bench;
    return bench;
}

using levelpackbench::PackLevel;
using levelpackbench::SceneLoader;

void LoadScene()
{
    levelpackbench::LoadScene(GetBench().scenePath);
}
using levelpackbench::FirstCard;

bool SetUp()
{
    Bench& bench = GetBench();
    if (!levelpackbench::StartPack("bench_level", "/tmp/bench-level-XXXXXX", bench.player, kFrameSeconds,
                                   bench.folder, bench.scenePath))
        return false;
    bench.ready = true;
    return true;
}

void TearDown()
{
    Bench& bench = GetBench();
    bench.player.Stop();
    std::error_code error;
    if (!bench.folder.empty())
        std::filesystem::remove_all(bench.folder, error);
}

void BM_LoadLevel(benchmark::State& state, bool withBoard)
{
    if (!GetBench().ready)
    {
        state.SkipWithError("no pack");
        return;
    }
    for (auto _ : state)
    {
        LoadScene();
        if (withBoard)
        {
            Game::LevelLoader* loader = SceneLoader();
            if (loader == nullptr || !loader->Load(PackLevel()))
            {
                state.SkipWithError("the level was refused");
                return;
            }
        }
        benchmark::ClobberMemory();
    }
}

void BM_HeadlessFrame(benchmark::State& state, bool withBoard)
{
    Bench& bench = GetBench();
    if (!bench.ready)
    {
        state.SkipWithError("no pack");
        return;
    }
    LoadScene();
    Game::LevelLoader* loader = SceneLoader();
    if (withBoard && (loader == nullptr || !loader->Load(PackLevel())))
    {
        state.SkipWithError("the level was refused");
        return;
    }
    bench.player.Frame(kFrameSeconds);
    for (auto _ : state)
    {
        if (withBoard && !loader->m_MoveRunning)
        {
            state.PauseTiming();
            if (loader->get_UndoStack() != nullptr && loader->get_UndoStack()->GetCount() > 0)
                loader->Undo();
            Game::CardData* card = FirstCard(loader);
            if (card == nullptr || !loader->PlayCard(card, kPlayDirection))
            {
                state.ResumeTiming();
                state.SkipWithError("the card could not be played");
                return;
            }
            state.ResumeTiming();
        }
        bench.player.Frame(kFrameSeconds);
    }
}

BENCHMARK_CAPTURE(BM_LoadLevel, Engine, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoadLevel, SceneOnly, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_HeadlessFrame, Board, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_HeadlessFrame, Empty, false)->Unit(benchmark::kMicrosecond);
} // namespace levelbench

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const bool ready = levelbench::SetUp();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    levelbench::TearDown();
    return ready ? 0 : 1;
}
