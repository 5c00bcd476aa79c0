// The transition's wipes, the environment colours (fade, reveal, rigs, framing), and the small
// presentation classes: camera shake and facing, pulsing panels, the object pool, the panel group
// and the contact relays.

#include <gtest/gtest.h>

#include <cmath>

#include "Game/Screens/CameraShake.h"
#include "Game/Screens/EnvironmentColors.h"
#include "Game/Screens/ObjectPool.h"
#include "Game/Screens/PanelGroup.h"
#include "Game/Screens/PulsingPanel.h"
#include "Game/Screens/Tests/ScreenTestSupport.h"
#include "Game/Screens/TransitionScreen.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace screentests
{
namespace
{
using RazezAraruz::Color;
using RazezAraruz::Vector3;

// An item that counts its hooks.
struct CountingItem : Game::PooledItem
{
    // The counters and the method declarations come from CountingItem.members.inc. The same list
    // is included again at the end of the file to define and to register the members, so a change
    // in it takes effect in all three places.
    SCRIPTING_OBJECT(CountingItem, Game::PooledItem)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/Tests/CountingItem.members.inc"
};

// Holds the subclass's part of the hook. Callers use OnInitialize, OnSpawn and OnDespawn without
// the suffix, and the virtual dispatch brings them here.
inline void CountingItem::OnInitializeBody()
{
    ++m_Initialized;
}
inline void CountingItem::OnSpawnBody()
{
    ++m_Spawned;
}
// Counts each call without checking whether the item is already despawned; the pool test needs
// this to tell one despawn from two.
inline void CountingItem::OnDespawnBody()
{
    ++m_Despawned;
}

// A pulsing panel that records its phases.
struct RecordingPulse : Game::PulsingPanel
{
    SCRIPTING_OBJECT(RecordingPulse, Game::PulsingPanel)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/Tests/RecordingPulse.members.inc"
};

// Keeps only the latest phase, so a test reads the value of the last frame in which one was
// applied.
inline void RecordingPulse::ApplyPhaseBody(float phase)
{
    m_LastPhase = phase;
}

struct RelayProbe : scripting::Object
{
    // A plain scripting object and not a component, so the tests make it with ObjectNew and need
    // no game object for it. One probe can listen to several events, and its counters then add up
    // over all of them.
    SCRIPTING_OBJECT(RelayProbe, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/Tests/RelayProbe.members.inc"
};

inline void RelayProbe::OnContact(RazezAraruz::Component* other)
{
    m_Last = other;
    ++m_Contacts;
}
// The argument is left untouched, which lets the relay test pass null for the collision.
inline void RelayProbe::OnCollision(scripting::Object*)
{
    ++m_Collisions;
}
inline void RelayProbe::OnFinished()
{
    ++m_Finished;
}

// Adds nothing to ScreenTest; the separate type gives these tests a suite name of their own.
class PresentationTest : public ScreenTest
{
};

TEST_F(PresentationTest, WipesCloseAndOpenOverOneSecondAndRaiseFinished)
{
    GameObject* holder = Rect("Transition");
    // The holder stays inactive while its parts are attached, so the screen first wakes with
    // m_Circle and m_Cover set.
    holder->SetActive(false);
    AddGroupTo(holder);
    auto* screen = AddScriptTo<Game::TransitionScreen>(holder);
    screen->m_Circle = GraphicOf<RazezAraruz::UI::Image>("Circle", holder);
    screen->m_Cover = Rect("Cover", holder);
    holder->SetActive(true);
    // The screen's start runs in this frame and brings it to its resting state: the circle at size
    // 0, the cover off and the panel hidden.
    RunFrame(uitests::kFrameStep);
    RectTransform* circle = RectOf(screen->m_Circle->get_gameObject());
    EXPECT_EQ(circle->get_sizeDelta().x, 0.0f);
    EXPECT_FALSE(screen->m_Cover->get_activeSelf());
    EXPECT_FALSE(screen->get_IsVisible()) << "hidden at start";

    struct Sample
    {
        float t;
        bool opening;
        float size;
    };
    // The closing samples fit 5000 * (1 - t) * (1 - t): at 0.5 that is 5000 * 0.25 = 1250. Opening
    // is not the mirror image of this, which would give 5000 * 0.36 = 1800 at 0.6; it has reached
    // only 1000 there.
    const Sample sizes[] = {
        {0.0f, false, 5000.0f}, {0.5f, false, 1250.0f}, {1.0f, false, 0.0f},
        {0.0f, true, 0.0f},     {0.6f, true, 1000.0f},  {1.0f, true, 5000.0f},
    };
    for (const Sample& s : sizes)
        EXPECT_NEAR(Game::TransitionScreen::SizeAt(s.t, s.opening), s.size, 0.5f) << s.t << " " << s.opening;

    // One probe listens through both wipes, so its counter must read 1 after the first and 2 after
    // the second.
    auto* probe = static_cast<RelayProbe*>(scripting::ObjectNew(RelayProbe::ManagedClass()));
    ASSERT_TRUE(
        screen->get_Finished()->AddListener(Game::GameEvent::MakeListener<&RelayProbe::OnFinished>(probe)));
    // A closing wipe: the cover shows, lifts half-way, the circle ends at 0.
    screen->Play(Vector3{10.0f, 20.0f, 0.0f}, Color{1.0f, 0.0f, 0.0f, 1.0f}, false);
    EXPECT_TRUE(screen->get_IsRunning());
    EXPECT_TRUE(screen->m_Cover->get_activeSelf());
    EXPECT_EQ(screen->m_Circle->get_color().r, 1.0f);
    // Twenty frames are a third of a second, before the half-way point, and forty are two thirds,
    // after it but short of the full second. The cover is therefore seen on both sides of its
    // lifting while the wipe still runs.
    RunFrames(20, uitests::kFrameStep);
    EXPECT_TRUE(screen->m_Cover->get_activeSelf());
    RunFrames(20, uitests::kFrameStep);
    EXPECT_FALSE(screen->m_Cover->get_activeSelf()) << "lifted from the half-way point";
    EXPECT_EQ(probe->m_Finished, 0) << "still running after 40 frames";
    EXPECT_GT(FramesUntil([&] { return !screen->get_IsRunning(); }, 60), 0);
    EXPECT_EQ(probe->m_Finished, 1);
    EXPECT_EQ(circle->get_sizeDelta().x, 0.0f);

    // An opening wipe keeps the cover until the end.
    screen->Play(Vector3{0.0f, 0.0f, 0.0f}, Color{0.0f, 0.0f, 1.0f, 1.0f}, true);
    // Fifty frames are about 0.83 s, well past the point where a closing wipe would have dropped
    // its cover.
    RunFrames(50, uitests::kFrameStep);
    EXPECT_TRUE(screen->m_Cover->get_activeSelf());
    EXPECT_GT(FramesUntil([&] { return !screen->get_IsRunning(); }, 60), 0);
    EXPECT_EQ(probe->m_Finished, 2);
    EXPECT_EQ(circle->get_sizeDelta().x, 5000.0f);
    EXPECT_FALSE(screen->m_Cover->get_activeSelf());
}

TEST_F(PresentationTest, EnvironmentColoursFadeRevealAndFrameTheLevel)
{
    ASSERT_NE(NewGameRoot(), nullptr);
    GameObject* holder = NewObject("Environment");
    auto* colours = AddScriptTo<Game::EnvironmentColors>(holder);
    colours->m_RigA = AddScriptTo<Game::ViewRig>(NewObject("RigA"));
    colours->m_RigB = AddScriptTo<Game::ViewRig>(NewObject("RigB"));
    colours->m_RigC = AddScriptTo<Game::ViewRig>(NewObject("RigC"));
    // The second rig gets a position of its own, so that the framing can be seen to add to it and
    // not replace it.
    colours->m_RigB->get_transform()->set_localPosition(Vector3{1.0f, 2.0f, 3.0f});
    colours->m_HiddenAtStart = NewObject("Hidden");
    colours->m_EffectHolder = AddScriptTo<Game::EffectState>(NewObject("Effect"));
    // Any state other than 0 will do; it makes the reset in Begin visible.
    colours->m_EffectHolder->m_State = 7;
    colours->Begin();
    EXPECT_EQ(colours->m_RigA->get_Size(), 5.0f) << "portrait";
    EXPECT_FALSE(colours->m_HiddenAtStart->get_activeSelf());
    EXPECT_EQ(colours->m_EffectHolder->m_State, 0);

    auto* palette = RazezAraruz::ScriptableObject::CreateInstance<Game::WorldPalette>();
    Track(palette);
    palette->m_BaseColor = Color{1.0f, 0.0f, 0.0f, 1.0f};
    Game::LevelData* level = NewLevel("framed");
    level->m_WorldPalette = palette;
    level->m_DefaultFraming->m_HorizontalOffset = 2.0f;
    level->m_DefaultFraming->m_VerticalOffset = -1.0f;
    level->m_DefaultFraming->m_SizeOffset = 0.5f;
    level->m_DefaultFraming->m_HeightOffset = 4.0f;
    // Sets the current colour to black, so the fade to the palette's red starts from exactly 0 and
    // its steps can be worked out.
    colours->ApplyColour(Color{0.0f, 0.0f, 0.0f, 1.0f});
    colours->ApplyLevel(level, false, false);
    EXPECT_EQ(LastSound(), 200);
    EXPECT_FALSE(colours->m_RigB->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(colours->m_RigC->get_gameObject()->get_activeSelf());
    // The size of 5 found after Begin plus the level's size offset of 0.5.
    EXPECT_EQ(colours->m_RigA->get_Size(), 5.5f);
    EXPECT_EQ(colours->m_RigA->get_transform()->get_localPosition().x, 2.0f);
    EXPECT_EQ(colours->m_RigA->get_transform()->get_localPosition().y, 17.0f);
    EXPECT_TRUE(colours->m_RigC->get_transform()->get_localPosition() ==
                colours->m_RigA->get_transform()->get_localPosition());
    // The starting position plus the horizontal and vertical offsets: 1 + 2 = 3 and 2 - 1 = 1,
    // with z unchanged. The height offset does not enter here.
    EXPECT_TRUE(colours->m_RigB->get_transform()->get_localPosition() == (Vector3{3.0f, 1.0f, 3.0f}));

    // 3 % of the remaining difference per frame.
    RunFrame(uitests::kFrameStep);
    // From 0 towards 1 the first step is 0.03 * 1 = 0.03. The second takes 3 % of the remaining
    // 0.97 and reaches 0.0591.
    EXPECT_NEAR(colours->get_CurrentColour().r, 0.03f, 1e-6f);
    RunFrame(uitests::kFrameStep);
    EXPECT_NEAR(colours->get_CurrentColour().r, 0.03f + 0.97f * 0.03f, 1e-6f);
    EXPECT_TRUE(colours->m_RigB->get_gameObject()->get_activeSelf()) << "revealed two frames after the apply";

    // Two applies within two frames reveal once, two frames after the second; no palette keeps the target.
    Game::LevelData* plain = NewLevel("plain");
    colours->ApplyLevel(plain, true, true);
    RunFrame(uitests::kFrameStep);
    // This second apply must restart the wait. Had the first one kept its own countdown, the rigs
    // would be shown after the next frame, where they are still expected to be hidden.
    colours->ApplyLevel(plain, true, true);
    RunFrame(uitests::kFrameStep);
    EXPECT_FALSE(colours->m_RigB->get_gameObject()->get_activeSelf());
    RunFrame(uitests::kFrameStep);
    EXPECT_TRUE(colours->m_RigB->get_gameObject()->get_activeSelf());
    // The plain level has no palette, so the red set by the framed level remains the target.
    EXPECT_EQ(colours->get_TargetColour().r, 1.0f);

    // The fade stops at the tolerant equality, not at exact equality.
    RunFrames(2000, uitests::kFrameStep);
    const float settled = colours->get_CurrentColour().r;
    EXPECT_LT(settled, 1.0f);
    EXPECT_GT(settled, 0.99999f);
    RunFrame(uitests::kFrameStep);
    EXPECT_EQ(colours->get_CurrentColour().r, settled);
}

TEST_F(PresentationTest, ShakesRestoreHomeAndFacingUsesItsUpAxis)
{
    GameObject* cameraObject = NewObject("Shaken");
    // A home position away from the origin, so that returning home differs from being reset to
    // zero.
    cameraObject->get_transform()->set_localPosition(Vector3{1.0f, 2.0f, 3.0f});
    auto* shake = AddScriptTo<Game::CameraShake>(cameraObject);
    RunFrame(uitests::kFrameStep);
    EXPECT_EQ(Game::CameraShake::get_Instance(), shake);
    shake->Shake(0.0f, 1.0f, 7);
    EXPECT_TRUE(cameraObject->get_transform()->get_localPosition() == (Vector3{1.0f, 2.0f, 3.0f}))
        << "a shake of 0 s restores home at once";
    // 0.5 bounds the offset from home along the chosen axis, so x may lie between 0.5 and 1.5
    // while y and z must not move at all.
    shake->Shake(0.2f, 0.5f, Game::CameraShake::kAxisX);
    RunFrame(uitests::kFrameStep);
    const Vector3 moved = cameraObject->get_transform()->get_localPosition();
    EXPECT_EQ(moved.y, 2.0f) << "only x shakes";
    EXPECT_EQ(moved.z, 3.0f);
    EXPECT_LE(std::fabs(moved.x - 1.0f), 0.5f);
    // Twenty frames are a third of a second, longer than the 0.2 s of the shake, and home must be
    // restored exactly.
    RunFrames(20, uitests::kFrameStep);
    EXPECT_TRUE(cameraObject->get_transform()->get_localPosition() == (Vector3{1.0f, 2.0f, 3.0f}));

    struct Axis
    {
        std::int32_t value;
        Vector3 vector;
    };
    // Values 0 to 5 stand for up, down, left, right, forward and back. Anything outside that
    // range, such as 7 or -1, falls back to up.
    const Axis axes[] = {{0, {0, 1, 0}}, {1, {0, -1, 0}}, {2, {-1, 0, 0}}, {3, {1, 0, 0}},
                         {4, {0, 0, 1}}, {5, {0, 0, -1}}, {7, {0, 1, 0}},  {-1, {0, 1, 0}}};
    for (const Axis& a : axes)
        EXPECT_TRUE(Game::CameraFacing::AxisVector(a.value) == a.vector) << a.value;

    auto* facing = AddScriptTo<Game::CameraFacing>(NewObject("Billboard"));
    // The eye is unrotated and looks along +z, so the default facing gives a forward z of -1 and
    // facing away gives +1. Update is called directly, without a frame.
    facing->m_CameraTransform = NewObject("Eye")->get_transform();
    facing->Update();
    EXPECT_NEAR(facing->get_transform()->get_forward().z, -1.0f, 1e-5f) << "faces back along the camera";
    facing->m_FaceAway = true;
    facing->Update();
    EXPECT_NEAR(facing->get_transform()->get_forward().z, 1.0f, 1e-5f);
}

TEST_F(PresentationTest, PulsingPanelsApplyTheirPhaseOnlyWhileVisible)
{
    auto* pulse = Panel<RecordingPulse>("Pulse");
    ASSERT_NE(pulse, nullptr);
    RunFrame(uitests::kFrameStep); // Start shows it (OnShow records the start time)
    RunFrames(30, uitests::kFrameStep);
    // Thirty frames are 0.5 s, and 0.5 / 2 = 0.25. The tolerance of 0.02 is 0.04 s of the period,
    // a little over two frames, so the exact frame in which the start time is taken does not
    // matter.
    EXPECT_NEAR(pulse->m_LastPhase, 0.25f, 0.02f) << "half a second of a 2 s period";
    pulse->SetAlpha(0.0f);
    const std::int32_t applied = pulse->m_PhasesApplied;
    RunFrames(5, uitests::kFrameStep);
    EXPECT_EQ(pulse->m_PhasesApplied, applied) << "alpha 0: no phase";
    // Applies a phase at once although the panel's alpha is 0; only the update in each frame
    // depends on visibility.
    pulse->ApplyPhaseNow();
    EXPECT_EQ(pulse->m_PhasesApplied, applied + 1);

    auto* fade = Panel<Game::PhaseFadePanel>("Fade");
    fade->m_FadedGroup = AddGroupTo(Rect("Faded", fade->get_gameObject()));
    // A straight line from 0 to 1 makes the group's alpha equal to the phase: 60 frames are one
    // second, half of the period, hence 0.5.
    fade->m_AlphaCurve = RazezAraruz::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    RunFrame(uitests::kFrameStep);
    RunFrames(60, uitests::kFrameStep);
    EXPECT_NEAR(fade->m_FadedGroup->get_alpha(), 0.5f, 0.02f);

    auto* anchor = Panel<Game::PhaseAnchorPanel>("Anchor");
    anchor->m_MovedRect = RectOf(Rect("Moved", anchor->get_gameObject()));
    // The phase is applied directly, so no time has to pass. The test sets only the moved rect,
    // and the anchors expected at phase 1 come from the panel's own defaults.
    anchor->ApplyPhase(1.0f);
    EXPECT_NEAR(anchor->m_MovedRect->get_anchorMin().x, 0.9f, 1e-5f);
    EXPECT_NEAR(anchor->m_MovedRect->get_anchorMax().y, 0.7f, 1e-5f);
}

TEST_F(PresentationTest, ThePoolHandsOutReusesAndDespawnsItems)
{
    auto* pool = AddScriptTo<Game::ObjectPool>(NewObject("Pool"));
    ASSERT_NE(pool, nullptr);
    // Without a prefab Get returns null and does not raise, so callers have to check the result.
    EXPECT_EQ(pool->Get(), nullptr) << "no prefab";
    GameObject* prefabObject = NewObject("Item");
    // The prefab is inactive and so are copies made from it; the item checked below is active only
    // because Get switches it on.
    prefabObject->SetActive(false);
    pool->m_Prefab = AddScriptTo<CountingItem>(prefabObject);
    auto* first = static_cast<CountingItem*>(pool->Get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(pool->get_ActiveCount(), 1);
    EXPECT_EQ(pool->get_FreeCount(), 0) << "exactly one item made";
    EXPECT_EQ(first->m_Initialized, 1);
    EXPECT_EQ(first->m_Spawned, 1);
    EXPECT_TRUE(first->get_gameObject()->get_activeSelf());

    first->ReturnToPool();
    // One call gives two despawns, so an OnDespawn hook has to bear being run twice for the same
    // item.
    EXPECT_EQ(first->m_Despawned, 2) << "ReturnToPool despawns, then Return despawns again";
    EXPECT_FALSE(first->get_gameObject()->get_activeSelf());
    EXPECT_EQ(pool->Get(), first) << "reused";
    // A direct Return despawns once, which takes the count from 2 to 3. The repeated call finds
    // the item no longer in use and neither runs the hook nor stores it a second time.
    pool->Return(first);
    pool->Return(first);
    EXPECT_EQ(first->m_Despawned, 3) << "a second return of the same item does nothing";

    pool->m_PrewarmCount = 3;
    pool->Prewarm();
    // Prewarm makes three more items on top of the one already free: 1 + 3 = 4. It does not merely
    // fill the pool up to the count.
    EXPECT_EQ(pool->get_FreeCount(), 4);
    pool->Get();
    pool->Get();
    // Two items are out and two are free at this point. Getting back to 0 and 4 shows that none
    // was lost or stored twice.
    pool->ReturnAll();
    EXPECT_EQ(pool->get_ActiveCount(), 0);
    EXPECT_EQ(pool->get_FreeCount(), 4);
}

TEST_F(PresentationTest, PanelGroupsAndRelays)
{
    auto* group = AddScriptTo<Game::PanelGroup>(NewObject("Group"));
    auto* a = Panel<Game::MenuPanel>("A");
    auto* b = Panel<Game::MenuPanel>("B");
    ASSERT_TRUE(group != nullptr && a != nullptr && b != nullptr);
    // The group has begun before its children are added, so AddChild itself has to start them, and
    // the first panel is visible without a frame.
    group->Begin();
    group->AddChild(a);
    group->AddChild(b);
    EXPECT_TRUE(a->get_IsVisible()) << "started";
    // With true the child is hidden but stays in the group, so the same child can be removed again
    // below with false, which takes it out of the list.
    group->RemoveChild(a, true);
    EXPECT_FALSE(a->get_IsVisible());
    EXPECT_EQ(group->get_ChildCount(), 2) << "kept";
    group->RemoveChild(a, false);
    EXPECT_EQ(group->get_ChildCount(), 1);
    // Ending the group hides the child that is left and empties the list.
    group->End();
    EXPECT_EQ(group->get_ChildCount(), 0);
    EXPECT_FALSE(b->get_IsVisible());

    // Both relay classes are driven through the same CollisionEventRelay calls, so each must raise
    // its events in the same way.
    for (scripting::ClassRecord* klass :
         {Game::CollisionEventRelay::ManagedClass(), Game::CollisionEventRelay2D::ManagedClass()})
    {
        GameObject* holder = NewObject("Relay");
        auto* native = static_cast<::GameObject*>(NativePtrFromManagedObject(holder));
        // The class is known only at run time here, so the script is added by its class record to
        // the native object instead of through AddScriptTo.
        auto* relay = static_cast<Game::CollisionEventRelay*>(AddScript(*native, klass)->GetInstance());
        // The first probe listens to the two shared events, the second to the six events that
        // belong to a single kind of call. Separate probes keep the two sets of counts apart.
        auto* any = static_cast<RelayProbe*>(scripting::ObjectNew(RelayProbe::ManagedClass()));
        auto* each = static_cast<RelayProbe*>(scripting::ObjectNew(RelayProbe::ManagedClass()));
        relay->m_AnyA->AddListener(Game::ContactEvent::MakeListener<&RelayProbe::OnContact>(any));
        relay->m_AnyB->AddListener(Game::CollisionEvent::MakeListener<&RelayProbe::OnCollision>(any));
        for (Game::ContactEvent* event : {relay->m_A1, relay->m_A2, relay->m_A3})
            event->AddListener(Game::ContactEvent::MakeListener<&RelayProbe::OnContact>(each));
        for (Game::CollisionEvent* event : {relay->m_B1, relay->m_B2, relay->m_B3})
            event->AddListener(Game::CollisionEvent::MakeListener<&RelayProbe::OnCollision>(each));
        relay->OnTriggerEnter(holder->get_transform());
        relay->OnTriggerStay(holder->get_transform());
        relay->OnTriggerExit(holder->get_transform());
        // The relay must hand the collision on without looking into it, since null is passed here.
        // Enter and stay reach both probes, exit only the second, which gives 2 against 3.
        relay->OnCollisionEnter(nullptr);
        relay->OnCollisionStay(nullptr);
        relay->OnCollisionExit(nullptr);
        EXPECT_EQ(any->m_Contacts, 2) << "exit raises its own event only";
        EXPECT_EQ(any->m_Collisions, 2);
        EXPECT_EQ(each->m_Contacts, 3);
        EXPECT_EQ(each->m_Collisions, 3);
        EXPECT_EQ(each->m_Last, holder->get_transform());
    }
}
// The panels' and buttons' tables carry the slots of the kinds below them: every class filling a slot
// registers the managed virtual with it, and the game's families leave the class records room.
TEST_F(PresentationTest, ThePanelTablesHoldEveryScreenSlotAndLeaveRoomForAnotherFamily)
{
    const std::size_t families[] = {scripting::detail::VirtualFamilyId<Game::MenuPanelVirtuals>(),
                                    scripting::detail::VirtualFamilyId<Game::MenuButtonVirtuals>()};
    for (std::size_t family : families)
    {
        ASSERT_LT(family, scripting::kMaxVirtualFamilies);
        // Walks the classes registered for the family, so a panel or button class added later is
        // checked without a change here. A failure prints the name of the class.
        for (scripting::ClassRecord* klass : scripting::VirtualFamilyClasses(family))
            EXPECT_TRUE(scripting::VirtualTableProblems(family, klass).empty()) << klass->m_Name;
    }
    // Strictly below the limit, so at least one more family can still be added before the class
    // records run out of room.
    EXPECT_LT(scripting::VirtualFamilyCount(), scripting::kMaxVirtualFamilies);

    // A pulsing panel's phase and a pool item's hooks reach the subclass's bodies.
    auto* pulse = Panel<RecordingPulse>("Dispatched");
    // The call goes through the name without the suffix and must arrive in RecordingPulse's own
    // body. 0.75 is exact in binary, so it can be compared without a tolerance.
    pulse->ApplyPhase(0.75f);
    EXPECT_EQ(pulse->m_LastPhase, 0.75f);
    auto* item = AddScriptTo<CountingItem>(NewObject("Hooked"));
    item->OnSpawn();
    // The hooks are called with no pool involved, and both despawns are counted. Ignoring a
    // repeated return is therefore the work of the pool and not of the item.
    item->OnDespawn();
    item->OnDespawn();
    EXPECT_EQ(item->m_Spawned, 1);
    EXPECT_EQ(item->m_Despawned, 2);
}
} // namespace
} // namespace screentests

namespace screentests
{
namespace
{
// C++ requires a member's definition to stand in a namespace that encloses its class, so both
// namespaces are reopened for these includes.
#define SCRIPTING_MEMBERS_DEFINE CountingItem
#include "Game/Screens/Tests/CountingItem.members.inc"
#define SCRIPTING_MEMBERS_DEFINE RelayProbe
#include "Game/Screens/Tests/RelayProbe.members.inc"
} // namespace
} // namespace screentests

// Registration stands at global scope, outside the fixture's namespaces. The using lines inside
// let the shared member list name the class and its types without qualification.
SCRIPTING_CLASS(screentests::CountingItem, "ScreensFixture", "CountingItem", enginetests::kExportTestAssembly)
{
    using screentests::CountingItem;
    using namespace screentests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/Tests/CountingItem.members.inc"
}

namespace screentests
{
namespace
{
// The member list declared in RecordingPulse is expanded here into definitions, and once more
// below for its registration.
#define SCRIPTING_MEMBERS_DEFINE RecordingPulse
#include "Game/Screens/Tests/RecordingPulse.members.inc"
} // namespace
} // namespace screentests

SCRIPTING_CLASS(screentests::RecordingPulse, "ScreensFixture", "RecordingPulse",
                enginetests::kExportTestAssembly)
{
    using namespace screentests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/Tests/RecordingPulse.members.inc"
}

// The probe is registered like the two components, because ManagedClass must give ObjectNew a
// class record and the listeners are bound to its methods.
SCRIPTING_CLASS(screentests::RelayProbe, "ScreensFixture", "RelayProbe", enginetests::kExportTestAssembly)
{
    using namespace screentests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/Tests/RelayProbe.members.inc"
}
