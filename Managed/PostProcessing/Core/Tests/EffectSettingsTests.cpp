// Effect settings, renderers and bundles: a new settings asset is off with its enabled parameter
// overridden, the parameter list by declaration order with base-class fields first (private and
// non-parameter fields left out), SetAllOverridesTo both ways, the settings hash against the
// formula over the parameters' hashes, the typed renderer's checked SetSettings, and a bundle's
// renderer made once through the attribute with Init run once, Release destroying the settings and
// the failures of a settings type without the attribute or with a renderer type of another kind.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Managed/PostProcessing/Core/EffectSettings.h"
#include "Managed/PostProcessing/Utilities/Tests/PostProcessingTestSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Reflection.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/ScriptedEngineTest.h"

namespace posttests::settingsfixtures
{
using namespace Vantorel::Post;

// Mixes public parameters with a plain number and a private parameter, so the tests can tell which
// fields reach the parameter list and in what order.
struct ProbeSettings : EffectSettings
{
    SCRIPTING_OBJECT(ProbeSettings, EffectSettings)
    FloatParam* intensity;
    float plainNumber;
    ColorParam* tint;
    IntParam* hiddenCount; // private: not a parameter of the list
    IntParam* count;

    void Construct()
    {
        // The base part is built first. Nothing in this type sets enabled or active, so the state
        // the first test expects of them comes from EffectSettings.
        EffectSettings::Construct();
        intensity = FloatParam::New();
        intensity->value = 1.0f;
        tint = ColorParam::New();
        tint->value = RazezAraruz::Color{1, 1, 1, 1};
        // A real object is assigned here, so its absence from the list comes from the private flag
        // given at registration and not from an empty field.
        hiddenCount = IntParam::New();
        count = IntParam::New();
        count->value = 4;
    }
};

struct DerivedProbeSettings : ProbeSettings
{
    SCRIPTING_OBJECT(DerivedProbeSettings, ProbeSettings)
    Vector2Param* offset;
    void Construct()
    {
        // Runs the whole parent chain first, which gives a derived asset the same starting values
        // as a plain probe: intensity 1, a white tint and count 4.
        ProbeSettings::Construct();
        offset = Vector2Param::New();
    }
};

// Counts calls instead of drawing. The counters have no initializer, so a test that expects
// exactly 1 also relies on new managed objects starting zeroed.
struct ProbeRenderer : EffectRendererOf<ProbeSettings>
{
    SCRIPTING_OBJECT(ProbeRenderer, EffectRendererOf<ProbeSettings>)
    std::int32_t initCount;
    std::int32_t renderCount;
    void InitProbe() { ++initCount; }
    void RenderProbe(EffectRenderContext*) { ++renderCount; }
};

// Settings whose attribute names a class that is not a renderer, and settings without one.
struct NotARenderer : scripting::Object
{
    SCRIPTING_OBJECT(NotARenderer, scripting::Object)
};
struct MisdirectedSettings : EffectSettings
{
    SCRIPTING_OBJECT(MisdirectedSettings, EffectSettings)
};
struct BareSettings : EffectSettings
{
    SCRIPTING_OBJECT(BareSettings, EffectSettings)
};
} // namespace posttests::settingsfixtures

using namespace posttests::settingsfixtures;

// The managed side sees the fields in the order they are registered here, and that is the order
// the list test checks. Moving a line changes the expected list.
SCRIPTING_CLASS(ProbeSettings, "PostTests", "SettingsProbe", enginetests::kExportTestAssembly)
{
    // Ties the settings type to the renderer a bundle creates for it. The bundle test reads back
    // AfterBuiltins and expects a ProbeRenderer.
    builder.Attribute<EffectAttribute>(ProbeRenderer::ManagedClass(), InjectionPoint::AfterBuiltins,
                                       "Custom/Probe", true);
    builder.Field<&ProbeSettings::intensity>("intensity");
    builder.Field<&ProbeSettings::plainNumber>("plainNumber");
    builder.Field<&ProbeSettings::tint>("tint");
    // The flag alone makes the field private to the scripting runtime. The C++ member is public,
    // so the fixture can still assign it.
    builder.Field<&ProbeSettings::hiddenCount>("hiddenCount", scripting::kFieldPrivate);
    builder.Field<&ProbeSettings::count>("count");
    builder.Constructor<&ProbeSettings::Construct>();
}
SCRIPTING_CLASS(DerivedProbeSettings, "PostTests", "DerivedSettingsProbe", enginetests::kExportTestAssembly)
{
    // Only the added field is registered. The inherited ones belong to the registration of
    // ProbeSettings, and the list must place them before this one.
    builder.Field<&DerivedProbeSettings::offset>("offset");
    builder.Constructor<&DerivedProbeSettings::Construct>();
}
SCRIPTING_CLASS(ProbeRenderer, "PostTests", "SettingsProbeRenderer", enginetests::kExportTestAssembly)
{
    builder.Field<&ProbeRenderer::initCount>("initCount");
    builder.Field<&ProbeRenderer::renderCount>("renderCount");
    // Binds the virtual slots to methods with other names, so a call to Init or Render through a
    // base pointer ends in InitProbe or RenderProbe.
    SCRIPTING_OVERRIDE(EffectRendererVirtuals, Init, InitProbe);
    SCRIPTING_OVERRIDE(EffectRendererVirtuals, Render, RenderProbe);
}
SCRIPTING_CLASS(NotARenderer, "PostTests", "NotARenderer", enginetests::kExportTestAssembly) {}
SCRIPTING_CLASS(MisdirectedSettings, "PostTests", "MisdirectedSettings", enginetests::kExportTestAssembly)
{
    // The attribute is present and complete, but its class derives straight from
    // scripting::Object. The lookup therefore succeeds and the failure appears only when the
    // created object is taken as a renderer.
    builder.Attribute<EffectAttribute>(NotARenderer::ManagedClass(), InjectionPoint::AfterOpaque,
                                       "Custom/Odd", false);
}
SCRIPTING_CLASS(BareSettings, "PostTests", "BareSettings", enginetests::kExportTestAssembly) {}

namespace posttests
{
namespace
{
[[maybe_unused]] const bool g_PostAssembly = enginetests::AddTestAssembly(kPostProcessingFileName);

// Supplies Make, through which the tests obtain their settings assets, so creation, tracking and
// enabling happen in one fixed order.
class EffectSettingsTest : public enginetests::ScriptedEngineTest
{
protected:
    template <class T>
    T* Make()
    {
        T* settings = RazezAraruz::ScriptableObject::CreateInstance<T>();
        // Tracked before OnEnable runs, so an asset whose OnEnable raised would already be known
        // to the fixture.
        Track(settings);
        // Called directly, since the tests read the parameter list and the hash straight after
        // Make returns.
        settings->OnEnable();
        return settings;
    }
};

// Walks ahead of the tests through the calls they make, including both renderer requests that
// raise. Results are not checked here; the tests do that.
class EffectSettingsWarmUp : public enginetests::WarmUpRun<EffectSettingsTest>
{
protected:
    void Exercise() override
    {
        for (int i = 0; i < 2; ++i)
        {
            auto* settings = Make<DerivedProbeSettings>();
            settings->GetHash();
            settings->SetAllOverridesTo(true, true);
            settings->IsEnabledAndSupported(nullptr);
            settings->OnDisable();
            auto* probe = Make<ProbeSettings>();
            EffectBundle* bundle = EffectBundle::New(probe);
            bundle->get_renderer()->Render(nullptr);
            bundle->RendererAs<ProbeRenderer>();
            bundle->ResetHistory();
            // Comes after the last use of the renderer, because Release also destroys the settings
            // the renderer works on.
            bundle->Release();
            (void)Raised([&] { EffectBundle::New(Make<BareSettings>())->get_renderer(); });
            (void)Raised([&] { EffectBundle::New(Make<MisdirectedSettings>())->get_renderer(); });

            // Destruction requested by Release is complete only after a frame has run, so each
            // round ends with one before the next begins.
            RunFrames(1);
        }
    }
};
// Static initialization only registers the lambda. The warm-up object itself is constructed when
// the lambda is called.
[[maybe_unused]] const bool g_SettingsWarmUp = enginetests::AddTestWarmUp(
    []
    {
        EffectSettingsWarmUp warm;
        warm.Run();
    });

// Copies the parameter pointers so that a whole list can be compared at once, by identity and
// order. Null entries are kept in their places.
std::vector<EffectParameter*> List(EffectSettings* settings)
{
    std::vector<EffectParameter*> out;
    for (std::int32_t i = 0; i < settings->ParameterCount(); ++i)
        out.push_back(settings->ParameterAt(i));
    return out;
}

TEST_F(EffectSettingsTest, ANewAssetIsOffWithItsEnabledParameterOverridden)
{
    auto* settings = Make<ProbeSettings>();
    EXPECT_TRUE(settings->active);
    ASSERT_NE(settings->enabled, nullptr);
    EXPECT_TRUE(settings->enabled->overridden);
    EXPECT_FALSE(settings->enabled->value);
    // The context is null in both calls, so the answer follows the enabled value alone: false at
    // first, true once it is switched on.
    EXPECT_FALSE(settings->IsEnabledAndSupported(nullptr));
    settings->enabled->value = true;
    EXPECT_TRUE(settings->IsEnabledAndSupported(nullptr));
}

TEST_F(EffectSettingsTest, ParametersAreListedInDeclarationOrderBaseFieldsFirst)
{
    auto* probe = Make<ProbeSettings>();
    // Of the five fields the probe registers, three are listed, after the base's enabled.
    // plainNumber is no parameter and hiddenCount is private.
    EXPECT_EQ(List(probe),
              (std::vector<EffectParameter*>{probe->enabled, probe->intensity, probe->tint, probe->count}));
    auto* derived = Make<DerivedProbeSettings>();
    EXPECT_EQ(List(derived), (std::vector<EffectParameter*>{derived->enabled, derived->intensity,
                                                            derived->tint, derived->count, derived->offset}));
    // Index i is the same parameter in every instance of one type.
    auto* other = Make<DerivedProbeSettings>();
    // Comparing the classes at each index is what makes it sound to pair the parameters of two
    // assets of one type by position.
    for (std::int32_t i = 0; i < other->ParameterCount(); ++i)
        EXPECT_EQ(other->ParameterAt(i)->m_Class, derived->ParameterAt(i)->m_Class) << i;
}

TEST_F(EffectSettingsTest, AFieldHoldingNullIsRefusedRatherThanListed)
{
    auto* probe = Make<ProbeSettings>();
    // tint has index 2 in the list: enabled is 0, intensity 1 and count 3. OnEnable is run again
    // so that the list is gathered with the null in place.
    probe->tint = nullptr;
    probe->OnEnable();
    // A null parameter is kept in its place (the cast of null passes); the hash then refuses it.
    ASSERT_EQ(probe->ParameterCount(), 4);
    EXPECT_EQ(probe->ParameterAt(2), nullptr);
    scripting::Exception* raised = Raised([&] { probe->GetHash(); });
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(raised->m_Class, scripting::NullReferenceException::ManagedClass());
}

TEST_F(EffectSettingsTest, SetAllOverridesToBothWays)
{
    auto* probe = Make<ProbeSettings>();
    probe->SetAllOverridesTo(true, false);
    for (EffectParameter* p : List(probe))
        EXPECT_TRUE(p->overridden);
    // With the second argument true, enabled is left out. It keeps the true it had, while the
    // other three parameters go to false.
    probe->SetAllOverridesTo(false, true);
    EXPECT_TRUE(probe->enabled->overridden);
    EXPECT_FALSE(probe->intensity->overridden);
    EXPECT_FALSE(probe->tint->overridden);
    EXPECT_FALSE(probe->count->overridden);
    // The same call without the exclusion now reaches enabled as well.
    probe->SetAllOverridesTo(false, false);
    EXPECT_FALSE(probe->enabled->overridden);
}

TEST_F(EffectSettingsTest, HashFollowsTheParametersAndOneFlagChangesIt)
{
    auto* a = Make<ProbeSettings>();
    auto* b = Make<ProbeSettings>();
    // The two assets own separate parameter objects, so equal hashes show that the values count
    // and the addresses do not.
    EXPECT_EQ(a->GetHash(), b->GetHash());
    // Starts at 17 and, for each parameter, multiplies by 23 and adds its hash, keeping 32 bits. A
    // single hash of 5 gives 17 * 23 + 5 = 396. A hash of -1 enters as 4294967295, and the mask
    // brings the sum back to 390, as wrapping 32-bit arithmetic would. The 64-bit variable holds
    // every intermediate value without overflow.
    std::uint64_t expected = 17;
    for (EffectParameter* p : List(a))
        expected = (expected * 23 + static_cast<std::uint32_t>(p->GetHash())) & 0xffffffffu;
    EXPECT_EQ(a->GetHash(), static_cast<std::int32_t>(static_cast<std::uint32_t>(expected)));
    b->count->overridden = true;
    EXPECT_NE(a->GetHash(), b->GetHash());
    // Making the same change on the other asset brings the hashes together again, so the hash
    // depends on the present state and not on how it was reached.
    a->count->overridden = true;
    EXPECT_EQ(a->GetHash(), b->GetHash());
    a->intensity->value = 2.0f;
    EXPECT_NE(a->GetHash(), b->GetHash());
}

TEST_F(EffectSettingsTest, BundleMakesItsRendererOnceThroughTheAttribute)
{
    auto* probe = Make<ProbeSettings>();
    EffectBundle* bundle = EffectBundle::New(probe);
    ASSERT_NE(bundle->get_attribute(), nullptr);
    EXPECT_EQ(bundle->get_attribute()->injectionPoint, InjectionPoint::AfterBuiltins);
    EXPECT_EQ(bundle->get_settings(), probe);
    // The first request creates the renderer, and later ones must return the same object.
    EffectRenderer* first = bundle->get_renderer();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(bundle->get_renderer(), first);
    auto* renderer = bundle->RendererAs<ProbeRenderer>();
    // Three requests have been made by now, two through get_renderer and one through RendererAs,
    // yet Init may have run only once.
    EXPECT_EQ(renderer->initCount, 1);
    EXPECT_EQ(renderer->get_settings(), probe);
    EXPECT_TRUE(renderer->resetHistory);
    EXPECT_EQ(renderer->GetCameraFlags(), 0);
    // A new renderer already has the flag set, so it is cleared by hand to make the effect of
    // ResetHistory visible.
    renderer->resetHistory = false;
    bundle->ResetHistory();
    EXPECT_TRUE(renderer->resetHistory);
    // A null context will do because RenderProbe ignores its argument.
    renderer->Render(nullptr);
    EXPECT_EQ(renderer->renderCount, 1);
    EXPECT_EQ(bundle->SettingsAs<ProbeSettings>(), probe);
    // The asset is a plain ProbeSettings, so asking for the derived type is a downcast that has to
    // raise.
    scripting::Exception* cast = Raised([&] { bundle->SettingsAs<DerivedProbeSettings>(); });
    ASSERT_NE(cast, nullptr);
    EXPECT_EQ(cast->m_Class, scripting::InvalidCastException::ManagedClass());

    // Cleared once more, so the true seen after Release can only have been set by Release.
    renderer->resetHistory = false;
    bundle->Release();
    EXPECT_TRUE(renderer->resetHistory);
    RunFrames(1);
    // The managed pointer is still held here. The conversion answers whether the engine object
    // behind it is alive, which is not the same as comparing the pointer with null.
    EXPECT_FALSE(RazezAraruz::Object::op_Implicit(probe));
}

TEST_F(EffectSettingsTest, TypedRendererChecksTheSettingsType)
{
    // Created without a bundle, so no settings have been assigned yet and SetSettings can be
    // tested by itself.
    auto* renderer =
        static_cast<ProbeRenderer*>(scripting::ActivatorCreateInstance(ProbeRenderer::ManagedClass()));
    ASSERT_NE(renderer, nullptr);
    EXPECT_TRUE(renderer->resetHistory);
    auto* derived = Make<DerivedProbeSettings>();
    // A type derived from ProbeSettings passes the check of a renderer typed for ProbeSettings.
    renderer->SetSettings(derived);
    EXPECT_EQ(renderer->get_settings(), derived);
    // Null passes the check too and clears the stored settings.
    renderer->SetSettings(nullptr);
    EXPECT_EQ(renderer->get_settings(), nullptr);
    // Valid settings are put back so that the refused call has something to preserve. The last
    // check shows that the type is tested before the stored value is replaced.
    renderer->SetSettings(derived);
    scripting::Exception* raised = Raised([&] { renderer->SetSettings(Make<BareSettings>()); });
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(raised->m_Class, scripting::InvalidCastException::ManagedClass());
    EXPECT_EQ(renderer->get_settings(), derived);
}

TEST_F(EffectSettingsTest, RendererRequestsFailWithoutAnAttributeOrWithAnotherKind)
{
    // Building the bundle succeeds without an attribute. Only the request for a renderer needs
    // one, and that is where the exception appears.
    EffectBundle* bare = EffectBundle::New(Make<BareSettings>());
    EXPECT_EQ(bare->get_attribute(), nullptr);
    scripting::Exception* null = Raised([&] { bare->get_renderer(); });
    ASSERT_NE(null, nullptr);
    EXPECT_EQ(null->m_Class, scripting::NullReferenceException::ManagedClass());
    EffectBundle* odd = EffectBundle::New(Make<MisdirectedSettings>());
    scripting::Exception* cast = Raised([&] { odd->get_renderer(); });
    ASSERT_NE(cast, nullptr);
    EXPECT_EQ(cast->m_Class, scripting::InvalidCastException::ManagedClass());
    // Release without a renderer destroys the settings only.
    bare->Release();
    RunFrames(1);
    // After Release the bundle still answers its settings reference, but the object behind it has
    // been destroyed.
    EXPECT_FALSE(RazezAraruz::Object::op_Implicit(bare->get_settings()));
}

TEST_F(EffectSettingsTest, EveryClassFillsTheSlotsOfItsVirtuals)
{
    // Both families are checked against every class, including pairs that are unrelated, such as
    // the settings slots on a renderer class. Those must report no problems either.
    for (scripting::ClassRecord* klass :
         {EffectSettings::ManagedClass(), EffectRenderer::ManagedClass(), ProbeRenderer::ManagedClass(),
          EffectRendererOf<ProbeSettings>::ManagedClass()})
    {
        for (std::size_t family : {scripting::detail::VirtualFamilyId<EffectSettingsVirtuals>(),
                                   scripting::detail::VirtualFamilyId<EffectRendererVirtuals>()})
            EXPECT_TRUE(scripting::VirtualTableProblems(family, klass).empty()) << klass->m_Name;
    }
}
} // namespace
} // namespace posttests
