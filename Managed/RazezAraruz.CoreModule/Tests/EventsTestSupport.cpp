// Fixture classes of the event tests (EventsTestSupport.h).

#include "Managed/RazezAraruz.CoreModule/Tests/EventsTestSupport.h"

#include <sstream>

#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/StackFrames.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace eventstests
{
namespace
{
// Supplies a non-null address for m_CachedPtr. All recorders share it, and its bytes are never
// read here.
unsigned char g_DummyNativeObject[64];
} // namespace

std::vector<std::string>& Calls()
{
    // Built on first use and shared by all recorders, so lines from different recorders keep their
    // relative order.
    static std::vector<std::string> calls;
    return calls;
}

void Recorder::Record(const char* method, const std::string& value)
{
    // The line reads "id:method(value)", for example "1:TakeFloat(1.5)"; Act passes an empty value
    // and gives "1:Act()".
    Calls().push_back(std::to_string(m_Id) + ":" + method + "(" + value + ")");
}

void Recorder::TakeFloat(float value)
{
    // A stream writes 1.5 as "1.5", where std::to_string would pad it to "1.500000".
    std::ostringstream text;
    text << value;
    Record("TakeFloat", text.str());
}

void Recorder::TakeString(scripting::String* value)
{
    std::string text = "null";
    if (value != nullptr)
        scripting::StringToUtf8(value, text);
    Record("TakeString", text);
}

void Recorder::TakeObject(RazezAraruz::Object* value)
{
    // Null is handled first, and the instance check has to come before the cast, since only a
    // Recorder has an m_Id to read.
    if (value == nullptr)
        Record("TakeObject", "null");
    else if (scripting::ObjectIsInstance(value, Recorder::ManagedClass()) != nullptr)
        Record("TakeObject", std::to_string(static_cast<Recorder*>(value)->m_Id));
    else
        Record("TakeObject", "object");
}

void Recorder::Act()
{
    // Recorded before the action runs, so the line is there even when the action raises, and it
    // precedes lines from nested calls.
    Record("Act", "");
    switch (m_Action)
    {
        case Action::kRecord:
            break;
        case Action::kAddListener:
            // When Act was called by m_Event, this changes the event's listeners in the middle of
            // its own invocation.
            m_Event->AddListener(CallbackOf<>(m_Other, "Act"));
            break;
        case Action::kRemoveSelf:
            // A newly made callback and not the one that was added, so removal has to match on
            // target and method, not on the identity of the delegate.
            m_Event->RemoveListener(CallbackOf<>(this, "Act"));
            break;
        case Action::kAddThenInvoke:
            // Invoking the event can call this Act again. The counter is then already 1, so the
            // nested call only records and the recursion ends. It is not reset here, so the action
            // runs once per recorder.
            if (m_Depth++ == 0)
            {
                m_Event->AddListener(CallbackOf<>(m_Other, "Act"));
                m_Event->Invoke();
            }
            break;
        case Action::kRecordFrame:
        {
            const std::vector<scripting::ManagedFrame> frames = scripting::ThreadCaptureFrames(0);
            const std::string innermost =
                frames.empty() || frames[0].method == nullptr ? "none" : frames[0].method->m_Name;
            // Written without the recorder's id, as "frame:", the innermost method's name and the
            // frame depth. The name is "none" when no frame was captured or the frame has no
            // method.
            Calls().push_back("frame:" + innermost + ":" + std::to_string(scripting::ThreadFrameDepth()));
            break;
        }
        case Action::kThrow:
            scripting::Raise(
                scripting::ExceptionNew(scripting::InvalidOperationException::ManagedClass(), "boom"));
    }
}

Recorder* NewRecorder(std::int32_t id)
{
    auto* recorder = static_cast<Recorder*>(scripting::ObjectNew(Recorder::ManagedClass()));
    // A recorder starts with a non-null native pointer; Destroy below sets it to null again.
    recorder->m_CachedPtr = g_DummyNativeObject;
    recorder->m_Id = id;
    return recorder;
}

void Destroy(RazezAraruz::Object* object)
{
    // Drops only the link to the native side. The managed object and its fields stay usable, which
    // is the state of a destroyed object that something still references.
    object->m_CachedPtr = nullptr;
}

scripting::MethodInfo* MethodOf(scripting::Object* target, const char* name)
{
    // Searches from the target's runtime class by name alone, so the name should not be
    // overloaded. An unknown name gives a null result, not an exception.
    scripting::MethodRecord* method =
        scripting::ClassFindMethod(target->m_Class, name, scripting::kAnyParameterCount, 0);
    return method != nullptr ? RazezAraruz::Events::DelegateHelpers::NewMethodInfo(method) : nullptr;
}

RazezAraruz::Events::PersistentListener* AddPersistent(RazezAraruz::Events::DurezEventBase* event,
                                                       RazezAraruz::Object* target, const char* method,
                                                       RazezAraruz::Events::ListenerArgumentMode mode)
{
    auto* listener = RazezAraruz::Events::PersistentListener::New();
    listener->m_Target = target;
    listener->m_MethodName = scripting::StringNew(method);
    listener->m_Mode = mode;
    // Appended directly to the group's list, past the event's own methods, so the event has to be
    // told by the dirty mark that follows. The listener is returned so that a test can fill in its
    // arguments.
    event->m_PersistentListeners->m_Listeners->Add(listener);
    event->MarkPersistentCallsDirty();
    return listener;
}

void WarmUpEventClasses()
{
    using namespace RazezAraruz::Events;
    scripting::ImageRecord* fixtures = scripting::ImageFind(kAssembly);
    // Classes complete their records on first use and keep them for the process. Listing them here
    // moves that cost ahead of the tests, so a test that uses a new closed event type should have
    // it added.
    std::vector<scripting::ClassRecord*> classes = {
        DurezEvent<>::ManagedClass(),
        DurezEvent<float>::ManagedClass(),
        DurezEvent<std::int32_t>::ManagedClass(),
        DurezEvent<std::int32_t, bool>::ManagedClass(),
        EventCall<>::ManagedClass(),
        EventCall<float>::ManagedClass(),
        EventCall<std::int32_t>::ManagedClass(),
        EventCall<std::int32_t, bool>::ManagedClass(),
        EventCall<scripting::String*>::ManagedClass(),
        EventCall<Recorder*>::ManagedClass(),
        EventCall<RazezAraruz::Object*>::ManagedClass(),
        FixedArgumentCall<std::int32_t>::ManagedClass(),
        FixedArgumentCall<float>::ManagedClass(),
        FixedArgumentCall<bool>::ManagedClass(),
        FixedArgumentCall<scripting::String*>::ManagedClass(),
        EngineDelegate<>::ManagedClass(),
        EngineDelegate<float>::ManagedClass(),
        EngineDelegate<std::int32_t>::ManagedClass(),
        EngineDelegate<std::int32_t, bool>::ManagedClass(),
        EngineDelegate<bool>::ManagedClass(),
        EngineDelegate<scripting::String*>::ManagedClass(),
        EngineDelegate<Recorder*>::ManagedClass(),
        EngineDelegate<RazezAraruz::Object*>::ManagedClass(),
        EventCallList::ManagedClass(),
        EventCallList::CallList::ManagedClass(),
        PersistentListenerGroup::ListenerList::ManagedClass(),
        PersistentListener::ManagedClass(),
        ListenerArguments::ManagedClass(),
        PersistentListenerGroup::ManagedClass(),
        scripting::MethodInfo::ManagedClass(),
        scripting::ArgumentException::ManagedClass(),
        scripting::ArgumentNullException::ManagedClass(),
        scripting::NullReferenceException::ManagedClass(),
        scripting::InvalidOperationException::ManagedClass(),
        scripting::ObjectClass(),
        scripting::Int32Class(),
        scripting::SingleClass(),
        scripting::BooleanClass(),
        scripting::DoubleClass(),
        scripting::StringClass(),
        RazezAraruz::Object::ManagedClass(),
    };
    // These closed types are made from a class record at run time, not named as templates: three
    // kinds for each of three argument classes, nine in all.
    for (scripting::ClassRecord* argument :
         {Recorder::ManagedClass(), RazezAraruz::Object::ManagedClass(), scripting::ObjectClass()})
    {
        classes.push_back(FixedArgumentCallClassFor(argument));
        classes.push_back(EventCallClassFor(argument));
        classes.push_back(DelegateClassFor(argument));
    }
    // Picks up every class registered under kAssembly, so a new fixture class needs no entry of
    // its own.
    for (std::size_t i = 0; i < scripting::ImageGetClassCount(fixtures); ++i)
        classes.push_back(fixtures->m_Classes[i]);
    // The arrays the lists and combined delegates grow into.
    for (scripting::ClassRecord* element : {EventCallBase::ManagedClass(), PersistentListener::ManagedClass(),
                                            scripting::Delegate::ManagedClass(), scripting::ObjectClass()})
        classes.push_back(scripting::ArrayClassOf(element, 1));
    for (scripting::ClassRecord* klass : classes)
    {
        scripting::EnsureClassDescribed(klass);
        scripting::ClassGetSystemType(klass);
    }
    // One pass over the paths that build message texts and raise.
    Recorder* recorder = NewRecorder(0);
    auto* call = EventCall<std::int32_t>::New(recorder, MethodOf(recorder, "TakeInt"));
    scripting::Array* wrong = scripting::ArrayNew(scripting::ObjectClass(), 1, nullptr);
    const float value = 1.0f;
    // A boxed float where TakeInt expects an integer, to run the path for an argument of the wrong
    // type.
    scripting::ArraySetReference(wrong, 0, scripting::ValueBox(scripting::SingleClass(), &value));
    RaisedClass([&] { call->Invoke(wrong); });
    // Two arguments for a handler that takes one. The next two calls cover construction without
    // target and method, and a float call over an integer method. The returned class names are
    // ignored, as only the first run matters.
    RaisedClass([&] { call->Invoke(scripting::ArrayNew(scripting::ObjectClass(), 2, nullptr)); });
    RaisedClass([&] { EventCall<>::New(nullptr, nullptr); });
    RaisedClass([&] { EventCall<float>::New(recorder, MethodOf(recorder, "TakeInt")); });
    Calls().clear();
    // clear() alone keeps the capacity; this asks the vector to give the buffer back as well.
    Calls().shrink_to_fit();
}

std::string ParamNameOf(scripting::Exception* exception)
{
    std::string name;
    scripting::StringToUtf8(scripting::ExceptionGetParamName(exception), name);
    return name;
}
// Defines the members that the registration block below then registers from the same list, so both
// includes must name the same file.
#define SCRIPTING_MEMBERS_DEFINE Recorder
#include "Managed/RazezAraruz.CoreModule/Tests/EventsTestSupportRecorder.members.inc"
} // namespace eventstests

SCRIPTING_CLASS(eventstests::Recorder, "CoreModuleEventsTests", "Recorder", eventstests::kAssembly)
{
    using namespace eventstests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/Tests/EventsTestSupportRecorder.members.inc"
}

namespace eventstests
{
#define SCRIPTING_MEMBERS_DEFINE PlainTarget
#include "Managed/RazezAraruz.CoreModule/Tests/PlainTarget.members.inc"
} // namespace eventstests

// Registered in the same image as Recorder, so the loop over the fixture image in
// WarmUpEventClasses covers it too.
SCRIPTING_CLASS(eventstests::PlainTarget, "CoreModuleEventsTests", "PlainTarget", eventstests::kAssembly)
{
    using namespace eventstests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/Tests/PlainTarget.members.inc"
}
