// Volumes and their registry: the volume's defaults and field declarations, registration while
// enabled, re-sorting after a priority change and moving after a layer change, the priority order
// with equal priorities in registration order, the highest-priority query before and after a mask's
// first use, the blend walk's factors against a double-precision model (the band's halved distance,
// weights clamped, no origin meaning global volumes only, disabled colliders ignored, non-finite
// weights and NaN distances skipped), the private profile copy, the quick volume and the settings
// types found in the loaded assemblies with their default instances.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Managed/PostProcessing/Core/EffectVolumes.h"
#include "Managed/PostProcessing/Utilities/FieldAttributes.h"
#include "Managed/PostProcessing/Utilities/Tests/PostProcessingTestSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "Modules/Physics/Public/PhysicsManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/Reflection.h"
#include "ScriptingRuntime/Registration.h"

namespace posttests::volumefixtures
{
using namespace Vantorel::Post;

// A concrete settings type with one parameter of its own. Its 0.25 start value lets a test tell a
// freshly constructed instance from one that was edited or copied.
struct VolumeProbe : EffectSettings
{
    SCRIPTING_OBJECT(VolumeProbe, EffectSettings)
    FloatParam* amount;
    // The base part is constructed first, then the parameter object is allocated and given its
    // value. Without the allocation `amount` would have nothing to point to when the tests read
    // `amount->value`.
    void Construct()
    {
        EffectSettings::Construct();
        amount = FloatParam::New();
        amount->value = 0.25f;
    }
};
// Inherits the attribute only: not a type of its own for the manager.
struct VolumeProbeDerived : VolumeProbe
{
    SCRIPTING_OBJECT(VolumeProbeDerived, VolumeProbe)
};
// Carries the attribute itself, like VolumeProbe, but is registered as abstract. It shows that the
// attribute alone does not bring a type into the manager's table.
struct VolumeAbstractProbe : EffectSettings
{
    SCRIPTING_OBJECT(VolumeAbstractProbe, EffectSettings)
};
// The attribute has to name a renderer class, and this one fills that place. Its render method
// does nothing, because these tests look at volumes and settings and not at drawing.
struct VolumeProbeRenderer : EffectRendererOf<VolumeProbe>
{
    SCRIPTING_OBJECT(VolumeProbeRenderer, EffectRendererOf<VolumeProbe>)
    void RenderProbe(EffectRenderContext*) {}
};
} // namespace posttests::volumefixtures

using namespace posttests::volumefixtures;

SCRIPTING_CLASS(VolumeProbe, "PostTests", "VolumeProbe", enginetests::kExportTestAssembly)
{
    // The attribute is declared on this class itself. The settings table test later finds the type
    // by it and reads back the injection point given here.
    builder.Attribute<EffectAttribute>(VolumeProbeRenderer::ManagedClass(), InjectionPoint::AfterBuiltins,
                                       "Custom/VolumeProbe", true);
    builder.Field<&VolumeProbe::amount>("amount");
    builder.Constructor<&VolumeProbe::Construct>();
}
// The empty body matters: no attribute is declared here, so what this type has comes through its
// base class alone.
SCRIPTING_CLASS(VolumeProbeDerived, "PostTests", "VolumeProbeDerived", enginetests::kExportTestAssembly) {}
SCRIPTING_CLASS(VolumeAbstractProbe, "PostTests", "VolumeAbstractProbe", enginetests::kExportTestAssembly)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract);
    builder.Attribute<EffectAttribute>(VolumeProbeRenderer::ManagedClass(), InjectionPoint::AfterBuiltins,
                                       "Custom/VolumeAbstractProbe", true);
}
SCRIPTING_CLASS(VolumeProbeRenderer, "PostTests", "VolumeProbeRenderer", enginetests::kExportTestAssembly)
{
    // Binds the renderer's Render slot to RenderProbe, so a virtual call to Render on this type
    // ends in the empty method above.
    SCRIPTING_OVERRIDE(EffectRendererVirtuals, Render, RenderProbe);
}

namespace posttests
{
namespace
{
using RazezAraruz::Vector3;

// The variable exists for its initializer, which runs during static initialisation and so adds the
// physics assembly before the tests start. Its value is not read, hence the attribute against
// warnings.
[[maybe_unused]] const bool g_PhysicsModule =
    enginetests::AddTestAssembly(RazezAraruz::kPhysicsModuleFileName);

// The manager's settings table is keyed by type objects and not by class records, so lookups go
// through this conversion.
scripting::SystemType* TypeOf(scripting::ClassRecord* klass)
{
    return RazezAraruz::Component::SystemTypeOf(klass);
}

// Gives each test a scripted engine with a physics manager, which local volumes need for their
// colliders. The helpers build volumes, run the blend walk and read a mask's list back as plain
// vectors that can be compared in one expectation.
class EffectVolumeTest : public enginetests::ScriptedEngineTest
{
protected:
    void SetUp() override
    {
        ScriptedEngineTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so the failure has
        // to be checked here before more is built on it.
        if (HasFatalFailure())
            return;
        m_Physics = NewManagerObject<PhysicsManager>();
        ASSERT_NE(m_Physics, nullptr);
        m_Physics->Reset();
        SetManagerInContext(kManagerPhysicsManager, m_Physics);
    }
    void TearDown() override
    {
        // The manager's default instances are objects the test made. A frame first, so the volumes'
        // pending priority notes are taken before the manager goes (their Update would make it again).
        RunFrames(1);
        // Dropping the instance here keeps registered volumes, cached masks and default settings
        // from reaching the next test, which gets a new manager on its first request.
        EffectVolumeManager::ReleaseInstance();
        RunFrames(1);
        ScriptedEngineTest::TearDown();
        // The slot is emptied last, so the physics manager is still in place while the base class
        // tears the test's objects down, and the next test does not begin with this one's pointer.
        SetManagerInContext(kManagerPhysicsManager, nullptr);
    }
    // Adding a component by its class makes the class's script object once per scripting manager;
    // it is the test's to destroy.
    void TrackScript(PostProcessVolume* volume)
    {
        // The script object belongs to the native side of the component. A missing native object
        // or an instance ID of 0 means there is nothing to hand over for destruction.
        auto* native = static_cast<::MonoBehaviour*>(NativePtrFromManagedObject(volume));
        if (native != nullptr && native->GetScriptPPtr().GetInstanceID() != 0)
            DestroyAtTearDown(native->GetScriptPPtr().GetInstanceID());
    }
    // Asking for the instance makes one if there is none, so the pointer should be fetched again
    // after a release and not kept.
    static EffectVolumeManager* Manager() { return EffectVolumeManager::get_instance(); }
    RazezAraruz::GameObject* NewObject(const char* name, std::int32_t layer = 0)
    {
        auto* object = static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(NewGameObject(name)));
        // The layer is set on the object before a volume is added to it, so the volume registers
        // under the right layer at once and needs no Update to be moved.
        object->set_layer(layer);
        return object;
    }
    // A volume with a profile holding one probe; global unless a box is given.
    PostProcessVolume* NewVolume(const char* name, std::int32_t layer, float priority, bool global = true)
    {
        RazezAraruz::GameObject* object = NewObject(name, layer);
        auto* volume = object->AddComponent<PostProcessVolume>();
        EXPECT_NE(volume, nullptr);
        Track(volume);
        TrackScript(volume);
        // Adding the component has already enabled and registered the volume, so these fields are
        // written after registration. The order still comes out right because a mask's list is
        // sorted when it is next asked for, and by then the priority is in place.
        volume->isGlobal = global;
        volume->priority = priority;
        // The profile starts empty; tests that need settings in it add them through
        // AddSettingsObject.
        EffectProfile* profile = RazezAraruz::ScriptableObject::CreateInstance<EffectProfile>();
        Track(profile);
        // Assigned as the shared profile and not through the profile setter, so HasInstanceProfile
        // stays false until something reads get_profile.
        volume->sharedProfile = profile;
        return volume;
    }
    RazezAraruz::BoxCollider* AddBox(PostProcessVolume* volume, Vector3 size)
    {
        // The volume's object is left at the world origin, so a box of size 2 spans -1 to 1 on
        // each axis. The half size of 1 in the distance calculations rests on this.
        auto* box = volume->get_gameObject()->AddComponent<RazezAraruz::BoxCollider>();
        EXPECT_NE(box, nullptr);
        if (box != nullptr)
            box->set_size(size);
        return box;
    }
    // The walk for the mask and origin: (volume, factor) in order.
    static std::vector<std::pair<PostProcessVolume*, float>> Walk(std::int32_t mask,
                                                                  RazezAraruz::Transform* origin)
    {
        std::vector<std::pair<PostProcessVolume*, float>> out;
        // Both skip tests are on, so volumes without a profile and volumes with zero weight do not
        // reach the callback. Entries arrive in the mask's priority order, lowest first, and the
        // vector keeps that order.
        Manager()->WalkAffecting(mask, origin, true, true,
                                 [&](PostProcessVolume* v, float factor) { out.emplace_back(v, factor); });
        return out;
    }
    static std::size_t LiveCount(scripting::ClassRecord* klass)
    {
        // A null result counts as zero, so counts taken before and after a call can be compared
        // directly.
        scripting::Array* found = RazezAraruz::Object::FindObjectsOfType(TypeOf(klass));
        return found != nullptr ? scripting::ArrayLength(found) : 0;
    }
    static std::vector<PostProcessVolume*> Order(std::int32_t mask)
    {
        std::vector<PostProcessVolume*> out;
        // This call is more than a read: it caches the list for a mask on first use and sorts it
        // again if it was marked. Tests that need an uncached mask must therefore not call Order
        // on it first.
        VolumeList* list = Manager()->GrabVolumes(mask);
        for (std::int32_t i = 0; i < list->m_Size; ++i)
            out.push_back(list->Data()[i]);
        return out;
    }
    // A mask no test has asked for yet, holding `layer`.
    static std::int32_t FreshMask(std::int32_t layer)
    {
        // The counter is static, so it goes on across all the tests in the process. Bits 16 to 30
        // make the mask unique and the low bits hold the layer: the first call for layer 5 gives
        // 0x00020000 | 0x20 = 0x00020020. The layer must stay below 16, or its bit would fall into
        // the counter's range.
        static std::uint32_t next = 0x00010000u;
        next += 0x00010000u;
        // Stepping on from 0x7fff0000 gives 0x80000000, whose counter bits are all zero, so
        // counting starts again at 0x00010000. This also keeps the sign bit out of the result, and
        // masks repeat only after 32767 calls.
        if ((next & 0x7fff0000u) == 0)
            next = 0x00010000u;
        return static_cast<std::int32_t>((next & 0x7fff0000u) | (1u << layer));
    }
    PhysicsManager* m_Physics = nullptr;
};

// Drives the paths the tests below take, including the refused and skipped cases, in one run of
// the fixture. A test that starts using another path of the manager may need a matching step here.
class EffectVolumeWarmUp : public enginetests::WarmUpRun<EffectVolumeTest>
{
protected:
    void Exercise() override
    {
        // The second round meets classes that are already set up and the fixed mask 1 << 3 already
        // known, so both the first use and the repeated use of each path are run.
        for (int i = 0; i < 2; ++i)
        {
            Manager()->ReloadEffectTypes();
            PostProcessVolume* global = NewVolume("Warm Global", 3, 1);
            PostProcessVolume* local = NewVolume("Warm Local", 3, 2, false);
            RazezAraruz::BoxCollider* box = AddBox(local, Vector3{2, 2, 2});
            RazezAraruz::GameObject* origin = NewObject("Warm Origin");
            origin->get_transform()->set_position(Vector3{4, 0, 0});
            // With the origin 3 outside the box and a blend distance of 2, the first walk goes
            // through the partial blend. The walks after it cover the missing origin and then the
            // volume whose only collider is disabled.
            local->blendDistance = 2;
            Walk(1 << 3, origin->get_transform());
            Walk(1 << 3, nullptr);
            box->set_enabled(false);
            Walk(1 << 3, origin->get_transform());
            global->priority = 5;
            // Update is called by hand, so the new priority is noticed at this point and the next
            // Order has to sort again.
            global->Update();
            Order(1 << 3);
            Manager()->GetHighestPriorityVolumeForMask(1 << 3);
            // A new mask takes the query's other way out, where no list is cached yet and the
            // answer is null.
            Manager()->GetHighestPriorityVolumeForMask(FreshMask(3));
            global->get_profile();
            auto* probe = RazezAraruz::ScriptableObject::CreateInstance<VolumeProbe>();
            Track(probe);
            local->sharedProfile->AddSettingsObject(probe);
            // Reading the profile makes a copy, and the settings inside it are copied as well, so
            // both the new profile and its first entry are tracked.
            Track(local->get_profile());
            Track(local->get_profile()->At(0));
            Track(global->get_profileInUse());
            scripting::Array* settings = scripting::ArrayNew(EffectSettings::ManagedClass(), 1, nullptr);
            auto* quickProbe = RazezAraruz::ScriptableObject::CreateInstance<VolumeProbe>();
            Track(quickProbe);
            scripting::ArrayData<scripting::Object*>(settings)[0] = quickProbe;
            PostProcessVolume* quick = Manager()->QuickVolume(4, 1, settings);
            TrackScript(quick);
            Track(quick->get_gameObject());
            Track(quick->get_profileInUse());
            LiveCount(RazezAraruz::GameObject::ManagedClass());
            // The same probe twice makes two settings of one type, which QuickVolume refuses by
            // throwing. Raised catches the exception so that the warm-up goes on.
            scripting::Array* twice = scripting::ArrayNew(EffectSettings::ManagedClass(), 2, nullptr);
            scripting::ArrayData<scripting::Object*>(twice)[0] = quickProbe;
            scripting::ArrayData<scripting::Object*>(twice)[1] = quickProbe;
            (void)Raised([&] { Manager()->QuickVolume(4, 1, twice); });
            // Five is the number of declared volume fields. Each is asked for all three attribute
            // kinds, including the kinds it does not carry.
            for (std::size_t f = 0; f < 5; ++f)
                for (scripting::ClassRecord* attribute :
                     {RazezAraruz::FieldTooltipAttribute::ManagedClass(),
                      RazezAraruz::FieldRangeAttribute::ManagedClass(), LowerBoundAttribute::ManagedClass()})
                    (void)scripting::FieldGetCustomAttributes(
                        scripting::ClassGetField(PostProcessVolume::ManagedClass(), f), attribute);
            PostProcessVolume* disposed = NewVolume("Warm Disposed", 13, 0);
            DisposeVolume(disposed, true, true);
            RunFrames(2);
        }
    }
};
// Registers the run during static initialisation; the lambda itself is called later by the test
// support.
[[maybe_unused]] const bool g_VolumeWarmUp = enginetests::AddTestWarmUp(
    []
    {
        EffectVolumeWarmUp warm;
        warm.Run();
    });

TEST_F(EffectVolumeTest, AVolumeStartsAtFullWeightWithItsFieldsDeclared)
{
    // Made without NewVolume, because that helper overwrites the very fields whose defaults are
    // checked here.
    auto* plain = NewObject("Plain")->AddComponent<PostProcessVolume>();
    ASSERT_NE(plain, nullptr);
    Track(plain);
    TrackScript(plain);
    EXPECT_EQ(plain->sharedProfile, nullptr);
    EXPECT_FALSE(plain->isGlobal);
    EXPECT_EQ(plain->blendDistance, 0.0f);
    EXPECT_EQ(plain->weight, 1.0f);
    EXPECT_EQ(plain->priority, 0.0f);
    EXPECT_EQ(plain->get_profileInUse(), nullptr);
    EXPECT_FALSE(plain->HasInstanceProfile());

    struct Field
    {
        const char* name;
        const char* tooltip; // null: none
    };
    // The entries follow the order of the class's field table, since the loop pairs them by index.
    // The tooltips are compared character for character, so a change to a declared text has to be
    // made here too.
    const std::vector<Field> fields = {
        {"sharedProfile", nullptr},
        {"isGlobal", "A global volume is applied to the whole scene."},
        {"blendDistance",
         "Outer distance to start blending from. A value of 0 means no blending and the volume "
         "overrides will be applied immediatly upon entry."},
        {"weight",
         "Total weight of this volume in the scene. 0 means it won't do anything, 1 means full effect."},
        {"priority", "Volume priority in the stack. Higher number means higher priority. Negative values are "
                     "supported."},
    };
    scripting::ClassRecord* klass = PostProcessVolume::ManagedClass();
    for (std::size_t i = 0; i < fields.size(); ++i)
    {
        scripting::FieldRecord* field = scripting::ClassGetField(klass, i);
        // Fatal, because the lines below use the field record; a field table that is too short
        // ends the test here.
        ASSERT_NE(field, nullptr);
        EXPECT_STREQ(scripting::FieldGetName(field), fields[i].name);
        scripting::Array* tips =
            scripting::FieldGetCustomAttributes(field, RazezAraruz::FieldTooltipAttribute::ManagedClass());
        if (fields[i].tooltip == nullptr)
        {
            EXPECT_EQ(scripting::ArrayLength(tips), 0u) << fields[i].name;
            continue;
        }
        ASSERT_EQ(scripting::ArrayLength(tips), 1u) << fields[i].name;
        EXPECT_EQ(Text(static_cast<RazezAraruz::FieldTooltipAttribute*>(scripting::ArrayGetReference(tips, 0))
                           ->tooltip),
                  fields[i].tooltip);
    }
    // Index 3 is weight and index 2, further down, is blendDistance. These bounds are only
    // declarations on the fields: code can still assign a weight of 1.5, which is why the blend
    // walk clamps for itself.
    scripting::Array* range = scripting::FieldGetCustomAttributes(
        scripting::ClassGetField(klass, 3), RazezAraruz::FieldRangeAttribute::ManagedClass());
    ASSERT_EQ(scripting::ArrayLength(range), 1u);
    auto* bounds = static_cast<RazezAraruz::FieldRangeAttribute*>(scripting::ArrayGetReference(range, 0));
    EXPECT_EQ(bounds->min, 0.0f);
    EXPECT_EQ(bounds->max, 1.0f);
    scripting::Array* lower = scripting::FieldGetCustomAttributes(scripting::ClassGetField(klass, 2),
                                                                  LowerBoundAttribute::ManagedClass());
    ASSERT_EQ(scripting::ArrayLength(lower), 1u);
    EXPECT_EQ(static_cast<LowerBoundAttribute*>(scripting::ArrayGetReference(lower, 0))->min, 0.0f);
}

TEST_F(EffectVolumeTest, VolumesAreRegisteredWhileEnabledInPriorityOrder)
{
    const std::int32_t layer = 5;
    const std::int32_t mask = FreshMask(layer);
    PostProcessVolume* high = NewVolume("High", layer, 2);
    PostProcessVolume* firstLow = NewVolume("First Low", layer, 1);
    PostProcessVolume* secondLow = NewVolume("Second Low", layer, 1);
    // With priority -4 this volume would head the list if layers were mixed up, so the
    // expectations below would notice it at once.
    PostProcessVolume* elsewhere = NewVolume("Elsewhere", layer + 1, -4);
    (void)elsewhere;
    // Lowest first; equal priorities keep registration order; another layer's volume is not listed.
    EXPECT_EQ(Order(mask), (std::vector<PostProcessVolume*>{firstLow, secondLow, high}));
    EXPECT_EQ(Manager()->GetHighestPriorityVolumeForMask(mask), high);

    // A disabled volume leaves the registry and comes back at the end of its priority.
    firstLow->set_enabled(false);
    // Both sides of the disabling are checked on a mask that is already cached, so the change has
    // to reach the existing list and not only new ones.
    EXPECT_EQ(Order(mask), (std::vector<PostProcessVolume*>{secondLow, high}));
    firstLow->set_enabled(true);
    EXPECT_EQ(Order(mask), (std::vector<PostProcessVolume*>{secondLow, firstLow, high}));

    // A priority change is noticed in Update and re-sorts the mask's list at its next use.
    high->priority = -1;
    // Writing the field tells the manager nothing, so the old order still stands. Update is called
    // by hand and not through a frame to make this state in between visible.
    EXPECT_EQ(Order(mask), (std::vector<PostProcessVolume*>{secondLow, firstLow, high}));
    high->Update();
    EXPECT_EQ(Order(mask), (std::vector<PostProcessVolume*>{high, secondLow, firstLow}));
    // The first of the greatest priority.
    EXPECT_EQ(Manager()->GetHighestPriorityVolumeForMask(mask), secondLow);

    // A layer change moves the volume out of the mask in the next Update.
    secondLow->get_gameObject()->set_layer(layer + 1);
    // Setting the layer alone leaves the volume listed under its old one. Anything that depends on
    // the new layer has to wait for the volume's Update.
    EXPECT_EQ(Order(mask), (std::vector<PostProcessVolume*>{high, secondLow, firstLow}));
    secondLow->Update();
    EXPECT_EQ(Order(mask), (std::vector<PostProcessVolume*>{high, firstLow}));
    secondLow->get_gameObject()->set_layer(layer);
    secondLow->Update();
    // Coming back to the layer is a new registration, so the volume now stands after firstLow,
    // which has the same priority but stayed in place.
    EXPECT_EQ(Order(mask), (std::vector<PostProcessVolume*>{high, firstLow, secondLow}));

    scripting::Exception* raised = Raised([&] { Manager()->Register(nullptr, layer); });
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(raised->m_Class, scripting::ArgumentNullException::ManagedClass());
}

TEST_F(EffectVolumeTest, TheHighestPriorityQueryAnswersNullBeforeTheMasksFirstUse)
{
    const std::int32_t layer = 6;
    PostProcessVolume* volume = NewVolume("Only", layer, 3);
    const std::int32_t mask = FreshMask(layer);
    // The query only looks at lists that exist and does not build one, so it answers null although
    // a matching volume is registered. The Order call below creates the list, and the same query
    // then finds the volume.
    EXPECT_EQ(Manager()->GetHighestPriorityVolumeForMask(mask), nullptr);
    EXPECT_EQ(Order(mask), (std::vector<PostProcessVolume*>{volume}));
    EXPECT_EQ(Manager()->GetHighestPriorityVolumeForMask(mask), volume);
    // Once cached, later registrations join the list.
    PostProcessVolume* higher = NewVolume("Higher", layer, 4);
    EXPECT_EQ(Order(mask), (std::vector<PostProcessVolume*>{volume, higher}));
    EXPECT_EQ(Manager()->GetHighestPriorityVolumeForMask(mask), higher);
}

// The factor of a local volume against a double-precision model: the closest point of a box of
// half-size h at the origin to a point on the x axis at distance x.
double ModelFactor(double x, double half, double blendDistance, double weight)
{
    // Distance from the point to the nearest face, or 0 inside the box. For x = 4 and a half size
    // of 1 it is 3, so d is 1.5 squared = 2.25; with a blend distance of 2 the band is 4 and the
    // factor 1 - 2.25 / 4 = 0.4375.
    const double outside = std::max(0.0, std::abs(x) - half);
    const double d = (outside / 2.0) * (outside / 2.0);
    const double band = blendDistance * blendDistance;
    // The comparison is strict: a point exactly on the band's edge still counts as affected, with
    // factor 0. Since real factors lie between 0 and 1, -1 cannot be confused with one.
    if (d > band)
        return -1.0; // not affected
    const double w = std::min(1.0, std::max(0.0, weight));
    // With no band only d = 0 gets this far, which means full effect. The test on band also keeps
    // 0 / 0 out of the calculation.
    return (band > 0.0 ? 1.0 - d / band : 1.0) * w;
}

TEST_F(EffectVolumeTest, LocalVolumesBlendByTheHalvedDistanceToTheirColliders)
{
    const std::int32_t layer = 7;
    const std::int32_t mask = FreshMask(layer);
    PostProcessVolume* volume = NewVolume("Box", layer, 0, false);
    RazezAraruz::BoxCollider* box = AddBox(volume, Vector3{2, 2, 2});
    ASSERT_NE(box, nullptr);
    RazezAraruz::GameObject* origin = NewObject("Origin");
    struct Case
    {
        float x, blendDistance, weight;
    };
    // The last row worked through: x = -3 is 2 outside, so d = 1, the band is 1.5 squared = 2.25,
    // and (1 - 1 / 2.25) * 0.75 is about 0.4167.
    const std::vector<Case> cases = {
        {4.0f, 2.0f, 1.0f},   // 3 outside, band 2: 1 - 2.25 / 4 = 0.4375
        {4.0f, 2.0f, 0.5f},   // times the weight
        {4.0f, 2.0f, 1.5f},   // a weight above 1 acts as 1
        {0.5f, 0.0f, 1.0f},   // inside with no band: full
        {1.0f, 0.0f, 1.0f},   // on the surface: full
        {1.5f, 0.0f, 1.0f},   // outside with no band: not affected
        {6.0f, 2.0f, 1.0f},   // (5 / 2)^2 = 6.25 > 4: not affected
        {5.0f, 2.0f, 1.0f},   // (4 / 2)^2 = 4: on the band's edge, factor 0
        {-3.0f, 1.5f, 0.75f}, // the other side
    };
    for (const Case& c : cases)
    {
        // Only fields the walk reads afresh are changed between cases. Layer and priority stay as
        // they are, so no Update is needed.
        volume->blendDistance = c.blendDistance;
        volume->weight = c.weight;
        origin->get_transform()->set_position(Vector3{c.x, 0, 0});
        const double expected = ModelFactor(c.x, 1.0, c.blendDistance, c.weight);
        auto walked = Walk(mask, origin->get_transform());
        // Not being affected means no entry at all, while the edge case must give one entry with
        // factor 0. The two are therefore checked in different ways.
        if (expected < 0.0)
        {
            EXPECT_TRUE(walked.empty()) << c.x << " " << c.blendDistance;
            continue;
        }
        ASSERT_EQ(walked.size(), 1u) << c.x << " " << c.blendDistance;
        EXPECT_EQ(walked[0].first, volume);
        // The model works in double and the walk reports a float, so the results are compared
        // within a tolerance.
        EXPECT_NEAR(walked[0].second, expected, 1e-6) << c.x << " " << c.blendDistance << " " << c.weight;
    }
    // The Part's case in numbers: 0.4375.
    volume->blendDistance = 2.0f;
    volume->weight = 1.0f;
    origin->get_transform()->set_position(Vector3{4, 0, 0});
    ASSERT_EQ(Walk(mask, origin->get_transform()).size(), 1u);
    EXPECT_NEAR(Walk(mask, origin->get_transform())[0].second, 0.4375, 1e-6);

    // Without an origin only global volumes count.
    EXPECT_TRUE(Walk(mask, nullptr).empty());
    // A disabled collider is ignored; with all of them disabled the volume is skipped.
    RazezAraruz::BoxCollider* far = AddBox(volume, Vector3{2, 2, 2});
    far->set_center(Vector3{8, 0, 0}); // the origin at x = 4 is 3 from its surface too
    // With the first box off, the value can only come from the second one, whose near face at x =
    // 7 is also 3 away from the origin. The expected factor stays 0.4375.
    box->set_enabled(false);
    ASSERT_EQ(Walk(mask, origin->get_transform()).size(), 1u);
    EXPECT_NEAR(Walk(mask, origin->get_transform())[0].second, 0.4375, 1e-6);
    far->set_enabled(false);
    EXPECT_TRUE(Walk(mask, origin->get_transform()).empty());
}

TEST_F(EffectVolumeTest, UnusableVolumesAreSkippedAndGlobalOnesUseTheirWeight)
{
    const std::int32_t layer = 8;
    const std::int32_t mask = FreshMask(layer);
    PostProcessVolume* global = NewVolume("Global", layer, 0);
    // Priority 1 puts the local volume after the global one in the walk, and the expected vectors
    // below are filled in that same order.
    PostProcessVolume* local = NewVolume("Local", layer, 1, false);
    AddBox(local, Vector3{2, 2, 2});
    local->blendDistance = 1.0f;
    // Left at the world origin, which is inside the local volume's box. The distance is 0, so the
    // factor there is just the clamped weight.
    RazezAraruz::GameObject* origin = NewObject("Inside");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* label;
        float weight;
        float blendDistance;
        bool affected;
        float factor;
    };
    // The affected and factor columns describe the local volume; what is expected of the global
    // one is worked out in the loop. An infinite weight is skipped and not clamped to 1, unlike a
    // weight of 2.
    const std::vector<Case> cases = {
        {"weight 0.3", 0.3f, 1.0f, true, 0.3f}, {"weight 2", 2.0f, 1.0f, true, 1.0f},
        {"weight 0", 0.0f, 1.0f, false, 0},     {"weight -1", -1.0f, 1.0f, false, 0},
        {"NaN weight", nan, 1.0f, false, 0},    {"infinite weight", inf, 1.0f, false, 0},
        {"NaN distance", 1.0f, nan, false, 0},
    };
    for (const Case& c : cases)
    {
        for (PostProcessVolume* v : {global, local})
        {
            v->weight = c.weight;
            v->blendDistance = c.blendDistance;
        }
        auto walked = Walk(mask, origin->get_transform());
        // The global volume ignores the distance; the local one (origin inside) gets the weight too.
        std::vector<std::pair<PostProcessVolume*, float>> expected;
        // The blend distance is left out on purpose. In the NaN distance case the global volume is
        // still reported with factor 1 while the local one is missing.
        const bool globalAffected = std::isfinite(c.weight) && c.weight > 0.0f;
        if (globalAffected)
            expected.emplace_back(global, std::min(1.0f, c.weight));
        if (c.affected)
            expected.emplace_back(local, c.factor);
        ASSERT_EQ(walked.size(), expected.size()) << c.label;
        for (std::size_t i = 0; i < walked.size(); ++i)
        {
            EXPECT_EQ(walked[i].first, expected[i].first) << c.label;
            EXPECT_NEAR(walked[i].second, expected[i].second, 1e-6) << c.label;
        }
    }
    // A volume without a profile is skipped; the zero-weight test can be turned off.
    global->weight = 1.0f;
    local->weight = 0.0f;
    // The loop ended with a NaN distance on both volumes, so the local one needs a usable value
    // again. Otherwise it would be skipped for that reason and not for its weight.
    local->blendDistance = 1.0f;
    global->sharedProfile = nullptr;
    EXPECT_TRUE(Walk(mask, origin->get_transform()).empty());
    VolumeList* active = VolumeList::New();
    // The first flag keeps the profile test on, which still drops the global volume. The second
    // turns the zero-weight test off, so the local volume with weight 0 is now listed.
    Manager()->GetActiveVolumesFor(mask, origin->get_transform(), active, true, false);
    ASSERT_EQ(active->m_Size, 1);
    EXPECT_EQ(active->Data()[0], local);
}

TEST_F(EffectVolumeTest, ReadingTheProfileMakesAPrivateCopy)
{
    PostProcessVolume* volume = NewVolume("Copying", 9, 0);
    EffectProfile* shared = volume->sharedProfile;
    auto* probe = RazezAraruz::ScriptableObject::CreateInstance<VolumeProbe>();
    Track(probe);
    probe->OnEnable();
    // A value other than the constructor's 0.25, so finding 0.75 in the copy proves that the value
    // was copied and not just set up again.
    probe->amount->value = 0.75f;
    shared->AddSettingsObject(probe);
    // Asking for the profile in use makes no copy, so code that only reads can use it without
    // giving the volume a private profile.
    EXPECT_EQ(volume->get_profileInUse(), shared);
    EffectProfile* own = volume->get_profile();
    ASSERT_NE(own, nullptr);
    Track(own);
    EXPECT_NE(own, shared);
    EXPECT_TRUE(volume->HasInstanceProfile());
    EXPECT_EQ(volume->get_profileInUse(), own);
    // The copy is made once: a second read returns the same object, so edits made through an
    // earlier pointer stay in effect.
    EXPECT_EQ(volume->get_profile(), own);
    ASSERT_EQ(own->Count(), 1);
    auto* copy = static_cast<VolumeProbe*>(own->At(0));
    Track(copy);
    // The copy reaches down to the settings objects. If both profiles shared the probe, the edit
    // below would show in the shared asset too.
    EXPECT_NE(copy, probe);
    EXPECT_EQ(copy->m_Class, VolumeProbe::ManagedClass());
    EXPECT_EQ(copy->amount->value, 0.75f);
    // Edits of the copy leave the shared asset alone.
    copy->amount->value = 0.1f;
    EXPECT_EQ(probe->amount->value, 0.75f);
    EXPECT_EQ(shared->Count(), 1);
    // The setter replaces the private profile.
    volume->set_profile(nullptr);
    // With null there is no private profile left, and the volume falls back to the shared one.
    EXPECT_EQ(volume->get_profileInUse(), shared);
}

TEST_F(EffectVolumeTest, AQuickVolumeIsAHiddenGlobalVolumeHoldingTheSettings)
{
    auto* probe = RazezAraruz::ScriptableObject::CreateInstance<VolumeProbe>();
    Track(probe);
    scripting::Array* settings = scripting::ArrayNew(EffectSettings::ManagedClass(), 1, nullptr);
    scripting::ArrayData<scripting::Object*>(settings)[0] = probe;
    PostProcessVolume* quick = Manager()->QuickVolume(11, 2.5f, settings);
    ASSERT_NE(quick, nullptr);
    // A quick volume brings its own game object and profile besides the script object, and each is
    // handed over for teardown separately.
    TrackScript(quick);
    Track(quick->get_gameObject());
    Track(quick->get_profileInUse());
    EXPECT_EQ(Text(quick->get_gameObject()->get_name()), "Quick Volume");
    EXPECT_EQ(quick->get_gameObject()->get_layer(), 11);
    EXPECT_EQ(static_cast<std::int32_t>(quick->get_gameObject()->get_hideFlags()), 61);
    EXPECT_TRUE(quick->isGlobal);
    EXPECT_EQ(quick->priority, 2.5f);
    ASSERT_TRUE(quick->HasInstanceProfile());
    ASSERT_EQ(quick->get_profileInUse()->Count(), 1);
    // The profile holds the very object that was passed in, not a copy as get_profile would make,
    // so the caller's later edits act on the volume.
    EXPECT_EQ(quick->get_profileInUse()->At(0), probe);
    const std::int32_t mask = FreshMask(11);
    EXPECT_EQ(Order(mask), (std::vector<PostProcessVolume*>{quick}));

    // Two settings of one type, or a null entry: refused before anything is made.
    scripting::Array* twice = scripting::ArrayNew(EffectSettings::ManagedClass(), 2, nullptr);
    scripting::ArrayData<scripting::Object*>(twice)[0] = probe;
    scripting::ArrayData<scripting::Object*>(twice)[1] = probe;
    // Only the first element is filled; the second keeps the null that a new array starts with.
    scripting::Array* withNull = scripting::ArrayNew(EffectSettings::ManagedClass(), 2, nullptr);
    scripting::ArrayData<scripting::Object*>(withNull)[0] = probe;
    // Taken before both refused calls. The equal count afterwards shows that the entries are
    // checked before a game object is made, so a refusal leaves no stray object behind.
    const std::size_t objectsBefore = LiveCount(RazezAraruz::GameObject::ManagedClass());
    scripting::Exception* raised = Raised([&] { Manager()->QuickVolume(12, 0, twice); });
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(raised->m_Class, scripting::InvalidOperationException::ManagedClass());
    EXPECT_EQ(Text(scripting::ExceptionGetMessage(raised)),
              "Effect type PostTests.VolumeProbe is already in the profile.");
    raised = Raised([&] { Manager()->QuickVolume(12, 0, withNull); });
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(raised->m_Class, scripting::NullReferenceException::ManagedClass());
    EXPECT_EQ(LiveCount(RazezAraruz::GameObject::ManagedClass()), objectsBefore);
    // Layer 12 is used only by the refused calls, so an empty list shows that no volume was
    // registered by them either.
    EXPECT_TRUE(Order(FreshMask(12)).empty());
}

TEST_F(EffectVolumeTest, DisposalTakesWhatTheFlagsName)
{
    struct Case
    {
        bool withProfile, withGameObject;
    };
    // All four combinations are run, each on new objects, since a disposed volume cannot be used
    // for the next case.
    for (const Case& c : std::vector<Case>{{false, false}, {true, false}, {false, true}, {true, true}})
    {
        PostProcessVolume* volume = NewVolume("Disposed", 13, 0);
        auto* probe = RazezAraruz::ScriptableObject::CreateInstance<VolumeProbe>();
        Track(probe);
        volume->sharedProfile->AddSettingsObject(probe);
        EffectProfile* shared = volume->sharedProfile;
        RazezAraruz::GameObject* object = volume->get_gameObject();
        DisposeVolume(volume, c.withProfile, c.withGameObject);
        // The frame lets the requested destruction take place before op_Implicit is asked whether
        // each object still exists.
        RunFrames(1);
        // The volume component goes in every case; the flags only decide what goes with it.
        EXPECT_FALSE(RazezAraruz::Object::op_Implicit(volume)) << c.withProfile << c.withGameObject;
        EXPECT_EQ(RazezAraruz::Object::op_Implicit(object), !c.withGameObject)
            << c.withProfile << c.withGameObject;
        EXPECT_EQ(RazezAraruz::Object::op_Implicit(shared), !c.withProfile)
            << c.withProfile << c.withGameObject;
        // The probe shares the profile's fate: disposing a volume with its profile also destroys
        // the settings the profile holds.
        EXPECT_EQ(RazezAraruz::Object::op_Implicit(probe), !c.withProfile)
            << c.withProfile << c.withGameObject;
    }
    // A profile without its settings keeps them; nulls are ignored.
    EffectProfile* profile = RazezAraruz::ScriptableObject::CreateInstance<EffectProfile>();
    Track(profile);
    auto* kept = RazezAraruz::ScriptableObject::CreateInstance<VolumeProbe>();
    Track(kept);
    profile->AddSettingsObject(kept);
    // Passing false destroys the profile alone. The settings then outlive it, and whoever holds
    // them has to destroy them.
    DisposeProfile(profile, false);
    DisposeProfile(nullptr, true);
    DisposeVolume(nullptr, true, true);
    RunFrames(1);
    EXPECT_FALSE(RazezAraruz::Object::op_Implicit(profile));
    EXPECT_TRUE(RazezAraruz::Object::op_Implicit(kept));
}

TEST_F(EffectVolumeTest, SettingsTypesAreThoseCarryingTheAttributeThemselves)
{
    EffectVolumeManager* manager = Manager();
    manager->ReloadEffectTypes();
    EffectAttribute* attribute = nullptr;
    EXPECT_TRUE(manager->settingsTypes->TryGetValue(TypeOf(VolumeProbe::ManagedClass()), attribute));
    ASSERT_NE(attribute, nullptr);
    EXPECT_EQ(attribute->injectionPoint, InjectionPoint::AfterBuiltins);
    // The three absent types differ in kind: one only inherits the attribute, one carries it but
    // is abstract, and one is the common base without it.
    EXPECT_FALSE(manager->settingsTypes->ContainsKey(TypeOf(VolumeProbeDerived::ManagedClass())));
    EXPECT_FALSE(manager->settingsTypes->ContainsKey(TypeOf(VolumeAbstractProbe::ManagedClass())));
    EXPECT_FALSE(manager->settingsTypes->ContainsKey(TypeOf(EffectSettings::ManagedClass())));
    // One default instance per type, every parameter overridden, in the order of the type table.
    EXPECT_EQ(manager->baseSettings->m_Size, manager->settingsTypes->GetCount());
    EffectSettings* base = manager->BaseSettingsOf(VolumeProbe::ManagedClass());
    ASSERT_NE(base, nullptr);
    // More than one, because the parameters every settings object has from its base count too, and
    // the loop must cover those as well as `amount`.
    ASSERT_GT(base->ParameterCount(), 1);
    for (std::int32_t i = 0; i < base->ParameterCount(); ++i)
        EXPECT_TRUE(base->ParameterAt(i)->overridden) << i;
    // Marking the parameters as overridden leaves their values alone, so the default instance
    // still holds what Construct gave it.
    EXPECT_EQ(static_cast<VolumeProbe*>(base)->amount->value, 0.25f);
    SettingsTypeMap::Enumerator types = manager->settingsTypes->GetEnumerator();
    std::int32_t index = 0;
    // The table and the list of default instances are walked side by side, as the class at each
    // index must be that of the key at the same position. The bound is asserted first so that a
    // shorter list is not read past its end.
    while (types.MoveNext())
    {
        ASSERT_LT(index, manager->baseSettings->m_Size);
        EXPECT_EQ(manager->baseSettings->Data()[index]->m_Class,
                  scripting::TypeGetClass(types.Key()->m_Handle));
        ++index;
    }
    // Reloading replaces the instances; the old ones are destroyed.
    manager->ReloadEffectTypes();
    RunFrames(1);
    // The old pointer still refers to the managed object, but the object behind it is gone. Code
    // that keeps a default instance therefore has to fetch it again after a reload.
    EXPECT_FALSE(RazezAraruz::Object::op_Implicit(base));
    EXPECT_NE(manager->BaseSettingsOf(VolumeProbe::ManagedClass()), nullptr);
}
} // namespace
} // namespace posttests
