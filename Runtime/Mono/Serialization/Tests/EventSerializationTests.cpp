// An event field of a script behaviour through the streamed transfers: the persistent-call group
// written by the streamed write and read back by the streamed read calls its listeners in the stored
// order with the stored arguments, on engine objects found again by their stored references; an event
// with an argument (a generic instance of the engine event) is stored and read back the same way.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModule.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Mono/Serialization/ManagedValueHelpers.h"
#include "Runtime/Mono/Serialization/Tests/SerializationTestEnvironment.h"
#include "Runtime/Mono/Serialization/TransferManagedObject.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace eventserialization
{
// Each test builds a Clicker with listeners, streams it to bytes, reads the bytes into a second
// Clicker and invokes the event of that copy. The receivers append one line per call to a shared
// log, and comparing the log with the expected lines checks order, target and argument at once.
// Native objects made for the receivers stay alive until TearDown, so the stored references can
// still be resolved when the bytes are read. The log outlives a single test and is cleared around
// each one.
inline constexpr const char* kAssembly = "EventSerializationTests.dll";
inline constexpr const char* kNamespace = "EventFixture";

// The log is a function-local static, so it exists from its first use on and is shared by every
// receiver. An entry does not say which receiver wrote it; the tests check targets separately.
std::vector<std::string>& Received()
{
    static std::vector<std::string> received;
    return received;
}

// The listeners' target: an engine object whose methods record what they receive.
struct Receiver : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(Receiver, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/Receiver.members.inc"
};

inline void Receiver::Ping()
{
    Received().push_back("Ping");
}
inline void Receiver::TakeInt(std::int32_t value)
{
    Received().push_back("TakeInt " + std::to_string(value));
}
// A null argument is logged as "TakeString null" and is never handed to the UTF-8 conversion.
inline void Receiver::TakeString(scripting::String* value)
{
    std::string text = "null";
    if (value != nullptr)
        scripting::StringToUtf8(value, text);
    Received().push_back("TakeString " + text);
}
// Logs only whether a reference arrived, not which receiver it was. A stored reference that was
// not found again would show up as "TakeReceiver null".
inline void Receiver::TakeReceiver(Receiver* value)
{
    Received().push_back(value != nullptr ? "TakeReceiver" : "TakeReceiver null");
}
inline void Receiver::TakeBool(bool value)
{
    Received().push_back(value ? "TakeBool true" : "TakeBool false");
}

struct Clicker : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(Clicker, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/Clicker.members.inc"
};
} // namespace eventserialization

namespace eventserialization
{
#define SCRIPTING_MEMBERS_DEFINE Receiver
#include "Runtime/Mono/Serialization/Tests/Receiver.members.inc"
} // namespace eventserialization

SCRIPTING_CLASS(eventserialization::Receiver, eventserialization::kNamespace, "Receiver",
                eventserialization::kAssembly)
{
    using eventserialization::Receiver;
    using namespace eventserialization;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/Receiver.members.inc"
}
namespace eventserialization
{
#define SCRIPTING_MEMBERS_DEFINE Clicker
#include "Runtime/Mono/Serialization/Tests/Clicker.members.inc"
} // namespace eventserialization

SCRIPTING_CLASS(eventserialization::Clicker, eventserialization::kNamespace, "Clicker",
                eventserialization::kAssembly)
{
    using namespace eventserialization;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/Clicker.members.inc"
}

// A native engine object behind the receivers' wrappers.
class EventReceiverNode : public EditorExtension
{
    DECLARE_OBJECT_CLASS(EventReceiverNode, EditorExtension)
public:
    EventReceiverNode(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
};
// SetUp looks the class up by this same ID to decide whether it still has to be registered, so the
// two numbers must change together.
IMPLEMENT_OBJECT_CLASS(EventReceiverNode, 9396, "", kObjectClassNone)

namespace eventserialization
{
namespace
{
using namespace RazezAraruz::Events;
using Strings = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

// The variable exists only so that its initializer runs during static initialization, before a
// test body starts; its value is not read.
[[maybe_unused]] const bool g_WarmUp = serializationtests::RegisterWarmUpAssembly(kAssembly);

class EventSerializationTest : public serializationtests::ManagedSerializationTest
{
protected:
    void SetUp() override
    {
        ManagedSerializationTest::SetUp();
        AddSerializableAssembly(kAssembly);
        // The event's closed call classes are made on their first use and kept for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        // The lookup gives null until the class is registered. Only then are the base class and
        // the node registered, base first, and the runtime types initialized; a test that already
        // finds the ID skips all of this.
        if (FindRuntimeTypeByID(9396) == nullptr)
        {
            EditorExtension::RegisterClass("Core");
            ASSERT_TRUE(EventReceiverNode::RegisterClass("Core"));
            InitializeAllRuntimeTypes();
        }
        InstallScriptingObjectLinks();
        Received().clear();
    }
    // The native objects go before the base fixture is torn down, and the list is emptied so that
    // no deleted pointer stays in it. The log is static, so clearing alone would keep its buffer
    // past the test; shrink_to_fit asks for that memory to be given back too.
    void TearDown() override
    {
        for (Object* object : m_Created)
            DeleteObjectInternal(object);
        m_Created.clear();
        Received().clear();
        Received().shrink_to_fit();
        ManagedSerializationTest::TearDown();
    }

    // Makes the native object first and then a Receiver wrapper around it. The object is recorded
    // before the wrapper is made, so TearDown deletes it whatever happens next. Returns null when
    // no native object could be produced, which callers must check.
    Receiver* MakeReceiver()
    {
        Object* object =
            ProduceObjectFromType(Object::GetClassRuntimeType(), EventReceiverNode::GetClassRuntimeType(), 0,
                                  kMemBaseObject, kCreateObjectDefault);
        if (object == nullptr)
            return nullptr;
        m_Created.push_back(object);
        return static_cast<Receiver*>(NewManagedWrapperObject(Receiver::ManagedClass(), object));
    }

    // Streams the instance under its own managed class and returns the bytes. A failed End is
    // reported with EXPECT because ASSERT cannot be used in a function that returns a value, so
    // the caller still gets whatever was written.
    static Bytes Write(ScriptingObjectPtr instance)
    {
        dynamic_array<uint8_t> data(kMemTempAlloc);
        {
            // The inner scope destroys the writer and its backend before the buffer is copied out.
            MemoryCacheWriter backend(data);
            StreamedBinaryWrite writer(0);
            writer.GetCachedWriter().Init(&backend);
            TransferManagedObjectStreamedWrite(writer, instance, ScriptingObjectGetClass(instance), nullptr);
            EXPECT_TRUE(writer.GetCachedWriter().End());
        }
        return Bytes(data.begin(), data.end());
    }

    // Fills an existing instance in place. The failure state is taken before End closes the
    // reader, and the result says only that the reader did not fail, not that it used up all the
    // bytes.
    static bool Read(ScriptingObjectPtr instance, const Bytes& bytes)
    {
        dynamic_array<uint8_t> data(kMemTempAlloc);
        data.assign(bytes.data(), bytes.data() + bytes.size());
        MemoryCacheReader backend(data);
        StreamedBinaryRead reader(0);
        reader.GetCachedReader().InitAt(&backend, 0, data.size());
        TransferManagedObjectStreamedRead(reader, instance, ScriptingObjectGetClass(instance), nullptr);
        const bool failed = reader.GetCachedReader().IsFailed();
        reader.GetCachedReader().End();
        return !failed;
    }

    // Appends a listener, so the order of Listen calls is the order of the stored list. The event
    // must already have its listener group and list. The listener is returned so that the caller
    // can set its argument or call state afterwards, which has to happen before the event is
    // written.
    static PersistentListener* Listen(DurezEventBase* event, RazezAraruz::Object* target, const char* method,
                                      ListenerArgumentMode mode)
    {
        auto* listener = PersistentListener::New();
        listener->m_Target = target;
        listener->m_MethodName = scripting::StringNew(method);
        listener->m_Mode = mode;
        event->m_PersistentListeners->m_Listeners->Add(listener);
        return listener;
    }

private:
    std::vector<Object*> m_Created;
};

TEST_F(EventSerializationTest, StoredPersistentListenersAreCalledInOrderWithTheirArgumentsAfterRead)
{
    Receiver* first = MakeReceiver();
    Receiver* second = MakeReceiver();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    auto* script = static_cast<Clicker*>(ObjectNewApiStub(Clicker::ManagedClass()));
    script->onClick = DurezEvent<>::New();
    // A plain value beside the event; getting 77 back shows that the rest of the object survives
    // the round trip as well.
    script->after = 77;
    Listen(script->onClick, second, "TakeInt", ListenerArgumentMode::Int)->m_Arguments->m_IntArgument = 5;
    Listen(script->onClick, first, "Ping", ListenerArgumentMode::None);
    Listen(script->onClick, first, "TakeString", ListenerArgumentMode::String)
        ->m_Arguments->m_StringArgument = scripting::StringNew("stored text");
    ListenerArguments* objectArguments =
        Listen(script->onClick, second, "TakeReceiver", ListenerArgumentMode::EngineObject)->m_Arguments;
    objectArguments->m_ObjectArgument = first;
    objectArguments->m_ObjectArgumentAssemblyTypeName = scripting::StringNew(
        "EventFixture.Receiver, EventSerializationTests, Version=1.0.0.0, Culture=neutral");
    // This listener is switched off: it is stored and read like the others, so the list holds five
    // entries, but Invoke passes over it and the log gets four lines with a single "Ping".
    Listen(script->onClick, first, "Ping", ListenerArgumentMode::None)->m_CallState = ListenerCallState::Off;
    const Bytes bytes = Write(script);
    ASSERT_FALSE(bytes.empty());

    auto* copy = static_cast<Clicker*>(ObjectNewApiStub(Clicker::ManagedClass()));
    ASSERT_TRUE(Read(copy, bytes));
    ASSERT_NE(copy->onClick, nullptr);
    // The read must build an event of its own; the two scripts must not share one.
    EXPECT_NE(copy->onClick, script->onClick);
    EXPECT_EQ(copy->after, 77);
    PersistentListenerGroup* group = copy->onClick->m_PersistentListeners;
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->m_Listeners->m_Size, 5);
    // The native object is still alive, so its stored reference leads back to the very wrapper
    // that was set as the target.
    EXPECT_EQ(group->m_Listeners->Data()[0]->m_Target, second);
    // The stored name was tidied when it was written.
    std::string typeName;
    scripting::StringToUtf8(group->m_Listeners->Data()[3]->m_Arguments->m_ObjectArgumentAssemblyTypeName,
                            typeName);
    EXPECT_EQ(typeName, "EventFixture.Receiver, EventSerializationTests");

    copy->onClick->Invoke();
    EXPECT_EQ(Received(), (Strings{"TakeInt 5", "Ping", "TakeString stored text", "TakeReceiver"}));

    // The read ran OnAfterDeserialize: a second read leaves one call per listener, not two.
    ASSERT_TRUE(Read(copy, bytes));
    // Cleared so that only calls made after the second read are compared. If the second read had
    // added its calls to the first ones, the log would hold eight lines instead of four.
    Received().clear();
    copy->onClick->Invoke();
    EXPECT_EQ(Received(), (Strings{"TakeInt 5", "Ping", "TakeString stored text", "TakeReceiver"}));
}
TEST_F(EventSerializationTest, AnEventWithAnArgumentKeepsItsStoredListenersThroughAWriteAndARead)
{
    Receiver* target = MakeReceiver();
    ASSERT_NE(target, nullptr);
    auto* script = static_cast<Clicker*>(ObjectNewApiStub(Clicker::ManagedClass()));
    script->onClick = DurezEvent<>::New();
    script->onToggle = DurezEvent<bool>::New();
    script->after = 9;
    // The three modes treat the event's argument differently: the first listener receives what
    // Invoke is given, the second its stored true, and the third takes nothing. Invoke(false)
    // therefore logs "TakeBool false", "TakeBool true", "Ping".
    Listen(script->onToggle, target, "TakeBool", ListenerArgumentMode::FromEvent);
    Listen(script->onToggle, target, "TakeBool", ListenerArgumentMode::Bool)->m_Arguments->m_BoolArgument =
        true;
    Listen(script->onToggle, target, "Ping", ListenerArgumentMode::None);
    const Bytes bytes = Write(script);

    auto* copy = static_cast<Clicker*>(ObjectNewApiStub(Clicker::ManagedClass()));
    ASSERT_TRUE(Read(copy, bytes));
    EXPECT_EQ(copy->after, 9);
    ASSERT_NE(copy->onToggle, nullptr);
    EXPECT_NE(copy->onToggle, script->onToggle);
    ASSERT_NE(copy->onToggle->m_PersistentListeners, nullptr);
    ASSERT_EQ(copy->onToggle->m_PersistentListeners->m_Listeners->m_Size, 3);
    // Both values are tried because with true alone the first two lines are equal, and a listener
    // using the wrong source for its argument would not be noticed.
    const struct
    {
        bool argument;
        Strings received;
    } cases[] = {
        {false, {"TakeBool false", "TakeBool true", "Ping"}},
        {true, {"TakeBool true", "TakeBool true", "Ping"}},
    };
    for (const auto& c : cases)
    {
        // Without this the second case would be compared with six lines instead of three.
        Received().clear();
        copy->onToggle->Invoke(c.argument);
        EXPECT_EQ(Received(), c.received) << c.argument;
    }
    // The parameterless event beside it is still stored ahead of it, empty.
    ASSERT_NE(copy->onClick, nullptr);
    EXPECT_EQ(copy->onClick->m_PersistentListeners->m_Listeners->m_Size, 0);
}
} // namespace
} // namespace eventserialization
