// A graphic's dirty listeners: told after each of the three marks (the graphic already queued when
// the geometry or material listener runs), once per time added, taken out last occurrence first, and
// not told while the graphic is inactive.

#include <gtest/gtest.h>

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "Managed/RazezAraruz.UI/Core/CanvasUpdateRegistry.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/Tests/GraphicMeshTest.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/WarmUpRun.h"

namespace uitests
{
// Counts the calls of its three methods and whether the watched graphic was queued at each.
struct DirtyCounter : scripting::Object
{
    SCRIPTING_OBJECT(DirtyCounter, scripting::Object)

    std::int32_t m_Layout;
    std::int32_t m_Vertices;
    std::int32_t m_Material;
    std::int32_t m_QueuedWhenTold;
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Tests/DirtyCounter.members.inc"

    void Told(std::int32_t& count)
    {
        ++count;
        m_QueuedWhenTold += RazezAraruz::UI::CanvasUpdateRegistry::IsQueuedForGraphic(m_Watched) ? 1 : 0;
    }
};

inline void DirtyCounter::Layout()
{
    ++m_Layout;
}
inline void DirtyCounter::Vertices()
{
    Told(m_Vertices);
}
inline void DirtyCounter::Material()
{
    Told(m_Material);
}

namespace
{
using RazezAraruz::UI::Graphic;
using RazezAraruz::UI::Image;
using Listener = RazezAraruz::Events::EngineDelegate<>;

class GraphicDirtyListenerTest : public GraphicMeshTest
{
protected:
    static Listener* ListenerOf(DirtyCounter* counter, const char* method)
    {
        scripting::MethodRecord* record =
            scripting::ClassGetMethodFromName(DirtyCounter::ManagedClass(), method, 0);
        EXPECT_NE(record, nullptr) << method;
        return static_cast<Listener*>(
            scripting::DelegateNew(Listener::ManagedClass(), counter, record, nullptr));
    }

    struct Listened
    {
        Image* image;
        DirtyCounter* counter;
        Listener* layout;
        Listener* vertices;
        Listener* material;
    };
    // An image and a counter with a listener for each of its methods.
    Listened NewListened()
    {
        Listened out{};
        out.image = AddScriptTo<Image>(NewDrawnObject("Image", 10, 10));
        out.counter = static_cast<DirtyCounter*>(scripting::ObjectNew(DirtyCounter::ManagedClass()));
        if (out.image == nullptr || out.counter == nullptr)
        {
            ADD_FAILURE() << "no image or no counter";
            return Listened{};
        }
        out.counter->m_Watched = out.image;
        out.layout = ListenerOf(out.counter, "Layout");
        out.vertices = ListenerOf(out.counter, "Vertices");
        out.material = ListenerOf(out.counter, "Material");
        return out;
    }
};

// The class descriptions and delegate classes are made once, on first use, before the tests count
// allocations.
class DirtyListenerWarmUp : public enginetests::WarmUpRun<GraphicDirtyListenerTest>
{
protected:
    void Exercise() override
    {
        Listened listened = NewListened();
        if (listened.image == nullptr)
            return;
        listened.image->AddVerticesDirtyListener(listened.vertices);
        listened.image->AddVerticesDirtyListener(listened.vertices);
        listened.image->SetAllDirty();
        listened.image->RemoveVerticesDirtyListener(listened.vertices);
        listened.image->RemoveVerticesDirtyListener(listened.vertices);
        FrameWithCanvasUpdate();
    }
};

void RunDirtyListenerWarmUp()
{
    DirtyListenerWarmUp warm;
    warm.Run();
}
const bool g_DirtyListenerWarmUpAdded = enginetests::AddTestWarmUp(&RunDirtyListenerWarmUp);

TEST_F(GraphicDirtyListenerTest, EachMarkTellsItsListenersOncePerAdd)
{
    Listened listened = NewListened();
    Image* image = listened.image;
    ASSERT_NE(image, nullptr);
    DirtyCounter* counter = listened.counter;
    Listener *layout = listened.layout, *vertices = listened.vertices, *material = listened.material;
    FrameWithCanvasUpdate();
    image->AddLayoutDirtyListener(layout);
    image->AddVerticesDirtyListener(vertices);
    image->AddVerticesDirtyListener(vertices);
    image->AddMaterialDirtyListener(material);

    image->SetAllDirty();
    EXPECT_EQ(counter->m_Layout, 1);
    EXPECT_EQ(counter->m_Vertices, 2);
    EXPECT_EQ(counter->m_Material, 1);
    // The geometry and material listeners ran after the graphic was queued.
    EXPECT_EQ(counter->m_QueuedWhenTold, 3);
    FrameWithCanvasUpdate();

    // One removal takes out one of the two; a second leaves none.
    image->RemoveVerticesDirtyListener(vertices);
    image->SetVerticesDirty();
    EXPECT_EQ(counter->m_Vertices, 3);
    image->RemoveVerticesDirtyListener(vertices);
    EXPECT_EQ(image->m_VerticesDirtyListeners, nullptr);
    image->SetVerticesDirty();
    EXPECT_EQ(counter->m_Vertices, 3);
    // Removing a listener that is not there changes nothing.
    image->RemoveLayoutDirtyListener(vertices);
    image->SetLayoutDirty();
    EXPECT_EQ(counter->m_Layout, 2);

    // An inactive graphic marks nothing and tells nobody.
    image->set_enabled(false);
    const std::int32_t layoutBefore = counter->m_Layout, materialBefore = counter->m_Material;
    image->SetAllDirty();
    EXPECT_EQ(counter->m_Layout, layoutBefore);
    EXPECT_EQ(counter->m_Material, materialBefore);
}
} // namespace
} // namespace uitests

namespace uitests
{
#define SCRIPTING_MEMBERS_DEFINE DirtyCounter
#include "Managed/RazezAraruz.UI/Tests/DirtyCounter.members.inc"
} // namespace uitests

SCRIPTING_CLASS(uitests::DirtyCounter, "UIFixture", "DirtyCounter", enginetests::kExportTestAssembly)
{
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Tests/DirtyCounter.members.inc"
}
