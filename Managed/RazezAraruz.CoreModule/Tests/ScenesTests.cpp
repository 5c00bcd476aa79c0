// Scenes, resources and the stream helpers through recording natives: Scene equality and hash, the
// LoadScene flags, the checks of GetRootGameObjects, the sceneLoaded event, the generic Resources
// members' conversions and the check order of ManagedStreamHelpers.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCoroutines.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "Managed/RazezAraruz.CoreModule/Tests/RecordingNatives.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/Interop.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/Stream.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace scenestests
{
// Runs the managed scene, resource and stream-helper members against fake natives and checks what
// crosses the boundary in both directions. The fixture registers the fakes and resets the shared
// state; a test then sets the answers in g_Scene or through SetAnswer, calls the managed member,
// and reads back what the fakes noted in g_Loads, g_AskedType and the call counters. Event tests
// bind Listener::OnLoaded into delegates and read g_LoadedCalls, while stream tests pass a
// TestStream that counts how often it was used. Because this state is global, a test relies on
// SetUp having run first and on its own calls being the last ones recorded.
inline constexpr const char* kAssembly = "ScenesTests.dll";
using RazezAraruz::SceneManagement::LoadSceneMode;
using RazezAraruz::SceneManagement::Scene;

// What the sceneLoaded callbacks saw.
struct LoadedCall
{
    std::int32_t handle;
    LoadSceneMode mode;
};
// Filled by Listener::OnLoaded in the order the delegates run, whichever listener was the target,
// and emptied in SetUp.
inline std::vector<LoadedCall> g_LoadedCalls;

// The delegate type that AddSceneLoaded accepts in these tests. Its member list is included three
// times, for the declaration, the definition and the registration, so a member is changed in the
// list and not here.
struct SceneLoadedCallback : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(SceneLoadedCallback, scripting::MulticastDelegate)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/Tests/SceneLoadedCallback.members.inc"
};

// Passes the addresses of its own by-value parameters, so the argument array is good only for the
// duration of this call. The count of 2 must match the array and the parameters of the bound
// method.
inline void SceneLoadedCallback::Invoke(Scene scene, LoadSceneMode mode)
{
    void* arguments[] = {&scene, &mode};
    scripting::DelegateInvoke(this, arguments, 2, nullptr);
}
// Has no members of its own; it exists to be a delegate of the wrong type, which AddSceneLoaded
// must refuse even though it wraps the same OnLoaded method.
struct OtherCallback : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(OtherCallback, scripting::MulticastDelegate)
};
// Target object for the delegates. Its own counter tells two listeners apart, which the shared
// call list cannot do.
struct Listener : scripting::Object
{
    SCRIPTING_OBJECT(Listener, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/Tests/ScenesTestsListener.members.inc"
};

// LoadedDelegate looks this method up by the text "OnLoaded" and two parameters, so a new name or
// parameter count has to be carried over there.
inline void Listener::OnLoaded(Scene scene, LoadSceneMode mode)
{
    ++m_Calls;
    g_LoadedCalls.push_back({scene.m_Handle, mode});
}

// Streams: readable and seekable (ten bytes 0..9), not seekable, not readable; each counts the
// members called on it.
struct TestStream : scripting::Stream
{
    SCRIPTING_OBJECT(TestStream, scripting::Stream)
    std::int32_t m_Touched;
    // Shared by Read and Seek: reading moves it forward and seeking replaces it.
    std::int64_t m_Position;
    bool m_CanRead;
    bool m_CanSeek;
    std::int32_t m_ClaimExtra; // bytes Read claims beyond what it wrote
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/Tests/TestStream.members.inc"
    // Sets only the two capability flags. The counter, position and extra claim are left as
    // ObjectNew gives them, and the tests count on these being zero: a fresh stream must show no
    // touches and read from byte 0.
    static TestStream* New(bool canRead, bool canSeek)
    {
        auto* stream = static_cast<TestStream*>(scripting::ObjectNew(ManagedClass()));
        stream->m_CanRead = canRead;
        stream->m_CanSeek = canSeek;
        return stream;
    }
};

inline bool TestStream::CanRead()
{
    // The comma operator counts the question first and then yields the flag, so even a refused
    // stream shows that it was asked.
    return ++m_Touched, m_CanRead;
}
inline bool TestStream::CanSeek()
{
    return ++m_Touched, m_CanSeek;
}
inline std::int64_t TestStream::Length()
{
    // Must agree with the limit in Read and the end position in Seek, which both use the same ten
    // bytes.
    return ++m_Touched, 10;
}
inline std::int32_t TestStream::Read(scripting::Array* buffer, std::int32_t offset, std::int32_t count)
{
    ++m_Touched;
    std::int32_t read = 0;
    // Stops at the requested count or at the tenth byte, whichever comes first. With offset 2 and
    // count 6 on a fresh stream it writes the values 0 to 5 into elements 2 to 7 and returns 6; at
    // position 10 it writes nothing.
    for (; read < count && m_Position < 10; ++read)
        scripting::ArrayData<std::uint8_t>(buffer)[offset + read] = static_cast<std::uint8_t>(m_Position++);
    // With a nonzero extra the return value no longer matches the bytes written: a count of 4 with
    // an extra of 5 returns 9, which the caller has to notice.
    return read + m_ClaimExtra;
}
inline std::int64_t TestStream::Seek(std::int64_t offset, scripting::SeekOrigin origin)
{
    ++m_Touched;
    // The origin picks the base and the offset is added to it. An offset of -3 from the end gives
    // 10 - 3 = 7; any origin other than End and Current counts from 0.
    m_Position = (origin == scripting::SeekOrigin::End       ? 10
                  : origin == scripting::SeekOrigin::Current ? m_Position
                                                             : 0) +
                 offset;
    return m_Position;
}
} // namespace scenestests

namespace scenestests
{
#define SCRIPTING_MEMBERS_DEFINE SceneLoadedCallback
#include "Managed/RazezAraruz.CoreModule/Tests/SceneLoadedCallback.members.inc"
} // namespace scenestests

// Registration stands outside the namespace, so the using directive in the body lets the shared
// member list name its types unqualified, as it does inside the struct.
SCRIPTING_CLASS(scenestests::SceneLoadedCallback, "ScenesTests", "SceneLoadedCallback",
                scenestests::kAssembly)
{
    using namespace scenestests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/Tests/SceneLoadedCallback.members.inc"
}
SCRIPTING_CLASS(scenestests::OtherCallback, "ScenesTests", "OtherCallback", scenestests::kAssembly) {}
namespace scenestests
{
// Same list as in the struct, now expanded for the definitions; the macro's value names the class
// they belong to.
#define SCRIPTING_MEMBERS_DEFINE Listener
#include "Managed/RazezAraruz.CoreModule/Tests/ScenesTestsListener.members.inc"
} // namespace scenestests

SCRIPTING_CLASS(scenestests::Listener, "ScenesTests", "Listener", scenestests::kAssembly)
{
    using namespace scenestests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/Tests/ScenesTestsListener.members.inc"
}
namespace scenestests
{
#define SCRIPTING_MEMBERS_DEFINE TestStream
#include "Managed/RazezAraruz.CoreModule/Tests/TestStream.members.inc"
} // namespace scenestests

SCRIPTING_CLASS(scenestests::TestStream, "ScenesTests", "TestStream", scenestests::kAssembly)
{
    using scenestests::TestStream;
    using namespace scenestests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/Tests/TestStream.members.inc"
}

namespace
{
using RazezAraruz::GameObject;
using RazezAraruz::ManagedStreamHelpers;
using RazezAraruz::Resources;
using RazezAraruz::TextAsset;
using RazezAraruz::SceneManagement::SceneManager;
using recordingnatives::RaisedClass;
using recordingnatives::Register;
using recordingnatives::Utf8;
using scenestests::LoadSceneMode;
using scenestests::Scene;

// ---- Recording natives (one function per text, shared by every test; tests reset the state) ----

struct SceneState
{
    // The defaults describe a valid, loaded scene without roots, outside play mode. The order of
    // the fields matters, because GetRootGameObjectsChecksTheSceneFirst fills this struct by
    // position.
    bool valid = true;
    bool loaded = true;
    std::int32_t rootCount = 0;
    // Counts calls of the native that fills the list, so a test can tell "not asked" from "asked
    // and got nothing".
    std::int32_t rootCalls = 0;
    bool isPlaying = false;
    // Shows that the fake for get_isPlaying really ran. Without it a test could not tell whether
    // its own isPlaying value was used or another registration answered.
    bool isPlayingReached = false;
};
SceneState g_Scene;

// One record for a load or an unload call. Unloads have no flags to report and store false for
// both.
struct LoadCall
{
    std::string name; // "(null)" for a null name
    std::int32_t index;
    bool additive;
    bool mustComplete;
};
std::vector<LoadCall> g_Loads;

// Ignores the handle, as the fakes below do too, so any Scene value a test builds gets the answer
// set in g_Scene.
bool FakeIsValid(std::int32_t)
{
    return g_Scene.valid;
}
bool FakeIsLoaded(std::int32_t)
{
    return g_Scene.loaded;
}
std::int32_t FakeRootCount(std::int32_t)
{
    return g_Scene.rootCount;
}
// Only appends and never clears, so an entry left in the list by the managed side would show up as
// a count one too high.
void FakeRoots(std::int32_t, scripting::Object* list)
{
    ++g_Scene.rootCalls;
    auto* roots = static_cast<scripting::List<GameObject*>*>(list);
    for (std::int32_t i = 0; i < g_Scene.rootCount; ++i)
        roots->Add(static_cast<GameObject*>(scripting::ObjectNew(GameObject::ManagedClass())));
}
bool FakeIsPlaying()
{
    // Noted before answering, whatever the answer is, since the test needs to know that the
    // question arrived here.
    g_Scene.isPlayingReached = true;
    return g_Scene.isPlaying;
}
// Records the arguments and always answers null, so the tests see both what the overloads pass and
// that a null operation comes back to the caller unchanged.
RazezAraruz::AsyncOperation* FakeLoad(scripting::String* name, std::int32_t index, bool additive,
                                      bool mustComplete)
{
    g_Loads.push_back({name != nullptr ? Utf8(name) : "(null)", index, additive, mustComplete});
    return nullptr; // not in the build list
}
// The native's answer: the scene named "Loaded" (or of build index 2) unloads.
bool FakeUnload(scripting::String* name, std::int32_t index)
{
    const std::string text = name != nullptr ? Utf8(name) : "(null)";
    g_Loads.push_back({text, index, false, false});
    // The index counts only when there is no name: ("Loaded", -1) and (null, 2) answer true, while
    // ("Other", -1) and (null, 5) answer false.
    return text == "Loaded" || (name == nullptr && index == 2);
}

// The answers of the Resources natives, and the type each was asked for.
scripting::GCHandle g_ResourceAnswer = scripting::kInvalidGCHandle;
// Holds the type of the latest request, or null if that request had none. It is not reset between
// tests, so it is meaningful only right after a call.
const scripting::TypeRecord* g_AskedType = nullptr;
// Replaces the answer, freeing the previous handle first so that at most one is held. The object
// is kept through a handle and not a plain global pointer, because it must outlive the garbage
// collections that may happen before a native returns it. Null leaves no handle at all.
void SetAnswer(scripting::Object* answer)
{
    if (g_ResourceAnswer != scripting::kInvalidGCHandle)
        scripting::GCHandleFree(g_ResourceAnswer);
    g_ResourceAnswer =
        answer != nullptr ? scripting::GCHandleNew(answer, false) : scripting::kInvalidGCHandle;
}
// The invalid handle is tested first so that "no answer" comes out as null without a lookup.
scripting::Object* Answer()
{
    return g_ResourceAnswer != scripting::kInvalidGCHandle ? scripting::GCHandleGetTarget(g_ResourceAnswer)
                                                           : nullptr;
}
// Returns whatever was set, without comparing it to the requested type. That lets a test hand a
// GameObject to a TextAsset request and see the managed side's own conversion check.
RazezAraruz::Object* FakeResourcesLoad(scripting::String*, scripting::SystemType* type)
{
    g_AskedType = type != nullptr ? type->m_Handle : nullptr;
    return static_cast<RazezAraruz::Object*>(Answer());
}
scripting::Array* FakeResourcesLoadAll(scripting::String*, scripting::SystemType* type)
{
    g_AskedType = type != nullptr ? type->m_Handle : nullptr;
    return static_cast<scripting::Array*>(Answer());
}
scripting::Array* FakeFindAll(scripting::SystemType* type)
{
    g_AskedType = type != nullptr ? type->m_Handle : nullptr;
    return static_cast<scripting::Array*>(Answer());
}

// Each text carries the class, the method and the parameter types, and is what ties a fake to its
// managed member; a changed signature needs the text and the fake's parameters changed together.
void InstallNatives()
{
    Register("RazezAraruz.SceneManagement.Scene::IsValidInternal(System.Int32)", &FakeIsValid);
    Register("RazezAraruz.SceneManagement.Scene::GetIsLoadedInternal(System.Int32)", &FakeIsLoaded);
    Register("RazezAraruz.SceneManagement.Scene::GetRootCountInternal(System.Int32)", &FakeRootCount);
    Register("RazezAraruz.SceneManagement.Scene::GetRootGameObjectsInternal(System.Int32,System.Object)",
             &FakeRoots);
    Register("RazezAraruz.Application::get_isPlaying()", &FakeIsPlaying);
    Register("RazezAraruz.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal(System.String,"
             "System.Int32,System.Boolean,System.Boolean)",
             &FakeLoad);
    Register(
        "RazezAraruz.SceneManagement.SceneManager::UnloadSceneNameIndexInternal(System.String,System.Int32)",
        &FakeUnload);
    Register("RazezAraruz.Resources::Load(System.String,System.Type)", &FakeResourcesLoad);
    Register("RazezAraruz.Resources::LoadAll(System.String,System.Type)", &FakeResourcesLoadAll);
    Register("RazezAraruz.Resources::FindObjectsOfTypeAll(System.Type)", &FakeFindAll);
}

// Gives each test the same start: fakes registered, records empty, scene state at its defaults and
// no sceneLoaded listeners.
class ScenesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The recording natives keep what they saw in standard containers, and registering a
        // text adds to the process-wide table.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        InstallNatives();
        g_Scene = SceneState{};
        g_Loads.clear();
        scenestests::g_LoadedCalls.clear();
        // The slot is a static of SceneManager and would otherwise carry listeners from one test
        // into the next.
        SceneManager::Statics()->s_SceneLoaded = nullptr;
    }
    void TearDown() override
    {
        // Drops the delegates and the answer's handle, so that neither keeps objects of this test
        // reachable afterwards.
        SceneManager::Statics()->s_SceneLoaded = nullptr;
        SetAnswer(nullptr);
    }
};

// Scene is a value type while Equals takes an object, so the argument has to be boxed with Scene's
// own class for the type comparison to succeed.
scripting::Object* BoxScene(std::int32_t handle)
{
    Scene scene{handle};
    return scripting::ValueBox(scripting::ManagedClassOf<Scene>::Get(), &scene);
}

// The delegate class is a parameter so that the same method and target can be wrapped both in the
// accepted type and in the refused one.
scripting::Delegate* LoadedDelegate(scripting::ClassRecord* delegateClass, scenestests::Listener* target)
{
    scripting::MethodRecord* method =
        scripting::ClassGetMethodFromName(scenestests::Listener::ManagedClass(), "OnLoaded", 2);
    return scripting::DelegateNew(delegateClass, target, method, nullptr);
}

scenestests::Listener* NewListener()
{
    return static_cast<scenestests::Listener*>(scripting::ObjectNew(scenestests::Listener::ManagedClass()));
}

TEST_F(ScenesTest, ScenesWithTheSameHandleAreEqualAndHashAlike)
{
    const Scene a{7};
    EXPECT_TRUE(a.Equals(BoxScene(7)));
    EXPECT_EQ(a.GetHashCode(), Scene{7}.GetHashCode());
    // The hash is the handle itself and not merely equal for equal scenes.
    EXPECT_EQ(a.GetHashCode(), 7);
    EXPECT_FALSE(a.Equals(BoxScene(8)));
    // A boxed Int32 of 7 has the same value as the scene's handle, so only the type check can tell
    // them apart.
    std::int32_t seven = 7;
    EXPECT_FALSE(a.Equals(scripting::ValueBox(scripting::Int32Class(), &seven)))
        << "another type never equals";
    EXPECT_FALSE(a.Equals(nullptr));
    EXPECT_TRUE(Scene::op_Equality(a, Scene{7}));
    EXPECT_TRUE(Scene::op_Inequality(a, Scene{0}));

    // Through the managed method, as the class library's collections call it.
    scripting::MethodRecord* equals =
        scripting::ClassGetMethodFromName(scripting::ManagedClassOf<Scene>::Get(), "Equals", 1);
    ASSERT_NE(equals, nullptr);
    Scene target{7};
    void* arguments[] = {BoxScene(7)};
    // An instance method of a value type is invoked here with the address of a boxed object. The
    // target is a bare Scene, so the pointer is moved back by the box's data offset; adding that
    // offset again lands exactly on the value.
    scripting::Object* result = scripting::RuntimeInvoke(
        equals, reinterpret_cast<unsigned char*>(&target) - scripting::kBoxedDataOffset, arguments, 1,
        nullptr);
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(*static_cast<bool*>(scripting::ObjectUnbox(result)));
}

// The async overloads pass mustComplete as false and the plain ones as true. Loading by name sends
// index -1, loading by index sends a null name.
TEST_F(ScenesTest, TheLoadOverloadsPassTheirFlags)
{
    scripting::String* name = scripting::StringNew("Level");
    EXPECT_EQ(SceneManager::LoadSceneAsync(name), nullptr) << "a scene not in the build list answers nothing";
    EXPECT_EQ(SceneManager::LoadSceneAsync(name, LoadSceneMode::Additive), nullptr);
    // 7 is not a named mode. It must load as non-additive, which shows that only Additive sets the
    // flag and other values do not count as true.
    EXPECT_EQ(SceneManager::LoadSceneAsync(name, static_cast<LoadSceneMode>(7)), nullptr);
    EXPECT_EQ(SceneManager::LoadSceneAsync(4, LoadSceneMode::Additive), nullptr);
    SceneManager::LoadScene(3);
    SceneManager::LoadScene(3, LoadSceneMode::Additive);
    SceneManager::LoadScene(3, static_cast<LoadSceneMode>(2));
    SceneManager::LoadScene(name, LoadSceneMode::Single);
    struct Expected
    {
        const char* name;
        std::int32_t index;
        bool additive;
        bool mustComplete;
    };
    // The rows stand in the order of the eight calls above; a call added or moved there needs its
    // row here.
    const Expected expected[] = {
        {"Level", -1, false, false}, {"Level", -1, true, false}, {"Level", -1, false, false},
        {"(null)", 4, true, false},  {"(null)", 3, false, true}, {"(null)", 3, true, true},
        {"(null)", 3, false, true},  {"Level", -1, false, true},
    };
    // Asserted and not just expected, since the loop below indexes g_Loads by the row number.
    ASSERT_EQ(g_Loads.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        EXPECT_EQ(g_Loads[i].name, expected[i].name) << i;
        EXPECT_EQ(g_Loads[i].index, expected[i].index) << i;
        EXPECT_EQ(g_Loads[i].additive, expected[i].additive) << i;
        EXPECT_EQ(g_Loads[i].mustComplete, expected[i].mustComplete) << i;
    }
}

TEST_F(ScenesTest, TheUnloadOverloadsPassTheNameOrIndexAndTheNativeAnswer)
{
    struct Case
    {
        const char* name; // null: by build index
        std::int32_t index;
        const char* passedName;
        std::int32_t passedIndex;
        bool unloaded;
    };
    // By name the index column is unused and -1 must arrive; by index the name must arrive as
    // null. The last column follows from FakeUnload's rule, so true and false are both seen to
    // pass through.
    const Case cases[] = {
        {"Loaded", 0, "Loaded", -1, true},
        {"Other", 0, "Other", -1, false},
        {nullptr, 2, "(null)", 2, true},
        {nullptr, 5, "(null)", 5, false},
    };
    for (const Case& c : cases)
    {
        // Cleared for each case so that record 0 belongs to this call and the size check proves
        // there was exactly one.
        g_Loads.clear();
        const bool unloaded = c.name != nullptr ? SceneManager::UnloadScene(scripting::StringNew(c.name))
                                                : SceneManager::UnloadScene(c.index);
        EXPECT_EQ(unloaded, c.unloaded) << c.passedName << " " << c.passedIndex;
        ASSERT_EQ(g_Loads.size(), 1u);
        EXPECT_EQ(g_Loads[0].name, c.passedName);
        EXPECT_EQ(g_Loads[0].index, c.passedIndex);
    }
    // Both overloads are members a script finds by name.
    EXPECT_NE(scripting::ClassGetMethodFromName(SceneManager::ManagedClass(), "UnloadScene", 1), nullptr);
    EXPECT_NE(
        scripting::ClassGetMethodFromName(SceneManager::ManagedClass(), "UnloadSceneNameIndexInternal", 2),
        nullptr);
}

TEST_F(ScenesTest, GetRootGameObjectsChecksTheSceneFirst)
{
    struct Case
    {
        bool valid;
        bool loaded;
        bool playing;
        std::int32_t roots;
        const char* raised; // "" for none
    };
    // Validity is checked before loading, and an unloaded scene is refused only outside play mode.
    // The fourth row has no roots, so the native must be spared the call.
    const Case cases[] = {
        {false, true, true, 2, "ArgumentException"},  // invalid
        {true, false, false, 2, "ArgumentException"}, // unloaded, outside play
        {true, false, true, 2, ""},                   // unloaded while playing: asked
        {true, true, false, 0, ""},                   // no roots: not asked
        {true, true, false, 3, ""},
    };
    for (const Case& c : cases)
    {
        // Fresh state per case, filled by position: valid, loaded, root count, zero calls so far,
        // playing, not yet reached.
        g_Scene = SceneState{c.valid, c.loaded, c.roots, 0, c.playing, false};
        // The list starts with capacity 1 and one stale entry, so that both the growth and the
        // clearing can be seen afterwards.
        auto* list = scripting::List<GameObject*>::New(1);
        list->Add(static_cast<GameObject*>(scripting::ObjectNew(GameObject::ManagedClass())));
        const std::string raised = RaisedClass([&] { Scene{5}.GetRootGameObjects(list); });
        // Another suite of this program may own the isPlaying slot (the torture run is one process).
        if (c.valid && !c.loaded && !g_Scene.isPlayingReached)
            continue;
        EXPECT_EQ(raised, c.raised) << c.valid << c.loaded << c.playing;
        // The native is expected to run only when nothing was raised and there are roots: the
        // third row gives one call, the fourth none.
        const bool asked = raised.empty() && c.roots > 0;
        EXPECT_EQ(g_Scene.rootCalls, asked ? 1 : 0) << c.valid << c.loaded << c.playing << c.roots;
        // Holds for the refused scenes too: the first row raises, yet the capacity must be at
        // least 2 and the old entry gone, so both steps come before the validity check.
        EXPECT_GE(list->GetCapacity(), c.roots) << "the capacity is raised first";
        EXPECT_EQ(list->GetCount(), asked ? c.roots : 0) << "the list is cleared in every case";
    }
}

TEST_F(ScenesTest, GetRootGameObjectsOfASceneWithNoRootsIsAnEmptyArray)
{
    g_Scene.rootCount = 0;
    scripting::Array* roots = Scene{3}.GetRootGameObjects();
    ASSERT_NE(roots, nullptr);
    EXPECT_EQ(scripting::ArrayLength(roots), 0u);
    // Even an empty array must have GameObject as its element class, since managed code receives
    // it as a typed array.
    EXPECT_EQ(scripting::ClassGetElementClass(scripting::ObjectGetClass(roots)), GameObject::ManagedClass());
    g_Scene.rootCount = 2;
    roots = Scene{3}.GetRootGameObjects();
    ASSERT_EQ(scripting::ArrayLength(roots), 2u);
    EXPECT_NE(scripting::ArrayData<GameObject*>(roots)[0], nullptr);
    g_Scene.valid = false;
    EXPECT_EQ(RaisedClass([] { Scene{3}.GetRootGameObjects(); }), "ArgumentException");
    // The scene is still invalid here, so the different exception shows that a null list is
    // refused before the scene is examined.
    EXPECT_EQ(RaisedClass([] { Scene{3}.GetRootGameObjects(nullptr); }), "ArgumentNullException");
}

TEST_F(ScenesTest, SceneLoadedCallsItsListenersWithTheSceneAndMode)
{
    scenestests::Listener* first = NewListener();
    scenestests::Listener* second = NewListener();
    scripting::Delegate* a = LoadedDelegate(scenestests::SceneLoadedCallback::ManagedClass(), first);
    scripting::Delegate* b = LoadedDelegate(scenestests::SceneLoadedCallback::ManagedClass(), second);
    SceneManager::Internal_SceneLoaded(Scene{1}, LoadSceneMode::Single);
    EXPECT_TRUE(scenestests::g_LoadedCalls.empty()) << "an empty slot calls nothing";

    SceneManager::AddSceneLoaded(a);
    SceneManager::AddSceneLoaded(b);
    // Adding null must change nothing; the two calls counted below confirm it.
    SceneManager::AddSceneLoaded(nullptr);
    // The engine's way in: the registered entry point with plain 32-bit values.
    scripting::MethodRecord* entry =
        scripting::ClassGetMethodFromName(SceneManager::ManagedClass(), "Internal_SceneLoaded", 2);
    // Plain integers stand in for the Scene and the mode. 12 must arrive as the handle and 1 as
    // Additive, which depends on both types being laid out as a single 32-bit value.
    std::int32_t handle = 12;
    std::int32_t mode = 1;
    void* arguments[] = {&handle, &mode};
    scripting::Exception* exception = nullptr;
    scripting::RuntimeInvoke(entry, nullptr, arguments, 2, &exception);
    EXPECT_EQ(exception, nullptr);
    ASSERT_EQ(scenestests::g_LoadedCalls.size(), 2u);
    EXPECT_EQ(scenestests::g_LoadedCalls[0].handle, 12);
    EXPECT_EQ(scenestests::g_LoadedCalls[0].mode, LoadSceneMode::Additive);
    EXPECT_EQ(first->m_Calls, 1);
    EXPECT_EQ(second->m_Calls, 1);

    // Only the removed listener falls silent: the first stays at 1 while the second goes on to 2.
    SceneManager::RemoveSceneLoaded(a);
    SceneManager::Internal_SceneLoaded(Scene{2}, LoadSceneMode::Single);
    EXPECT_EQ(first->m_Calls, 1);
    EXPECT_EQ(second->m_Calls, 2);

    scripting::Delegate* other = LoadedDelegate(scenestests::OtherCallback::ManagedClass(), first);
    EXPECT_EQ(RaisedClass([&] { SceneManager::AddSceneLoaded(other); }), "InvalidCastException");
    SceneManager::Internal_SceneLoaded(Scene{3}, LoadSceneMode::Single);
    EXPECT_EQ(second->m_Calls, 3) << "a refused callback leaves the slot as it was";
    EXPECT_EQ(first->m_Calls, 1);

    // The other two events have no add operations: empty slots, nothing called, nothing raised.
    EXPECT_EQ(RaisedClass([] { SceneManager::Internal_SceneUnloaded(Scene{3}); }), "");
    EXPECT_EQ(RaisedClass([] { SceneManager::Internal_ActiveSceneChanged(Scene{0}, Scene{3}); }), "");
}

// Adding to the event reads the slot, combines and writes back. If two threads did that without
// coordination one delegate would be lost and the final count would fall short.
TEST_F(ScenesTest, SceneLoadedAddsFromManyThreadsLoseNothing)
{
    constexpr int kThreads = 4;
    constexpr int kAddsEach = 25;
    scenestests::Listener* listener = NewListener();
    const scripting::GCHandle keep = scripting::GCHandleNew(listener, false);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [keep]
            {
                // A thread must be attached to the runtime before it touches managed objects, so
                // this precedes the handle lookup.
                scripting::ThreadAttach(scripting::DomainGet());
                auto* target = static_cast<scenestests::Listener*>(scripting::GCHandleGetTarget(keep));
                for (int i = 0; i < kAddsEach; ++i)
                    SceneManager::AddSceneLoaded(
                        LoadedDelegate(scenestests::SceneLoadedCallback::ManagedClass(), target));
            });
    // All adds must be finished before the event is raised, or the count would depend on timing.
    for (std::thread& thread : threads)
        thread.join();
    SceneManager::Internal_SceneLoaded(Scene{4}, LoadSceneMode::Single);
    // Each add made a separate delegate for the same listener, and equal ones are not merged, so a
    // single raise calls it 4 * 25 = 100 times.
    EXPECT_EQ(listener->m_Calls, kThreads * kAddsEach);
    scripting::GCHandleFree(keep);
}

TEST_F(ScenesTest, GenericLoadConvertsOrRaises)
{
    auto* asset = static_cast<TextAsset*>(scripting::ObjectNew(TextAsset::ManagedClass()));
    SetAnswer(asset);
    EXPECT_EQ(Resources::Load<TextAsset>(scripting::StringNew("a")), asset);
    EXPECT_EQ(g_AskedType, scripting::ClassGetType(TextAsset::ManagedClass())) << "asked for T's type";
    // The native answers with an object of an unrelated class; the generic member must raise and
    // not hand it out as a TextAsset.
    SetAnswer(scripting::ObjectNew(GameObject::ManagedClass()));
    EXPECT_EQ(RaisedClass([] { Resources::Load<TextAsset>(scripting::StringNew("a")); }),
              "InvalidCastException");
    // Null is a valid answer meaning nothing was found, and it must pass the conversion without an
    // exception.
    SetAnswer(nullptr);
    EXPECT_EQ(Resources::Load<TextAsset>(scripting::StringNew("missing")), nullptr);
    EXPECT_EQ(Resources::Load(scripting::StringNew("x")), nullptr);
    // Without a type argument the request goes out for the base Object class.
    EXPECT_EQ(g_AskedType, scripting::ClassGetType(RazezAraruz::Object::ManagedClass()));
}

TEST_F(ScenesTest, GenericArraysAreConvertedElementByElement)
{
    // The source array is typed as the base Object and holds one TextAsset and one null, so the
    // conversion has to deal with both the array's type and an empty element.
    scripting::Array* found = scripting::ArrayNew(RazezAraruz::Object::ManagedClass(), 2, nullptr);
    scripting::ArrayData<scripting::Object*>(found)[0] = scripting::ObjectNew(TextAsset::ManagedClass());
    scripting::ArrayData<scripting::Object*>(found)[1] = nullptr;
    SetAnswer(found);
    scripting::Array* converted = Resources::LoadAll<TextAsset>(scripting::StringNew("dir"));
    ASSERT_NE(converted, nullptr);
    // A new array is needed because the old one's element class is not TextAsset; the elements
    // themselves stay the same objects.
    EXPECT_NE(converted, found);
    EXPECT_EQ(scripting::ClassGetElementClass(scripting::ObjectGetClass(converted)),
              TextAsset::ManagedClass());
    ASSERT_EQ(scripting::ArrayLength(converted), 2u);
    EXPECT_EQ(scripting::ArrayData<scripting::Object*>(converted)[0],
              scripting::ArrayData<scripting::Object*>(found)[0]);
    EXPECT_EQ(scripting::ArrayData<scripting::Object*>(converted)[1], nullptr);

    // Changes the array that is already set as the answer. One element of the wrong class is
    // enough to refuse the whole array.
    scripting::ArrayData<scripting::Object*>(found)[1] = scripting::ObjectNew(GameObject::ManagedClass());
    EXPECT_EQ(RaisedClass([] { Resources::FindObjectsOfTypeAll<TextAsset>(); }), "InvalidCastException");
    EXPECT_EQ(g_AskedType, scripting::ClassGetType(TextAsset::ManagedClass()));
    SetAnswer(nullptr);
    // A null array stays null and does not turn into an empty one.
    EXPECT_EQ(Resources::LoadAll<TextAsset>(scripting::StringNew("none")), nullptr);
}

TEST_F(ScenesTest, ResourceRequestCarriesItsTypeAndHasNoNativeForm)
{
    scripting::ClassRecord* klass = RazezAraruz::ResourceRequest::ManagedClass();
    EXPECT_EQ(scripting::ClassGetParent(klass), RazezAraruz::AsyncOperation::ManagedClass());
    EXPECT_NE(scripting::ClassGetFieldFromName(klass, "m_Type"), nullptr);
    std::string message;
    // Both arguments are null, so the exception shows that the refusal comes before either is
    // used.
    EXPECT_EQ(RaisedClass([] { RazezAraruz::ResourceRequest::ConvertToNative(nullptr, nullptr); }, &message),
              "MarshalDirectiveException");
    EXPECT_EQ(
        message,
        "Cannot marshal field 'm_Type' of type 'ResourceRequest': Reference type field marshaling is not "
        "supported.");
}

// Each helper refuses its arguments in order, before the stream is used: the table gives, for each
// broken argument, the exception and whether the stream was asked anything at all.
TEST_F(ScenesTest, StreamHelpersCheckInOrderBeforeTheStreamIsUsed)
{
    enum class Helper
    {
        Read,
        Seek,
        Length
    };
    struct Case
    {
        Helper helper;
        bool nullResult;
        bool nullStream;
        bool canRead;
        bool canSeek;
        std::int32_t offset;
        std::int32_t count;
        const char* raised;
        bool streamAsked;
    };
    // A null result is refused first, as the second row shows with both pointers null, then a null
    // stream, then a missing capability. Range checks come after the stream was asked for its
    // capabilities, hence the true in their last column. With the 8-byte buffer, 6 + 3 = 9 is too
    // long, offset 9 is past the end even for count 0, and 2 + 6 = 8 just fits.
    const Case cases[] = {
        {Helper::Length, true, false, true, true, 0, 0, "ArgumentException", false},
        {Helper::Seek, true, true, true, true, 0, 0, "ArgumentException", false},
        {Helper::Read, true, false, true, true, 0, 4, "ArgumentException", false},
        {Helper::Length, false, true, true, true, 0, 0, "ArgumentNullException", false},
        {Helper::Length, false, false, false, true, 0, 0, "ArgumentException", true},
        {Helper::Length, false, false, true, false, 0, 0, "ArgumentException", true},
        {Helper::Read, false, false, true, true, -1, 4, "ArgumentOutOfRangeException", true},
        {Helper::Read, false, false, true, true, 0, -1, "ArgumentOutOfRangeException", true},
        {Helper::Read, false, false, true, true, 6, 3, "ArgumentOutOfRangeException", true},
        {Helper::Read, false, false, true, true, 9, 0, "ArgumentOutOfRangeException", true},
        {Helper::Read, false, false, true, true, 2, 6, "", true},
        {Helper::Seek, false, false, true, true, 0, 0, "", true},
        {Helper::Length, false, false, true, true, 0, 0, "", true},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        scenestests::TestStream* stream = scenestests::TestStream::New(c.canRead, c.canSeek);
        scripting::Array* buffer = scripting::ArrayNew(scripting::ByteClass(), 8, nullptr);
        // A value no successful call here produces, so an untouched result can be recognised.
        std::int64_t result = -7;
        void* out = c.nullResult ? nullptr : &result;
        scripting::Object* passed = c.nullStream ? nullptr : stream;
        const std::string raised = RaisedClass(
            [&]
            {
                if (c.helper == Helper::Read)
                    ManagedStreamHelpers::ManagedStreamRead(buffer, c.offset, c.count, passed, out);
                else if (c.helper == Helper::Seek)
                    ManagedStreamHelpers::ManagedStreamSeek(-3, 2, passed, out);
                else
                    ManagedStreamHelpers::ManagedStreamLength(passed, out);
            });
        EXPECT_EQ(raised, c.raised) << "case " << i;
        // The stream object exists even when null is passed in its place, so its counter can be
        // read in every case.
        EXPECT_EQ(stream->m_Touched > 0, c.streamAsked) << "case " << i;
        if (!raised.empty())
        {
            EXPECT_EQ(result, -7) << "case " << i << ": nothing is written";
            // The buffer starts zeroed, and the last element must still be zero after a refusal.
            EXPECT_EQ(scripting::ArrayData<std::uint8_t>(buffer)[7], 0) << "case " << i;
            continue;
        }
        if (c.helper == Helper::Read)
        {
            // Read stores only 32 bits while the variable has 64, so the upper half still carries
            // bits of -7 and has to be masked off.
            EXPECT_EQ(static_cast<std::int32_t>(result & 0xffffffff), 6) << "the int32 count read";
            // Six bytes, 0 to 5, land in elements 2 to 7, so the last element holds 5.
            EXPECT_EQ(scripting::ArrayData<std::uint8_t>(buffer)[7], 5);
        }
        else
            EXPECT_EQ(result, c.helper == Helper::Seek ? 7 : 10) << "case " << i;
    }
}

TEST_F(ScenesTest, StreamHelpersRefuseAStreamThatClaimsTooMuchAndBuffersOfOtherTypes)
{
    scenestests::TestStream* stream = scenestests::TestStream::New(true, true);
    // Read will fill the 4 bytes and claim 9, more than was asked for. The helper must raise and
    // leave the result at -1 instead of passing on a count beyond the buffer.
    stream->m_ClaimExtra = 5;
    scripting::Array* buffer = scripting::ArrayNew(scripting::ByteClass(), 4, nullptr);
    std::int32_t result = -1;
    EXPECT_EQ(RaisedClass([&] { ManagedStreamHelpers::ManagedStreamRead(buffer, 0, 4, stream, &result); }),
              "InvalidOperationException");
    EXPECT_EQ(result, -1);
    // The length and offsets are fine here; only the element type is wrong, so the exception can
    // come from that check alone.
    scripting::Array* ints = scripting::ArrayNew(scripting::Int32Class(), 4, nullptr);
    EXPECT_EQ(RaisedClass([&] { ManagedStreamHelpers::ManagedStreamRead(ints, 0, 4, stream, &result); }),
              "ArgumentException");
    EXPECT_EQ(RaisedClass([&] { ManagedStreamHelpers::ManagedStreamRead(nullptr, 0, 4, stream, &result); }),
              "ArgumentNullException");
    EXPECT_EQ(RaisedClass(
                  [&] {
                      ManagedStreamHelpers::ManagedStreamLength(
                          scripting::ObjectNew(GameObject::ManagedClass()), &result);
                  }),
              "ArgumentException")
        << "an object that is not a stream";
}

TEST_F(ScenesTest, TextAssetMembersWaitForTheirNatives)
{
    auto* asset = static_cast<TextAsset*>(scripting::ObjectNew(TextAsset::ManagedClass()));
    // With the real native registered the call would not fail as expected below, so the test steps
    // aside instead of reporting a false failure.
    if (scripting::InternalCallLookup("RazezAraruz.TextAsset::get_text()") != nullptr)
        GTEST_SKIP() << "the text-asset natives are registered in this program";
    std::string message;
    EXPECT_EQ(RaisedClass([&] { asset->get_text(); }, &message), "MissingMethodException");
    // The message has to name the full text of the missing native, so that whoever reads it knows
    // which registration is needed.
    EXPECT_NE(message.find("RazezAraruz.TextAsset::get_text()"), std::string::npos) << message;
    // Fails the same way as get_text, which shows that ToString depends on a native as well and
    // has no fallback of its own.
    EXPECT_EQ(RaisedClass([&] { asset->ToString(); }), "MissingMethodException") << "ToString is the text";
}
} // namespace
