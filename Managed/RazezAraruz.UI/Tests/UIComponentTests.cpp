// The component base: every hook reached by the engine's own message, the default hooks empty,
// IsOperational following the object and the component, WasDestroyed after destruction.

#include <gtest/gtest.h>

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"
#include "Managed/RazezAraruz.UI/Tests/UITestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace uitests
{
namespace
{
using RazezAraruz::EventSystems::UIComponent;
using RazezAraruz::EventSystems::UIComponentVirtuals;

// The hooks called, in order; a fixed buffer, so recording allocates nothing between the memory
// checks of a test.
constexpr int kMaxHooks = 32;
// Only the pointers are stored, so a recorded name must outlive the test; the overrides below pass
// string literals, which do.
const char* g_Hooks[kMaxHooks];
// Counts calls, not stored names, so it can exceed kMaxHooks; a reader of g_Hooks must check both
// bounds.
int g_HookCount = 0;

void Record(const char* hook)
{
    // Once the buffer is full the name is dropped but the call still counts: after 33 calls the
    // slots hold the first 32 names and g_HookCount is 33.
    if (g_HookCount < kMaxHooks)
        g_Hooks[g_HookCount] = hook;
    ++g_HookCount;
}

// Overrides every hook and records its name.
struct HookProbe : UIComponent
{
    SCRIPTING_OBJECT(HookProbe, UIComponent)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Tests/HookProbe.members.inc"
};

// Like the overrides after it, this records its name and does not call the base hook, so one
// delivery gives exactly one entry.
inline void HookProbe::Awake()
{
    Record("Awake");
}
inline void HookProbe::OnEnable()
{
    Record("OnEnable");
}
inline void HookProbe::Start()
{
    Record("Start");
}
inline void HookProbe::OnDisable()
{
    Record("OnDisable");
}
inline void HookProbe::OnDestroy()
{
    Record("OnDestroy");
}
inline void HookProbe::OnRectTransformDimensionsChange()
{
    Record("OnRectTransformDimensionsChange");
}
inline void HookProbe::OnBeforeTransformParentChanged()
{
    Record("OnBeforeTransformParentChanged");
}
inline void HookProbe::OnTransformParentChanged()
{
    Record("OnTransformParentChanged");
}
inline void HookProbe::OnDidApplyAnimationProperties()
{
    Record("OnDidApplyAnimationProperties");
}
inline void HookProbe::OnCanvasGroupChanged()
{
    Record("OnCanvasGroupChanged");
}
inline void HookProbe::OnCanvasHierarchyChanged()
{
    Record("OnCanvasHierarchyChanged");
}

// Overrides nothing.
struct BareComponent : UIComponent
{
    SCRIPTING_OBJECT(BareComponent, UIComponent)
};

class UIComponentTest : public UITest
{
protected:
    void SetUp() override
    {
        // The count is cleared after the base set-up, so a test starts from zero whatever ran
        // before it.
        UITest::SetUp();
        g_HookCount = 0;
    }
    void TearDown() override
    {
        g_HookCount = 0;
        UITest::TearDown();
    }
    // Returns a reference without checking the native pointer, so the wrapper must still have its
    // native object; don't call it after DestroyImmediate. The leading :: picks the engine's
    // GameObject over the managed class of the same name.
    static ::GameObject& Native(RazezAraruz::GameObject* gameObject)
    {
        return *static_cast<::GameObject*>(NativePtrFromManagedObject(gameObject));
    }
    // The hooks called since the last call, joined by spaces.
    static std::string Take()
    {
        // Reads at most kMaxHooks names, then empties the record, so each check sees only the
        // calls since the one before. Awake followed by OnEnable gives "Awake OnEnable"; no calls
        // give an empty string.
        std::string taken;
        for (int i = 0; i < g_HookCount && i < kMaxHooks; ++i)
            taken += (i > 0 ? " " : "") + std::string(g_Hooks[i]);
        g_HookCount = 0;
        return taken;
    }
};

// Each step triggers one message and compares the whole record, so an extra or repeated hook fails
// the test as surely as a missing one. The steps build on each other: a Take() left out would
// carry its names into the next check.
TEST_F(UIComponentTest, EveryHookIsDeliveredByItsEngineMessage)
{
    RazezAraruz::GameObject* parent = NewObject("Parent");
    RazezAraruz::GameObject* gameObject = NewObject("Probe");
    // The transform is replaced before the script is added, so nothing the replacement sends can
    // reach the probe and disturb the first check.
    AddRectTransformTo(gameObject);
    HookProbe* probe = AddScriptTo<HookProbe>(gameObject);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(Take(), "Awake OnEnable");

    // Start is not part of adding the script; it waits for the next frame, which is why it gets
    // its own check.
    RunFrame();
    EXPECT_EQ(Take(), "Start");

    static_cast<RazezAraruz::RectTransform*>(gameObject->get_transform())
        ->set_sizeDelta(RazezAraruz::Vector2{10.0f, 20.0f});
    EXPECT_EQ(Take(), "OnRectTransformDimensionsChange");

    gameObject->get_transform()->SetParent(parent->get_transform(), false);
    const std::string parenting = Take();
    // Parenting may call other hooks in between, so only the two ends are fixed: rfind with
    // position 0 returns 0 only for a prefix, and the leading space in the suffix demands a
    // separate, later call.
    EXPECT_EQ(parenting.rfind("OnBeforeTransformParentChanged", 0), 0u) << parenting;
    EXPECT_TRUE(parenting.ends_with(" OnTransformParentChanged")) << parenting;

    // The animation binder wakes a component it wrote with this mode.
    auto* native = static_cast<MonoBehaviour*>(NativePtrFromManagedObject(probe));
    // The component is already awake and enabled; the exact match also shows that this mode does
    // not run Awake or OnEnable again.
    native->AwakeFromLoad(static_cast<AwakeFromLoadMode>(16));
    EXPECT_EQ(Take(), "OnDidApplyAnimationProperties");

    MessageData none;
    // The two messages are sent directly to the object, so this covers the path from message to
    // hook, not the conditions under which the engine sends them.
    GameObjectSendMessage(Native(gameObject), UI::GetOnCanvasGroupChangedMessage(), none);
    GameObjectSendMessage(Native(gameObject), UI::GetOnCanvasHierarchyChangedMessage(), none);
    EXPECT_EQ(Take(), "OnCanvasGroupChanged OnCanvasHierarchyChanged");

    // Disabling first separates the two hooks: OnDisable is taken here, and destroying the already
    // disabled component must then add OnDestroy alone.
    probe->set_enabled(false);
    EXPECT_EQ(Take(), "OnDisable");
    RazezAraruz::Object::DestroyImmediate(gameObject);
    EXPECT_EQ(Take(), "OnDestroy");
}

TEST_F(UIComponentTest, IsOperationalFollowsTheObjectAndTheComponentWithoutOverrides)
{
    RazezAraruz::GameObject* gameObject = NewObject("Bare");
    BareComponent* component = AddScriptTo<BareComponent>(gameObject);
    ASSERT_NE(component, nullptr);
    EXPECT_TRUE(component->IsOperational());
    EXPECT_FALSE(component->WasDestroyed());

    // The component stays enabled here, so the inactive object alone must make it non-operational.
    gameObject->SetActive(false);
    EXPECT_FALSE(component->IsOperational());
    // The component is disabled while the object is inactive and the object is then reactivated,
    // which leaves the disabled component as the only reason for the false result.
    component->set_enabled(false);
    gameObject->SetActive(true);
    EXPECT_FALSE(component->IsOperational());
    component->set_enabled(true);
    EXPECT_TRUE(component->IsOperational());

    // The default hooks do nothing, whether the engine or framework code calls them.
    component->OnCanvasGroupChanged();
    component->OnRectTransformDimensionsChange();
    EXPECT_TRUE(component->IsOperational());
    EXPECT_EQ(g_HookCount, 0);

    RazezAraruz::Object::DestroyImmediate(gameObject);
    // The managed object is still usable after its native part is destroyed; the local pointer is
    // what the test goes on calling through.
    EXPECT_TRUE(component->WasDestroyed());
    EXPECT_FALSE(component->IsOperational());
}

TEST_F(UIComponentTest, TheDispatcherReachesAComponentsOwnOverride)
{
    HookProbe* probe = AddScriptTo<HookProbe>(NewObject("Probe"));
    ASSERT_NE(probe, nullptr);
    // Drops the Awake and OnEnable recorded while the script was added.
    Take();
    // The calls go through a pointer to the base type, as framework code holds components, so the
    // recorded names prove that dispatch follows the object's class and not the pointer's type.
    UIComponent* base = probe;
    base->OnCanvasHierarchyChanged();
    base->OnTransformParentChanged();
    EXPECT_EQ(Take(), "OnCanvasHierarchyChanged OnTransformParentChanged");
}
// The probes' classes, their hook tables and the messages' first delivery, before the first test's
// memory baseline.
class UIComponentWarmUp : public WarmUpRun<UITest>
{
protected:
    // Repeats the kinds of call the tests make, with both scripts on one object. A new test that
    // uses another hook or message for the first time should have it exercised here too, or its
    // first-use allocations fall inside that test.
    void Exercise() override
    {
        RazezAraruz::GameObject* gameObject = NewObject("Probe");
        HookProbe* probe = AddScriptTo<HookProbe>(gameObject);
        BareComponent* bare = AddScriptTo<BareComponent>(gameObject);
        if (probe == nullptr || bare == nullptr)
            return;
        RunFrame();
        MessageData none;
        auto& native = *static_cast<::GameObject*>(NativePtrFromManagedObject(gameObject));
        GameObjectSendMessage(native, UI::GetOnCanvasGroupChangedMessage(), none);
        GameObjectSendMessage(native, UI::GetOnCanvasHierarchyChangedMessage(), none);
        static_cast<MonoBehaviour*>(NativePtrFromManagedObject(probe))
            ->AwakeFromLoad(static_cast<AwakeFromLoadMode>(16));
        UIComponent* base = probe;
        base->OnCanvasHierarchyChanged();
        base->OnTransformParentChanged();
        bare->OnCanvasGroupChanged();
        bare->IsOperational();
        bare->WasDestroyed();
        RazezAraruz::Object::DestroyImmediate(gameObject);
        // The hooks recorded during the run, including those from the destruction just above, must
        // not remain for the first test.
        g_HookCount = 0;
    }
};

void RunUIComponentWarmUp()
{
    UIComponentWarmUp warm;
    warm.Run();
}
// Initialising this constant is what registers the run, before main starts; the value itself is
// not read here.
const bool g_UIComponentWarmUpAdded = enginetests::AddTestWarmUp(&RunUIComponentWarmUp);
} // namespace
} // namespace uitests

using RazezAraruz::EventSystems::UIComponentVirtuals;
using uitests::BareComponent;
using uitests::HookProbe;

namespace uitests
{
namespace
{
// The same member list is included three times under different macros: inside the struct to
// declare, here to define, and in the class registration to register. A hook added to the probe
// belongs in that list.
#define SCRIPTING_MEMBERS_DEFINE HookProbe
#include "Managed/RazezAraruz.UI/Tests/HookProbe.members.inc"
} // namespace
} // namespace uitests

SCRIPTING_CLASS(HookProbe, "UIFixture", "HookProbe", enginetests::kExportTestAssembly)
{
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Tests/HookProbe.members.inc"
}

// The body is empty because the class adds no members of its own to those of UIComponent.
SCRIPTING_CLASS(BareComponent, "UIFixture", "BareComponent", enginetests::kExportTestAssembly) {}
