// The game's animations on the OpenGL ES device (surfaceless EGL, no -batchmode), read from the
// running scene between frames: the data builder writes Tools/Game/game.json, a first start goes
// into the first level, its head-up display's menu button leads back to the menu, and a touch holds
// the level select's first entry. The menu's director plays its intro from the scene's load: the
// title comes in from 200 px above with its canvas group's alpha from 0 to 1 in 1.2 s (linear
// keys), so at 0.6 s it is half way on both. The held entry's animator, driven by the button's
// Animation transition, scales it to the pressed 0.95; no button is below 1 before the touch. The
// director's activation track shows the entry row for the whole intro. The options panel, shown once the
// menu has settled, replays its animator's pop. The level select's entries show their lock state
// on their previews: the first level's entry untinted, the locked second's darkened.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Game/Board/LevelAssets.h"
#include "Game/Screens/LevelEntryButton.h"
#include "Game/Screens/MenuPanel.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.UI/Core/RawImage.h"
#include "Modules/Director/PlayableDirector.h"
#include "Player/InProcessTests/InProcessPlayerRun.h"
#include "Player/InProcessTests/InProcessSceneObjects.h"
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Assets/RuntimeAnimatorController.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Tests/BuildPaths.h"
#include "Tests/ChildProcess.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
using namespace playerframes;

// The title's rest place and the intro's length and rise.
constexpr float kTitleRestY = 643.0f;
constexpr float kTitleRise = 200.0f;
constexpr double kIntroSeconds = 1.2;

struct IntroSample
{
    double time = -1.0;
    float y = 0.0f;
    float alpha = 0.0f;
    int rowActive = -1; // the entry row's own active flag (-1: not found)
};

// The options panel is shown, hidden at load, this many frames after the title first appears (the
// menu's screens are settled by then) and hidden again after kOptionsFrames frames.
constexpr uint64_t kOptionsShownAt = 90;
constexpr uint64_t kOptionsFrames = 24;

struct GameProbe
{
    uint64_t frame = 0;
    uint64_t titleSeen = 0; // the frame the title first appeared in
    std::vector<IntroSample> intro;
    // The options panel's horizontal scale in each frame it is shown, from the frame of the show.
    std::vector<float> optionsScale;
    // The smallest horizontal scale among the buttons' animators, by presented frame.
    std::vector<std::pair<uint64_t, float>> smallestButton;
    // The level entries of the last frame that had any: whether each is unlocked, whether it has a
    // preview shown, and the preview's colour.
    struct Entry
    {
        bool unlocked = false;
        bool level = false;
        bool alwaysUnlocked = false; // the level's own flag (the first level's)
        bool preview = false;
        RazezAraruz::Color color{};
    };
    std::vector<Entry> entries;
};

// The level entries in the running scene (active in the hierarchy), by instance ID.
std::vector<GameProbe::Entry> LevelEntries()
{
    std::vector<GameProbe::Entry> entries;
    dynamic_array<Object*> behaviours(kMemTempAlloc);
    FindAllObjectsOfType(MonoBehaviour::GetClassRuntimeType(), behaviours, ObjectSortMode::kByInstanceID);
    for (Object* object : behaviours)
    {
        auto* behaviour = static_cast<MonoBehaviour*>(object);
        ScriptingObjectPtr instance = behaviour->GetInstance();
        if (instance == nullptr || behaviour->GetGameObjectPtr() == nullptr ||
            !GameObjectIsActiveInHierarchy(behaviour->GetGameObject()) ||
            std::strcmp(scripting::ClassGetName(scripting::ObjectGetClass(instance)), "LevelEntryButton") !=
                0)
            continue;
        auto* entry = static_cast<Game::LevelEntryButton*>(instance);
        GameProbe::Entry seen;
        seen.unlocked = entry->m_Unlocked;
        seen.level = entry->m_Level != nullptr;
        seen.alwaysUnlocked = seen.level && entry->m_Level->m_AlwaysUnlocked;
        RazezAraruz::UI::RawImage* preview = entry->m_Preview;
        seen.preview = preview != nullptr && preview->get_gameObject()->get_activeInHierarchy();
        if (preview != nullptr)
            seen.color = preview->get_color();
        entries.push_back(seen);
    }
    return entries;
}

float SmallestButtonScale()
{
    float smallest = 1e9f;
    dynamic_array<Object*> animators(kMemTempAlloc);
    FindAllObjectsOfType(Animator::GetClassRuntimeType(), animators, ObjectSortMode::kByInstanceID);
    for (Object* object : animators)
    {
        auto* animator = static_cast<Animator*>(object);
        RuntimeAnimatorController* controller = animator->GetRuntimeAnimatorController();
        if (controller == nullptr || std::strcmp(controller->GetName(), "Button") != 0 ||
            !GameObjectIsActiveInHierarchy(animator->GetGameObject()))
            continue;
        auto* transform = static_cast<Transform*>(GameObjectGetTransform(animator->GetGameObject()));
        smallest = std::min(smallest, transform->GetLocalScale().x);
    }
    return smallest;
}

// The options screen's panel behaviour on the object "Options", or null.
Game::MenuPanel* OptionsPanel()
{
    GameObject* options = FindGameObjectNamed("Options");
    if (options == nullptr)
        return nullptr;
    for (const ComponentPair& pair : options->GetComponentList())
    {
        auto* behaviour = dynamic_cast<MonoBehaviour*>(pair.component);
        ScriptingObjectPtr instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
        if (instance != nullptr &&
            std::strcmp(scripting::ClassGetName(scripting::ObjectGetClass(instance)), "OptionsScreen") == 0)
            return static_cast<Game::MenuPanel*>(instance);
    }
    return nullptr;
}

void ProbeOptions(GameProbe& probe)
{
    if (probe.titleSeen == 0 || probe.frame < probe.titleSeen + kOptionsShownAt ||
        probe.frame > probe.titleSeen + kOptionsShownAt + kOptionsFrames)
        return;
    Game::MenuPanel* panel = OptionsPanel();
    auto* transform = FindComponentOfNamed<Transform>("Options");
    if (panel == nullptr || transform == nullptr)
        return;
    if (probe.frame == probe.titleSeen + kOptionsShownAt)
        panel->Show(true, false);
    else if (probe.frame == probe.titleSeen + kOptionsShownAt + kOptionsFrames)
        panel->Hide(true, false);
    else
        probe.optionsScale.push_back(transform->GetLocalScale().x);
}

void ProbeGameFrames(const FrameSink&, void* user)
{
    GameProbe& probe = *static_cast<GameProbe*>(user);
    ++probe.frame;
    auto* director = FindComponentOfNamed<PlayableDirector>("Intro");
    auto* title = FindComponentOfNamed<UI::RectTransform>("Title");
    auto* group = FindComponentOfNamed<UI::CanvasGroup>("Title");
    if (title != nullptr && probe.titleSeen == 0)
        probe.titleSeen = probe.frame;
    ProbeOptions(probe);
    GameObject* row = FindGameObjectNamed("Entries");
    if (director != nullptr && title != nullptr && group != nullptr)
        probe.intro.push_back({director->GetTime(), RectTransformGetAnchoredPosition(*title).y,
                               group->GetAlpha(), row != nullptr ? int(row->IsSelfActive()) : -1});
    if (std::vector<GameProbe::Entry> entries = LevelEntries(); !entries.empty())
        probe.entries = std::move(entries);
    const float smallest = SmallestButtonScale();
    if (smallest < 1e8f)
        probe.smallestButton.emplace_back(probe.frame, smallest);
}

// To the menu's level select, then the first entry (the yellow square in the middle of the list,
// screen pixels from the bottom left) held for 20 frames.
constexpr char kScript[] = "wait scene Level within 600\n"
                           "wait state move 121 within 600\n"
                           "tap Interface/Hud/Menu/MenuButton\n"
                           "wait scene Menu within 600\n"
                           "wait state menu 0 within 600\n"
                           "wait frames 100\n"
                           "touch began 0 375 787\n"
                           "wait frames 20\n"
                           "touch ended 0 375 787\n"
                           "wait frames 2\n";
constexpr int kHoldFrames = 20;

TEST(PlayerGameAnimation, TheIntroTheHeldEntryAndTheShownOptionsPanelAnimate)
{
    setenv("MESA_GLES_VERSION_OVERRIDE", "3.0", 1);
    TemporaryDirectory folder("player-game-animation");
    folder.UseAsUserFolders();
    const ChildProcessResult built =
        RunChildProcess(EngineBuildPath("PLAYER_DATA_BUILDER_PATH"),
                        {EngineBuildPath("GAME_DESCRIPTION"), folder.Path() + "/game"}, 300);
    ASSERT_EQ(built.exitCode, 0) << built.err;
    const std::string script = folder.Write("animation.input", kScript);
    GameProbe probe;
    const PlayerRun run = RunPlayerWithListener(
        {"--data-dir", folder.Path() + "/game/Data", "--workers", "1", "--input-script", script},
        &ProbeGameFrames, &probe);
    unsetenv("MESA_GLES_VERSION_OVERRIDE");
    ASSERT_EQ(run.status, 0) << run.out;

    // The intro: the sample nearest 0.6 s is half way in place and in alpha, the curve's own values
    // at its time; once past its end, the title rests in place, fully shown (the wrap holds).
    ASSERT_FALSE(probe.intro.empty()) << run.out;
    const auto nearest = std::min_element(probe.intro.begin(), probe.intro.end(),
                                          [](const IntroSample& a, const IntroSample& b)
                                          { return std::abs(a.time - 0.6) < std::abs(b.time - 0.6); });
    ASSERT_LE(std::abs(nearest->time - 0.6), 1.0 / 60.0 + 1e-6) << "no frame near 0.6 s of the intro";
    const float part = float(nearest->time / kIntroSeconds);
    EXPECT_NEAR(nearest->y, kTitleRestY + kTitleRise * (1.0f - part), 0.5f) << "at " << nearest->time << " s";
    EXPECT_NEAR(nearest->alpha, part, 2e-3f) << "at " << nearest->time << " s";
    EXPECT_NEAR(nearest->y, kTitleRestY + kTitleRise / 2.0f, kTitleRise / 60.0f / 1.2f + 0.5f);
    EXPECT_NEAR(nearest->alpha, 0.5f, 1.0f / 72.0f + 2e-3f);
    // Earlier samples are higher and fainter, later ones lower and brighter, up to the rest.
    for (size_t i = 1; i < probe.intro.size(); ++i)
        if (probe.intro[i].time > probe.intro[i - 1].time && probe.intro[i].time <= kIntroSeconds)
        {
            EXPECT_LE(probe.intro[i].y, probe.intro[i - 1].y) << "at " << probe.intro[i].time << " s";
            EXPECT_GE(probe.intro[i].alpha, probe.intro[i - 1].alpha) << "at " << probe.intro[i].time << " s";
        }
    // The activation track: the entry row's clip covers the intro from 0 s (the scene change's wipe
    // uncovers the entries), so the row is shown at every sample.
    for (const IntroSample& sample : probe.intro)
        EXPECT_EQ(sample.rowActive, 1) << "at " << sample.time << " s";
    const IntroSample& last = probe.intro.back();
    ASSERT_GE(last.time, kIntroSeconds - 1e-9) << "the wrap holds the end";
    EXPECT_NEAR(last.y, kTitleRestY, 0.5f);
    EXPECT_NEAR(last.alpha, 1.0f, 1e-3f);

    // The held entry: pressed (0.95) by the end of the hold, and no button below 1 before it. The
    // touch comes in the frame after the wait: the last kHoldFrames + 3 samples hold the touch.
    ASSERT_GT(probe.smallestButton.size(), size_t(kHoldFrames + 10)) << run.out;
    const size_t touched = probe.smallestButton.size() - (kHoldFrames + 3);
    for (size_t i = 0; i + 6 < touched; ++i)
        EXPECT_GE(probe.smallestButton[i].second, 1.0f - 1e-4f) << "frame " << probe.smallestButton[i].first;
    float held = 1e9f;
    for (size_t i = touched; i < probe.smallestButton.size(); ++i)
        held = std::min(held, probe.smallestButton[i].second);
    EXPECT_NEAR(held, 0.95f, 1e-3f);

    // The options panel, shown after being hidden, pops in again: from below its size, over it, to it
    // (0.85, 1.04 at 0.18 s, 1 from 0.25 s), though its animator's pop had ended while it was hidden.
    ASSERT_EQ(probe.optionsScale.size(), size_t(kOptionsFrames - 1)) << run.out;
    EXPECT_LT(probe.optionsScale.front(), 0.95f);
    EXPECT_GT(*std::max_element(probe.optionsScale.begin(), probe.optionsScale.end()), 1.02f);
    EXPECT_NEAR(probe.optionsScale.back(), 1.0f, 1e-4f);

    // The level select's entries: the first level (always unlocked) and the second (unlocked by the
    // first, not yet completed, so locked), each with its preview tinted by its lock state.
    ASSERT_EQ(probe.entries.size(), size_t(2)) << run.out;
    size_t locked = 0;
    for (size_t i = 0; i < probe.entries.size(); ++i)
    {
        const GameProbe::Entry& entry = probe.entries[i];
        EXPECT_TRUE(entry.level) << "entry " << i;
        EXPECT_EQ(entry.unlocked, entry.alwaysUnlocked) << "entry " << i;
        locked += entry.unlocked ? 0 : 1;
        EXPECT_TRUE(entry.preview) << "entry " << i << " shows no preview, so no lock state";
        const RazezAraruz::Color tint =
            entry.unlocked ? Game::LevelEntryButton::kUnlockedTint : Game::LevelEntryButton::kLockedTint;
        EXPECT_EQ(entry.color.r, tint.r) << "entry " << i;
        EXPECT_EQ(entry.color.g, tint.g) << "entry " << i;
        EXPECT_EQ(entry.color.b, tint.b) << "entry " << i;
        EXPECT_EQ(entry.color.a, tint.a) << "entry " << i;
    }
    EXPECT_EQ(locked, size_t(1));
}
} // namespace
