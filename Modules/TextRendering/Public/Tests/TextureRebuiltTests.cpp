// A rebuilt glyph texture: the request that cleared it empties the text mesh cache and raises the
// managed font class's texture-rebuilt event with the font, once, and a request that fits does
// neither; handlers are added and removed like any event's.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Managed/RazezAraruz.TextRenderingModule/TextRenderingModule.h"
#include "Modules/TextRendering/FontImpl.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/Tests/FontTestFixture.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "ScriptingRuntime/ManagedException.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace texturerebuilttests
{
inline constexpr const char* kAssembly = "TextureRebuiltTests.dll";
// A managed object whose methods serve as delegate targets. Its member list is included three
// times, with a different macro each time: to declare the members here, then to define them, then
// to register them.
struct Listener : scripting::Object
{
    SCRIPTING_OBJECT(Listener, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Modules/TextRendering/Public/Tests/Listener.members.inc"
};

inline void Listener::OnRebuilt(RazezAraruz::Font* font)
{
    ++m_Calls;
    m_Last = font;
    // Each call appends a decimal digit, 1 here and 2 in the other handler, so the number records
    // the sequence: event then own callback gives 0, 1, 12, and the reverse order would give 21.
    m_Order = m_Order * 10 + 1;
}
inline void Listener::OnOwnRebuilt()
{
    ++m_OwnCalls;
    m_Order = m_Order * 10 + 2;
}
} // namespace texturerebuilttests

namespace texturerebuilttests
{
#define SCRIPTING_MEMBERS_DEFINE Listener
#include "Modules/TextRendering/Public/Tests/Listener.members.inc"
} // namespace texturerebuilttests

SCRIPTING_CLASS(texturerebuilttests::Listener, "TextureRebuiltTests", "Listener",
                texturerebuilttests::kAssembly)
{
    using namespace texturerebuilttests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Modules/TextRendering/Public/Tests/Listener.members.inc"
}

namespace
{
// The hook takes a plain function with no context argument, so the count lives at file scope and
// SetUp resets it for each test.
int g_CacheClears = 0;
void CountCacheClear()
{
    ++g_CacheClears;
}

bool Request(Font& font, const char* text, int32_t size)
{
    std::vector<uint16_t> units;
    for (const char* p = text; *p != '\0'; ++p)
        units.push_back(uint16_t(uint8_t(*p)));
    return font.GetImpl().EnsureCharactersInTexture(units.data(), int32_t(units.size()), size, 1.0f, 0,
                                                    nullptr);
}

class TextureRebuiltTest : public DynamicFontTest
{
protected:
    void SetUp() override
    {
        DynamicFontTest::SetUp();
        g_CacheClears = 0;
        // Replaces the cache's clearing with the counter, so these tests see how often a clear is
        // asked for and the hook itself leaves the real cache alone.
        SetTextMeshCacheClear(&CountCacheClear);
    }
    void TearDown() override
    {
        SetTextMeshCacheClear(nullptr);
        DynamicFontTest::TearDown();
    }
};
} // namespace

TEST_F(TextureRebuiltTest, OnlyARequestThatClearedTheTextureEmptiesTheTextMeshCache)
{
    Font* font = MakeTexturedFont("DejaVuSans.ttf", 16);
    // Three small glyphs fit the texture, so nothing is cleared and the count stays 0.
    ASSERT_TRUE(Request(*font, "abc", 16));
    EXPECT_EQ(g_CacheClears, 0);
    // 62 different characters at size 90 outgrow the texture and force a clear. The request must
    // still succeed, and the count of 1 shows the cache was emptied once for the whole request,
    // not once per glyph.
    ASSERT_TRUE(Request(*font, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", 90));
    EXPECT_EQ(g_CacheClears, 1);
    // The nesting count must be back at 0 once the request returns.
    EXPECT_EQ(font->GetImpl().m_RebuildNesting, 0);
}

namespace enginetests
{
namespace
{
// These constants exist for their initialisers, which run during static initialisation and so add
// both assemblies before a test starts. Nothing reads the values, hence maybe_unused.
[[maybe_unused]] const bool g_ModuleLoaded = AddTestAssembly(RazezAraruz::kTextRenderingModuleFileName);
[[maybe_unused]] const bool g_FixtureLoaded = AddMetadataWarmUp(texturerebuilttests::kAssembly);

class ManagedTextureRebuiltTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The exemption covers only the current test, so it is made in SetUp for each one.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
    }
};

TEST_F(ManagedTextureRebuiltTest, TheEventReachesEveryHandlerWithTheFontUntilRemoved)
{
    auto* font = static_cast<Font*>(NewObjectOfType(Font::GetClassRuntimeType()));
    DestroyAtTearDown(font->GetInstanceID());
    auto* managed = static_cast<RazezAraruz::Font*>(ManagedObjectForNative(font));
    auto* listener = static_cast<texturerebuilttests::Listener*>(
        scripting::ObjectNew(texturerebuilttests::Listener::ManagedClass()));
    // The method is looked up by name and argument count, here 1 for the font.
    scripting::MethodRecord* method =
        scripting::ClassGetMethodFromName(texturerebuilttests::Listener::ManagedClass(), "OnRebuilt", 1);
    auto* handler = static_cast<scripting::ActionOf<RazezAraruz::Font*>*>(scripting::DelegateNew(
        scripting::ActionOf<RazezAraruz::Font*>::ManagedClass(), listener, method, nullptr));
    RazezAraruz::Font::add_textureRebuilt(handler);
    // Adding the same handler twice makes it run twice per rebuild, so one notification gives 2
    // calls. Each removal takes out one of the two, so both are needed before the second
    // notification leaves the count at 2.
    RazezAraruz::Font::add_textureRebuilt(handler);
    NotifyTextureRebuilt(*font);
    EXPECT_EQ(listener->m_Calls, 2);
    EXPECT_EQ(listener->m_Last, managed);
    RazezAraruz::Font::remove_textureRebuilt(handler);
    RazezAraruz::Font::remove_textureRebuilt(handler);
    NotifyTextureRebuilt(*font);
    EXPECT_EQ(listener->m_Calls, 2);
}

// The font's own callback runs after the static event; a null font raises only after the event ran.
TEST_F(ManagedTextureRebuiltTest, TheStaticEventRunsBeforeTheFontsOwnCallback)
{
    auto* font = static_cast<Font*>(NewObjectOfType(Font::GetClassRuntimeType()));
    DestroyAtTearDown(font->GetInstanceID());
    auto* managed = static_cast<RazezAraruz::Font*>(ManagedObjectForNative(font));
    auto* listener = static_cast<texturerebuilttests::Listener*>(
        scripting::ObjectNew(texturerebuilttests::Listener::ManagedClass()));
    scripting::ClassRecord* klass = texturerebuilttests::Listener::ManagedClass();
    auto* handler = static_cast<scripting::ActionOf<RazezAraruz::Font*>*>(
        scripting::DelegateNew(scripting::ActionOf<RazezAraruz::Font*>::ManagedClass(), listener,
                               scripting::ClassGetMethodFromName(klass, "OnRebuilt", 1), nullptr));
    auto* own = static_cast<RazezAraruz::TextureRebuildCallback*>(
        scripting::DelegateNew(RazezAraruz::TextureRebuildCallback::ManagedClass(), listener,
                               scripting::ClassGetMethodFromName(klass, "OnOwnRebuilt", 0), nullptr));
    ASSERT_TRUE(handler != nullptr && own != nullptr);

    struct Case
    {
        bool event;
        bool callback;
        std::int32_t order;
    };
    // All four combinations. With both present the order goes 0 * 10 + 1 = 1, then 1 * 10 + 2 =
    // 12; with only the font's callback it is 2, and with neither it stays 0.
    const Case cases[] = {{false, false, 0}, {false, true, 2}, {true, false, 1}, {true, true, 12}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "event " << c.event << " callback " << c.callback);
        listener->m_Order = 0;
        // The callback belongs to this one font, so setting or nulling the field is enough for
        // each case.
        managed->m_TextureRebuildCallback = c.callback ? own : nullptr;
        if (c.event)
            RazezAraruz::Font::add_textureRebuilt(handler);
        RazezAraruz::Font::InvokeTextureRebuilt_Internal(managed);
        // The event is static and outlives the pass, so a handler left on it would also run in the
        // next case and change its order.
        if (c.event)
            RazezAraruz::Font::remove_textureRebuilt(handler);
        EXPECT_EQ(listener->m_Order, c.order);
    }
    // The font's own callback was set in two of the four cases, the second and the fourth.
    EXPECT_EQ(listener->m_OwnCalls, 2);

    // The engine's own rebuild reaches both as well.
    listener->m_Order = 0;
    managed->m_TextureRebuildCallback = own;
    RazezAraruz::Font::add_textureRebuilt(handler);
    NotifyTextureRebuilt(*font);
    EXPECT_EQ(listener->m_Order, 12);

    // Reset because the last check left 12, to which the next event would append a digit and give
    // 121.
    listener->m_Order = 0;
    std::string raised;
    try
    {
        // The handlers run first and receive the null font; reaching for that font's own callback
        // then raises. The managed exception arrives as a C++ wrapper, and its class name is kept
        // so it can be checked after the handler is removed.
        RazezAraruz::Font::InvokeTextureRebuilt_Internal(nullptr);
    }
    catch (const scripting::Ra2DizExceptionWrapper& carrier)
    {
        raised = scripting::ClassGetName(scripting::ObjectGetClass(carrier.Get()));
    }
    // Placed after the catch so that the handler comes off the static event even though the call
    // above raised.
    RazezAraruz::Font::remove_textureRebuilt(handler);
    EXPECT_EQ(raised, "NullReferenceException");
    // An order of 1, not 12, also shows that the font's own callback did not run, although it is
    // still set on the managed font.
    EXPECT_EQ(listener->m_Order, 1) << "the static event ran first, with the null font";
    EXPECT_EQ(listener->m_Last, nullptr);
    // Detaches the delegate, so the font no longer refers to the listener when the fixture
    // destroys it.
    managed->m_TextureRebuildCallback = nullptr;
}
} // namespace
} // namespace enginetests
