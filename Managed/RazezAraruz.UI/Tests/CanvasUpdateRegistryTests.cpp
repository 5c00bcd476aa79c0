// The canvas update registry: stage order with every element finishing a stage before the next,
// one rebuild however often queued, parents before children, registrations from inside the passes,
// a throwing element, destroyed elements told complete once, unregistration and refused objects.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/Core/CanvasUpdateRegistry.h"
#include "Managed/RazezAraruz.UI/Core/CoreTexts.h"
#include "Managed/RazezAraruz.UI/Tests/UITestSupport.h"
#include "Runtime/UI/CanvasManager.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"
#include "Tests/LogCapture.h"

namespace uitests
{
namespace
{
using RazezAraruz::UI::CanvasElementVirtuals;
using RazezAraruz::UI::CanvasUpdateRegistry;
using RazezAraruz::UI::CanvasUpdateStage;

// What the probes were told, in order: the stage number, or 'L' / 'G' for the completions. A fixed
// buffer, so recording allocates nothing between a test's memory checks.
struct Event
{
    char probe;
    char what;
};
constexpr int kMaxEvents = 64;
Event g_Events[kMaxEvents];
int g_EventCount = 0;

void Record(char probe, char what)
{
    if (g_EventCount < kMaxEvents)
        g_Events[g_EventCount] = Event{probe, what};
    ++g_EventCount;
}

// A component canvas element that records its calls; it may raise at stages (bit 1 << stage), or queue
// another element for a graphic rebuild at a stage (remembering whether that was accepted).
struct StageProbe : RazezAraruz::EventSystems::UIComponent
{
    SCRIPTING_OBJECT(StageProbe, RazezAraruz::EventSystems::UIComponent)

    std::int32_t m_Name;
    std::int32_t m_ThrowStages;
    std::int32_t m_QueueGraphicAt;
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Tests/StageProbe.members.inc"
    std::int32_t m_Accepted;

    void Configure(char name)
    {
        m_Name = name;
        m_ThrowStages = 0;
        m_QueueGraphicAt = -1;
        m_Accepted = -1;
    }
};

inline void StageProbe::Rebuild(CanvasUpdateStage stage)
{
    const auto number = static_cast<std::int32_t>(stage);
    Record(static_cast<char>(m_Name), static_cast<char>('0' + number));
    if (number == m_QueueGraphicAt)
        m_Accepted = CanvasUpdateRegistry::TryRegisterCanvasElementForGraphicRebuild(m_ToQueue) ? 1 : 0;
    if ((m_ThrowStages & (1 << number)) != 0)
        scripting::Raise(
            scripting::ExceptionNew(scripting::InvalidOperationException::ManagedClass(), "probe"));
}
inline RazezAraruz::Transform* StageProbe::TransformOfProbe()
{
    return get_transform();
}
inline void StageProbe::LayoutComplete()
{
    Record(static_cast<char>(m_Name), 'L');
}
inline void StageProbe::GraphicUpdateComplete()
{
    Record(static_cast<char>(m_Name), 'G');
}
inline bool StageProbe::WasDestroyedOfProbe()
{
    return WasDestroyed();
}

// A canvas element that is no engine object, equal to any other of the same key (its own Equals
// and GetHashCode), recording its calls under its key.
struct KeyedElement : scripting::Object
{
    SCRIPTING_OBJECT(KeyedElement, scripting::Object)

    std::int32_t m_Key;

    static KeyedElement* New(char key)
    {
        auto* element = static_cast<KeyedElement*>(scripting::ObjectNew(ManagedClass()));
        element->m_Key = key;
        return element;
    }
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Tests/KeyedElement.members.inc"
};

inline bool KeyedElement::Equals(scripting::Object* other)
{
    return other != nullptr && other->m_Class == ManagedClass() &&
           static_cast<KeyedElement*>(other)->m_Key == m_Key;
}
inline std::int32_t KeyedElement::GetHashCode()
{
    return m_Key;
}
inline void KeyedElement::Rebuild(CanvasUpdateStage stage)
{
    Record(static_cast<char>(m_Key), static_cast<char>('0' + static_cast<std::int32_t>(stage)));
}
inline RazezAraruz::Transform* KeyedElement::TransformOfElement()
{
    return nullptr;
}
inline void KeyedElement::LayoutComplete()
{
    Record(static_cast<char>(m_Key), 'L');
}
inline void KeyedElement::GraphicUpdateComplete()
{
    Record(static_cast<char>(m_Key), 'G');
}
inline bool KeyedElement::WasDestroyedOfElement()
{
    return false;
}

class CanvasUpdateRegistryTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        g_EventCount = 0;
    }
    StageProbe* NewProbe(char name, RazezAraruz::GameObject* parent = nullptr)
    {
        const char objectName[2] = {name, '\0'};
        StageProbe* probe = AddScriptTo<StageProbe>(NewObject(objectName, parent));
        if (probe != nullptr)
            probe->Configure(name);
        return probe;
    }
    // The recorded calls as "<probe><what>" words.
    static std::string Events()
    {
        std::string out;
        for (int i = 0; i < g_EventCount && i < kMaxEvents; ++i)
        {
            if (i > 0)
                out += ' ';
            out += g_Events[i].probe;
            out += g_Events[i].what;
        }
        g_EventCount = 0;
        return out;
    }
};

TEST_F(CanvasUpdateRegistryTest, LayoutStagesThenGraphicStagesEachFinishedByEveryElement)
{
    StageProbe* a = NewProbe('a');
    StageProbe* b = NewProbe('b');
    StageProbe* g = NewProbe('g');
    ASSERT_TRUE(a && b && g);
    EXPECT_TRUE(CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(a));
    EXPECT_FALSE(CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(a));
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(b);
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(a);
    EXPECT_TRUE(CanvasUpdateRegistry::TryRegisterCanvasElementForGraphicRebuild(g));
    EXPECT_FALSE(CanvasUpdateRegistry::TryRegisterCanvasElementForGraphicRebuild(g));
    EXPECT_TRUE(CanvasUpdateRegistry::IsQueuedForLayout(a));

    // The engine's canvas update raises the will-render event the registry listens to.
    UI::CanvasUpdateCanvases();
    const std::string events = Events();
    // Elements at one depth may come in either order; stage by stage all finish first.
    EXPECT_TRUE(events == "a0 b0 a1 b1 a2 b2 aL bL g3 g4 gG" || events == "b0 a0 b1 a1 b2 a2 bL aL g3 g4 gG")
        << events;
    EXPECT_FALSE(CanvasUpdateRegistry::IsQueuedForLayout(a));
    EXPECT_FALSE(CanvasUpdateRegistry::IsQueuedForGraphic(g));

    // Nothing queued: nothing rebuilt on the next update.
    UI::CanvasUpdateCanvases();
    EXPECT_EQ(Events(), "");
}

TEST_F(CanvasUpdateRegistryTest, AChildQueuedFirstIsRebuiltAfterItsAncestors)
{
    StageProbe* root = NewProbe('r');
    ASSERT_NE(root, nullptr);
    StageProbe* middle = NewProbe('m', root->get_gameObject());
    ASSERT_NE(middle, nullptr);
    StageProbe* leaf = NewProbe('l', middle->get_gameObject());
    ASSERT_NE(leaf, nullptr);
    for (StageProbe* probe : {leaf, middle, root})
        CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(probe);
    CanvasUpdateRegistry::PerformUpdate();
    EXPECT_EQ(Events(), "r0 m0 l0 r1 m1 l1 r2 m2 l2 rL mL lL");
}

TEST_F(CanvasUpdateRegistryTest, GraphicsQueuedInTheLayoutPassAreRebuiltThatFrameAndRefusedInTheGraphicPass)
{
    StageProbe* layout = NewProbe('a');
    StageProbe* graphic = NewProbe('g');
    StageProbe* late = NewProbe('x');
    ASSERT_TRUE(layout && graphic && late);
    layout->m_QueueGraphicAt = static_cast<std::int32_t>(CanvasUpdateStage::Layout);
    layout->m_ToQueue = late;
    graphic->m_QueueGraphicAt = static_cast<std::int32_t>(CanvasUpdateStage::BeforeRender);
    graphic->m_ToQueue = layout;
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(layout);
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(graphic);

    LogCapture log;
    CanvasUpdateRegistry::PerformUpdate();
    EXPECT_EQ(layout->m_Accepted, 1);
    EXPECT_EQ(graphic->m_Accepted, 0);
    EXPECT_EQ(log.Count(RazezAraruz::UI::kGraphicRebuildInsideLoopTail), 1u);
    EXPECT_EQ(Events(), "a0 a1 a2 aL g3 x3 g4 x4 gG xG");
    EXPECT_FALSE(CanvasUpdateRegistry::IsQueuedForGraphic(layout));
}

TEST_F(CanvasUpdateRegistryTest, AThrowingElementIsLoggedPerStageAndTheOthersStillRebuild)
{
    StageProbe* thrower = NewProbe('t');
    StageProbe* other = NewProbe('o');
    ASSERT_TRUE(thrower && other);
    thrower->m_ThrowStages = (1 << 0) | (1 << 2);
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(thrower);
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(other);
    LogCapture log;
    CanvasUpdateRegistry::PerformUpdate();
    EXPECT_EQ(log.Count("probe"), 2u);
    const std::string events = Events();
    for (const char* word : {"t0", "o0", "t1", "o1", "t2", "o2", "oL", "tL"})
        EXPECT_NE(events.find(word), std::string::npos) << word << " in " << events;
    EXPECT_FALSE(CanvasUpdateRegistry::IsRebuildingLayout());
}

TEST_F(CanvasUpdateRegistryTest, ADestroyedElementIsNeverRebuiltAndToldCompleteOnce)
{
    StageProbe* gone = NewProbe('d');
    ASSERT_NE(gone, nullptr);
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(gone);
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(gone);
    RazezAraruz::Object::DestroyImmediate(gone->get_gameObject());
    CanvasUpdateRegistry::PerformUpdate();
    EXPECT_EQ(Events(), "dL dG");
    CanvasUpdateRegistry::PerformUpdate();
    EXPECT_EQ(Events(), "");
}

// Engine objects are queued as themselves, destroyed or not: two destroyed elements are two entries,
// each told complete. Other elements follow their own equality: equal keys are one entry.
TEST_F(CanvasUpdateRegistryTest, QueueMembershipIsTheEngineObjectOrTheElementsOwnEquality)
{
    StageProbe* first = NewProbe('a');
    StageProbe* second = NewProbe('b');
    ASSERT_TRUE(first != nullptr && second != nullptr);
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(first);
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(second);
    RazezAraruz::Object::DestroyImmediate(first->get_gameObject());
    RazezAraruz::Object::DestroyImmediate(second->get_gameObject());
    EXPECT_TRUE(CanvasUpdateRegistry::IsQueuedForGraphic(first));
    EXPECT_TRUE(CanvasUpdateRegistry::IsQueuedForGraphic(second));
    EXPECT_EQ(CanvasUpdateRegistry::get_instance()->m_GraphicQueue->get_Count(), 2);
    CanvasUpdateRegistry::PerformUpdate();
    EXPECT_EQ(Events(), "bG aG");
    EXPECT_FALSE(CanvasUpdateRegistry::IsQueuedForGraphic(first));

    KeyedElement* x = KeyedElement::New('x');
    KeyedElement* twin = KeyedElement::New('x');
    KeyedElement* y = KeyedElement::New('y');
    for (KeyedElement* element : {x, twin, y})
        CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(element);
    EXPECT_EQ(CanvasUpdateRegistry::get_instance()->m_GraphicQueue->get_Count(), 2);
    EXPECT_TRUE(CanvasUpdateRegistry::IsQueuedForGraphic(twin));
    CanvasUpdateRegistry::PerformUpdate();
    EXPECT_EQ(Events(), "x3 y3 x4 y4 xG yG");
}

TEST_F(CanvasUpdateRegistryTest, UnregisteringTellsBothCompletionsQueuedOrNot)
{
    StageProbe* never = NewProbe('n');
    StageProbe* queued = NewProbe('q');
    ASSERT_TRUE(never && queued);
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(never);
    EXPECT_EQ(Events(), "nL nG");
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(queued);
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(queued);
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(queued);
    EXPECT_EQ(Events(), "qL qG");
    EXPECT_FALSE(CanvasUpdateRegistry::IsQueuedForLayout(queued));
    EXPECT_FALSE(CanvasUpdateRegistry::IsQueuedForGraphic(queued));
}

TEST_F(CanvasUpdateRegistryTest, ObjectsThatAreNoElementsAreRefused)
{
    RazezAraruz::GameObject* plain = NewObject("Plain");
    LogCapture log;
    EXPECT_FALSE(CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(plain));
    EXPECT_FALSE(CanvasUpdateRegistry::TryRegisterCanvasElementForGraphicRebuild(plain));
    EXPECT_EQ(log.Count(RazezAraruz::UI::kNotACanvasElementTail), 2u);
    bool raised = false;
    try
    {
        CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(nullptr);
    }
    catch (const scripting::Ra2DizExceptionWrapper&)
    {
        raised = true;
    }
    EXPECT_TRUE(raised);
}

// The registry, its queues, the probe's class and the logged paths, before the first test's memory
// baseline.
class RegistryWarmUp : public WarmUpRun<UITest>
{
protected:
    void Exercise() override
    {
        StageProbe* probe = AddScriptTo<StageProbe>(NewObject("Probe"));
        if (probe == nullptr)
            return;
        probe->Configure('w');
        probe->m_ThrowStages = 1;
        probe->m_QueueGraphicAt = static_cast<std::int32_t>(CanvasUpdateStage::BeforeRender);
        probe->m_ToQueue = probe;
        {
            LogCapture log;
            CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(probe);
            CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(probe);
            UI::CanvasUpdateCanvases();
            CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(probe->get_gameObject());
            CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(probe);
        }
        RazezAraruz::Object::DestroyImmediate(probe->get_gameObject());
        g_EventCount = 0;
    }
};

void RunRegistryWarmUp()
{
    RegistryWarmUp warm;
    warm.Run();
}
const bool g_RegistryWarmUpAdded = enginetests::AddTestWarmUp(&RunRegistryWarmUp);
} // namespace
} // namespace uitests

using RazezAraruz::UI::CanvasElementVirtuals;
using uitests::KeyedElement;
using uitests::StageProbe;

namespace uitests
{
namespace
{
#define SCRIPTING_MEMBERS_DEFINE KeyedElement
#include "Managed/RazezAraruz.UI/Tests/KeyedElement.members.inc"
} // namespace
} // namespace uitests

SCRIPTING_CLASS(KeyedElement, "UIFixture", "KeyedElement", enginetests::kExportTestAssembly)
{
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Tests/KeyedElement.members.inc"
    builder.Implements<RazezAraruz::UI::ICanvasElement>();
}

namespace uitests
{
namespace
{
#define SCRIPTING_MEMBERS_DEFINE StageProbe
#include "Managed/RazezAraruz.UI/Tests/StageProbe.members.inc"
} // namespace
} // namespace uitests

SCRIPTING_CLASS(StageProbe, "UIFixture", "StageProbe", enginetests::kExportTestAssembly)
{
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Tests/StageProbe.members.inc"
    builder.Implements<RazezAraruz::UI::ICanvasElement>();
}
