// The managed playable layer over real graphs: the graph, handle and output members reach the engine
// through their internal calls, bad handles and ports raise the managed exceptions before any node
// is touched, the typed wraps check their kinds, and script behaviours are attached, copied and
// called back with the engine's frame record.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSerialization.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/Playables/PlayableExtensions.h"
#include "Managed/RazezAraruz.CoreModule/Playables/PlayableHandles.h"
#include "Managed/RazezAraruz.CoreModule/Playables/ScriptPlayables.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/AsyncResult.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Cloneable.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/VirtualTables.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace mp = RazezAraruz::Playables;

namespace enginetests::playables
{
// Every callback of a recording behaviour, as "<label> <callback>" lines.
std::vector<std::string>& Calls()
{
    // One list for the whole process, shared by each recorder in a test and kept between tests.
    // SetUp therefore empties it, and a test that wants only the later callbacks must clear it
    // again once its graph is built.
    static std::vector<std::string> calls;
    return calls;
}

// Logs each callback it overrides through Add. Its label is still 0 while ScriptPlayable::Create
// runs, so the creation callback is logged as "0 OnPlayableCreate" whatever label a test gives it
// afterwards.
struct Recorder : mp::PlayableBehaviour
{
    // The member table included below is read three times in this file: here to declare the
    // members, after the types to define them, and in the SCRIPTING_CLASS body to register them. A
    // member added to the table is picked up by all three, but its hand-written body still belongs
    // here.
    SCRIPTING_OBJECT(Recorder, mp::PlayableBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Export/Tests/PlayableRecorder.members.inc"

    void Add(const char* what)
    {
        // The label is read at the moment of the call, so relabelling a behaviour changes only
        // later lines: label 2 and "ProcessFrame" give "2 ProcessFrame".
        Calls().push_back(std::to_string(label) + " " + what);
    }
};
inline void Recorder::OnGraphStart(mp::Playable)
{
    Add("OnGraphStart");
}
inline void Recorder::OnGraphStop(mp::Playable)
{
    Add("OnGraphStop");
}
inline void Recorder::OnPlayableCreate(mp::Playable)
{
    Add("OnPlayableCreate");
}
inline void Recorder::OnPlayableDestroy(mp::Playable)
{
    Add("OnPlayableDestroy");
}
inline void Recorder::OnBehaviourPlay(mp::Playable, mp::FrameData)
{
    Add("OnBehaviourPlay");
}
inline void Recorder::OnBehaviourPause(mp::Playable, mp::FrameData)
{
    Add("OnBehaviourPause");
}
inline void Recorder::ProcessFrame(mp::Playable playable, mp::FrameData data, scripting::Object*)
{
    // The base body first, as an override may.
    mp::PlayableBehaviour::ProcessFrame(playable, data, nullptr);
    // Kept at the record's own precision, so a test can compare it with the exact delta it gave to
    // Evaluate. Both the root and its input store theirs, which shows that each behaviour received
    // the record.
    lastDelta = data.m_DeltaTime;
    Add("ProcessFrame");
}
// A subclass without callbacks of its own: the engine finds its base's.
struct DerivedRecorder : Recorder
{
    // It has no member table and registers with an empty body, so the lines it adds to Calls() can
    // only come from the callbacks registered on Recorder.
    SCRIPTING_OBJECT(DerivedRecorder, Recorder)
};
// A sibling of Recorder that shares only PlayableBehaviour with it. Wrapping or reading a Recorder
// node as this type must therefore raise InvalidCastException, while a null handle still passes
// its wrap.
struct Unrelated : mp::PlayableBehaviour
{
    SCRIPTING_OBJECT(Unrelated, mp::PlayableBehaviour)
};

// Not a behaviour, but copies itself (counting the copies).
struct Sketch : scripting::Object
{
    SCRIPTING_OBJECT(Sketch, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Export/Tests/PlayableSketch.members.inc"
};
// The memberwise copy carries the old count over and the increment then marks it as made here: a
// template with copies 4 yields 5. A plain shallow copy would leave 4, so the count tells the two
// ways of copying apart. The source itself is not changed.
inline scripting::Object* Sketch::Clone()
{
    auto* copy = static_cast<Sketch*>(scripting::ObjectMemberwiseClone(this));
    copy->copies = copies + 1;
    return copy;
}
// An output maker for the delegate tests: records the name it was asked for.
struct OutputMaker : scripting::Object
{
    SCRIPTING_OBJECT(OutputMaker, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Export/Tests/PlayableOutputMaker.members.inc"
};
// Keeps the very string object it was given, so the test can check by pointer that the delegate
// passed its argument through. The script output converts to the plain PlayableOutput that the
// delegate's signature returns.
inline mp::PlayableOutput OutputMaker::Make(mp::PlayableGraph graph, scripting::String* name)
{
    lastName = name;
    return mp::ScriptPlayableOutput::Create(graph, name);
}
// Raises before any output is made, so the graph's output count must stay as it was. The message
// is compared word for word by the test of EndInvoke.
inline mp::PlayableOutput OutputMaker::Refuse(mp::PlayableGraph, scripting::String*)
{
    scripting::RaiseByName(scripting::CorlibImage(), "System", "InvalidOperationException", "no output");
}
// Target of the AsyncCallback delegate. The argument it stores is the asynchronous result itself,
// which the test compares with what BeginInvoke returned.
inline void OutputMaker::Complete(scripting::Object* result)
{
    completed = result;
}

// A behaviour that is an engine object.
struct AssetBehaviour : RazezAraruz::ScriptableObject
{
    // It derives from ScriptableObject and not from PlayableBehaviour, which sends ScriptPlayable
    // down the engine-object path: CreateInstance for a new behaviour and instantiation for a
    // template, where a Recorder is simply allocated or cloned.
    SCRIPTING_OBJECT(AssetBehaviour, RazezAraruz::ScriptableObject)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Export/Tests/PlayableAssetBehaviour.members.inc"
};

// An asset that overrides only CreatePlayable.
struct PlainAsset : mp::PlayableAsset
{
    // Duration and outputs are left to PlayableAsset, so reading them on this class shows the
    // base's defaults: positive infinity and the shared empty array.
    SCRIPTING_OBJECT(PlainAsset, mp::PlayableAsset)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Export/Tests/PlayablePlainAsset.members.inc"
};
// The two inputs are the mark by which tests recognise that this override ran. The game object is
// ignored, so callers may pass null for it.
inline mp::Playable PlainAsset::CreatePlayableBody(mp::PlayableGraph graph, RazezAraruz::GameObject*)
{
    return mp::Playable::Create(graph, 2);
}

// A resolver answering one id with one object.
struct Table : scripting::Object
{
    SCRIPTING_OBJECT(Table, scripting::Object)
    std::int32_t id;
    // Typed as the base Object on purpose of the tests: the table can then answer with a Transform
    // where the reference asks for a GameObject.
    RazezAraruz::Object* value;
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Export/Tests/PlayableTable.members.inc"
};
// The flag reports only whether the id is known, not whether the value has the type the caller
// wants. With id 42, a request for 42 gives true and the value even if that is of another type; a
// request for 7 gives false and null, and the caller falls back to its default.
inline RazezAraruz::Object* Table::GetReferenceValue(RazezAraruz::PropertyName name, bool& valid)
{
    valid = name.id == id;
    return valid ? value : nullptr;
}

// The second reading of the tables. SCRIPTING_MEMBERS_DEFINE carries the name of the class whose
// members are being defined, so each define must be paired with that class's own table.
#define SCRIPTING_MEMBERS_DEFINE Recorder
#include "Runtime/Export/Tests/PlayableRecorder.members.inc"
#define SCRIPTING_MEMBERS_DEFINE AssetBehaviour
#include "Runtime/Export/Tests/PlayableAssetBehaviour.members.inc"
#define SCRIPTING_MEMBERS_DEFINE Sketch
#include "Runtime/Export/Tests/PlayableSketch.members.inc"
#define SCRIPTING_MEMBERS_DEFINE OutputMaker
#include "Runtime/Export/Tests/PlayableOutputMaker.members.inc"
#define SCRIPTING_MEMBERS_DEFINE PlainAsset
#include "Runtime/Export/Tests/PlayablePlainAsset.members.inc"
#define SCRIPTING_MEMBERS_DEFINE Table
#include "Runtime/Export/Tests/PlayableTable.members.inc"
} // namespace enginetests::playables

using enginetests::playables::AssetBehaviour;
using enginetests::playables::DerivedRecorder;
using enginetests::playables::OutputMaker;
using enginetests::playables::PlainAsset;
using enginetests::playables::Recorder;
using enginetests::playables::Sketch;
using enginetests::playables::Table;
using enginetests::playables::Unrelated;

// Registration stands at global scope and so uses qualified names. The namespace and name given
// here are what the runtime reports, as in the "ExportTests.Recorder" of the log line that one
// test looks for; changing them breaks that check.
SCRIPTING_CLASS(enginetests::playables::Recorder, "ExportTests", "Recorder",
                enginetests::kExportTestAssembly){
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Export/Tests/PlayableRecorder.members.inc"
} SCRIPTING_CLASS(enginetests::playables::DerivedRecorder, "ExportTests", "DerivedRecorder",
                  enginetests::kExportTestAssembly)
{
}
SCRIPTING_CLASS(enginetests::playables::AssetBehaviour, "ExportTests", "AssetBehaviour",
                enginetests::kExportTestAssembly){
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Export/Tests/PlayableAssetBehaviour.members.inc"
} SCRIPTING_CLASS(enginetests::playables::Unrelated, "ExportTests", "Unrelated",
                  enginetests::kExportTestAssembly)
{
}
SCRIPTING_CLASS(enginetests::playables::Sketch, "ExportTests", "Sketch", enginetests::kExportTestAssembly)
{
    // Sketch derives from scripting::Object alone, so the runtime learns of the interface only
    // from this call. Without it the copy of a template could not go through Sketch::Clone.
    builder.Implements<scripting::ICloneable>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Export/Tests/PlayableSketch.members.inc"
}
SCRIPTING_CLASS(enginetests::playables::OutputMaker, "ExportTests", "OutputMaker",
                enginetests::kExportTestAssembly){
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Export/Tests/PlayableOutputMaker.members.inc"
} SCRIPTING_CLASS(enginetests::playables::PlainAsset, "ExportTests", "PlainAsset",
                  enginetests::kExportTestAssembly){
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Export/Tests/PlayablePlainAsset.members.inc"
} SCRIPTING_CLASS(enginetests::playables::Table, "ExportTests", "Table", enginetests::kExportTestAssembly)
{
    // As with Sketch, the C++ base says nothing about the interface, so it is declared here.
    // ExposedReference::Resolve reaches GetReferenceValue through it.
    builder.Implements<RazezAraruz::IExposedPropertyTable>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Export/Tests/PlayableTable.members.inc"
}

namespace enginetests
{
namespace
{
using playables::Calls;

// Gives each test a fresh graph named "managed" in a scripting domain without the full engine.
// Tests act on the graph through the managed members and use Native() and Node() to look at the
// same objects from the engine's side.
class PlayableManaged : public DomainTest
{
protected:
    // The base fixture must run first, because the string and the graph made at the end are
    // already managed calls.
    void SetUp() override
    {
        DomainTest::SetUp();
        // Class records, internal-call resolutions and the callback cache stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        // The log is static and may still hold lines of an earlier test in the same process.
        Calls().clear();
        graph = mp::PlayableGraph::Create(scripting::StringNew("managed"));
    }
    void TearDown() override
    {
        // The director goes before the domain, the reverse of the order in which SetUp brought
        // them up. Tests leave the fixture's graph alive, and its script playables hold managed
        // behaviours that need the domain.
        DestroyDirectorManager();
        DomainTest::TearDown();
    }
    // std::bit_cast compiles only when both handle types are trivially copyable and of equal size,
    // so a change to one layout stops the build here. It checks no field order, however; the
    // pointer and version must stay in the same places in both.
    PlayableGraph* Native() const { return std::bit_cast<HPlayableGraph>(graph).Resolve(); }
    static Playable* Node(mp::PlayableHandle handle) { return std::bit_cast<HPlayable>(handle).Resolve(); }
    // A handle whose node is gone (destroyed and freed).
    mp::PlayableHandle StaleHandle()
    {
        // Two steps are needed: DestroyPlayable takes the node out of use and
        // DestroyPendingPlayables then frees it. The returned copy keeps its old pointer and
        // version, which is what makes it stale: not equal to the null handle, yet not valid.
        mp::PlayableHandle handle = graph.CreatePlayableHandle();
        Native()->DestroyPlayable(std::bit_cast<HPlayable>(handle));
        Native()->DestroyPendingPlayables();
        return handle;
    }

    // Zeroed until SetUp fills it, so it must not be used in a constructor of a derived fixture.
    mp::PlayableGraph graph{};
};

// One row of the tables below: an action and the managed exception it should end in. Rows with an
// empty class name must finish without raising, and their lambdas often hold checks of their own.
struct RaiseCase
{
    const char* what;
    // The lambdas capture the test's locals by reference, so a row has to be run inside the test
    // body that built it.
    std::function<void()> call;
    const char* exceptionClass; // "" for none
    const char* message;        // null: not compared
};

// CatchManaged runs the action and hands back the exception, or null when none was raised; the
// class name of null is the empty string, so one comparison covers both kinds of row. The message
// is read only when there is an exception, which keeps a missing one from being followed by a null
// access. Nothing here is fatal, so the remaining rows still run.
void CheckRaises(const RaiseCase& c)
{
    ScriptingExceptionPtr exception = CatchManaged(c.call);
    EXPECT_EQ(ExceptionClassName(exception), c.exceptionClass) << c.what;
    if (c.message != nullptr && exception != nullptr)
    {
        EXPECT_EQ(ExceptionMessage(exception), c.message) << c.what;
    }
}

// ScriptPlayable`1's table is read inside the template, so it makes no row records: a closed instance
// registers its field and every row's method, in the table's order, static and private as the rows say.
// (0x7: the member-access bits of a method's flags.)
TEST_F(PlayableManaged, AScriptPlayableInstanceRegistersItsTableRowsInOrder)
{
    scripting::ClassRecord* klass = scripting::ManagedClassOf<mp::ScriptPlayable<Recorder>>::Get();
    ASSERT_NE(klass, nullptr);
    scripting::FieldRecord* handle = scripting::ClassGetFieldFromName(klass, "m_Handle");
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->m_Flags & scripting::kFieldStatic, 0);
    struct Case
    {
        const char* name;
        std::size_t parameters;
        bool isStatic;
        bool isPrivate;
    };
    // Compared with the registered methods by index, so the order here has to follow the table's.
    // Names alone would not do: Create appears twice and only the parameter count, 2 or 3, tells
    // which overload is which.
    const Case cases[] = {
        {".ctor", 1, true, false},
        {"get_Null", 0, true, false},
        {"Create", 2, true, false},
        {"Create", 3, true, false},
        {"CreateHandle", 3, true, true},
        {"CreateScriptInstance", 0, true, true},
        {"CloneScriptInstance", 1, true, true},
        {"GetHandle", 0, false, false},
        {"GetBehaviour", 0, false, false},
        {"op_Implicit", 1, true, false},
        {"op_Explicit", 1, true, false},
        {"Equals", 1, false, false},
    };
    // Fatal, because the loop indexes both lists by the same number and a shorter method list
    // would be read past its end.
    ASSERT_EQ(klass->m_Methods.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        const scripting::MethodRecord& method = *klass->m_Methods[i];
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(method.m_Name, cases[i].name);
        EXPECT_EQ(method.m_Parameters.size(), cases[i].parameters);
        EXPECT_EQ((method.m_Flags & scripting::kMethodStatic) != 0, cases[i].isStatic);
        // The access level is one number stored in the low three bits and not a set of separate
        // flags, so it is masked and compared whole. Testing for a single bit could match other
        // access levels too.
        EXPECT_EQ((method.m_Flags & 0x7) == scripting::kMethodPrivate, cases[i].isPrivate);
    }
}

TEST_F(PlayableManaged, HandlesCompareByBothWordsWithoutAskingTheEngine)
{
    const mp::PlayableHandle null = mp::PlayableHandle::get_Null();
    EXPECT_TRUE(mp::PlayableHandle::op_Equality(null, mp::PlayableHandle::get_Null()));
    // The null handle is a null pointer with version 0xFFFFFFFF, and the hash xors the two: 0 ^
    // 0xFFFFFFFF is 0xFFFFFFFF. GetHashCode returns a signed number, -1 here, hence the cast
    // before comparing.
    EXPECT_EQ(static_cast<std::uint32_t>(mp::PlayableHandle{null}.GetHashCode()), 0xFFFFFFFFu);
    EXPECT_EQ(null.m_Pointer, nullptr);
    EXPECT_EQ(null.m_Version, 0xFFFFFFFFu);

    mp::PlayableHandle live = graph.CreatePlayableHandle();
    mp::PlayableHandle sameWords = live;
    // An output handle with exactly the same pointer and version as the playable handle. When it
    // is boxed and compared below the answer must still be false, which proves that EqualsObject
    // looks at the type and not just at the two words.
    const mp::PlayableOutputHandle outputWords{live.m_Pointer, live.m_Version};
    EXPECT_TRUE(live.Equals(sameWords));
    EXPECT_TRUE(
        live.EqualsObject(scripting::ValueBox(scripting::ManagedClassOf<mp::PlayableHandle>::Get(), &live)));
    EXPECT_FALSE(live.EqualsObject(
        scripting::ValueBox(scripting::ManagedClassOf<mp::PlayableOutputHandle>::Get(), &outputWords)));
    EXPECT_FALSE(live.EqualsObject(nullptr));
    // The hash uses the low 32 bits of the address, so the upper half of a 64-bit pointer is
    // dropped. A pointer ending in 0x10000020 with version 0xB would give 0x1000002B.
    EXPECT_EQ(static_cast<std::uint32_t>(live.GetHashCode()),
              static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(live.m_Pointer)) ^ live.m_Version);

    // A kept copy still equals itself after its node is gone, and the next node at that address
    // has another version.
    Native()->DestroyPlayable(std::bit_cast<HPlayable>(live));
    // From here on the words of the handle are unchanged but its node is gone. Equals reads only
    // the words and stays true, while IsValid asks about the node and turns false.
    Native()->DestroyPendingPlayables();
    EXPECT_TRUE(live.Equals(sameWords));
    EXPECT_FALSE(live.IsValid());
    const mp::PlayableHandle next = graph.CreatePlayableHandle();
    // The allocator may or may not reuse the freed address, so neither word can be checked alone.
    // The test passes if either differs and fails only when a new node would be mistaken for the
    // old one.
    EXPECT_FALSE(next.m_Pointer == live.m_Pointer && next.m_Version == live.m_Version);
}

// Most values are written through the managed member and read back from the native node, or the
// other way round, so a managed member that only remembered its own value would be caught. Steps
// build on one another: the connection must exist before the roots and the weights are checked.
TEST_F(PlayableManaged, GraphAndHandleMembersReachTheRealGraph)
{
    ASSERT_TRUE(graph.IsValid());
    EXPECT_FALSE(graph.IsPlaying());
    EXPECT_EQ(graph.GetResolver(), nullptr);
    mp::Playable mixer = mp::Playable::Create(graph, 3);
    mp::Playable input = mp::Playable::Create(graph);
    EXPECT_EQ(graph.GetPlayableCount(), 2);
    EXPECT_EQ(mp::PlayableExtensions::GetInputCount(mixer), 3);
    EXPECT_EQ(Node(mixer.GetHandle())->GetInputCount(), 3);
    EXPECT_TRUE(mixer.IsPlayableOfType<mp::Playable>());

    // Links output 0 of the source to input 1 of the mixer. Input 0 is left empty on purpose, so
    // the following lines can tell a connected port from an open one.
    EXPECT_TRUE(graph.Connect(input, 0, mixer, 1));
    EXPECT_TRUE(mp::PlayableExtensions::GetInput(mixer, 1).Equals(input));
    EXPECT_FALSE(mp::PlayableExtensions::IsValid(mp::PlayableExtensions::GetInput(mixer, 0)));
    // Once connected, the source no longer counts as a root, so one of the two playables is left.
    // Indices 1 and -1 are both outside the list and give an invalid playable without raising.
    EXPECT_EQ(graph.GetRootPlayableCount(), 1);
    EXPECT_TRUE(graph.GetRootPlayable(0).Equals(mixer));
    EXPECT_FALSE(mp::PlayableExtensions::IsValid(graph.GetRootPlayable(1)));
    EXPECT_FALSE(mp::PlayableExtensions::IsValid(graph.GetRootPlayable(-1)));

    mp::PlayableExtensions::SetInputWeight(mixer, 1, 0.25f);
    EXPECT_FLOAT_EQ(mp::PlayableExtensions::GetInputWeight(mixer, 1), 0.25f);
    // This overload takes the connected playable in place of a port and has to find the port
    // itself. The source sits on port 1, so the new weight must turn up there when the native node
    // is asked.
    mp::PlayableExtensions::SetInputWeight(mixer, input, 0.75f);
    EXPECT_FLOAT_EQ(Node(mixer.GetHandle())->GetInputWeight(1), 0.75f);
    // Out of range by index through the engine: -1, no change.
    EXPECT_FLOAT_EQ(mixer.GetHandle().GetInputWeightFromIndex(7), -1.0f);

    mp::PlayableExtensions::SetTime(input, 2.5);
    mp::PlayableExtensions::SetSpeed(input, 2.0);
    mp::PlayableExtensions::SetDuration(input, 4.0);
    EXPECT_DOUBLE_EQ(mp::PlayableExtensions::GetTime(input), 2.5);
    EXPECT_DOUBLE_EQ(Node(input.GetHandle())->GetSpeed(), 2.0);
    EXPECT_DOUBLE_EQ(mp::PlayableExtensions::GetDuration(input), 4.0);
    // SetTime was called once and the graph has not been evaluated, so the time is 2.5 while the
    // previous time is still the initial 0.
    EXPECT_DOUBLE_EQ(mp::PlayableExtensions::GetPreviousTime(input), 0.0);
    // The three states depend on this order. A pending delay shows as Delayed, Pause then takes
    // precedence over it, and Play leads to Playing and not back to Delayed.
    mp::PlayableExtensions::SetDelay(input, 1.0);
    EXPECT_EQ(mp::PlayableExtensions::GetPlayState(input), mp::PlayState::Delayed);
    mp::PlayableExtensions::Pause(input);
    EXPECT_EQ(mp::PlayableExtensions::GetPlayState(input), mp::PlayState::Paused);
    mp::PlayableExtensions::Play(input);
    EXPECT_EQ(mp::PlayableExtensions::GetPlayState(input), mp::PlayState::Playing);
    mp::PlayableExtensions::SetPropagateSetTime(mixer, true);
    EXPECT_NE(Node(mixer.GetHandle())->GetFlags() & kPlayablePropagateSetTime, 0u);
    mp::PlayableExtensions::SetTraversalMode(mixer, mp::PlayableTraversalMode::Passthrough);
    EXPECT_TRUE(Node(mixer.GetHandle())->IsPassthrough());
    // The graph handle obtained from a node has to match in both words. The same pointer with
    // another version would name a graph that no longer exists.
    const mp::PlayableGraph owner = mp::PlayableExtensions::GetGraph(input);
    EXPECT_EQ(owner.m_Pointer, graph.m_Pointer);
    EXPECT_EQ(owner.m_Version, graph.m_Version);

    graph.Play();
    EXPECT_TRUE(graph.IsPlaying());
    graph.Stop();
    EXPECT_FALSE(graph.IsPlaying());
}

// Runs one table of calls against a live node, a stale one, the null handle, a null graph and a
// destroyed graph. The kinds of failure are kept apart: null handles and null graphs raise their
// own exception types, while stale ones raise ArgumentException.
TEST_F(PlayableManaged, BadHandlesCountsAndPortsRaiseBeforeTheEngineChangesAnything)
{
    mp::Playable mixer = mp::Playable::Create(graph, 2);
    mp::PlayableHandle handle = mixer.GetHandle();
    mp::PlayableHandle stale = StaleHandle();
    mp::PlayableHandle null = mp::PlayableHandle::get_Null();
    mp::PlayableGraph nullGraph{nullptr, 0xFFFFFFFFu};
    // The output handle is taken while the graph still lives, because it is needed as a handle
    // that outlives its graph. Destroy alone is not enough for the cases below; the director has
    // to apply its commands before the graph and its output are gone.
    mp::PlayableGraph doomed = mp::PlayableGraph::Create(scripting::StringNew("doomed"));
    mp::PlayableOutputHandle doomedOutput = mp::ScriptPlayableOutput::Create(doomed, nullptr).GetHandle();
    doomed.Destroy();
    DirectorManager::Get().ApplyCommands();
    const char* kInvalid = "The Playable is invalid. It has either been Disposed or was never created.";

    // The mixer has two inputs, so 2 is the first index out of range, and 1048577 is the first
    // count above the limit of 1048576. The accepted index in the middle writes 0.5 to input 1,
    // which the checks after the loop rely on. Allowing -1 is tried on the stale handle, which
    // shows that this answer comes before the handle is validated.
    const RaiseCase cases[] = {
        {"time of a stale handle", [&] { stale.GetTime(); }, "System.ArgumentException", kInvalid},
        {"set time of a stale handle", [&] { stale.SetTime(1.0); }, "System.ArgumentException", kInvalid},
        {"input count of the null handle", [&] { null.GetInputCount(); }, "System.ArgumentNullException",
         nullptr},
        {"validity of a stale handle", [&] { EXPECT_FALSE(stale.IsValid()); }, "", nullptr},
        {"validity of the null handle", [&] { EXPECT_FALSE(null.IsValid()); }, "", nullptr},
        {"a null graph", [&] { nullGraph.GetPlayableCount(); }, "System.NullReferenceException",
         "The PlayableGraph is null."},
        {"a destroyed graph", [&] { doomed.CreatePlayableHandle(); }, "System.ArgumentException",
         "The PlayableGraph is invalid. It has either been Disposed or was never created."},
        {"validity of a destroyed graph", [&] { EXPECT_FALSE(doomed.IsValid()); }, "", nullptr},
        {"an output freed with its graph", [&] { doomedOutput.SetWeight(0.5f); }, "System.ArgumentException",
         "The PlayableOutput is invalid. It has either been Disposed or was never created."},
        {"weight at -1", [&] { handle.SetInputWeight(-1, 0.5f); }, "System.IndexOutOfRangeException",
         nullptr},
        {"weight at the count", [&] { handle.SetInputWeight(2, 0.5f); }, "System.IndexOutOfRangeException",
         "inputIndex 2 is greater than the number of available inputs (2)."},
        {"weight read at the count", [&] { handle.GetInputWeight(2); }, "System.IndexOutOfRangeException",
         nullptr},
        {"-1 accepted when asked", [&] { EXPECT_TRUE(stale.CheckInputBounds(-1, true)); }, "", nullptr},
        {"a valid index", [&] { EXPECT_TRUE(handle.SetInputWeight(1, 0.5f)); }, "", nullptr},
        {"too many inputs", [&] { handle.SetInputCount(1048577); }, "System.ArgumentException",
         "Playable Input Count cannot exceed 1048576."},
        {"a negative count", [&] { handle.SetInputCount(-1); }, "System.ArgumentException",
         "Playable Input Count cannot be a negative number."},
        {"a weight by a stale input", [&] { handle.SetInputWeight(stale, 0.5f); }, "System.ArgumentException",
         kInvalid},
        {"connect a stale source", [&] { graph.ConnectInternal(stale, 0, handle, 0); },
         "System.ArgumentException", kInvalid},
        {"create on a stale handle", [&] { mp::Playable::Create(doomed, 1); }, "System.ArgumentException",
         nullptr},
    };
    for (const RaiseCase& c : cases)
        CheckRaises(c);
    // Nothing changed on the live node.
    EXPECT_EQ(handle.GetInputCount(), 2);
    // The 0.5 comes from the one accepted write in the table. The refused calls at -1 and 2 and
    // the refused counts must not have touched it.
    EXPECT_FLOAT_EQ(handle.GetInputWeight(1), 0.5f);
    // New inputs start at weight 0.
    EXPECT_FLOAT_EQ(handle.GetInputWeight(0), 0.0f);
}

// These refusals do not raise. Connect returns false and logs, and setting an output's source only
// logs, so the captured log is the evidence for the reason.
TEST_F(PlayableManaged, ConnectionsAcrossGraphsAndLockedInputsAreRefused)
{
    LogCapture log;
    mp::PlayableGraph other = mp::PlayableGraph::Create(scripting::StringNew("other"));
    mp::Playable local = mp::Playable::Create(graph, 1);
    mp::Playable foreign = mp::Playable::Create(other);
    EXPECT_FALSE(graph.Connect(foreign, 0, local, 0));
    EXPECT_TRUE(log.Contains("Cannot connect playables of another PlayableGraph."));
    // The lock is set only after the first refusal, so that one can have no cause but the foreign
    // graph. The next attempt uses a source from the same graph, which leaves the lock as the only
    // reason to refuse.
    Node(local.GetHandle())->SetLocks(kPlayableInputsLocked);
    mp::Playable source = mp::Playable::Create(graph);
    EXPECT_FALSE(graph.Connect(source, 0, local, 0));
    EXPECT_TRUE(log.Contains("Cannot change inputs on playables where canChangeInputs is false."));

    // An output's source must be of its own graph; the null playable clears it.
    mp::ScriptPlayableOutput output = mp::ScriptPlayableOutput::Create(graph, scripting::StringNew("out"));
    // There is no return value to check, so the refusal is seen in the log and in the source
    // remaining unset. A valid source is assigned next, so that clearing it with Null has
    // something to remove.
    mp::PlayableOutputExtensions::SetSourcePlayable(output, foreign);
    EXPECT_TRUE(log.Contains("a playable of another PlayableGraph"));
    EXPECT_FALSE(mp::PlayableExtensions::IsValid(mp::PlayableOutputExtensions::GetSourcePlayable(output)));
    mp::PlayableOutputExtensions::SetSourcePlayable(output, local);
    EXPECT_TRUE(mp::PlayableOutputExtensions::GetSourcePlayable(output).Equals(local));
    mp::PlayableOutputExtensions::SetSourcePlayable(output, mp::Playable::Null);
    EXPECT_FALSE(mp::PlayableExtensions::IsValid(mp::PlayableOutputExtensions::GetSourcePlayable(output)));
    other.Destroy();
}

TEST_F(PlayableManaged, OutputMembersAndKinds)
{
    mp::ScriptPlayableOutput output = mp::ScriptPlayableOutput::Create(graph, scripting::StringNew("clock"));
    mp::PlayableOutputHandle handle = output.GetHandle();
    ASSERT_TRUE(handle.IsValid());
    EXPECT_TRUE(handle.IsPlayableOutputOfType<mp::ScriptPlayableOutput>());
    // The type test is exact: a script output is not reported as its plain base type, even though
    // it converts to one on the next lines and keeps the same handle.
    EXPECT_FALSE(handle.IsPlayableOutputOfType<mp::PlayableOutput>());
    const mp::PlayableOutput plain = output;
    EXPECT_TRUE(plain.m_Handle.m_Pointer == handle.m_Pointer);
    PlayableOutput* native = std::bit_cast<HPlayableOutput>(handle).Resolve();
    // The engine side is compared by name id, so the expected text goes through the same function
    // that turns a name into an id.
    EXPECT_EQ(native->GetNameId(), PlayableOutputNameId("clock"));
    mp::PlayableOutputExtensions::SetWeight(plain, 0.5f);
    mp::PlayableOutputExtensions::SetSourceOutputPort(plain, 3);
    EXPECT_FLOAT_EQ(native->GetWeight(), 0.5f);
    EXPECT_EQ(mp::PlayableOutputExtensions::GetSourceOutputPort(plain), 3);
    mp::PlayableOutputExtensions::SetReferenceObject(plain, nullptr);
    // The engine keeps the reference object as an instance ID, and 0 stands for no object. Null is
    // therefore stored as 0 and not refused.
    EXPECT_EQ(native->GetReferenceObject(), 0);
    // The wrap of a script output accepts it; an invalid handle never raises.
    CheckRaises({"wrap", [&] { mp::ScriptPlayableOutput::FromHandle(handle); }, "", nullptr});
    CheckRaises({"wrap null",
                 [&] { mp::ScriptPlayableOutput::FromHandle(mp::PlayableOutputHandle::get_Null()); }, "",
                 nullptr});
    // Two outputs of the same name are two outputs.
    mp::ScriptPlayableOutput twin = mp::ScriptPlayableOutput::Create(graph, scripting::StringNew("clock"));
    // The name is not a key. Asking for "clock" twice must create a second output and not return
    // the first, which the count of 2 confirms.
    EXPECT_FALSE(mp::PlayableOutputHandle::CompareVersion(twin.GetHandle(), handle));
    EXPECT_EQ(Native()->GetOutputCount(), 2u);
}

TEST_F(PlayableManaged, ScriptPlayablesAttachCheckAndCopyTheirBehaviours)
{
    LogCapture log;
    auto recorder = mp::ScriptPlayable<Recorder>::Create(graph, 2);
    ASSERT_TRUE(recorder.GetHandle().IsValid());
    Recorder* behaviour = recorder.GetBehaviour();
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(recorder.GetHandle().GetInputCount(), 2);
    EXPECT_TRUE(recorder.GetHandle().IsPlayableOfType<Recorder>());
    // OnPlayableCreate runs inside Create, before the caller can reach the behaviour. That is why
    // the line carries the default label 0.
    EXPECT_EQ(Calls(), std::vector<std::string>{"0 OnPlayableCreate"});

    // A template behaviour is copied (shallow), not attached itself.
    behaviour->label = 7;
    // Both fields get values a new Recorder would not have, so finding 7 and 0.5 on the copy shows
    // that the fields were copied from the template.
    behaviour->lastDelta = 0.5;
    auto copy = mp::ScriptPlayable<Recorder>::Create(graph, behaviour, 0);
    Recorder* copied = copy.GetBehaviour();
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, behaviour);
    EXPECT_EQ(copied->label, 7);
    EXPECT_DOUBLE_EQ(copied->lastDelta, 0.5);

    // Derived types pass the base's wrap but not the exact type test; unrelated ones raise.
    auto derived = mp::ScriptPlayable<DerivedRecorder>::Create(graph);
    // IsPlayableOfType compares the exact class, whereas the wrap tested below accepts anything
    // that can be cast. A derived behaviour therefore fails this test and still passes FromHandle.
    EXPECT_FALSE(derived.GetHandle().IsPlayableOfType<Recorder>());
    // The wraps follow the usual cast rules: derived to base passes, base to derived and unrelated
    // types raise, and a node without a script object raises as well. The null handle is exempt,
    // and GetObject on an invalid handle returns null without raising.
    const RaiseCase cases[] = {
        {"derived as base", [&] { mp::ScriptPlayable<Recorder>::FromHandle(derived.GetHandle()); }, "",
         nullptr},
        {"base as derived", [&] { mp::ScriptPlayable<DerivedRecorder>::FromHandle(recorder.GetHandle()); },
         "System.InvalidCastException", nullptr},
        {"unrelated", [&] { mp::ScriptPlayable<Unrelated>::FromPlayable(recorder); },
         "System.InvalidCastException", nullptr},
        {"plain node as script",
         [&] { mp::ScriptPlayable<Recorder>::FromPlayable(mp::Playable::Create(graph)); },
         "System.InvalidCastException", nullptr},
        {"null handle", [&] { mp::ScriptPlayable<Unrelated>::FromHandle(mp::PlayableHandle::get_Null()); },
         "", nullptr},
        {"object of another class", [&] { recorder.GetHandle().GetObject<Unrelated>(); },
         "System.InvalidCastException", nullptr},
        {"object of an invalid handle", [&] { EXPECT_EQ(StaleHandle().GetObject<Recorder>(), nullptr); }, "",
         nullptr},
    };
    for (const RaiseCase& c : cases)
        CheckRaises(c);

    // A template that cannot be copied: logged, the null handle, no node.
    const std::int32_t before = graph.GetPlayableCount();
    // A managed string is passed off as the template, and CreateHandle has to give up before it
    // adds a node. The count to compare with is taken after the table has run, because the "plain
    // node as script" row leaves a new node in the graph although its wrap raises.
    auto failed = mp::ScriptPlayable<Recorder>::CreateHandle(
        graph, reinterpret_cast<Recorder*>(scripting::StringNew("x")), 0);
    EXPECT_TRUE(mp::PlayableHandle::CompareVersion(failed, mp::PlayableHandle::get_Null()));
    EXPECT_EQ(graph.GetPlayableCount(), before);
    EXPECT_TRUE(log.Contains("Could not create a script instance of ExportTests.Recorder"));
}

// Looks at the runtime's class records for the generic struct: one open definition, and one closed
// record for each behaviour class used with it. The second half then calls members through such a
// record by name, as reflection would, and compares the results with the direct C++ calls.
TEST_F(PlayableManaged, EachBehaviourClassHasItsOwnScriptPlayableRecord)
{
    // Found under its metadata name, where `1 means one type parameter. Closed records keep that
    // same name and namespace, so they are told apart by their generic argument and not by their
    // name.
    scripting::ClassRecord* definition = scripting::ClassFromName(
        scripting::ImageFind(RazezAraruz::kCoreModuleFileName), "RazezAraruz.Playables", "ScriptPlayable`1");
    ASSERT_NE(definition, nullptr);
    EXPECT_TRUE(scripting::ClassIsGeneric(definition));

    struct Case
    {
        const char* what;
        scripting::ClassRecord* closed;
        scripting::ClassRecord* argument;
    };
    const Case cases[] = {
        {"Recorder", scripting::ManagedClassOf<mp::ScriptPlayable<Recorder>>::Get(),
         Recorder::ManagedClass()},
        {"DerivedRecorder", scripting::ManagedClassOf<mp::ScriptPlayable<DerivedRecorder>>::Get(),
         DerivedRecorder::ManagedClass()},
        {"Sketch", scripting::ManagedClassOf<mp::ScriptPlayable<Sketch>>::Get(), Sketch::ManagedClass()},
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(c.closed, nullptr) << c.what;
        EXPECT_NE(c.closed, definition) << c.what;
        EXPECT_EQ(scripting::ClassGetGenericDefinition(c.closed), definition) << c.what;
        ASSERT_EQ(scripting::ClassGetGenericArgumentCount(c.closed), 1u) << c.what;
        EXPECT_EQ(scripting::ClassGetGenericArgument(c.closed, 0), c.argument) << c.what;
        EXPECT_TRUE(scripting::ClassIsValueType(c.closed)) << c.what;
        EXPECT_STREQ(scripting::ClassGetName(c.closed), "ScriptPlayable`1") << c.what;
        EXPECT_STREQ(scripting::ClassGetNamespace(c.closed), "RazezAraruz.Playables") << c.what;
        EXPECT_TRUE(scripting::ClassIsSubclassOf(c.closed, mp::IPlayable::ManagedClass(), true)) << c.what;
        scripting::FieldRecord* handle = scripting::ClassGetFieldFromName(c.closed, "m_Handle");
        ASSERT_NE(handle, nullptr) << c.what;
        EXPECT_EQ(scripting::FieldGetType(handle),
                  scripting::ClassGetType(scripting::ManagedClassOf<mp::PlayableHandle>::Get()))
            << c.what;
        // The parameter count is left open because this only asks whether the member exists.
        // Create has two overloads, so a fixed count would pin the check to one of them.
        for (const char* member :
             {"Create", "CreateHandle", "GetBehaviour", "op_Implicit", "op_Explicit", "Equals"})
            EXPECT_NE(scripting::ClassGetMethodFromName(c.closed, member, scripting::kAnyParameterCount),
                      nullptr)
                << c.what << " " << member;
    }
    EXPECT_NE(cases[0].closed, cases[1].closed);
    EXPECT_NE(cases[1].closed, cases[2].closed);
    // Asking again must return the same record. Code that compares classes by pointer would
    // otherwise see two different types for one behaviour.
    EXPECT_EQ(scripting::ManagedClassOf<mp::ScriptPlayable<Recorder>>::Get(), cases[0].closed)
        << "one record per behaviour class";

    // The members through the record: a boxed value gives its handle and behaviour, Null the null
    // handle, Create a new node of the graph.
    auto recorder = mp::ScriptPlayable<Recorder>::Create(graph, 1);
    scripting::Object* boxed = scripting::ValueBox(cases[0].closed, &recorder);
    // The target passed to an instance member has to lie kBoxedDataOffset bytes before the value,
    // while ObjectUnbox returns the address of the value itself. The offset is subtracted to get
    // from one to the other: with an offset of 16, data at 0x1010 would give 0x1000.
    void* self =
        reinterpret_cast<unsigned char*>(scripting::ObjectUnbox(boxed)) - scripting::kBoxedDataOffset;
    // The count selects the overload, and static members are called with a null target. A managed
    // exception comes back through the last argument of RuntimeInvoke and is not thrown, so it is
    // checked here for each call. Value results arrive boxed and the caller has to unbox them.
    auto invoke = [&](const char* name, int count, void* target, void** arguments)
    {
        scripting::MethodRecord* method = scripting::ClassGetMethodFromName(cases[0].closed, name, count);
        EXPECT_NE(method, nullptr) << name;
        scripting::Exception* exception = nullptr;
        scripting::Object* result = scripting::RuntimeInvoke(method, target, arguments, count, &exception);
        EXPECT_EQ(exception, nullptr) << name;
        return result;
    };
    mp::PlayableHandle viaRecord{};
    // The returned handle sits in a box, so its bytes are copied out into a local of the same
    // type. GetBehaviour returns a reference and can be compared directly.
    std::memcpy(&viaRecord, scripting::ObjectUnbox(invoke("GetHandle", 0, self, nullptr)), sizeof(viaRecord));
    EXPECT_TRUE(mp::PlayableHandle::CompareVersion(viaRecord, recorder.GetHandle()));
    EXPECT_EQ(invoke("GetBehaviour", 0, self, nullptr), recorder.GetBehaviour());
    std::memcpy(&viaRecord, scripting::ObjectUnbox(invoke("get_Null", 0, nullptr, nullptr)),
                sizeof(viaRecord));
    EXPECT_TRUE(mp::PlayableHandle::CompareVersion(viaRecord, mp::PlayableHandle::get_Null()));
    const std::int32_t before = graph.GetPlayableCount();
    std::int32_t inputs = 3;
    // Value arguments are passed by address, one pointer per parameter in order. Both locals have
    // to stay alive until the invocation returns.
    void* createArguments[] = {&graph, &inputs};
    scripting::Object* created = invoke("Create", 2, nullptr, createArguments);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(scripting::ObjectGetClass(created), cases[0].closed);
    EXPECT_EQ(graph.GetPlayableCount(), before + 1);
    // Reads the box in place as the struct it holds. Three inputs show that the second argument
    // reached Create, and the count above shows that exactly one node was added.
    EXPECT_EQ(static_cast<mp::ScriptPlayable<Recorder>*>(scripting::ObjectUnbox(created))
                  ->GetHandle()
                  .GetInputCount(),
              3);
}

TEST_F(PlayableManaged, CloneableTemplatesAreCopiedThroughTheirOwnClone)
{
    auto* sketch = static_cast<Sketch*>(scripting::ObjectNew(Sketch::ManagedClass()));
    // Starting from 4 makes the outcome readable: 5 means Clone ran once, 4 would mean a plain
    // shallow copy and 6 a second clone on the way.
    sketch->copies = 4;
    auto copy = mp::ScriptPlayable<Sketch>::Create(graph, sketch, 0);
    Sketch* attached = copy.GetBehaviour();
    ASSERT_NE(attached, nullptr);
    EXPECT_NE(attached, sketch);
    EXPECT_EQ(attached->copies, 5) << "the template's Clone made the copy";
    EXPECT_TRUE(copy.GetHandle().IsPlayableOfType<Sketch>());

    // A behaviour's Clone through the interface: a shallow copy of its class.
    auto* recorder = static_cast<Recorder*>(scripting::ObjectNew(Recorder::ManagedClass()));
    recorder->label = 3;
    // Starts false so that the call has to set it. It reports whether the object supports cloning
    // at all, separately from the copy that is returned.
    bool cloneable = false;
    auto* cloned =
        static_cast<Recorder*>(scripting::ObjectCloneThroughInterface(recorder, cloneable, nullptr));
    EXPECT_TRUE(cloneable);
    ASSERT_NE(cloned, nullptr);
    EXPECT_NE(cloned, recorder);
    EXPECT_EQ(scripting::ObjectGetClass(cloned), Recorder::ManagedClass());
    EXPECT_EQ(cloned->label, 3);
    EXPECT_TRUE(scripting::ClassIsSubclassOf(mp::PlayableBehaviour::ManagedClass(),
                                             scripting::ICloneable::ManagedClass(), true));
}

// Follows a delegate through BeginInvoke and EndInvoke when the work is done at once on the
// calling thread. Target and callback have both run by the time BeginInvoke returns, so the checks
// need no waiting.
TEST_F(PlayableManaged, CreateOutputMethodBeginsAndEndsOnTheCallingThread)
{
    auto* maker = static_cast<OutputMaker*>(scripting::ObjectNew(OutputMaker::ManagedClass()));
    // Binds the named method to the one maker object, so all the delegates leave their traces in
    // the same place. The 2 is the parameter count of Make and Refuse, graph and name; it must
    // follow if their signature changes.
    auto makeDelegate = [&](const char* method)
    {
        return static_cast<mp::CreateOutputMethod*>(scripting::DelegateNew(
            mp::CreateOutputMethod::ManagedClass(), maker,
            scripting::ClassGetMethodFromName(OutputMaker::ManagedClass(), method, 2), nullptr));
    };
    mp::CreateOutputMethod* make = makeDelegate("Make");
    auto* callback = static_cast<scripting::AsyncCallback*>(scripting::DelegateNew(
        scripting::AsyncCallback::ManagedClass(), maker,
        scripting::ClassGetMethodFromName(OutputMaker::ManagedClass(), "Complete", 1), nullptr));
    scripting::String* name = scripting::StringNew("begun");
    // The maker is also passed as the caller's state object. The result returned here is the token
    // for EndInvoke and, as checked below, the same object that the callback received.
    scripting::IAsyncResult* begun = make->BeginInvoke(graph, name, callback, maker);
    ASSERT_NE(begun, nullptr);
    EXPECT_EQ(maker->lastName, name);
    EXPECT_EQ(maker->completed, begun);
    EXPECT_EQ(Native()->GetOutputCount(), 1u) << "the output is made before BeginInvoke returns";
    // Hands back the output that was made earlier and uses the result up. The "second end" row
    // below depends on this call having come first.
    mp::PlayableOutput output = make->EndInvoke(begun);
    EXPECT_TRUE(output.m_Handle.IsPlayableOutputOfType<mp::ScriptPlayableOutput>());
    EXPECT_EQ(std::bit_cast<HPlayableOutput>(output.m_Handle).Resolve()->GetNameId(),
              PlayableOutputNameId("begun"));

    // The members are registered on the delegate class; a second end and a failing target raise.
    for (const char* member : {"Invoke", "BeginInvoke", "EndInvoke"})
        EXPECT_NE(scripting::ClassGetMethodFromName(mp::CreateOutputMethod::ManagedClass(), member,
                                                    scripting::kAnyParameterCount),
                  nullptr)
            << member;
    mp::CreateOutputMethod* refuse = makeDelegate("Refuse");
    // Neither callback nor state is given, which has to be accepted. The exception raised by
    // Refuse is stored in the result, so this call returns normally.
    scripting::IAsyncResult* refused = refuse->BeginInvoke(graph, name, nullptr, nullptr);
    ASSERT_NE(refused, nullptr) << "the target's exception waits for EndInvoke";
    const RaiseCase cases[] = {
        {"second end", [&] { make->EndInvoke(begun); }, "System.InvalidOperationException",
         "EndInvoke can only be called once for each asynchronous operation."},
        {"failed target", [&] { refuse->EndInvoke(refused); }, "System.InvalidOperationException",
         "no output"},
        {"another delegate's result", [&] { refuse->EndInvoke(begun); }, "System.InvalidOperationException",
         nullptr},
    };
    for (const RaiseCase& c : cases)
        CheckRaises(c);
    // Still the one output from Make. Refuse made none, and the repeated EndInvoke must not have
    // run the target a second time.
    EXPECT_EQ(Native()->GetOutputCount(), 1u);
}

TEST_F(PlayableManaged, BindingsHaveNoPlainNativeForm)
{
    mp::PlayableBinding binding =
        mp::PlayableBinding::CreateInternal(scripting::StringNew("a"), nullptr, nullptr, nullptr);
    // Only needed so that both conversions have a valid address to be given. The same message is
    // expected in both directions, and neither is supposed to produce a result.
    unsigned char native[sizeof(mp::PlayableBinding)] = {};
    const char* message = "Cannot marshal field 'm_SourceBindingType' of type 'PlayableBinding': Reference "
                          "type field marshaling "
                          "is not supported.";
    const RaiseCase cases[] = {
        {"to native", [&] { mp::PlayableBinding::ConvertToNative(binding, native); },
         "System.Runtime.InteropServices.MarshalDirectiveException", message},
        {"from native", [&] { mp::PlayableBinding::ConvertFromNative(native, binding); },
         "System.Runtime.InteropServices.MarshalDirectiveException", message},
    };
    for (const RaiseCase& c : cases)
        CheckRaises(c);
}

// An animation module that hands out numbered extension objects and records what is done with them.
class ExtensionModule : public IAnimation
{
public:
    // One prepare call as it arrived, kept so that a test can check extension, time and instance
    // together.
    struct Prepared
    {
        void* extension;
        float time;
        scripting::Object* instance;
    };
    void RegisterBindingInterface(const RuntimeTypeRecord*, int32_t, IAnimationBinding*) override {}
    // The argument is recorded first, so the size less one is the index of this call: the first
    // call returns &objects[0], the second &objects[1]. The array holds eight, which limits a test
    // to eight extensions per module.
    void* CreatePlayableExtension(void* argument, scripting::Object* instance) override
    {
        arguments.push_back(argument);
        instances.push_back(instance);
        return &objects[arguments.size() - 1];
    }
    // The pointer is taken by reference and cleared after it is recorded, so the node that owned
    // it is not left pointing at a released extension.
    void ReleasePlayableExtension(void*& extension) override
    {
        released.push_back(extension);
        extension = nullptr;
    }
    void PreparePlayableExtension(void* extension, float time, scripting::Object* instance) override
    {
        prepared.push_back(Prepared{extension, time, instance});
    }

    // Only the addresses matter. A fixed array keeps them stable for the module's lifetime, so
    // pointers given out earlier can still be compared later.
    int objects[8] = {};
    std::vector<void*> arguments;
    std::vector<scripting::Object*> instances;
    std::vector<void*> released;
    std::vector<Prepared> prepared;
};
// Registers a module for one test and puts the previous one back.
struct ScopedAnimationModule
{
    // The current module is read in the initialiser, before the body replaces it; the other way
    // round the new module would be saved as the previous one. The pointer is not owned, so the
    // module has to outlive this object.
    explicit ScopedAnimationModule(IAnimation* module) : previous(GetIAnimation()) { SetIAnimation(module); }
    ~ScopedAnimationModule() { SetIAnimation(previous); }
    IAnimation* previous;
};

// Follows one extension from binding through rebinding, preparation and destruction. The scripted
// node is destroyed before the test ends, so that its extension is released while the local module
// is still registered.
TEST_F(PlayableManaged, ExtensionsAreMadePreparedAndReleasedThroughTheAnimationModule)
{
    auto scripted = mp::ScriptPlayable<Recorder>::Create(graph, 0);
    Playable* node = Node(scripted.GetHandle());
    Playable* plain = Node(mp::Playable::Create(graph).GetHandle());
    int argument = 0;
    {
        // Registers no module for the length of this block. The destructor restores the earlier
        // one at the closing brace, before the recording module is put in place.
        ScopedAnimationModule none(nullptr);
        node->BindExtension(&argument);
        EXPECT_EQ(node->GetExtension(), nullptr) << "only the module makes extensions";
    }
    ExtensionModule module;
    // Declared after the module, so it is destroyed first and the module is unregistered before it
    // ceases to exist.
    ScopedAnimationModule registered(&module);
    plain->BindExtension(&argument);
    EXPECT_EQ(plain->GetExtension(), nullptr) << "a node without a script gets none";
    EXPECT_TRUE(module.arguments.empty());

    // The argument must arrive as the same pointer, and the instance must be the node's own
    // behaviour. A node without a behaviour was skipped just above, and the module was not called
    // for it.
    node->BindExtension(&argument);
    ASSERT_EQ(module.arguments.size(), 1u);
    EXPECT_EQ(module.arguments[0], &argument);
    EXPECT_EQ(module.instances[0], scripted.GetBehaviour());
    void* first = node->GetExtension();
    EXPECT_EQ(first, &module.objects[0]);
    // Binding again releases the old extension before the new one is made.
    node->BindExtension(&argument);
    ASSERT_EQ(module.released.size(), 1u);
    EXPECT_EQ(module.released[0], first);
    void* second = node->GetExtension();
    EXPECT_EQ(second, &module.objects[1]);

    // Each prepare pass hands the extension the node's local time.
    mp::ScriptPlayableOutput output = mp::ScriptPlayableOutput::Create(graph, scripting::StringNew("out"));
    // The node has to be reachable from an output, since evaluation starts from there.
    mp::PlayableOutputExtensions::SetSourcePlayable(output, scripted);
    for (int pass = 0; pass < 2; ++pass)
    {
        Native()->Evaluate(0.25, 0, 0);
        // Fatal, because back() on an empty list would be undefined. It also fixes the number of
        // calls at one per evaluation.
        ASSERT_EQ(module.prepared.size(), static_cast<size_t>(pass + 1));
        EXPECT_EQ(module.prepared.back().extension, second);
        // The node keeps its time as a double and the module receives a float. With the same
        // narrowing applied here, exact equality is the right comparison. The second pass is
        // compared with the node's time and not with a fixed number.
        EXPECT_EQ(module.prepared.back().time, static_cast<float>(node->GetTime()));
        EXPECT_EQ(module.prepared.back().instance, scripted.GetBehaviour());
    }
    EXPECT_FLOAT_EQ(module.prepared[0].time, 0.25f);

    // Destruction releases it.
    Native()->DestroyPlayable(std::bit_cast<HPlayable>(scripted.m_Handle));
    Native()->DestroyPendingPlayables();
    ASSERT_EQ(module.released.size(), 2u);
    EXPECT_EQ(module.released[1], second);
}

// Builds an output fed by a root with one input, evaluates once and compares the full list of
// callbacks. The child is a DerivedRecorder, so its lines also show that callbacks inherited from
// a base class are found.
TEST_F(PlayableManaged, BehavioursAreCalledBackWithTheEngineFrameRecord)
{
    auto root = mp::ScriptPlayable<Recorder>::Create(graph, 1);
    root.GetBehaviour()->label = 1;
    auto child = mp::ScriptPlayable<DerivedRecorder>::Create(graph);
    child.GetBehaviour()->label = 2;
    ASSERT_TRUE(graph.Connect(child, 0, root, 0));
    mp::ScriptPlayableOutput output = mp::ScriptPlayableOutput::Create(graph, scripting::StringNew("out"));
    mp::PlayableOutputExtensions::SetSourcePlayable(output, root);
    // Drops the two creation lines logged while the graph was being built, so the list holds only
    // what the evaluation causes.
    Calls().clear();

    Native()->Evaluate(0.25, 0, 0);
    EXPECT_DOUBLE_EQ(root.GetBehaviour()->lastDelta, 0.25);
    EXPECT_DOUBLE_EQ(child.GetBehaviour()->lastDelta, 0.25);
    // The order is part of the check. Each node gets OnGraphStart and then OnBehaviourPlay, the
    // root before its input; only after both are started does ProcessFrame run, again root first.
    // No stop, pause or destroy line may appear.
    const std::vector<std::string> expected = {"1 OnGraphStart",    "1 OnBehaviourPlay", "2 OnGraphStart",
                                               "2 OnBehaviourPlay", "1 ProcessFrame",    "2 ProcessFrame"};
    EXPECT_EQ(Calls(), expected);
}

TEST_F(PlayableManaged, FrameDataReadsItsFlags)
{
    struct Case
    {
        std::uint32_t flags;
        mp::FrameData::EvaluationType type;
        bool seek, looped, held;
    };
    // Each of the first four bits is set alone and then all are set together: 1 selects Evaluate
    // over Playback, 2 is the seek, 4 the loop and 8 the hold, and 15 is 1 + 2 + 4 + 8. The
    // single-bit rows would show a getter that reads its neighbour's bit.
    const Case cases[] = {
        {0, mp::FrameData::EvaluationType::Playback, false, false, false},
        {1, mp::FrameData::EvaluationType::Evaluate, false, false, false},
        {2, mp::FrameData::EvaluationType::Playback, true, false, false},
        {4, mp::FrameData::EvaluationType::Playback, false, true, false},
        {8, mp::FrameData::EvaluationType::Playback, false, false, true},
        {15, mp::FrameData::EvaluationType::Evaluate, true, true, true},
    };
    for (const Case& c : cases)
    {
        mp::FrameData data{};
        data.m_Flags = c.flags;
        // 0.125 is a power of two and so is exact both as the stored double and as the float that
        // the getter returns.
        data.m_DeltaTime = 0.125;
        data.m_EffectiveSpeed = 2.0f;
        EXPECT_EQ(data.get_evaluationType(), c.type) << c.flags;
        EXPECT_EQ(data.get_seekOccurred(), c.seek) << c.flags;
        EXPECT_EQ(data.get_timeLooped(), c.looped) << c.flags;
        EXPECT_EQ(data.get_timeHeld(), c.held) << c.flags;
        EXPECT_FLOAT_EQ(data.get_deltaTime(), 0.125f);
        EXPECT_FLOAT_EQ(data.get_effectiveSpeed(), 2.0f);
    }
    // Behaviours read the engine's own frame record through FrameData, so these fields must sit at
    // the same offsets in both structs. A field moved in only one of them stops the build here
    // instead of giving wrong values at run time.
    static_assert(offsetof(mp::FrameData, m_EffectiveSpeed) == offsetof(ScriptFrameData, effectiveSpeed));
    static_assert(offsetof(mp::FrameData, m_Flags) == offsetof(ScriptFrameData, flags));
    static_assert(offsetof(mp::FrameData, m_DeltaTime) == offsetof(ScriptFrameData, deltaTime));
}

TEST_F(PlayableManaged, AssetsDefaultsAndEntryPoints)
{
    auto* asset = static_cast<PlainAsset*>(scripting::ObjectNew(PlainAsset::ManagedClass()));
    // The sign is tested as well, since isinf is also true for negative infinity.
    EXPECT_TRUE(std::isinf(asset->get_duration()) && asset->get_duration() > 0);
    scripting::Array* outputs = asset->get_outputs();
    ASSERT_NE(outputs, nullptr);
    EXPECT_EQ(scripting::ArrayLength(outputs), 0u);
    // The same array object, not merely another empty one: assets without outputs share it, so it
    // must not be modified.
    EXPECT_EQ(outputs, mp::PlayableBinding::get_None());

    // A missing asset gives the null playable; a missing asset's duration raises.
    mp::Playable written{mp::PlayableHandle{reinterpret_cast<void*>(1), 5}};
    // The target was filled with a made-up pointer and version beforehand. Finding the null handle
    // in it shows that the call wrote a result and did not just return early.
    mp::PlayableAsset::Internal_CreatePlayable(nullptr, graph, nullptr, &written);
    EXPECT_EQ(written.m_Handle.m_Pointer, nullptr);
    EXPECT_EQ(written.m_Handle.m_Version, 0xFFFFFFFFu);
    double duration = 0.0;
    CheckRaises({"duration of null",
                 [&] { mp::PlayableAsset::Internal_GetPlayableAssetDuration(nullptr, &duration); },
                 "System.NullReferenceException", nullptr});
    // The variable still holds 0 after the failed call above, so the infinity can only have been
    // written by this one.
    mp::PlayableAsset::Internal_GetPlayableAssetDuration(asset, &duration);
    EXPECT_TRUE(std::isinf(duration));

    // The asset's own CreatePlayable through its slot.
    mp::Playable made = asset->CreatePlayable(graph, nullptr);
    EXPECT_EQ(made.m_Handle.GetInputCount(), 2);

    // Bindings: no create method gives the null output; a script binding makes a script output.
    mp::PlayableBinding empty =
        mp::PlayableBinding::CreateInternal(scripting::StringNew("a"), nullptr, nullptr, nullptr);
    EXPECT_TRUE(mp::PlayableOutputHandle::CompareVersion(empty.CreateOutput(graph).m_Handle,
                                                         mp::PlayableOutputHandle::get_Null()));
    mp::PlayableBinding script =
        mp::ScriptPlayableBinding::Create(scripting::StringNew("b"), nullptr, nullptr);
    mp::PlayableBinding again =
        mp::ScriptPlayableBinding::Create(scripting::StringNew("c"), nullptr, nullptr);
    // Both bindings carry the same delegate object, although their names differ. The name is kept
    // in the binding and passed when the output is created, which is why the output made from the
    // first one is called "b".
    EXPECT_EQ(script.m_CreateOutput, again.m_CreateOutput);
    mp::PlayableOutput made2 = script.CreateOutput(graph);
    EXPECT_TRUE(made2.m_Handle.IsPlayableOutputOfType<mp::ScriptPlayableOutput>());
    EXPECT_EQ(std::bit_cast<HPlayableOutput>(made2.m_Handle).Resolve()->GetNameId(),
              PlayableOutputNameId("b"));
}

TEST_F(PlayableManaged, ExposedReferencesResolveThroughTheResolver)
{
    auto* gameObject =
        static_cast<RazezAraruz::GameObject*>(scripting::ObjectNew(RazezAraruz::GameObject::ManagedClass()));
    auto* transform =
        static_cast<RazezAraruz::Transform*>(scripting::ObjectNew(RazezAraruz::Transform::ManagedClass()));
    auto* reference = static_cast<RazezAraruz::ExposedReference<RazezAraruz::GameObject>*>(
        scripting::ObjectNew(RazezAraruz::ExposedReference<RazezAraruz::GameObject>::ManagedClass()));
    // The id is what the resolver is asked for, and the default is what Resolve returns when there
    // is no resolver. The table starts with the same id and a value of the wrong type.
    reference->exposedName.id = 42;
    reference->defaultValue = gameObject;
    auto* table = static_cast<Table*>(scripting::ObjectNew(Table::ManagedClass()));
    table->id = 42;
    table->value = transform;

    EXPECT_EQ(reference->Resolve(nullptr), gameObject);
    // Known id but an object of another type: null, no exception.
    EXPECT_EQ(reference->Resolve(table), nullptr);
    // With a value of the right type the same lookup succeeds. Before this change the result was
    // null although the default was set: a known id with a wrong type does not fall back to the
    // default.
    table->value = gameObject;
    EXPECT_EQ(reference->Resolve(table), gameObject);
    // Unknown id: the default.
    table->id = 7;
    reference->defaultValue = nullptr;
    EXPECT_EQ(reference->Resolve(table), nullptr);
}

// Runs on the scripted engine fixture, because scriptable objects need live native counterparts.
// It makes no graph of its own, so each test creates and destroys the graph it uses.
class PlayableManagedEngine : public ScriptedEngineTest
{
protected:
    void SetUp() override
    {
        ScriptedEngineTest::SetUp();
        // The closed script playable records made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
    }
    void TearDown() override
    {
        DestroyDirectorManager();
        ScriptedEngineTest::TearDown();
    }
    // Creates an asset and hands it to the fixture's tracking. The null check lets a failed
    // creation reach the caller, whose own assertion then reports it.
    template <class T>
    T* NewAsset()
    {
        T* asset = RazezAraruz::ScriptableObject::CreateInstance<T>();
        if (asset != nullptr)
            Track(asset);
        return asset;
    }
};

TEST_F(PlayableManagedEngine, EngineObjectBehavioursAreMadeAndCopiedAsEngineObjects)
{
    mp::PlayableGraph graph = mp::PlayableGraph::Create(scripting::StringNew("engine"));
    // A scriptable-object behaviour is made with CreateInstance: a live engine object.
    auto made = mp::ScriptPlayable<AssetBehaviour>::Create(graph, 0);
    AssetBehaviour* instance = made.GetBehaviour();
    ASSERT_NE(instance, nullptr);
    // The behaviour was created inside ScriptPlayable::Create and not by NewAsset, so it has to be
    // tracked by hand. The same holds for the instantiated copy further down.
    Track(instance);
    ASSERT_NE(NativePtrFromManagedObject(instance), nullptr);

    // A template engine object is instantiated, and the copy hidden and not saved (0x34).
    AssetBehaviour* templateObject = NewAsset<AssetBehaviour>();
    ASSERT_NE(templateObject, nullptr);
    templateObject->value = 9;
    auto copied = mp::ScriptPlayable<AssetBehaviour>::Create(graph, templateObject, 1);
    AssetBehaviour* copy = copied.GetBehaviour();
    ASSERT_NE(copy, nullptr);
    Track(copy);
    EXPECT_NE(copy, templateObject);
    EXPECT_EQ(copy->value, 9);
    // 0x34 is three bits, 0x20 + 0x10 + 0x04. Comparing the masked value with the whole mask
    // requires all three on the copy, while the check on the template requires that none is set,
    // so the flags were put on the copy alone.
    EXPECT_EQ(static_cast<std::int32_t>(copy->get_hideFlags()) & 0x34, 0x34);
    EXPECT_EQ(static_cast<std::int32_t>(templateObject->get_hideFlags()) & 0x34, 0);

    // An output's reference object is kept as the object's instance ID.
    mp::ScriptPlayableOutput output = mp::ScriptPlayableOutput::Create(graph, scripting::StringNew("ref"));
    mp::PlayableOutputExtensions::SetReferenceObject(output, templateObject);
    const mp::PlayableOutputHandle handle = output.GetHandle();
    EXPECT_EQ(std::bit_cast<HPlayableOutput>(handle).Resolve()->GetReferenceObject(),
              NativePtrFromManagedObject(templateObject)->GetInstanceID());

    // A destroyed asset gives the null playable to the engine.
    PlainAsset* asset = NewAsset<PlainAsset>();
    ASSERT_NE(asset, nullptr);
    mp::Playable written{};
    mp::PlayableAsset::Internal_CreatePlayable(asset, graph, nullptr, &written);
    // The live asset is tried first, so the variable holds a real handle before the asset is
    // destroyed. The null handle found afterwards must then have been written by the second call.
    EXPECT_EQ(written.m_Handle.GetInputCount(), 2);
    // Only the native object goes; the managed pointer is not null and is passed again below. The
    // entry point therefore has to recognise a destroyed asset and not just a null argument.
    DestroyObjectImmediately(NativePtrFromManagedObject(asset), true);
    mp::PlayableAsset::Internal_CreatePlayable(asset, graph, nullptr, &written);
    EXPECT_EQ(written.m_Handle.m_Pointer, nullptr);
    EXPECT_EQ(written.m_Handle.m_Version, 0xFFFFFFFFu);

    // The graph's resolver as the engine holds it.
    std::bit_cast<HPlayableGraph>(graph).Resolve()->SetResolver(templateObject);
    // The resolver was set on the native graph, so the managed getter has to return that same
    // managed object.
    EXPECT_EQ(graph.GetResolver(), templateObject);
    graph.Destroy();
}
} // namespace
} // namespace enginetests
