// The status-text layout: one line per client stacked from the top in the clients' order and
// measured with the current text's height, a released client's followers moving up, pooled text
// builders, the handler list (never twice, removed, each called once per draw), and the refusals.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.IMGUIModule/Tests/IMGUIManagedTest.h"
#include "Managed/Vevazuraduz/Utilities/ScreenTextLayout.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/WarmUpRun.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
namespace
{
using Vevazuraduz::ScreenTextLayout;

// The host behaviour is a script class of the package: its assembly is loaded as the player loads it.
[[maybe_unused]] const bool g_PackageLoaded = AddTestAssembly(Vevazuraduz::kVevazuraduzFileName);

// A text drawer: counts its calls.
struct TextDrawer : scripting::Object
{
    SCRIPTING_OBJECT(TextDrawer, scripting::Object)
    std::int32_t m_Calls;
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Utilities/Tests/TextDrawer.members.inc"
};
inline void TextDrawer::Draw()
{
    ++m_Calls;
}

class ScreenTextLayoutTest : public IMGUIManagedTest
{
protected:
    void TearDown() override
    {
        for (RazezAraruz::Object* client : m_Clients)
            ScreenTextLayout::ReleaseScreenRect(client);
        IMGUIManagedTest::TearDown();
    }
    // Adds the handler; the script asset the engine made for the host's class when the host was
    // added is the test's to destroy (the host itself goes with its last handler).
    void AddHandler(scripting::Action* handler)
    {
        ScreenTextLayout::AddScreenTextHandler(handler);
        if (Vevazuraduz::ScreenTextHost* host = ScreenTextLayout::Host())
            if (auto* native = static_cast<MonoBehaviour*>(NativePtrFromManagedObject(host)))
                if (native->GetScriptPPtr().GetInstanceID() != 0)
                    DestroyAtTearDown(native->GetScriptPPtr().GetInstanceID());
    }
    RazezAraruz::Object* Client()
    {
        static int s_NativeStandIn = 0;
        auto* object =
            static_cast<RazezAraruz::Object*>(scripting::ObjectNew(RazezAraruz::Object::ManagedClass()));
        object->m_CachedPtr = &s_NativeStandIn;
        m_Clients.push_back(object);
        return object;
    }
    static RazezAraruz::GUIStyle* Style(float width, float height)
    {
        RazezAraruz::GUIStyle* style = RazezAraruz::GUIStyle::New();
        ValuesOf(style).m_FixedWidth = width;
        ValuesOf(style).m_FixedHeight = height;
        return style;
    }
    static scripting::Action* HandlerOf(TextDrawer* drawer)
    {
        scripting::MethodRecord* draw =
            scripting::ClassGetMethodFromName(TextDrawer::ManagedClass(), "Draw", 0);
        return static_cast<scripting::Action*>(
            scripting::DelegateNew(scripting::Action::ManagedClass(), drawer, draw, nullptr));
    }
    std::vector<RazezAraruz::Object*> m_Clients;
};

// One host made and destroyed before the first test: the engine's first-use state for the host's
// script class is then in every test's baseline.
class HostWarmUp : public WarmUpRun<ScreenTextLayoutTest>
{
protected:
    void Exercise() override
    {
        auto* drawer = static_cast<TextDrawer*>(scripting::ObjectNew(TextDrawer::ManagedClass()));
        scripting::Action* draw = HandlerOf(drawer);
        AddHandler(draw);
        Click(5, 5);
        ScreenTextLayout::RemoveScreenTextHandler(draw);
    }
};
[[maybe_unused]] const bool g_HostWarmUp = AddTestWarmUp(
    []
    {
        HostWarmUp warm;
        warm.Run();
    });

TEST_F(ScreenTextLayoutTest, ClientsStackAndMoveUpWhenOneIsReleased)
{
    RazezAraruz::GUIStyle* style = Style(120.0f, 18.0f);
    RazezAraruz::Object* first = Client();
    RazezAraruz::Object* second = Client();
    scripting::String* text = scripting::StringNew("Brain Main Camera: Wide");
    const RazezAraruz::Rect a = ScreenTextLayout::GetScreenRect(first, text, style);
    const RazezAraruz::Rect b = ScreenTextLayout::GetScreenRect(second, text, style);
    EXPECT_EQ(a.m_XMin, 0.0f);
    EXPECT_EQ(a.m_YMin, 0.0f);
    EXPECT_EQ(a.m_Width, 120.0f);
    EXPECT_EQ(a.m_Height, 18.0f);
    EXPECT_EQ(b.m_YMin, 18.0f);
    // Asking again keeps the line; every line is measured with the current text's height.
    EXPECT_EQ(ScreenTextLayout::GetScreenRect(second, text, Style(50.0f, 30.0f)).m_YMin, 30.0f);
    EXPECT_EQ(ScreenTextLayout::ClientCount(), 2);
    ScreenTextLayout::ReleaseScreenRect(first);
    EXPECT_EQ(ScreenTextLayout::GetScreenRect(second, text, style).m_YMin, 0.0f);
    EXPECT_EQ(ScreenTextLayout::ClientCount(), 1);
    // Releasing a client that holds no line changes nothing.
    ScreenTextLayout::ReleaseScreenRect(first);
    EXPECT_EQ(ScreenTextLayout::ClientCount(), 1);
}

TEST_F(ScreenTextLayoutTest, MissingClientOrStyleIsLoggedAndGivesAnEmptyRect)
{
    LogCapture capture;
    const RazezAraruz::Rect noClient =
        ScreenTextLayout::GetScreenRect(nullptr, scripting::StringNew("x"), Style(10.0f, 10.0f));
    const RazezAraruz::Rect noStyle =
        ScreenTextLayout::GetScreenRect(Client(), scripting::StringNew("x"), nullptr);
    for (const RazezAraruz::Rect& r : {noClient, noStyle})
    {
        EXPECT_EQ(r.m_Width, 0.0f);
        EXPECT_EQ(r.m_Height, 0.0f);
    }
    ASSERT_EQ(capture.entries().size(), 2u);
    EXPECT_NE(capture.entries()[0].message.find("no client object"), std::string::npos);
    EXPECT_NE(capture.entries()[1].message.find("no style"), std::string::npos);
    EXPECT_EQ(ScreenTextLayout::ClientCount(), 0);
}

TEST_F(ScreenTextLayoutTest, TextBuildersArePooled)
{
    scripting::StringBuilder* fresh = ScreenTextLayout::TakeTextBuilder();
    ASSERT_NE(fresh, nullptr);
    fresh->Append(scripting::StringNew("left over"));
    ScreenTextLayout::ReturnTextBuilder(fresh);
    ScreenTextLayout::ReturnTextBuilder(nullptr);
    scripting::StringBuilder* again = ScreenTextLayout::TakeTextBuilder();
    EXPECT_EQ(again, fresh);
    EXPECT_EQ(again->GetLength(), 0);
    scripting::StringBuilder* another = ScreenTextLayout::TakeTextBuilder();
    EXPECT_NE(another, fresh);
}

TEST_F(ScreenTextLayoutTest, HandlersAreAddedOnceRemovedAndEachDrawnOncePerPass)
{
    auto* one = static_cast<TextDrawer*>(scripting::ObjectNew(TextDrawer::ManagedClass()));
    auto* two = static_cast<TextDrawer*>(scripting::ObjectNew(TextDrawer::ManagedClass()));
    scripting::Action* drawOne = HandlerOf(one);
    scripting::Action* drawTwo = HandlerOf(two);
    AddHandler(drawOne);
    AddHandler(drawOne);
    AddHandler(drawTwo);
    AddHandler(nullptr);
    EXPECT_EQ(ScreenTextLayout::get_ScreenTextHandlers()->GetCount(), 2);
    ScreenTextLayout::DrawScreenTexts();
    EXPECT_EQ(one->m_Calls, 1);
    EXPECT_EQ(two->m_Calls, 1);
    ScreenTextLayout::RemoveScreenTextHandler(drawOne);
    ScreenTextLayout::DrawScreenTexts();
    EXPECT_EQ(one->m_Calls, 1);
    EXPECT_EQ(two->m_Calls, 2);
    ScreenTextLayout::RemoveScreenTextHandler(drawTwo);
    EXPECT_EQ(ScreenTextLayout::get_ScreenTextHandlers()->GetCount(), 0);
}

TEST_F(ScreenTextLayoutTest, TheFirstHandlerMakesAHiddenHostThatDrawsInEveryGuiPass)
{
    EXPECT_EQ(ScreenTextLayout::Host(), nullptr);
    auto* one = static_cast<TextDrawer*>(scripting::ObjectNew(TextDrawer::ManagedClass()));
    auto* two = static_cast<TextDrawer*>(scripting::ObjectNew(TextDrawer::ManagedClass()));
    scripting::Action* drawOne = HandlerOf(one);
    scripting::Action* drawTwo = HandlerOf(two);
    AddHandler(drawOne);
    Vevazuraduz::ScreenTextHost* host = ScreenTextLayout::Host();
    ASSERT_NE(host, nullptr);
    RazezAraruz::GameObject* hostObject = host->get_gameObject();
    EXPECT_EQ(static_cast<std::int32_t>(hostObject->get_hideFlags()), 61);
    AddHandler(drawTwo);
    EXPECT_EQ(ScreenTextLayout::Host(), host);
    // Real GUI passes: the host's OnGUI calls both drawers once per pass.
    Click(5, 5);
    EXPECT_GT(one->m_Calls, 0);
    EXPECT_EQ(one->m_Calls, two->m_Calls);
    ScreenTextLayout::RemoveScreenTextHandler(drawOne);
    EXPECT_EQ(ScreenTextLayout::Host(), host);
    ScreenTextLayout::RemoveScreenTextHandler(drawTwo);
    EXPECT_EQ(ScreenTextLayout::Host(), nullptr);
    EXPECT_FALSE(RazezAraruz::Object::op_Implicit(hostObject));
    const std::int32_t calls = one->m_Calls;
    Click(5, 5);
    EXPECT_EQ(one->m_Calls, calls);
}
} // namespace

namespace
{
#define SCRIPTING_MEMBERS_DEFINE TextDrawer
#include "Managed/Vevazuraduz/Utilities/Tests/TextDrawer.members.inc"
} // namespace
} // namespace enginetests

SCRIPTING_CLASS(enginetests::TextDrawer, "VevazuraduzFixture", "TextDrawer", enginetests::kExportTestAssembly)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Utilities/Tests/TextDrawer.members.inc"
}
