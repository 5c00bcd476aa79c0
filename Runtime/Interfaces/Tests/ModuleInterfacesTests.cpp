/*
 * Tests two things: the slots through which modules publish their interfaces, and the test of
 * boxes against four boxes at once. For the slots, a table pairs each getter with its setter and a
 * fake object, and one loop stores each object in turn while reading all the table's getters. The
 * box test runs a table of single boxes, then arrays built from rows of that table.
 */
#include "Runtime/Interfaces/ModuleInterfaces.h"

#include <gtest/gtest.h>

#include "Runtime/Interfaces/Tests/NullTextRendering.h"

namespace
{
// The fakes exist to have an address: they fill in the pure virtual methods with empty bodies or
// fixed results, and the tests compare pointers without calling those methods.
class FakeAnimation : public IAnimation
{
public:
    void RegisterBindingInterface(const RuntimeTypeRecord*, int32_t, IAnimationBinding*) override {}
};
class FakeAssetBundle : public IAssetBundle
{
public:
    bool GetScenePaths(const char*, core::string&, core::string&, core::string&) override { return false; }
};
class FakeAudio : public IAudio
{
public:
    void SetPause(bool) override {}
    bool GetStayPaused() const override { return false; }
    void StopAll() override {}
    void RefreshAfterLoad() override {}
    uint64_t GetDSPClock() const override { return 0; }
    uint32_t GetOutputSampleRate() const override { return 0; }
    uint32_t GetDSPBufferSize() const override { return 0; }
};
class FakeIMGUI : public IIMGUI
{
public:
    bool DoGUI(MonoBehaviour&, int32_t, bool, int32_t) override { return false; }
    void RegisterBehaviour(MonoBehaviourListNode&) override {}
    int32_t GetGUITargetMask(MonoBehaviour&) override { return 1; }
};
class FakePhysics : public IPhysics
{
public:
    void SetCapsuleColliderHeight(Component&, float) override {}
};
class FakeInput : public IInput
{
public:
    void Initialize() override {}
    void Shutdown() override {}
    void QueueDeviceConfigurationEvent(int32_t, double) override {}
    double GetInputTime() override { return 0.0; }
    void SetStopped(int32_t) override {}
    void QueueInputEvent(const void*, size_t) override {}
    void QueueValueEvent(uint32_t, int32_t, double, uint32_t) override {}
    void RemoveInputDevice(int32_t, double) override {}
    int32_t ReportNewInputDevice(const InputDeviceDescription&, InputDeviceCallbacks*) override { return 0; }
};

class FakeVehicles : public IVehicles
{
public:
    bool HasWork() const override { return false; }
    void OnColliderShapeRemoved(Component&) override {}
    void Update(float) override {}
    void UpdateSprungMasses(PhysicsKit::KitVehicleNoDrive&, float) override {}
    Component* GetWheelCollider(PhysicsKit::KitVehicleNoDrive&, int32_t) override { return nullptr; }
    void MarkVehicleDirty(int32_t) override {}
    void InitKit() override {}
    void CreateSceneResources() override {}
    void ReleaseSceneResources() override {}
    void CloseKit() override {}
};
class FakeParticleSystem : public IParticleSystem
{
public:
    void SyncAllSystems() override {}
};
class FakeTextRendering : public NullTextRendering
{
};
class FakeVRDevice : public IVRDevice
{
public:
    bool AllowPauseChange(PlayerPauseState, PlayerPauseState) override { return true; }
    void OnPauseChanged(bool) override {}
    bool TakesOverFirstScene() const override { return false; }
    void StartFirstScene() override {}
    bool AllowPresent() const override { return true; }
};

// One settable slot with a getter: its name, an object of its interface, and the accessors
// seen through void pointers so that one table covers them all.
struct SlotCase
{
    const char* name;
    // Must come from an Interface pointer, since the setter casts it back to exactly that type. A
    // pointer to the implementation could differ in address if the interface were not its first
    // base.
    void* object;
    void (*set)(void* object);
    void* (*get)();
};

// Gives one object per pair of template arguments, built on first use, so kSlots can take its
// address during static initialisation. It lives until the process ends, so a slot never outlives
// the object it points to. The default argument serves interfaces that can be instantiated
// themselves.
template <class Interface, class Implementation = Interface>
Implementation& Instance()
{
    static Implementation instance;
    return instance;
}

// Builds one row, named after its getter: the IAudio row is called "GetAudioModule". The lambdas
// capture nothing, which lets them convert to the plain function pointers of SlotCase.
#define SLOT_CASE(Interface, Implementation, Getter, Setter)                                                 \
    SlotCase                                                                                                 \
    {                                                                                                        \
#Getter, static_cast < Interface*>(&Instance <Interface, Implementation>()),                         \
            [](void* object)                                                                                 \
        { Setter(static_cast<Interface*>(object)); }, []() -> void* { return Getter(); }                     \
    }

const SlotCase kSlots[] = {
    SLOT_CASE(IAnimation, FakeAnimation, GetIAnimation, SetIAnimation),
    SLOT_CASE(IAnimationStateNetworkProvider, IAnimationStateNetworkProvider,
              GetIAnimationStateNetworkProvider, SetIAnimationStateNetworkProvider),
    SLOT_CASE(IAssetBundle, FakeAssetBundle, GetIAssetBundle, SetIAssetBundle),
    SLOT_CASE(IAudio, FakeAudio, GetAudioModule, SetAudioModule),
    SLOT_CASE(IEnlighten, IEnlighten, GetIEnlighten, SetIEnlighten),
    SLOT_CASE(IIMGUI, FakeIMGUI, GetIMGUIModule, SetIMGUIModule),
    SLOT_CASE(IInput, FakeInput, GetIInput, SetIInput),
    SLOT_CASE(IParticleSystem, FakeParticleSystem, GetIParticleSystem, SetIParticleSystem),
    SLOT_CASE(IPhysics, FakePhysics, GetIPhysics, SetIPhysics),
    SLOT_CASE(IPhysics2D, IPhysics2D, GetPhysicsManager2D, SetPhysicsManager2D),
    SLOT_CASE(IRaycast, IRaycast, GetIRaycast, SetIRaycast),
    SLOT_CASE(TextRendering::ITextRendering, FakeTextRendering, GetTextRenderingModule,
              SetTextRenderingModule),
    SLOT_CASE(IVehicles, FakeVehicles, GetVehiclesModule, SetVehiclesModule),
    SLOT_CASE(IVideo, IVideo, GetIVideo, SetIVideo),
    SLOT_CASE(IVRDevice, FakeVRDevice, GetVRDevice, SetVRDevice),
};

bool UnfilledSlotsAreNull()
{
    return GetPauseInterface() == nullptr && GetPlatformPrefsInterface() == nullptr &&
           GetSkinnedPhysicsInterface() == nullptr && GetPlayerLoopHookInterface() == nullptr &&
           GetRenderingSceneInterface() == nullptr && GetCullingSceneInterface() == nullptr;
}
} // namespace

// Every slot is null until its module starts, holds exactly what its own setter stored (no other
// slot sees it), and is null again after shutdown; the six unfilled getters stay null throughout.
TEST(ModuleInterfaces, EachSlotHoldsOnlyWhatItsModuleStored)
{
    // Needs every slot to be empty on entry, so a test in the same process that fills one must
    // clear it again.
    for (const SlotCase& slot : kSlots)
        EXPECT_EQ(slot.get(), nullptr) << slot.name;
    EXPECT_TRUE(UnfilledSlotsAreNull());

    for (const SlotCase& started : kSlots)
    {
        // Fifteen slots are each read in fifteen rounds, 225 reads in all, so a setter that wrote
        // to a neighbour's slot would show up. Both loops walk the same array, which is why
        // comparing row addresses identifies the started slot.
        started.set(started.object);
        for (const SlotCase& other : kSlots)
            EXPECT_EQ(other.get(), &other == &started ? started.object : nullptr)
                << started.name << " started, " << other.name << " read";
        EXPECT_TRUE(UnfilledSlotsAreNull()) << started.name;
        // Clears the slot before the next round, which expects every slot but its own to be null.
        started.set(nullptr);
        EXPECT_EQ(started.get(), nullptr) << started.name;
    }

    // The getter-less slots take their modules and give nothing back through any getter.
    IUISystem ui;
    INetworking networking;
    SetIUISystem(&ui);
    SetNetworkingInterface(&networking);
    for (const SlotCase& slot : kSlots)
        EXPECT_EQ(slot.get(), nullptr) << slot.name;
    EXPECT_TRUE(UnfilledSlotsAreNull());
    // Both objects are locals, so the slots must let go of them before the test returns.
    SetIUISystem(nullptr);
    SetNetworkingInterface(nullptr);
}

namespace
{
struct OverlapCase
{
    const char* name;
    AabbCenterExtent box;
    bool overlaps;
};

// Lane 0: unit box at the origin; lane 1: at x = 10 with half size 1; lane 2: at z = -5 with
// half sizes 0.5; lane 3: a flat box at y = 20 (no height).
const AabbLanes4 kCenters = {{0.0f, 10.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 20.0f}, {0.0f, 0.0f, -5.0f, 0.0f}};
// Each inner list is one axis and each column one lane. Lane 2 is read down the third column:
// centre (0, 0, -5) and half size 0.5, so it spans -5.5 to -4.5 on z.
const AabbLanes4 kExtents = {{1.0f, 1.0f, 0.5f, 3.0f}, {1.0f, 1.0f, 0.5f, 0.0f}, {1.0f, 1.0f, 0.5f, 3.0f}};

// Boxes overlap when, on every axis, the distance between centres is at most the sum of the half
// sizes, so touching counts. On x against lane 0, 2.0 <= 1 + 1 hits and 2.001 misses. Lane 1 is
// hit at 8.5 because 1.5 <= 1 + 0.6. The lane 2 case fails on z alone: 2 > 0.5 + 1. For the flat
// lane 3, 1.0 <= 1 + 0 hits on y and 1.1 misses.
const OverlapCase kOverlapCases[] = {
    {"inside lane 0", {{0.5f, 0.5f, 0.5f}, {0.1f, 0.1f, 0.1f}}, true},
    {"touching lane 0 on x", {{2.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}}, true},
    {"just past lane 0 on x", {{2.001f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}}, false},
    {"between lanes 0 and 1", {{5.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}}, false},
    {"overlapping lane 1 only", {{8.5f, 0.5f, 0.0f}, {0.6f, 0.1f, 0.1f}}, true},
    {"x and y of lane 2 but not z", {{0.0f, 0.0f, -3.0f}, {0.1f, 0.1f, 1.0f}}, false},
    {"touching the flat lane 3", {{0.0f, 19.0f, 0.0f}, {0.5f, 1.0f, 0.5f}}, true},
    {"under the flat lane 3", {{0.0f, 18.9f, 0.0f}, {0.5f, 1.0f, 0.5f}}, false},
    {"lane 0 from the negative side", {{-1.5f, -1.5f, -1.5f}, {0.5f, 0.5f, 0.5f}}, true},
};
} // namespace

TEST(ModuleInterfaces, AabbOverlapsAnyOfFourTestsEveryLaneOnEveryAxis)
{
    // Passes one box at a time, so a failure names the case at fault.
    for (const OverlapCase& c : kOverlapCases)
        EXPECT_EQ(AabbOverlapsAnyOfFour(kCenters, kExtents, &c.box, 1), c.overlaps) << c.name;

    // Several boxes: true as soon as one overlaps, wherever it sits in the array.
    const AabbCenterExtent misses[] = {kOverlapCases[2].box, kOverlapCases[3].box, kOverlapCases[7].box};
    // The arrays pick rows of kOverlapCases by position, so inserting or reordering rows there
    // changes what is tested here. Rows 2, 3 and 7 all miss.
    EXPECT_FALSE(AabbOverlapsAnyOfFour(kCenters, kExtents, misses, 3));
    const AabbCenterExtent lastHits[] = {kOverlapCases[2].box, kOverlapCases[3].box, kOverlapCases[4].box};
    // Only the last box, row 4, hits, so the search must go on past two misses.
    EXPECT_TRUE(AabbOverlapsAnyOfFour(kCenters, kExtents, lastHits, 3));
    // With a count of 2 the hit at index 2 lies outside the range and must not be read.
    EXPECT_FALSE(AabbOverlapsAnyOfFour(kCenters, kExtents, lastHits, 2));
    EXPECT_FALSE(AabbOverlapsAnyOfFour(kCenters, kExtents, lastHits, 0));
    // A null array gives false even with a count of 3, just as a count of zero does with a valid
    // array.
    EXPECT_FALSE(AabbOverlapsAnyOfFour(kCenters, kExtents, nullptr, 3));
}
