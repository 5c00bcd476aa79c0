// Persistent listeners: the method search (overloads, base classes, private and static methods, the
// delegate's binding rules), object arguments by stored type name, call states, destroyed targets
// and the tidying of stored type names.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/Tests/EventsTestSupport.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace eventstests
{
// Pick(int) beside Pick(object).
struct Overloads : RazezAraruz::Object
{
    SCRIPTING_OBJECT(Overloads, RazezAraruz::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/Tests/Overloads.members.inc"
};

inline void Overloads::PickObject(scripting::Object*)
{
    Calls().push_back("object");
}
inline void Overloads::PickInt(std::int32_t value)
{
    Calls().push_back("int " + std::to_string(value));
}
// Pick(int) in the base, Pick(object) in the derived class.
struct IntBase : RazezAraruz::Object
{
    SCRIPTING_OBJECT(IntBase, RazezAraruz::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/Tests/IntBase.members.inc"
};

inline void IntBase::PickInt(std::int32_t value)
{
    Calls().push_back("base int " + std::to_string(value));
}
inline void IntBase::Secret()
{
    Calls().push_back("base secret");
}
struct ObjectDerived : IntBase
{
    SCRIPTING_OBJECT(ObjectDerived, IntBase)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/Tests/ObjectDerived.members.inc"
};

inline void ObjectDerived::PickObject(scripting::Object*)
{
    Calls().push_back("derived object");
}
// Only Pick(object).
struct ObjectOnly : RazezAraruz::Object
{
    SCRIPTING_OBJECT(ObjectOnly, RazezAraruz::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/Tests/ObjectOnly.members.inc"
};

inline void ObjectOnly::PickObject(scripting::Object*)
{
    Calls().push_back("object only");
}
// Never made into an array by the tests.
struct Unarrayed : RazezAraruz::Object
{
    SCRIPTING_OBJECT(Unarrayed, RazezAraruz::Object)
};

namespace
{
using namespace RazezAraruz::Events;
using Strings = std::vector<std::string>;

unsigned char g_Native[16];

template <class T>
T* NewAlive()
{
    auto* object = static_cast<T*>(scripting::ObjectNew(T::ManagedClass()));
    object->m_CachedPtr = g_Native;
    return object;
}

// Invokes a parameterless event holding one persistent listener and answers what was called.
Strings CallsOfListener(RazezAraruz::Object* target, const char* method, ListenerArgumentMode mode,
                        std::int32_t intArgument = 0)
{
    Calls().clear();
    auto* event = DurezEvent<>::New();
    AddPersistent(event, target, method, mode)->m_Arguments->m_IntArgument = intArgument;
    event->Invoke();
    return Calls();
}

TEST_F(EventsTest, IntModePrefersTheIntOverloadAndRejectsObjectParameters)
{
    EXPECT_EQ(CallsOfListener(NewAlive<Overloads>(), "Pick", ListenerArgumentMode::Int, 3),
              (Strings{"int 3"}));
    EXPECT_EQ(CallsOfListener(NewAlive<ObjectDerived>(), "Pick", ListenerArgumentMode::Int, 4),
              (Strings{"base int 4"}));
    EXPECT_EQ(CallsOfListener(NewAlive<ObjectOnly>(), "Pick", ListenerArgumentMode::Int, 5), Strings{});
}

TEST_F(EventsTest, PrivateBaseMethodResolvesStaticMethodDoesNot)
{
    EXPECT_EQ(CallsOfListener(NewAlive<ObjectDerived>(), "Secret", ListenerArgumentMode::None),
              (Strings{"base secret"}));
    EXPECT_EQ(CallsOfListener(NewRecorder(1), "StaticNone", ListenerArgumentMode::None), Strings{});
}

// A listener a delegate could not bind gives no call and Invoke raises nothing.
TEST_F(EventsTest, ListenerNeedingAConversionProducesNoCall)
{
    struct Case
    {
        const char* method;
        ListenerArgumentMode mode;
    };
    for (const Case& c :
         {Case{"TakeDouble", ListenerArgumentMode::Float}, Case{"TakeAny", ListenerArgumentMode::Int},
          Case{"TakeInt", ListenerArgumentMode::Bool}, Case{"TakeFloat", ListenerArgumentMode::Int}})
    {
        SCOPED_TRACE(c.method);
        Strings calls;
        EXPECT_EQ(RaisedClass([&] { calls = CallsOfListener(NewRecorder(1), c.method, c.mode); }), nullptr);
        EXPECT_EQ(calls, Strings{});
    }
    // A reference binds by assignability: a string to an object parameter.
    EXPECT_EQ(CallsOfListener(NewRecorder(1), "TakeAny", ListenerArgumentMode::String),
              (Strings{"1:TakeAny(null)"}));
}

TEST_F(EventsTest, ObjectArgumentByStoredTypeName)
{
    struct Case
    {
        const char* typeName;
        const char* method;
        bool storeRecorder; // else an engine object of another class
        const char* expected;
    };
    const Case cases[] = {
        {"", "TakeObject", true, "1:TakeObject(7)"},
        {"No.Such.Type, Nowhere", "TakeObject", true, "1:TakeObject(7)"},
        {"No.Such.Type", "TakeObject", true, "1:TakeObject(7)"},
        {"CoreModuleEventsTests.Recorder, CoreModuleEventsTests", "TakeRecorder", true, "1:TakeObject(7)"},
        {"CoreModuleEventsTests.Recorder, CoreModuleEventsTests", "TakeRecorder", false,
         "1:TakeObject(null)"},
        {"RazezAraruz.Object", "TakeObject", false, "1:TakeObject(object)"},
        {"CoreModuleEventsTests.Recorder, CoreModuleEventsTests", "TakeObject", true, "1:TakeObject(7)"},
        {"System.Int32", "TakeInt", true, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.typeName) + " " + c.method);
        Calls().clear();
        auto* event = DurezEvent<>::New();
        Recorder* recorder = NewRecorder(1);
        PersistentListener* listener =
            AddPersistent(event, recorder, c.method, ListenerArgumentMode::EngineObject);
        listener->m_Arguments->m_ObjectArgumentAssemblyTypeName = scripting::StringNew(c.typeName);
        listener->m_Arguments->m_ObjectArgument =
            c.storeRecorder ? static_cast<RazezAraruz::Object*>(NewRecorder(7)) : NewAlive<Unarrayed>();
        event->Invoke();
        EXPECT_EQ(Calls(), c.expected != nullptr ? Strings{c.expected} : Strings{});
    }
}

TEST_F(EventsTest, StoredArrayOrGenericTypeNamesMakeNoClass)
{
    scripting::ClassRecord* klass = Unarrayed::ManagedClass();
    ASSERT_EQ(klass->m_ArrayClasses[0].load(), nullptr);
    for (const char* name : {"CoreModuleEventsTests.Unarrayed[], CoreModuleEventsTests",
                             "CoreModuleEventsTests.Unarrayed[,,]", "System.Collections.Generic.List`1[[X]]"})
    {
        SCOPED_TRACE(name);
        auto* arguments = ListenerArguments::New();
        arguments->m_ObjectArgumentAssemblyTypeName = scripting::StringNew(name);
        EXPECT_EQ(arguments->ResolveArgumentClass(), RazezAraruz::Object::ManagedClass());
    }
    EXPECT_EQ(klass->m_ArrayClasses[0].load(), nullptr);
    EXPECT_EQ(klass->m_ArrayClasses[2].load(), nullptr);
}

TEST_F(EventsTest, CallStateOffProducesNoCall)
{
    struct Case
    {
        ListenerCallState state;
        bool called;
    };
    for (const Case& c :
         {Case{ListenerCallState::Off, false}, Case{ListenerCallState::On, true},
          Case{ListenerCallState::OnDefault, true}, Case{static_cast<ListenerCallState>(7), true}})
    {
        SCOPED_TRACE(static_cast<int>(c.state));
        Calls().clear();
        auto* event = DurezEvent<>::New();
        AddPersistent(event, NewRecorder(1), "None", ListenerArgumentMode::None)->m_CallState = c.state;
        event->Invoke();
        EXPECT_EQ(Calls(), c.called ? Strings{"1:None()"} : Strings{});
    }
    EXPECT_EQ(PersistentListener::New()->m_CallState, ListenerCallState::OnDefault);
}

TEST_F(EventsTest, InvalidListenersProduceNoCall)
{
    Recorder* destroyed = NewRecorder(1);
    Destroy(destroyed);
    EXPECT_EQ(CallsOfListener(destroyed, "None", ListenerArgumentMode::None), Strings{});
    EXPECT_EQ(CallsOfListener(NewRecorder(2), "", ListenerArgumentMode::None), Strings{});
    EXPECT_EQ(CallsOfListener(NewRecorder(3), "Missing", ListenerArgumentMode::None), Strings{});
    EXPECT_EQ(CallsOfListener(NewRecorder(4), "None", static_cast<ListenerArgumentMode>(9)), Strings{});
    EXPECT_EQ(CallsOfListener(nullptr, "None", ListenerArgumentMode::None), Strings{});

    // Destroyed after the calls were built: the call stays and is skipped.
    auto* event = DurezEvent<>::New();
    Recorder* later = NewRecorder(5);
    AddPersistent(event, later, "None", ListenerArgumentMode::None);
    event->Invoke();
    Destroy(later);
    event->Invoke();
    EXPECT_EQ(event->m_Calls->m_PersistentCalls->m_Size, 1);
    EXPECT_EQ(Calls(), (Strings{"5:None()"}));
}

TEST_F(EventsTest, FindValidMethodNeedsATarget)
{
    EXPECT_EQ(
        RaisedClass([] { DurezEventBase::FindValidMethod(nullptr, scripting::StringNew("None"), nullptr); }),
        scripting::NullReferenceException::ManagedClass());
    Recorder* recorder = NewRecorder(1);
    EXPECT_NE(DurezEventBase::FindValidMethod(recorder, scripting::StringNew("None"), nullptr), nullptr);
}

TEST_F(EventsTest, TidyTypeNameCases)
{
    struct Case
    {
        const char* stored;
        const char* tidied;
    };
    const Case cases[] = {
        {"Game.Player, Game, Version=1.2.3.4, Culture=neutral, PublicKeyToken=null", "Game.Player, Game"},
        {"Game.Player, Game, Culture=neutral, Version=1.2.3.4", "Game.Player, Game"},
        {"Game.Player, Game, PublicKeyToken=abc", "Game.Player, Game"},
        {"", ""},
        {"Game.Player, Game", "Game.Player, Game"},
        {"RazezAraruz.Camera, RazezAraruz.CoreModule, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null",
         "RazezAraruz.Camera, RazezAraruz"},
        {"RazezAraruz.AudioClip, RazezAraruz.AudioModule", "RazezAraruz.AudioClip, RazezAraruz"},
        {"RazezAraruz.Thing, RazezAraruz.Modules.Extra", "RazezAraruz.Thing, RazezAraruz.Modules.Extra"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        auto* arguments = ListenerArguments::New();
        arguments->m_ObjectArgumentAssemblyTypeName = scripting::StringNew(c.stored);
        arguments->OnBeforeSerialize();
        std::string text;
        scripting::StringToUtf8(arguments->m_ObjectArgumentAssemblyTypeName, text);
        EXPECT_EQ(text, c.tidied);
        arguments->OnAfterDeserialize();
        scripting::StringToUtf8(arguments->m_ObjectArgumentAssemblyTypeName, text);
        EXPECT_EQ(text, c.tidied);
    }
    auto* empty = ListenerArguments::New();
    empty->OnAfterDeserialize();
    EXPECT_EQ(empty->m_ObjectArgumentAssemblyTypeName, nullptr);
}
} // namespace
} // namespace eventstests

using eventstests::kAssembly;

namespace eventstests
{
#define SCRIPTING_MEMBERS_DEFINE Overloads
#include "Managed/RazezAraruz.CoreModule/Tests/Overloads.members.inc"
} // namespace eventstests

SCRIPTING_CLASS(eventstests::Overloads, "CoreModuleEventsTests", "Overloads", kAssembly)
{
    using namespace eventstests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/Tests/Overloads.members.inc"
}
namespace eventstests
{
#define SCRIPTING_MEMBERS_DEFINE IntBase
#include "Managed/RazezAraruz.CoreModule/Tests/IntBase.members.inc"
} // namespace eventstests

SCRIPTING_CLASS(eventstests::IntBase, "CoreModuleEventsTests", "IntBase", kAssembly)
{
    using namespace eventstests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/Tests/IntBase.members.inc"
}
namespace eventstests
{
#define SCRIPTING_MEMBERS_DEFINE ObjectDerived
#include "Managed/RazezAraruz.CoreModule/Tests/ObjectDerived.members.inc"
} // namespace eventstests

SCRIPTING_CLASS(eventstests::ObjectDerived, "CoreModuleEventsTests", "ObjectDerived", kAssembly)
{
    using namespace eventstests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/Tests/ObjectDerived.members.inc"
}
namespace eventstests
{
#define SCRIPTING_MEMBERS_DEFINE ObjectOnly
#include "Managed/RazezAraruz.CoreModule/Tests/ObjectOnly.members.inc"
} // namespace eventstests

SCRIPTING_CLASS(eventstests::ObjectOnly, "CoreModuleEventsTests", "ObjectOnly", kAssembly)
{
    using namespace eventstests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/Tests/ObjectOnly.members.inc"
}
SCRIPTING_CLASS(eventstests::Unarrayed, "CoreModuleEventsTests", "Unarrayed", kAssembly) {}
