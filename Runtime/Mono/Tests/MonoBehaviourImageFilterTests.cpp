// Script behaviours as image filters: a behaviour with an OnRenderImage method joins the filter set
// the camera code finds beside it when it is enabled, leaves it when disabled, and the filter's
// render function runs the method; a behaviour without the method never joins. The camera code is
// above this floor, so the test installs a finder of its own that answers one set for every game
// object it marked.

#include <gtest/gtest.h>

#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModule.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/Tests/MonoTestEnvironment.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace imagefiltertests
{
inline constexpr const char* kAssembly = "MonoBehaviourImageFilterTests.dll";
REGISTER_MONO_TEST_ASSEMBLY(kAssembly);
constexpr const char* kNamespace = "ImageFilterFixture";

int g_Renders = 0;
void* g_RenderedBy = nullptr;

struct Effect : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(Effect, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/Effect.members.inc"
};

inline void Effect::OnRenderImage(RazezAraruz::RenderTexture*, RazezAraruz::RenderTexture*)
{
    ++g_Renders;
    g_RenderedBy = m_CachedPtr;
}

struct Plain : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(Plain, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/Plain.members.inc"
};

inline void Plain::Update() {}

// The set the finder answers for the marked game object.
ImageFilterSet* g_Set = nullptr;
GameObject* g_Marked = nullptr;

ImageFilterSet* FindTestSet(GameObject& gameObject)
{
    return &gameObject == g_Marked ? g_Set : nullptr;
}
} // namespace imagefiltertests

namespace imagefiltertests
{
#define SCRIPTING_MEMBERS_DEFINE Effect
#include "Runtime/Mono/Tests/Effect.members.inc"
#define SCRIPTING_MEMBERS_DEFINE Plain
#include "Runtime/Mono/Tests/Plain.members.inc"
} // namespace imagefiltertests

SCRIPTING_CLASS(imagefiltertests::Effect, imagefiltertests::kNamespace, "Effect", imagefiltertests::kAssembly)
{
    using namespace imagefiltertests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/Effect.members.inc"
}
SCRIPTING_CLASS(imagefiltertests::Plain, imagefiltertests::kNamespace, "Plain", imagefiltertests::kAssembly)
{
    using namespace imagefiltertests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/Plain.members.inc"
}

namespace
{
using namespace imagefiltertests;

class MonoBehaviourImageFilterTest : public monotests::MonoTest
{
protected:
    void SetUp() override
    {
        MonoTest::SetUp();
        g_Set = &set;
        g_Renders = 0;
        g_RenderedBy = nullptr;
        SetImageFilterSetFinder(&FindTestSet);
    }
    void TearDown() override
    {
        SetImageFilterSetFinder(nullptr);
        g_Marked = nullptr;
        g_Set = nullptr;
        MonoTest::TearDown();
    }
    static ScriptingClassPtr Class(const char* name)
    {
        return monotests::FixtureClass(kAssembly, kNamespace, name);
    }

    ImageFilterSet set;
};

TEST_F(MonoBehaviourImageFilterTest, AnEnabledEffectJoinsTheSetBesideItAndLeavesWhenDisabled)
{
    GameObject* go = NewGameObject("Camera object");
    ASSERT_NE(go, nullptr);
    g_Marked = go;
    MonoBehaviour* effect = AddScript(*go, Class("Effect"));
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(set.final.size(), 1u);
    EXPECT_TRUE(set.opaqueImageFilters.empty());
    const ImageFilter filter = set.final[0];
    EXPECT_EQ(filter.component, effect);
    EXPECT_EQ(filter.mode, ImageFilterMode::kDefault);
    EXPECT_FALSE(filter.transformsToLDR);

    // The filter's render function runs the behaviour's OnRenderImage.
    filter.renderFunction(filter.component, nullptr, nullptr);
    EXPECT_EQ(g_Renders, 1);
    EXPECT_EQ(g_RenderedBy, static_cast<void*>(effect));

    effect->SetEnabled(false);
    EXPECT_TRUE(set.IsEmpty()) << "disabled, it leaves";
    effect->SetEnabled(true);
    EXPECT_EQ(set.final.size(), 1u) << "enabled again, it joins once";
    effect->SetEnabled(true);
    EXPECT_EQ(set.final.size(), 1u);
}

TEST_F(MonoBehaviourImageFilterTest, WithoutTheMethodOrWithoutACameraNothingJoins)
{
    GameObject* marked = NewGameObject("Camera object");
    GameObject* elsewhere = NewGameObject("No camera");
    ASSERT_TRUE(marked && elsewhere);
    g_Marked = marked;
    ASSERT_NE(AddScript(*marked, Class("Plain")), nullptr);
    EXPECT_TRUE(set.IsEmpty()) << "no OnRenderImage";
    MonoBehaviour* effect = AddScript(*elsewhere, Class("Effect"));
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(set.IsEmpty()) << "no filter set beside it";
    SetImageFilterSetFinder(nullptr);
    effect->SetEnabled(false);
    effect->SetEnabled(true);
    EXPECT_TRUE(set.IsEmpty()) << "no finder installed";
}
} // namespace

namespace
{
// A camera that comes to a game object after its effects (added or cloned) asks the script layer to
// register them again: only the effects that are enabled and added join, each once.
TEST_F(MonoBehaviourImageFilterTest, RegisteringAGameObjectsEffectsAgainAddsTheEnabledOnesOnce)
{
    GameObject* go = NewGameObject("Later camera");
    ASSERT_NE(go, nullptr);
    MonoBehaviour* first = AddScript(*go, Class("Effect"));
    MonoBehaviour* second = AddScript(*go, Class("Effect"));
    ASSERT_TRUE(first && second);
    second->SetEnabled(false);
    ASSERT_NE(AddScript(*go, Class("Plain")), nullptr);
    EXPECT_TRUE(set.IsEmpty()) << "no camera set yet";

    g_Marked = go;
    RegisterImageFilterBehaviours(*go);
    ASSERT_EQ(set.final.size(), 1u);
    EXPECT_EQ(set.final[0].component, first);
    RegisterImageFilterBehaviours(*go);
    EXPECT_EQ(set.final.size(), 1u) << "already there: replaced, not added twice";

    second->SetEnabled(true);
    EXPECT_EQ(set.final.size(), 2u);
    GameObjectSetActive(*go, false);
    set = ImageFilterSet();
    RegisterImageFilterBehaviours(*go);
    EXPECT_TRUE(set.IsEmpty()) << "an inactive game object's behaviours are not added";
}
} // namespace
