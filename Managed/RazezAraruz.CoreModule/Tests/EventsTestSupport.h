#pragma once
// Fixture classes of the event tests ("CoreModuleEventsTests.dll"): an engine object that records
// what its listener methods receive, and helpers that make callbacks and persistent listeners.
// Engine objects here have no native object: m_CachedPtr points at a dummy while they are alive and
// is cleared to destroy them.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/Runtime.h"

namespace eventstests
{
inline constexpr const char* kAssembly = "CoreModuleEventsTests.dll";

// What the listeners received, in call order ("<id>:<method>(<value>)"). Native strings only.
std::vector<std::string>& Calls();

// What a Recorder's Act does when it is called as a listener.
enum class Action : std::int32_t
{
    kRecord,
    kAddListener,   // adds m_Other's Act to m_Event
    kRemoveSelf,    // removes its own Act from m_Event
    kAddThenInvoke, // adds m_Other's Act, then invokes m_Event once more (only on the first call)
    kThrow,         // raises InvalidOperationException
    kRecordFrame,   // records "frame:<innermost recorded method>:<frame depth>"
};

struct Recorder : RazezAraruz::Object
{
    SCRIPTING_OBJECT(Recorder, RazezAraruz::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/Tests/EventsTestSupportRecorder.members.inc"
    Action m_Action;
    std::int32_t m_Depth;

    void Record(const char* method, const std::string& value);
};

inline void Recorder::None()
{
    Record("None", "");
}
inline void Recorder::TakeInt(std::int32_t value)
{
    Record("TakeInt", std::to_string(value));
}
inline void Recorder::TakeBool(bool value)
{
    Record("TakeBool", value ? "true" : "false");
}
inline void Recorder::TakeRecorder(Recorder* value)
{
    TakeObject(value);
}
inline void Recorder::TakeAny(scripting::Object* value)
{
    Record("TakeAny", value != nullptr ? "object" : "null");
}
inline void Recorder::TakeDouble(double value)
{
    Record("TakeDouble", std::to_string(value));
}
inline void Recorder::TakeIntAndBool(std::int32_t value, bool flag)
{
    Record("TakeIntAndBool", std::to_string(value) + (flag ? ",true" : ",false"));
}
inline void Recorder::StaticNone()
{
    Calls().push_back("static:StaticNone()");
}

// A plain managed object (not an engine object) with a listener method.
struct PlainTarget : scripting::Object
{
    SCRIPTING_OBJECT(PlainTarget, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/Tests/PlainTarget.members.inc"
};

inline void PlainTarget::None()
{
    Calls().push_back("plain:None()");
}

// An engine object alive over a dummy native object.
Recorder* NewRecorder(std::int32_t id);
void Destroy(RazezAraruz::Object* object);

scripting::MethodInfo* MethodOf(scripting::Object* target, const char* name);
template <class... T>
RazezAraruz::Events::EngineDelegate<T...>* CallbackOf(scripting::Object* target, const char* name)
{
    return static_cast<RazezAraruz::Events::EngineDelegate<T...>*>(
        scripting::DelegateNew(RazezAraruz::Events::EngineDelegate<T...>::ManagedClass(), target,
                               MethodOf(target, name)->m_Handle, nullptr));
}

// A persistent listener over the target's method, in the mode, appended to the event's group.
RazezAraruz::Events::PersistentListener* AddPersistent(RazezAraruz::Events::DurezEventBase* event,
                                                       RazezAraruz::Object* target, const char* method,
                                                       RazezAraruz::Events::ListenerArgumentMode mode);

// The class of the managed exception the call raised, or null when it returned.
template <class F>
scripting::ClassRecord* RaisedClass(F&& call)
{
    try
    {
        call();
    }
    catch (const scripting::Ra2DizExceptionWrapper& carrier)
    {
        return scripting::ObjectGetClass(carrier.Get());
    }
    return nullptr;
}

std::string ParamNameOf(scripting::Exception* exception);

// Makes and describes every class the event tests reach, before the first test's memory baseline
// (the runtime keeps class records and their members for the process).
void WarmUpEventClasses();

class EventsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { WarmUpEventClasses(); }
    void SetUp() override { Calls().clear(); }
    // The record's memory goes before the test's memory check.
    void TearDown() override
    {
        Calls().clear();
        Calls().shrink_to_fit();
    }
};
} // namespace eventstests
