// Native plug-in interfaces: the registry (built-ins, first registration wins, finds during adds), the
// graphics interface (renderer type, device-event callbacks, event IDs), the profiler-callbacks
// interface over the marker registry, and the rendering-extension dispatch, queries and keyword set.
#include "Runtime/GfxDevice/PluginInterfaces.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Profiler/ProfilerMarkerRegistry.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Tests/LogCapture.h"

namespace
{
// The table outlives a single test: what one test adds can still be found by later ones in the
// same process. The tests therefore work with separate GUIDs.
PluginInterfaceTable& Table()
{
    return *GetPluginInterfaces();
}

// The table returns void*, so the GUID alone ties the pointer to its type. The GUID and the cast
// have to be changed together.
GraphicsPluginInterface& Graphics()
{
    return *static_cast<GraphicsPluginInterface*>(Table().FindInterface(&kGraphicsPluginInterfaceGuid));
}

ProfilerCallbacksPluginInterface& ProfilerCallbacks()
{
    return *static_cast<ProfilerCallbacksPluginInterface*>(
        Table().FindInterface(&kProfilerCallbacksPluginInterfaceGuid));
}

// Installs a marker registry for the test and always uninstalls it.
class ProfilerCallbacksTest : public ::testing::Test
{
protected:
    void SetUp() override { SetProfilerMarkerRegistry(&registry); }
    // Runs before the fixture and its registry member are destroyed, so the global pointer does
    // not outlive the registry. It also restores the state that WithoutAProfilerEveryFunctionFails
    // asserts at its start.
    void TearDown() override { SetProfilerMarkerRegistry(nullptr); }
    ProfilerMarkerRegistry registry;
};

// Records what one registration receives. The callbacks are static so that they fit a plain
// function pointer, and they find their object again through the user pointer, which must stay
// alive while registered.
struct Received
{
    std::vector<uint16_t> categories;
    std::vector<uint32_t> colors;
    std::vector<const char*> names;
    std::vector<const ProfilerMarker*> markers;
    int frames = 0;
    static void Category(const PluginProfilerCategoryDesc* d, void* user)
    {
        auto* self = static_cast<Received*>(user);
        self->categories.push_back(d->id);
        self->colors.push_back(d->color);
        // Keeps the pointer and not the text, so the name has to stay valid until the test
        // compares it.
        self->names.push_back(d->name);
        EXPECT_EQ(d->flags, 0);
    }
    static void Marker(const void* marker, void* user)
    {
        static_cast<Received*>(user)->markers.push_back(static_cast<const ProfilerMarker*>(marker));
    }
    static void Frame(void* user) { ++static_cast<Received*>(user)->frames; }
};

int g_DeviceEvents[2] = {};
void CountDeviceEvent(int eventType)
{
    // The mask keeps the index within the two slots: even event types count in slot 0 and odd ones
    // in slot 1.
    ++g_DeviceEvents[eventType & 1];
}

// The state is static because the query functions get nothing but an int and have no user pointer
// to reach an object with.
struct QueryPlugin
{
    static inline int calls = 0;
    static inline std::vector<int> events;
    // The comma operator counts the call first and then yields the answer.
    static bool No(int) { return ++calls, false; }
    static bool Yes(int) { return ++calls, true; }
    // The recorded number tells who was called and with what: 100 or 200 for the function, plus
    // the event, plus 1000 if EventB got data. Event 6 with data gives 106 and 1206.
    static void EventA(int event, void*) { events.push_back(100 + event); }
    static void EventB(int event, void* data)
    {
        events.push_back(200 + event + (data != nullptr ? 1000 : 0));
    }
};

class RenderingExtTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The plug-in lists are global, so they are cleared before each test as well as after it.
        ClearRenderingExtPlugins();
        QueryPlugin::calls = 0;
        QueryPlugin::events.clear();
    }
    void TearDown() override
    {
        ClearRenderingExtPlugins();
        SetShaderKeywordIndexLookup(nullptr);
        // Swapping with an empty vector also gives the memory back, which clear() need not do.
        std::vector<int>().swap(QueryPlugin::events);
    }
};
} // namespace

TEST(PluginInterfaceRegistry, BuiltInsFoundByBothFormsAndUnknownIsNull)
{
    // The numeric halves and the named GUID constant must lead to the same object, so this also
    // pins the values plug-ins look up.
    void* graphics = Table().FindInterfaceByHalves(0x7CBA0A9CA4DDB544ull, 0x8C5AD4926EB17B11ull);
    ASSERT_NE(graphics, nullptr);
    EXPECT_EQ(Table().FindInterface(&kGraphicsPluginInterfaceGuid), graphics);
    void* profiler = Table().FindInterfaceByHalves(0x572FDB38CE3C4B1Full, 0xA6071A9A7C4F52D8ull);
    ASSERT_NE(profiler, nullptr);
    EXPECT_NE(profiler, graphics);
    // Both halves have to match; a right high half with a wrong low half finds nothing, and
    // neither does the reverse.
    EXPECT_EQ(Table().FindInterfaceByHalves(0x7CBA0A9CA4DDB544ull, 0), nullptr);
    EXPECT_EQ(Table().FindInterfaceByHalves(0, 0x8C5AD4926EB17B11ull), nullptr);
    EXPECT_EQ(Table().FindInterface(nullptr), nullptr);
}

TEST(PluginInterfaceRegistry, TheFirstRegistrationStays)
{
    int p = 0, q = 0;
    const PluginInterfaceGuid g{0x1111, 0x2222};
    Table().AddInterface(&g, &p);
    Table().AddInterface(&g, &q);
    // Both ways of adding share one set of keys, so a registration by halves cannot replace one
    // made by GUID.
    Table().AddInterfaceByHalves(0x1111, 0x2222, &q);
    EXPECT_EQ(Table().FindInterface(&g), &p);
    // A built-in cannot be replaced either.
    void* graphics = Table().FindInterface(&kGraphicsPluginInterfaceGuid);
    Table().AddInterface(&kGraphicsPluginInterfaceGuid, &q);
    EXPECT_EQ(Table().FindInterface(&kGraphicsPluginInterfaceGuid), graphics);
}

TEST(PluginInterfaceRegistry, FindsDuringAddsSeeEveryInterfaceOnceAdded)
{
    constexpr uint64_t kAdds = 2000;
    // Static because the table still holds these addresses after the test has returned.
    static int targets[kAdds];
    std::atomic<bool> done{false};
    // The reader thread only counts mismatches, and the main thread checks the total after the
    // join.
    std::atomic<int> wrong{0};
    std::thread reader(
        [&]
        {
            void* graphics = Table().FindInterface(&kGraphicsPluginInterfaceGuid);
            while (!done.load())
            {
                if (Table().FindInterface(&kGraphicsPluginInterfaceGuid) != graphics)
                    ++wrong;
                // Entry 7 may be absent or complete. Null is right before its add and &targets[7]
                // after it, while another pointer would mean that a half-written entry was seen.
                void* found = Table().FindInterfaceByHalves(0xABCD0000, 7);
                if (found != nullptr && found != &targets[7])
                    ++wrong;
            }
        });
    for (uint64_t i = 0; i < kAdds; ++i)
        Table().AddInterfaceByHalves(0xABCD0000, i, &targets[i]);
    // Set only after the last add, so the reader can keep looking things up while the table grows.
    done = true;
    reader.join();
    EXPECT_EQ(wrong.load(), 0);
    for (uint64_t i = 0; i < kAdds; ++i)
        ASSERT_EQ(Table().FindInterfaceByHalves(0xABCD0000, i), &targets[i]) << i;
}

TEST(GraphicsPluginInterfaceTest, RendererTypeAndEventIds)
{
    // The renderer type and the ID counter are global, so the exact numbers below hold only after
    // a reset. The test resets them again at its end for those that follow.
    ResetGraphicsPluginStateForTests();
    EXPECT_EQ(Graphics().GetRendererType(), 4);
    SetPluginRendererType(GfxDeviceRenderer::OpenGLES20);
    EXPECT_EQ(Graphics().GetRendererType(), 8);
    // The result is the counter after the addition: it stands at 9 after the reset, then goes to
    // 14 and 19. Asking for 0 adds nothing and returns 19 again.
    EXPECT_EQ(Graphics().ReservePluginEventIds(5), 14);
    EXPECT_EQ(Graphics().ReservePluginEventIds(5), 19);
    EXPECT_EQ(Graphics().ReservePluginEventIds(0), 19);
    LogCapture capture;
    EXPECT_EQ(Graphics().ReservePluginEventIds(-3), -1);
    EXPECT_EQ(capture.Count("must not be negative"), 1u);
    // 0x7FFFFFF0 is 2147483632, and adding 19 gives 2147483651, which is above the int limit of
    // 2147483647.
    EXPECT_EQ(Graphics().ReservePluginEventIds(0x7FFFFFF0), -1); // would pass INT_MAX
    EXPECT_EQ(capture.Count("no plug-in event IDs are left"), 1u);
    // 19 + 1 = 20 shows that neither refused request moved the counter.
    EXPECT_EQ(Graphics().ReservePluginEventIds(1), 20);
    ResetGraphicsPluginStateForTests();
}

TEST(GraphicsPluginInterfaceTest, DeviceEventCallbacksJoinTheEngineArray)
{
    CallbackArray& array = GlobalCallbacksGet()[kGlobalCallbackGraphicsDeviceEvent];
    // The array belongs to the engine and may already hold callbacks, so the test compares with
    // this count and not with fixed numbers.
    const size_t before = array.Count();
    g_DeviceEvents[0] = g_DeviceEvents[1] = 0;
    Graphics().AddDeviceEventCallback(&CountDeviceEvent);
    Graphics().AddDeviceEventCallback(nullptr); // ignored
    EXPECT_EQ(array.Count(), before + 1);
    // Invoking the engine's own array reaches the plug-in callback, so there is no separate list
    // for plug-ins.
    array.InvokeAllWith(int32_t(0));
    array.InvokeAllWith(int32_t(1));
    EXPECT_EQ(g_DeviceEvents[0], 1);
    EXPECT_EQ(g_DeviceEvents[1], 1);
    Graphics().RemoveDeviceEventCallback(&CountDeviceEvent);
    EXPECT_EQ(array.Count(), before);
    array.InvokeAllWith(int32_t(0));
    EXPECT_EQ(g_DeviceEvents[0], 1);
    // A full array refuses with the engine's message.
    LogCapture capture;
    // The same function is added again and again. Duplicates are not merged, so each add takes a
    // slot until the array is full.
    while (array.Count() < kMaxCallback)
        Graphics().AddDeviceEventCallback(&CountDeviceEvent);
    Graphics().AddDeviceEventCallback(&CountDeviceEvent);
    EXPECT_EQ(capture.Count("Callback registration failed. Increase kMaxCallback."), 1u);
    // Takes the duplicates out until the count is back at its starting value, so later tests find
    // free slots.
    while (array.Count() > before)
        Graphics().RemoveDeviceEventCallback(&CountDeviceEvent);
}

TEST(ProfilerCallbacksInterface, WithoutAProfilerEveryFunctionFails)
{
    // The -1 results below depend on no registry being installed, so the test stops here if one
    // was left behind.
    ASSERT_EQ(GetProfilerMarkerRegistry(), nullptr);
    Received r;
    ProfilerCallbacksPluginInterface& p = ProfilerCallbacks();
    EXPECT_EQ(p.AddCategoryCreatedCallback(&Received::Category, &r), -1);
    EXPECT_EQ(p.RemoveCategoryCreatedCallback(&Received::Category, &r), -1);
    EXPECT_EQ(p.AddMarkerCreatedCallback(&Received::Marker, &r), -1);
    EXPECT_EQ(p.RemoveMarkerCreatedCallback(&Received::Marker, &r), -1);
    EXPECT_EQ(p.AddFrameCallback(&Received::Frame, &r), -1);
    EXPECT_EQ(p.RemoveFrameCallback(&Received::Frame, &r), -1);
    // The null function arguments make no difference here, as -1 is the answer for valid callbacks
    // too.
    EXPECT_EQ(p.AddMarkerEventCallback(nullptr, nullptr, &r), -1);
    EXPECT_EQ(p.AddNamedRecordCallback(nullptr, &r), -1);
    EXPECT_TRUE(r.categories.empty());
}

TEST_F(ProfilerCallbacksTest, CategoryCallbacksGetEveryCategoryAndAFifthIsRefused)
{
    ProfilerCallbacksPluginInterface& p = ProfilerCallbacks();
    Received r[5];
    // Each add reports the existing categories to the new callback at once, which is why r[0] is
    // full although the test creates no category.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(p.AddCategoryCreatedCallback(&Received::Category, &r[i]), 0) << i;
    EXPECT_EQ(p.AddCategoryCreatedCallback(&Received::Category, &r[4]), -1);
    // A refused callback must not have been given the categories either.
    EXPECT_TRUE(r[4].categories.empty());
    ASSERT_EQ(r[0].categories.size(), size_t(kProfilerCategoryCount));
    for (uint16_t c = 0; c < kProfilerCategoryCount; ++c)
    {
        // Categories arrive in ascending ID order, without gaps or repeats.
        EXPECT_EQ(r[0].categories[c], c);
        EXPECT_EQ(r[0].colors[c], GetCategoryInfo(c)->colour);
        EXPECT_STREQ(r[0].names[c], GetCategoryName(c));
    }
    EXPECT_EQ(p.RemoveCategoryCreatedCallback(&Received::Category, &r[1]), 0);
    EXPECT_EQ(p.RemoveCategoryCreatedCallback(&Received::Category, &r[1]), 0); // nothing matched: still 0
    // The removal freed a slot, so the callback refused before now fits and gets the full list of
    // categories.
    EXPECT_EQ(p.AddCategoryCreatedCallback(&Received::Category, &r[4]), 0);
    EXPECT_EQ(r[4].categories.size(), size_t(kProfilerCategoryCount));
    // r[1] is left out because it was removed above. The pointers lead to local objects, so none
    // may stay registered when the test returns.
    for (Received* each : {&r[0], &r[2], &r[3], &r[4]})
        EXPECT_EQ(p.RemoveCategoryCreatedCallback(&Received::Category, each), 0);
    EXPECT_EQ(p.AddCategoryCreatedCallback(&Received::Category, &r[1]), 0);
    EXPECT_EQ(p.RemoveCategoryCreatedCallback(&Received::Category, &r[1]), 0);
}

TEST_F(ProfilerCallbacksTest, MarkerCallbacksKeepTheirOwnUserDataAfterARemoval)
{
    ProfilerCallbacksPluginInterface& p = ProfilerCallbacks();
    Received r[5];
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(p.AddMarkerCreatedCallback(&Received::Marker, &r[i]), 0);
    EXPECT_EQ(p.AddMarkerCreatedCallback(&Received::Marker, &r[4]), -1);
    // Takes out an entry from the middle. If the remaining functions and user pointers were
    // shifted differently, the markers below would arrive at the wrong object.
    ASSERT_EQ(p.RemoveMarkerCreatedCallback(&Received::Marker, &r[1]), 0);
    ASSERT_EQ(p.AddMarkerCreatedCallback(&Received::Marker, &r[4]), 0);
    // Static, so the marker's address stays valid for as long as the registry may refer to it.
    static ProfilerMarker marker;
    marker.name = "Plugin.Test";
    marker.category = 1;
    ASSERT_GT(registry.RegisterMarker(marker, false, false), 0);
    for (int i : {0, 2, 3, 4})
    {
        // One registration means one call for each callback, including r[4], which was added after
        // the removal.
        ASSERT_EQ(r[i].markers.size(), 1u) << i;
        EXPECT_EQ(r[i].markers[0], &marker);
    }
    EXPECT_TRUE(r[1].markers.empty());
    for (int i : {0, 2, 3, 4})
        EXPECT_EQ(p.RemoveMarkerCreatedCallback(&Received::Marker, &r[i]), 0);
}

TEST_F(ProfilerCallbacksTest, FrameCallbacksAndTheRefusedKinds)
{
    ProfilerCallbacksPluginInterface& p = ProfilerCallbacks();
    Received r;
    ASSERT_EQ(p.AddFrameCallback(&Received::Frame, &r), 0);
    registry.NotifyFrame();
    registry.NotifyFrame();
    EXPECT_EQ(r.frames, 2);
    EXPECT_EQ(p.RemoveFrameCallback(&Received::Frame, &r), 0);
    // Removing a frame callback that is not there returns -1, whereas the same call for category
    // callbacks returns 0.
    EXPECT_EQ(p.RemoveFrameCallback(&Received::Frame, &r), -1);
    registry.NotifyFrame();
    EXPECT_EQ(r.frames, 2);
    // No per-marker event hooks and no statistics module here.
    EXPECT_EQ(p.AddMarkerEventCallback(&r, nullptr, &r), -1);
    EXPECT_EQ(p.RemoveMarkerEventCallback(nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(p.AddNamedRecordCallback(nullptr, &r), -1);
    EXPECT_EQ(p.RemoveNamedRecordCallback(nullptr, &r), -1);
}

TEST_F(RenderingExtTest, QueriesOverTheEventList)
{
    // With an empty list every mode answers false, even NoneAnswersTrue, although no plug-in has
    // said yes.
    for (PluginQueryMode mode :
         {PluginQueryMode::NoneAnswersTrue, PluginQueryMode::AnyAnswersTrue, PluginQueryMode::CallAll})
        EXPECT_FALSE(QueryPlugins(8, mode));
    AddRenderingExtEventEntry({nullptr, nullptr, &QueryPlugin::No});
    // Now one plug-in was asked and declined, which makes this mode true.
    EXPECT_TRUE(QueryPlugins(8, PluginQueryMode::NoneAnswersTrue));
    EXPECT_FALSE(QueryPlugins(8, PluginQueryMode::AnyAnswersTrue));
    AddRenderingExtEventEntry({nullptr, nullptr, &QueryPlugin::Yes});
    AddRenderingExtEventEntry({nullptr, nullptr, &QueryPlugin::No});
    AddRenderingExtEventEntry({nullptr, nullptr, nullptr});
    // The list now holds No, Yes, No and an entry without a query function. Each query should
    // therefore count three calls, giving totals of 3, 6 and 9.
    QueryPlugin::calls = 0;
    EXPECT_FALSE(QueryPlugins(4, PluginQueryMode::NoneAnswersTrue));
    EXPECT_EQ(QueryPlugin::calls, 3); // every query function, not up to the first true
    EXPECT_TRUE(QueryPlugins(4, PluginQueryMode::AnyAnswersTrue));
    EXPECT_EQ(QueryPlugin::calls, 6);
    // CallAll answers false although Yes returned true; the mode serves only to call each
    // function.
    EXPECT_FALSE(QueryPlugins(32, PluginQueryMode::CallAll));
    EXPECT_EQ(QueryPlugin::calls, 9);
    // A mode outside the enumeration answers false.
    EXPECT_FALSE(QueryPlugins(32, PluginQueryMode(7)));
}

TEST_F(RenderingExtTest, EventsDirectlyAndThroughTheDevice)
{
    int data = 0;
    SendPluginEvent(3, &data); // empty list: nothing
    EXPECT_TRUE(QueryPlugin::events.empty());
    AddRenderingExtEventEntry({nullptr, &QueryPlugin::EventA, nullptr});
    AddRenderingExtEventEntry({nullptr, nullptr, &QueryPlugin::No});
    AddRenderingExtEventEntry({nullptr, &QueryPlugin::EventB, nullptr});
    SendPluginEvent(3, nullptr);
    // Events go out in the order of registration, and the entry without an event function is
    // skipped. EventB adds no 1000 because the data is null.
    EXPECT_EQ(QueryPlugin::events, (std::vector<int>{103, 203}));
    QueryPlugin::events.clear();
    IssuePluginEventsThroughDevice(&data); // no device: nothing
    EXPECT_TRUE(QueryPlugin::events.empty());
    GfxDeviceNull device;
    SetGfxDevice(&device);
    IssuePluginEventsThroughDevice(&data);
    // The device is a local object, so the global pointer is cleared before it goes out of scope.
    SetGfxDevice(nullptr);
    // The device's data callback runs each function with its plug-in data event (6).
    EXPECT_EQ(QueryPlugin::events, (std::vector<int>{106, 1206}));
}

TEST_F(RenderingExtTest, MaskBits)
{
    EXPECT_FALSE(AnyPluginHasPrimaryBit(0));
    // 0x5 sets primary bits 0 and 2, and 0x80000000 sets secondary bit 31. Bit 8 comes only from
    // the second entry, so the case for 8 shows that all entries are searched.
    AddRenderingExtMaskEntry({nullptr, nullptr, 0x5u, 0x80000000u});
    AddRenderingExtMaskEntry({nullptr, nullptr, 0x100u, 0});
    const struct
    {
        // Bits 32 and 200 lie outside the 32-bit masks and must answer false; shifting a 32-bit
        // value that far would be undefined.
        uint8_t bit;
        bool primary;
        bool secondary;
    } cases[] = {{0, true, false},  {1, false, false},  {2, true, false},   {8, true, false},
                 {31, false, true}, {32, false, false}, {200, false, false}};
    for (const auto& c : cases)
    {
        // The cast prints the bit as a number, since a uint8_t would be streamed as a character.
        EXPECT_EQ(AnyPluginHasPrimaryBit(c.bit), c.primary) << int(c.bit);
        EXPECT_EQ(AnyPluginHasSecondaryBit(c.bit), c.secondary) << int(c.bit);
    }
}

TEST_F(RenderingExtTest, ReservedKeywords)
{
    DurezShaderCompilerExtPluginConfigure& configure = GetShaderCompilerExtPluginConfigure();
    configure.AddReservedKeyword(nullptr);
    EXPECT_EQ(CountKeywordBits(configure.GetReservedKeywords()), 0);
    LogCapture capture;
    // No index lookup is installed yet, so the name cannot be turned into a bit and the call only
    // logs.
    configure.AddReservedKeyword("WITHOUT_REGISTRY");
    EXPECT_EQ(capture.Count("cannot be reserved"), 1u);
    SetShaderKeywordIndexLookup(
        [](const char* k) {
            // The first letter picks the index: 3 for A, 255 for B, 40 for C and 300 for
            // everything else.
            return k[0] == 'A' ? 3 : k[0] == 'B' ? 255 : k[0] == 'C' ? 40 : 300;
        });
    configure.AddReservedKeyword("A");
    configure.AddReservedKeyword("B");
    configure.AddReservedKeyword("OUTSIDE"); // index 300: refused, nothing written
    EXPECT_EQ(capture.Count("cannot be reserved"), 2u);
    // The word is index / 32 and the bit is index % 32. Index 3 gives word 0, bit 3, or 0x8; index
    // 255 gives word 7, bit 31, or 0x80000000.
    EXPECT_EQ(configure.GetReservedKeywords().words[0], 0x8u);
    EXPECT_EQ(configure.GetReservedKeywords().words[7], 0x80000000u);
    EXPECT_EQ(CountKeywordBits(configure.GetReservedKeywords()), 2);
    ShaderKeywordSet set;
    set.words[1] = 1u << 8; // keyword 40
    EXPECT_FALSE(IsKeywordSetReserved(set));
    // 40 is 32 + 8, the very bit already in the set, so the same set now counts as reserved.
    configure.AddReservedKeyword("C");
    EXPECT_TRUE(IsKeywordSetReserved(set));
    set.words[1] = 0;
    // Bit 31 is the reserved index 255, while bit 0 is index 224, which nobody reserved. One
    // shared bit is enough for the set to count as reserved.
    set.words[7] = 0x80000001u;
    EXPECT_TRUE(IsKeywordSetReserved(set));
    EXPECT_EQ(CountKeywordBits(set), 2);
    configure.AddPrimaryMask(0x3);
    configure.AddPrimaryMask(0x8);
    configure.AddSecondaryMask(0x10);
    // Masks accumulate: 0x3 | 0x8 = 0xB. The secondary mask is kept apart and holds only its own
    // 0x10.
    EXPECT_EQ(configure.GetPrimaryMask(), 0xBu);
    EXPECT_EQ(configure.GetSecondaryMask(), 0x10u);
}
