// The game headless from its built data (Tools/Game/game.json, written by the data builder run as a
// process) on the player started in this process, its user folders in a fresh folder (no save: the
// start-up scene enters the first level).
//
// - GameFrame/Engine: one frame in the move choice with every screen and state of the level scene
//   live; GameFrame/BoardOnly: the same scene with the layout and the game controller ended, a card
//   played and undone on the board alone (as bench_level's HeadlessFrame/Board does).
// - MenuToMoveChoice/Engine: from a chosen level to the first move-choice frame (the level scene
//   loaded again, the level played through the game controller); MenuToMoveChoice/LoadLevel: the
//   scene loaded and the level built by the loader alone (bench_level's LoadLevel/Engine).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Benchmarks/BenchDataBuilder.h"
#include "Game/Board/Board.h"
#include "Game/Board/Cards.h"
#include "Game/Board/LevelAssets.h"
#include "Game/Flow/GameController.h"
#include "Game/Flow/GameRoot.h"
#include "Game/Flow/GameplayState.h"
#include "Game/Flow/LevelLoader.h"
#include "Game/Flow/MoveStates.h"
#include "Game/Flow/ScreenLayout.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Utilities/GUID.h"
#include "Tests/Player/InProcessPlayer.h"

extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}

namespace gamebench
{
constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr std::int32_t kEast = 2;
constexpr std::int32_t kLevelSceneIndex = 2;
constexpr char kLevelScenePath[] = "Assets/Scenes/Level.durez";

struct Bench
{
    playertests::InProcessPlayer player;
    std::string folder;
    Game::LevelData* level = nullptr; // kept by the level scene's assets
    bool ready = false;
};

Bench& GetBench()
{
    static Bench bench;
    return bench;
}

Game::LevelSession* Session()
{
    Game::GameRoot* root = Game::GameRoot::FindInstance();
    return root != nullptr ? root->get_LevelSession() : nullptr;
}

std::int32_t MoveState()
{
    Game::LevelSession* session = Session();
    Game::GameController* controller = session != nullptr ? session->get_GameController() : nullptr;
    if (controller == nullptr || controller->get_Machine() == nullptr ||
        controller->get_Machine()->get_CurrentId() != Game::GameplayState::kId)
        return -1;
    return controller->get_GameplayState()->get_Children()->get_CurrentId();
}

void LoadLevelScene()
{
    GetSceneManager().LoadScene(kLevelScenePath, "level2", "sharedassets2.assets", GUID{}, kLevelSceneIndex,
                                SceneLoadMode::kSingle, false);
}

bool SetUp()
{
    Bench& bench = GetBench();
    char pattern[] = "/tmp/bench-game-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return false;
    bench.folder = pattern;
    const std::string home = bench.folder + "/home";
    std::filesystem::create_directories(home);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    setenv("XDG_CACHE_HOME", home.c_str(), 1);
    if (!benchdata::RunDataBuilder(PLAYER_DATA_BUILDER_PATH, GAME_DESCRIPTION, bench.folder + "/game"))
    {
        std::fprintf(stderr, "bench_game: the data builder failed on %s\n", GAME_DESCRIPTION);
        return false;
    }
    const std::string started = bench.player.Start(bench.folder + "/game/Data");
    if (!started.empty() || !bench.player.RunUntilSceneActive(kFrameSeconds) ||
        !bench.player.RunFramesUntil(kFrameSeconds, [] { return MoveState() == Game::kMoveChoiceStateId; }))
    {
        std::fprintf(stderr, "bench_game: the game did not reach the move choice: %s\n", started.c_str());
        return false;
    }
    bench.level = Session()->get_GameController()->get_CurrentLevel();
    bench.ready = bench.level != nullptr;
    return bench.ready;
}

void TearDown()
{
    Bench& bench = GetBench();
    bench.player.Stop();
    std::error_code error;
    if (!bench.folder.empty())
        std::filesystem::remove_all(bench.folder, error);
}

// Back to the move choice of a freshly played level (the scene loaded again, the level played).
bool EnterMoveChoice()
{
    Bench& bench = GetBench();
    LoadLevelScene();
    Game::LevelSession* session = Session();
    if (session == nullptr || session->get_GameController() == nullptr)
        return false;
    session->get_GameController()->PlayLevel(bench.level, false, true);
    bench.player.Frame(kFrameSeconds);
    return MoveState() == Game::kMoveChoiceStateId;
}

void BM_GameFrame(benchmark::State& state, bool everything)
{
    Bench& bench = GetBench();
    if (!bench.ready || !EnterMoveChoice())
    {
        state.SkipWithError("no game");
        return;
    }
    Game::LevelLoader* loader = Session()->get_LevelLoader();
    if (!everything)
    {
        // The board alone: the controller and the layout end (the machine stops, the panels hide).
        Game::LevelSession* session = Session();
        session->RemoveChild(session->get_GameController(), false);
        session->RemoveChild(session->get_Screens(), false);
        loader->Load(bench.level);
    }
    for (auto _ : state)
    {
        if (!everything && !loader->m_MoveRunning)
        {
            state.PauseTiming();
            if (loader->get_UndoStack()->GetCount() > 0)
                loader->Undo();
            Game::CardData* card = loader->get_Hand()->GetCount() > 0 ? loader->get_Hand()->GetItem(0) : nullptr;
            if (card == nullptr || !loader->PlayCard(card, kEast))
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

void BM_MenuToMoveChoice(benchmark::State& state, bool throughController)
{
    Bench& bench = GetBench();
    if (!bench.ready)
    {
        state.SkipWithError("no game");
        return;
    }
    for (auto _ : state)
    {
        if (throughController)
        {
            if (!EnterMoveChoice())
            {
                state.SkipWithError("the move choice was not reached");
                return;
            }
            continue;
        }
        LoadLevelScene();
        Game::LevelSession* session = Session();
        if (session == nullptr || !session->get_LevelLoader()->Load(bench.level))
        {
            state.SkipWithError("the level was refused");
            return;
        }
        benchmark::ClobberMemory();
    }
}

BENCHMARK_CAPTURE(BM_GameFrame, Engine, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GameFrame, BoardOnly, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MenuToMoveChoice, Engine, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MenuToMoveChoice, LoadLevel, false)->Unit(benchmark::kMicrosecond);
} // namespace gamebench

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const bool ready = gamebench::SetUp();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gamebench::TearDown();
    return ready ? 0 : 1;
}
