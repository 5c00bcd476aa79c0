// The game's screens on the running player over the level pack, in one run.
//
//   BM_LevelSelectOpen/Engine: the level select screen built in code (tabs with a button template, a
//     scroller, a page template with a grid and an entry template) over 10 worlds of 12 levels, made
//     active and run one frame: its start builds 10 pages of 12 entries and 10 tabs, selects the first
//     world and restores the last level.
//   BM_LevelSelectOpen/CloneOnly: the same hierarchy without the screen script, made active with the
//     same instantiations alone (10 pages, 120 entries under their grids, 10 tabs) and one frame.
//     Goal: opening within 1.5x of its clones.
//   BM_GameplayScreensFrame/Engine: the frame of bench_level's HeadlessFrame/Board (the tour level, the
//     ball running a card's move, undone and played again outside the timing) with the hand view (eight
//     cards, their slot row moved outside the timing every kGlideFrames frames so the cards glide), the
//     head-up display, the swipe screen and the level complete screen live.
//   BM_GameplayScreensFrame/BoardOnly: the same frame without the screens.
//     Goals: the screens add at most 50% to the frame and allocate nothing per frame once shown (the
//     counter heap_bytes_per_frame: collector bytes allocated in the timed frames, per frame).
//
// At start the data builder (PLAYER_DATA_BUILDER_PATH, run as a process) writes the level pack (its
// scene's interface root brings the interface module into the data) into a temporary folder and the player starts over it in this process (Tests/Player), as bench_level
// does. Every case runs on the main thread (the collector scans its stack); managed objects are kept
// by the scene's game objects or by GC handles, never in this file's statics alone.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Benchmarks/BenchLevelPack.h"
#include "Game/Board/LevelAssets.h"
#include "Game/Board/LevelSelectData.h"
#include "Game/Flow/LevelLoader.h"
#include "Game/Screens/HandView.h"
#include "Game/Screens/HudScreen.h"
#include "Game/Screens/LevelCompleteScreen.h"
#include "Game/Screens/LevelSelectScreen.h"
#include "Game/Screens/SwipeScreen.h"
#include "Game/Screens/Tests/ScreenSceneBuilder.h"
#include "Game/Screens/WorldPage.h"
#include "Game/Screens/WorldTabs.h"
#include "InputKit/InputKit.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/Controls/UISelectables.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventSystem.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/GUID.h"
#include "ScriptingRuntime/HeapStatistics.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Player/InProcessPlayer.h"

extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}

namespace screensbench
{
inline constexpr double kFrameSeconds = 1.0 / 60.0;
inline constexpr int32_t kPlayDirection = 2; // East
inline constexpr int32_t kWorlds = 10;
inline constexpr int32_t kLevelsPerWorld = 12;
inline constexpr int32_t kHandCards = 8;
// Frames between two moves of the hand's slot row (a 100-unit glide lasts 0.4 s, 24 frames).
inline constexpr int kGlideFrames = 24;
inline constexpr float kRowShift = 100.0f;

struct Bench
{
    playertests::InProcessPlayer player;
    std::string folder;
    std::string scenePath;
    // The level select data of the open cases (its worlds and levels reached from it).
    ScriptingGCHandle selectData;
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

using namespace screenbuilder;
using RazezAraruz::GameObject;
using RazezAraruz::Vector2;

// The active scene's root game objects of that name.
std::vector<GameObject*> RootsNamed(const char* name)
{
    std::vector<GameObject*> found;
    DurezScene* scene = GetSceneManager().GetActiveScene();
    if (scene == nullptr)
        return found;
    dynamic_array<Transform*> roots(kMemTempAlloc);
    scene->GetRoots(roots);
    for (Transform* root : roots)
    {
        ::GameObject* gameObject = root->GetGameObjectPtr();
        if (gameObject != nullptr && std::strcmp(gameObject->GetName(), name) == 0)
            found.push_back(static_cast<GameObject*>(ManagedObjectForNative(gameObject)));
    }
    return found;
}

// ---- the level select cases ----

// 10 worlds of 12 open levels; the last level played is unknown, so the first world's first opens.
Game::LevelSelectData* NewSelectData()
{
    auto* data = RazezAraruz::ScriptableObject::CreateInstance<Game::LevelSelectData>();
    for (int32_t w = 0; w < kWorlds; ++w)
    {
        auto* world = RazezAraruz::ScriptableObject::CreateInstance<Game::LevelList>();
        world->m_WorldNumber = w + 1;
        for (int32_t i = 0; i < kLevelsPerWorld; ++i)
        {
            auto* level = RazezAraruz::ScriptableObject::CreateInstance<Game::LevelData>();
            const std::string name = std::to_string(w + 1) + "-" + std::to_string(i);
            level->set_name(scripting::StringNew(name.c_str()));
            level->m_LevelList = world;
            level->m_AlwaysUnlocked = true;
            world->m_Levels->Add(level);
        }
        world->InvalidateCache();
        data->get_Worlds()->Add(world);
    }
    return data;
}

// The parts the screen instantiates from, under an inactive holder "Select".
struct SelectParts
{
    GameObject* holder;
    Game::WorldTabs* tabs;
    Game::WorldButton* tab;
    Game::ScrollList* scroller;
    Game::WorldPage* page;
    Game::LevelEntryButton* entry;
};

SelectParts NewSelectParts()
{
    SelectParts parts{};
    parts.holder = Rect("Select", nullptr, {300.0f, 400.0f});
    parts.holder->SetActive(false);
    AddGroupTo(parts.holder);
    parts.tabs = Panel<Game::WorldTabs>("Tabs", parts.holder);
    parts.tabs->m_Row = Rect("Row", parts.tabs->get_gameObject())->get_transform();
    parts.tab = ButtonOf<Game::WorldButton>("Tab", parts.tabs->get_gameObject());
    parts.tab->m_Face = GraphicOf<RazezAraruz::UI::Image>("Face", parts.tab->get_gameObject());
    parts.tabs->m_ButtonTemplate = parts.tab;
    parts.scroller = Panel<Game::ScrollList>("Scroller", parts.holder, {300.0f, 300.0f});
    parts.scroller->set_Content(Rect("Content", parts.scroller->get_gameObject(), {300.0f, 300.0f})->get_transform());
    parts.page = Panel<Game::WorldPage>("Page", parts.holder);
    parts.page->m_Grid = Rect("Grid", parts.page->get_gameObject())->get_transform();
    parts.entry = ButtonOf<Game::LevelEntryButton>("Entry", parts.page->get_gameObject());
    parts.entry->m_Flash = GraphicOf<RazezAraruz::UI::Image>("Flash", parts.entry->get_gameObject());
    parts.page->m_EntryTemplate = parts.entry;
    return parts;
}

// The clones the screen's start makes, alone: pages (inactive template, so activated after), each
// with its entries under its grid, and the tabs under their row.
void CloneSelectParts(const SelectParts& parts)
{
    for (int32_t w = 0; w < kWorlds; ++w)
    {
        auto* page = RazezAraruz::Object::Instantiate<Game::WorldPage>(parts.page);
        for (int32_t i = 0; i < kLevelsPerWorld; ++i)
        {
            auto* entry = RazezAraruz::Object::Instantiate<Game::LevelEntryButton>(parts.entry, page->m_Grid);
            entry->get_gameObject()->SetActive(true);
        }
        page->get_gameObject()->SetActive(true);
        auto* tab = RazezAraruz::Object::Instantiate<Game::WorldButton>(parts.tab, parts.tabs->m_Row);
        tab->get_gameObject()->SetActive(true);
    }
}

void BM_LevelSelectOpen(benchmark::State& state, bool withScreen)
{
    Bench& bench = GetBench();
    if (!bench.ready)
    {
        state.SkipWithError("no pack");
        return;
    }
    auto* data = static_cast<Game::LevelSelectData*>(GetGCHandleTarget(bench.selectData));
    int64_t pages = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        SelectParts parts = NewSelectParts();
        Game::LevelSelectScreen* screen = nullptr;
        if (withScreen)
        {
            screen = AddScriptTo<Game::LevelSelectScreen>(parts.holder);
            screen->m_Data = data;
            screen->m_Tabs = parts.tabs;
            screen->m_Scroller = parts.scroller;
            screen->m_PageTemplate = parts.page;
        }
        else
        {
            parts.page->get_gameObject()->SetActive(false);
        }
        state.ResumeTiming();

        parts.holder->SetActive(true);
        if (!withScreen)
            CloneSelectParts(parts);
        bench.player.Frame(kFrameSeconds); // the screen's start

        state.PauseTiming();
        if (screen != nullptr)
            pages = screen->m_Pages->GetCount();
        // The pages are roots of their own (instantiated without a parent): they go with the holder.
        for (const char* name : {"Select", "Page(Clone)"})
            for (GameObject* root : RootsNamed(name))
                RazezAraruz::Object::Destroy(root);
        bench.player.Frame(kFrameSeconds);
        state.ResumeTiming();
    }
    if (withScreen && pages != kWorlds)
        state.SkipWithError("the screen did not build its pages");
}

// ---- the gameplay frame ----

void NewHud()
{
    GameObject* holder = Rect("Hud");
    holder->SetActive(false);
    AddGroupTo(holder);
    auto* hud = AddScriptTo<Game::HudScreen>(holder);
    hud->m_FirstButton = NewHudButton("First", holder);
    hud->m_UndoButton = NewHudButton("Undo", holder);
    hud->m_ThirdButton = NewHudButton("Third", holder);
    hud->m_TitleButton = ButtonOf<Game::MenuButton>("Title", holder);
    hud->m_NameFrame = Rect("NameFrame", holder);
    hud->m_NameText = GraphicOf<TextMesh::TMP_UIText>("Name", hud->m_NameFrame);
    hud->m_CompletedMark = Rect("Completed", holder);
    holder->SetActive(true);
}

Game::SwipeScreen* NewSwipe()
{
    GameObject* holder = Rect("Swipe");
    holder->SetActive(false);
    AddGroupTo(holder);
    auto* swipe = AddScriptTo<Game::SwipeScreen>(holder);
    auto* indicator = Panel<Game::SwipeIndicator>("Indicator", holder);
    indicator->m_OriginMarker = Rect("Origin", indicator->get_gameObject())->get_transform();
    indicator->m_Arrow = Rect("Arrow", indicator->get_gameObject())->get_transform();
    indicator->m_EnabledHint = Rect("On", indicator->get_gameObject());
    indicator->m_DisabledHint = Rect("Off", indicator->get_gameObject());
    swipe->m_Indicator = indicator;
    holder->SetActive(true);
    return swipe;
}

void NewCompleteScreen()
{
    GameObject* holder = Rect("Complete");
    holder->SetActive(false);
    AddGroupTo(holder);
    auto* screen = AddScriptTo<Game::LevelCompleteScreen>(holder);
    screen->m_HeaderGroup = AddGroupTo(Rect("Header", holder));
    screen->m_WideGroup = AddGroupTo(Rect("Wide", holder));
    screen->m_NarrowGroup = AddGroupTo(Rect("Narrow", holder));
    screen->m_Accent = GraphicOf<RazezAraruz::UI::Image>("Accent", holder);
    screen->m_FixedButton = ButtonOf<Game::PaletteButton>("Fixed", holder);
    screen->m_PrimaryButton = ButtonOf<Game::PaletteButton>("Primary", screen->m_NarrowGroup->get_gameObject());
    screen->m_AlternativeButton =
        ButtonOf<Game::PaletteButton>("Alternative", screen->m_NarrowGroup->get_gameObject());
    screen->m_EntryTemplate = ButtonOf<Game::LevelEntryButton>("Entry", holder);
    holder->SetActive(true);
}

// Outside the timing: a finished move is undone and the card played again.
bool KeepBallMoving(Game::LevelLoader* loader)
{
    if (loader->m_MoveRunning)
        return true;
    if (loader->get_UndoStack() != nullptr && loader->get_UndoStack()->GetCount() > 0)
        loader->Undo();
    Game::CardData* card = FirstCard(loader);
    return card != nullptr && loader->PlayCard(card, kPlayDirection);
}

void BM_GameplayScreensFrame(benchmark::State& state, bool withScreens)
{
    Bench& bench = GetBench();
    if (!bench.ready)
    {
        state.SkipWithError("no pack");
        return;
    }
    LoadScene();
    bench.player.Frame(kFrameSeconds);
    Game::LevelLoader* loader = SceneLoader();
    if (loader == nullptr)
    {
        state.SkipWithError("no level loader");
        return;
    }
    Game::HandView* hand = nullptr;
    if (withScreens)
    {
        hand = NewHand();
        NewHud();
        NewSwipe()->SetSwipeEnabled(true);
        NewCompleteScreen();
        bench.player.Frame(kFrameSeconds); // their start: the hand follows the loader
    }
    if (!loader->Load(PackLevel()))
    {
        state.SkipWithError("the level was refused");
        return;
    }
    if (withScreens)
    {
        // The tour deals seven cards; an eighth comes through the loader, as the add-card command adds it.
        while (loader->get_Hand()->GetCount() < kHandCards)
        {
            auto* card = static_cast<Game::CardData*>(scripting::ObjectNew(Game::CardData::ManagedClass()));
            card->Id = 100 + loader->get_Hand()->GetCount();
            card->Jumps = 1;
            card->Steps = 1;
            loader->AddCard(card);
        }
        if (hand->get_ViewCount() != kHandCards)
        {
            state.SkipWithError("the hand view does not follow the loader");
            return;
        }
    }
    // Shown: the deal's glides settle before the timing starts.
    for (int i = 0; i < 120; ++i)
        bench.player.Frame(kFrameSeconds);

    int frame = 0;
    float shift = kRowShift;
    // The collector's byte count is read around the frame alone (a cheap read, the same in both cases);
    // the timing pauses only when a move has ended or the row is due to move, as bench_level's does.
    std::size_t heapBytes = 0;
    for (auto _ : state)
    {
        const bool rowDue = hand != nullptr && frame % kGlideFrames == 0;
        ++frame;
        if (!loader->m_MoveRunning || rowDue)
        {
            state.PauseTiming();
            if (!KeepBallMoving(loader))
            {
                state.ResumeTiming();
                state.SkipWithError("the card could not be played");
                return;
            }
            if (rowDue)
            {
                RazezAraruz::Transform* row = hand->m_SlotRow;
                RazezAraruz::Vector3 position = row->get_localPosition();
                position.y += shift;
                row->set_localPosition(position);
                shift = -shift;
            }
            state.ResumeTiming();
        }
        const std::size_t before = scripting::HeapAllocatedBytes();
        bench.player.Frame(kFrameSeconds);
        heapBytes += scripting::HeapAllocatedBytes() - before;
    }
    state.counters["heap_bytes_per_frame"] =
        benchmark::Counter(static_cast<double>(heapBytes), benchmark::Counter::kAvgIterations);
}

BENCHMARK_CAPTURE(BM_LevelSelectOpen, Engine, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LevelSelectOpen, CloneOnly, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GameplayScreensFrame, Engine, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GameplayScreensFrame, BoardOnly, false)->Unit(benchmark::kMicrosecond);

bool SetUp()
{
    Bench& bench = GetBench();
    if (!levelpackbench::StartPack("bench_screens", "/tmp/bench-screens-XXXXXX", bench.player, kFrameSeconds,
                                   bench.folder, bench.scenePath))
        return false;
    // The swipe screen reads the input kit's pointer.
    if (!inputkit::GetKit().IsReady())
        inputkit::GetKit().Install("");
    AcquireStrongGCHandle(bench.selectData, NewSelectData());
    bench.ready = true;
    return true;
}

void TearDown()
{
    Bench& bench = GetBench();
    ReleaseGCHandle(bench.selectData);
    bench.player.Stop();
    std::error_code error;
    if (!bench.folder.empty())
        std::filesystem::remove_all(bench.folder, error);
}
} // namespace screensbench

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const bool ready = screensbench::SetUp();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    screensbench::TearDown();
    return ready ? 0 : 1;
}
