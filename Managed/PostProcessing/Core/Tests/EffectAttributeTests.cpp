// The effect attribute: both constructors' fields, the built-in effects' table, the attribute as
// the type-attribute helper reads it from a settings class that carries it, and the layer's
// auxiliary objects made through the get-or-create helper.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Managed/PostProcessing/Core/EffectAttribute.h"
#include "Managed/PostProcessing/Utilities/EffectSheet.h"
#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "Managed/PostProcessing/Utilities/TargetIdPool.h"
#include "Managed/TextMesh/TextComponents/SceneReflectionHelpers.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace posttests::fixtures
{
// A settings type of a custom effect and one of the stack's own, with their renderer types.
struct ProbeRenderer : scripting::Object
{
    // Each fixture type is empty on purpose of its tests: what they need is the managed class the
    // macro gives it, which carries the attribute or is named as the renderer.
    SCRIPTING_OBJECT(ProbeRenderer, scripting::Object)
};
struct CustomProbeSettings : scripting::Object
{
    SCRIPTING_OBJECT(CustomProbeSettings, scripting::Object)
};
struct BuiltinProbeSettings : scripting::Object
{
    SCRIPTING_OBJECT(BuiltinProbeSettings, scripting::Object)
};
struct UndecoratedSettings : scripting::Object
{
    SCRIPTING_OBJECT(UndecoratedSettings, scripting::Object)
};
} // namespace posttests::fixtures

SCRIPTING_CLASS(posttests::fixtures::ProbeRenderer, "PostTests", "ProbeRenderer",
                enginetests::kExportTestAssembly)
{
}
SCRIPTING_CLASS(posttests::fixtures::CustomProbeSettings, "PostTests", "CustomProbeSettings",
                enginetests::kExportTestAssembly)
{
    // This argument list picks the form with an injection point and leaves the built-in mark
    // unset. The arguments arrive as managed metadata, so the helper test below can read back the
    // same renderer, point and menu text.
    builder.Attribute<Vantorel::Post::EffectAttribute>(posttests::fixtures::ProbeRenderer::ManagedClass(),
                                                       Vantorel::Post::InjectionPoint::BeforeBuiltins,
                                                       "Custom/Probe", false);
}
SCRIPTING_CLASS(posttests::fixtures::BuiltinProbeSettings, "PostTests", "BuiltinProbeSettings",
                enginetests::kExportTestAssembly)
{
    // Without an injection point the built-in form is chosen. The helper test then finds the
    // effect marked built-in and its injection point at AfterOpaque, although neither is given
    // here.
    builder.Attribute<Vantorel::Post::EffectAttribute>(posttests::fixtures::ProbeRenderer::ManagedClass(),
                                                       "Durez/Bloom", true);
}
// The body stays empty so that one settings type has no attribute. Adding one here would take away
// the failing case of the helper test.
SCRIPTING_CLASS(posttests::fixtures::UndecoratedSettings, "PostTests", "UndecoratedSettings",
                enginetests::kExportTestAssembly)
{
}

namespace posttests
{
namespace
{
using Vantorel::Post::EffectAttribute;
using Vantorel::Post::InjectionPoint;
using namespace fixtures;

// The variable exists for its initializer, which names the post-processing assembly to the test
// environment during static initialization, before a test body runs. Nothing reads the value,
// hence maybe_unused.
[[maybe_unused]] const bool g_PostAssembly =
    enginetests::AddTestAssembly(Vantorel::Post::kPostProcessingFileName);
using EffectAttributeTest = enginetests::EngineTest;

// A null managed string gives empty text, so a field left unset shows up as a failed comparison
// instead of a call on null.
std::string Text(scripting::String* string)
{
    std::string text;
    if (string != nullptr)
        scripting::StringToUtf8(string, text);
    return text;
}

TEST_F(EffectAttributeTest, BothConstructorsSetTheirFields)
{
    scripting::SystemType* renderer = scripting::ClassGetSystemType(ProbeRenderer::ManagedClass());
    auto* custom = static_cast<EffectAttribute*>(scripting::ObjectNew(EffectAttribute::ManagedClass()));
    custom->Construct(renderer, InjectionPoint::AfterBuiltins, scripting::StringNew("Custom/Thing"), true);
    EXPECT_EQ(custom->renderer, renderer);
    EXPECT_EQ(custom->injectionPoint, InjectionPoint::AfterBuiltins);
    EXPECT_EQ(Text(custom->menuItem), "Custom/Thing");
    EXPECT_TRUE(custom->allowInSceneView);
    EXPECT_FALSE(custom->builtin);

    auto* own = static_cast<EffectAttribute*>(scripting::ObjectNew(EffectAttribute::ManagedClass()));
    // The field is first set to a different value, so the AfterOpaque check below proves that
    // ConstructBuiltin writes it and does not just leave what the new object had.
    own->injectionPoint = InjectionPoint::AfterBuiltins;
    own->ConstructBuiltin(renderer, scripting::StringNew("Durez/Grain"), false);
    EXPECT_EQ(own->injectionPoint, InjectionPoint::AfterOpaque);
    EXPECT_FALSE(own->allowInSceneView);
    EXPECT_TRUE(own->builtin);
}

TEST_F(EffectAttributeTest, TheTypeAttributeHelperReadsTheSettingsAttribute)
{
    EffectAttribute* custom =
        TextMesh::GetTypeAttribute<EffectAttribute>(CustomProbeSettings::ManagedClass());
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->renderer, scripting::ClassGetSystemType(ProbeRenderer::ManagedClass()));
    EXPECT_EQ(custom->injectionPoint, InjectionPoint::BeforeBuiltins);
    EXPECT_EQ(Text(custom->menuItem), "Custom/Probe");
    EXPECT_FALSE(custom->builtin);

    EffectAttribute* own = TextMesh::GetTypeAttribute<EffectAttribute>(BuiltinProbeSettings::ManagedClass());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(Text(own->menuItem), "Durez/Bloom");
    EXPECT_TRUE(own->allowInSceneView);
    EXPECT_TRUE(own->builtin);
    EXPECT_EQ(own->injectionPoint, InjectionPoint::AfterOpaque);

    // The pointer is lifted out of the carrier so that the checks stand after the try block. It
    // stays null when nothing is thrown, and the assertion then stops the test before the class of
    // a null exception is asked for.
    scripting::Exception* raised = nullptr;
    try
    {
        TextMesh::GetTypeAttribute<EffectAttribute>(UndecoratedSettings::ManagedClass());
    }
    catch (const scripting::Ra2DizExceptionWrapper& carrier)
    {
        raised = carrier.Get();
    }
    ASSERT_NE(raised, nullptr) << "a settings type without the attribute";
    EXPECT_EQ(scripting::ObjectGetClass(raised), scripting::IndexOutOfRangeException::ManagedClass());
}

// The layer's auxiliary objects through the helper: made once with their own constructor.
TEST_F(EffectAttributeTest, TheLayersAuxiliaryObjectsAreMadeOnceThroughTheHelper)
{
    Vantorel::Post::TargetIdPool* pool = nullptr;
    // The helper takes the variable by reference: finding it null, it makes the object, stores it
    // there and returns it, which is why both names must match afterwards.
    Vantorel::Post::TargetIdPool* made = TextMesh::GetOrCreate(pool);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(pool, made);
    ASSERT_NE(made->ids, nullptr) << "the pool's constructor ran";
    EXPECT_EQ(made->ids->GetCount(), 1) << "and took its first id";
    // The variable is no longer null, so the second call must hand back the same pool and not a
    // fresh one.
    EXPECT_EQ(TextMesh::GetOrCreate(pool), made);

    Vantorel::Post::EffectSheetCache* cache = nullptr;
    ASSERT_NE(TextMesh::GetOrCreate(cache), nullptr);
    EXPECT_NE(cache->m_Sheets, nullptr);
}

TEST(BuiltinEffects, ElevenMenusWithTheirSceneViewFlags)
{
    // The set folds equal names together, so its size at the end counts different menu names, not
    // rows.
    std::set<std::string> menus;
    int withoutSceneView = 0;
    for (const auto& effect : Vantorel::Post::kBuiltinEffects)
    {
        // A backward search that starts at 0 can match at the very start or not at all, which
        // makes this a prefix test. A missing prefix gives npos and fails the comparison.
        EXPECT_EQ(std::string(effect.menuItem).rfind("Durez/", 0), 0u) << effect.menuItem;
        menus.insert(effect.menuItem);
        withoutSceneView += effect.allowInSceneView ? 0 : 1;
        if (!effect.allowInSceneView)
        {
            // The names are checked here and their number after the loop: an unexpected third
            // effect without the flag fails both, while one that gains the flag fails the count.
            EXPECT_TRUE(std::string(effect.menuItem) == "Durez/Depth of Field" ||
                        std::string(effect.menuItem) == "Durez/Motion Blur")
                << effect.menuItem;
        }
    }
    EXPECT_EQ(menus.size(), 11u);
    EXPECT_EQ(withoutSceneView, 2);
}
} // namespace
} // namespace posttests
