// RazezAraruz.Application, UnhandledExceptionHandler, BootConfigData, Screen, Display and Cursor.

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"
#include "ScriptingRuntime/StringFormat.h"
#include "ScriptingRuntime/Threading.h"
#include "ScriptingRuntime/UnhandledException.h"

namespace RazezAraruz
{
namespace
{
// The notice logged when orientation 0 (unknown) is asked for.
constexpr const char* kUnknownOrientationNotice =
    "ScreenOrientation.Unknown is not a valid orientation; automatic rotation is used instead.";

// A typed view of Application's static storage, reached through Statics(). The delegate slots are
// null while nobody has subscribed, so the code that invokes them tests for null first.
struct ApplicationStatics
{
    LowMemoryCallback* s_LowMemoryHandler;
    // Invoked only for messages that CallLogCallback is told came from the main thread.
    LogCallback* s_LogHandlerMainThread;
    // Invoked for every message, whichever thread logged it.
    LogCallback* s_LogHandlerThreaded;
    // Held as a plain Delegate, not a WantsToQuitPredicate, because add_wantsToQuit does not check
    // the class of what it stores.
    scripting::Delegate* s_WantsToQuitHandlers;
    scripting::Action* s_QuittingHandler;
    // Kept in ascending order of BeforeRenderOrderBlock::order. The list object is also the
    // monitor that guards its own contents.
    scripting::List<BeforeRenderOrderBlock*>* s_BeforeRenderList;
};
// Holds the single delegate that RegisterUECatcher subscribes. It is kept so that later
// registrations can recognise and remove that same handler.
struct UnhandledExceptionHandlerStatics
{
    scripting::Delegate* s_Handler;
};
// Both display fields are replaced together: s_MainDisplay is the object in element 0 of displays,
// from the static constructor onwards.
struct DisplayStatics
{
    scripting::Array* displays;
    Display* s_MainDisplay;
    DisplaysUpdatedCallback* s_DisplaysUpdated;
};

ApplicationStatics* Statics()
{
    return scripting::StaticsOf<Application, ApplicationStatics>();
}

// Combines or removes a handler in a slot of the delegate class `klass` (InvalidCastException for a
// handler of another class).
template <class Slot>
void CombineInto(Slot*& slot, scripting::Delegate* handler, scripting::ClassRecord* klass)
{
    // Adding null does nothing and leaves the current subscribers in place.
    if (handler == nullptr)
        return;
    // The check comes before the combine, so a handler of the wrong class raises while the slot
    // still holds its old value. It also justifies the static_cast to Slot below.
    scripting::ObjectCastChecked(handler, klass, nullptr);
    // Combining yields a delegate rather than changing the one in the slot, so the result must be
    // stored back or the subscription is lost.
    slot = static_cast<Slot*>(scripting::DelegateCombine(slot, handler, nullptr));
}
// Needs no class argument, unlike CombineInto, because taking a handler away cannot bring a
// foreign delegate into the slot. The result is stored back, as for a combine.
template <class Slot>
void RemoveFrom(Slot*& slot, scripting::Delegate* handler)
{
    if (handler != nullptr)
        slot = static_cast<Slot*>(scripting::DelegateRemove(slot, handler));
}

// Called from the destructors of the local Exit guards, so the monitor is given back however their
// scope is left.
void ReleaseMonitor(scripting::Object* monitor)
{
    scripting::MonitorExit(monitor);
}
} // namespace

// Must run before RegisterOnBeforeRender or InvokeOnBeforeRender, since both lock and read the
// list without testing it for null.
void Application::StaticConstructor()
{
    Statics()->s_BeforeRenderList = scripting::List<BeforeRenderOrderBlock*>::New();
}

void LogCallback::Invoke(scripting::String* condition, scripting::String* stackTrace, LogType type)
{
    // Follows the runtime's invoke convention: the two strings are references and go in as they
    // are, while the enum is a value and goes in by address. The count of 3 below must match this
    // array.
    void* arguments[] = {condition, stackTrace, &type};
    scripting::DelegateInvoke(this, arguments, 3, nullptr);
}
void LowMemoryCallback::Invoke()
{
    scripting::DelegateInvoke(this, nullptr, 0, nullptr);
}
void DisplaysUpdatedCallback::Invoke()
{
    scripting::DelegateInvoke(this, nullptr, 0, nullptr);
}
// Turns the boxed bool of the delegate into a C++ bool, with a missing answer read as false.
// Internal_ApplicationWantsToQuit does not go through here: it needs the raised exception, and it
// reads a missing answer as agreement.
bool WantsToQuitPredicate::Invoke()
{
    scripting::Object* answer = scripting::DelegateInvoke(this, nullptr, 0, nullptr);
    return answer != nullptr && *static_cast<const unsigned char*>(scripting::ObjectUnbox(answer)) != 0;
}

// Entry points.
bool Application::Internal_ApplicationWantsToQuit()
{
    // The loop works on this one delegate throughout, so a predicate that subscribes or
    // unsubscribes while being asked changes the static slot but not the set of entries visited.
    scripting::Delegate* handlers = Statics()->s_WantsToQuitHandlers;
    // Entries are invoked one at a time because calling a combined delegate as a whole returns a
    // single answer, which would hide a refusal given by an earlier predicate.
    const std::size_t count = scripting::DelegateInvocationCount(handlers);
    for (std::size_t i = 0; i < count; ++i)
    {
        // The cast happens outside the reach of the failure slot below, so an entry of another
        // class raises out of this method instead of being logged and skipped.
        auto* predicate = static_cast<WantsToQuitPredicate*>(scripting::ObjectCastChecked(
            scripting::DelegateInvocationAt(handlers, i), WantsToQuitPredicate::ManagedClass(), nullptr));
        // Declared inside the loop so that each predicate starts with an empty slot and one
        // failure does not count against the next entry.
        scripting::Exception* failure = nullptr;
        scripting::Object* answer = scripting::DelegateInvoke(predicate, nullptr, 0, &failure);
        // A predicate that raises is logged and counts as agreeing.
        if (failure != nullptr)
        {
            Debug::LogException(failure);
            continue;
        }
        // The first refusal decides, and later predicates are not asked. With three entries that
        // answer true, raise, and answer false, one exception is logged and the result is false.
        if (answer != nullptr && *static_cast<const unsigned char*>(scripting::ObjectUnbox(answer)) == 0)
            return false;
    }
    // Also reached when there are no entries to ask, so quitting is allowed by default.
    return true;
}

// A main-thread message reaches both slots, the main-thread one first; a message from another
// thread reaches only the threaded slot. For example, a warning logged by a worker is not seen by
// logMessageReceived subscribers.
void Application::CallLogCallback(scripting::String* logString, scripting::String* stackTrace,
                                  std::int32_t type, bool invokedOnMainThread)
{
    ApplicationStatics* statics = Statics();
    if (invokedOnMainThread)
        if (LogCallback* handler = statics->s_LogHandlerMainThread)
            handler->Invoke(logString, stackTrace, static_cast<LogType>(type));
    if (LogCallback* handler = statics->s_LogHandlerThreaded)
        handler->Invoke(logString, stackTrace, static_cast<LogType>(type));
}

void Application::CallLowMemory()
{
    // The slot is read once into a local, so the delegate tested for null is the one invoked even
    // if a subscriber changes the slot meanwhile.
    if (LowMemoryCallback* handler = Statics()->s_LowMemoryHandler)
        handler->Invoke();
}

void Application::Internal_ApplicationQuit()
{
    if (scripting::Action* handler = Statics()->s_QuittingHandler)
        handler->Invoke();
}

// Runs the callbacks in list order, lowest order first, while holding the list's monitor. Another
// thread that calls RegisterOnBeforeRender therefore waits until the whole pass is over, so
// callbacks should be short.
void Application::InvokeOnBeforeRender()
{
    scripting::List<BeforeRenderOrderBlock*>* list = Statics()->s_BeforeRenderList;
    scripting::MonitorEnter(list);
    // Constructed only after MonitorEnter, so it releases a monitor that has been taken, including
    // when a callback ends the pass early by raising.
    struct Exit
    {
        scripting::Object* monitor;
        ~Exit() { ReleaseMonitor(monitor); }
    } exit{list};
    // Count and data are read afresh on every round, because a callback may register another one
    // and the insertion can grow the list and move its storage.
    for (std::int32_t i = 0; i < list->GetCount(); ++i)
    {
        BeforeRenderOrderBlock* block = list->Data()[i];
        // RegisterOnBeforeRender stores its callback unchecked, so a block may carry null and is
        // passed over here.
        if (block != nullptr && block->callback != nullptr)
            scripting::DelegateInvoke(block->callback, nullptr, 0, nullptr);
    }
}

void Application::add_lowMemory(scripting::Delegate* handler)
{
    CombineInto(Statics()->s_LowMemoryHandler, handler, LowMemoryCallback::ManagedClass());
}
void Application::remove_lowMemory(scripting::Delegate* handler)
{
    RemoveFrom(Statics()->s_LowMemoryHandler, handler);
}
void Application::add_logMessageReceived(scripting::Delegate* handler)
{
    CombineInto(Statics()->s_LogHandlerMainThread, handler, LogCallback::ManagedClass());
}
void Application::remove_logMessageReceived(scripting::Delegate* handler)
{
    RemoveFrom(Statics()->s_LogHandlerMainThread, handler);
}
// Handlers added here may run on whichever thread logged the message, so they must not rely on
// being on the main thread.
void Application::add_logMessageReceivedThreaded(scripting::Delegate* handler)
{
    CombineInto(Statics()->s_LogHandlerThreaded, handler, LogCallback::ManagedClass());
}
void Application::remove_logMessageReceivedThreaded(scripting::Delegate* handler)
{
    RemoveFrom(Statics()->s_LogHandlerThreaded, handler);
}
void Application::add_wantsToQuit(scripting::Delegate* handler)
{
    // The entries are cast when asked, so a foreign delegate is refused there (InvalidCastException).
    if (handler != nullptr)
        Statics()->s_WantsToQuitHandlers =
            scripting::DelegateCombine(Statics()->s_WantsToQuitHandlers, handler, nullptr);
}
void Application::remove_wantsToQuit(scripting::Delegate* handler)
{
    RemoveFrom(Statics()->s_WantsToQuitHandlers, handler);
}
void Application::add_quitting(scripting::Delegate* handler)
{
    // The quitting event has no delegate class of its own; its handlers must be plain Action
    // delegates.
    CombineInto(Statics()->s_QuittingHandler, handler, scripting::Action::ManagedClass());
}
void Application::remove_quitting(scripting::Delegate* handler)
{
    RemoveFrom(Statics()->s_QuittingHandler, handler);
}

// Inserts the callback so that the list stays sorted by ascending order, with equal orders kept in
// the sequence they were registered. InvokeOnBeforeRender depends on this and does no sorting
// itself.
void Application::RegisterOnBeforeRender(std::int32_t order, scripting::Delegate* callback)
{
    scripting::List<BeforeRenderOrderBlock*>* list = Statics()->s_BeforeRenderList;
    auto* block =
        static_cast<BeforeRenderOrderBlock*>(scripting::ObjectNew(BeforeRenderOrderBlock::ManagedClass()));
    if (block == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    // The block is allocated and filled before the monitor is taken, so the lock covers only the
    // search and the insertion, and no other thread can see a half-filled block.
    block->order = order;
    block->callback = callback;
    scripting::MonitorEnter(list);
    struct Exit
    {
        scripting::Object* monitor;
        ~Exit() { ReleaseMonitor(monitor); }
    } exit{list};
    // Searches backwards from the end. With orders -5, 0, 0, 10 and a new order of 0, the position
    // starts at 4, steps past 10 to 3 and stops at the equal 0, so the block goes in at index 3,
    // after its equals. An empty list gives index 0.
    std::int32_t at = list->GetCount();
    // The test for a positive position must come first; it keeps the element before index 0 from
    // being read. Using a strict comparison is what places ties last.
    while (at > 0 && list->Data()[at - 1]->order > order)
        --at;
    list->Insert(at, block);
}
// Hands out the live list, not a copy. Code that reads or changes it should hold its monitor, as
// the two methods above do.
scripting::Object* Application::GetBeforeRenderList()
{
    return Statics()->s_BeforeRenderList;
}

// ---- UnhandledExceptionHandler ----

void UnhandledExceptionHandler::RegisterUECatcher()
{
    auto* statics = scripting::StaticsOf<UnhandledExceptionHandler, UnhandledExceptionHandlerStatics>();
    // Created once and then reused. The target is null because the handler is a static method, and
    // 2 is its parameter count, which together with the name selects the method.
    if (statics->s_Handler == nullptr)
        statics->s_Handler = scripting::DelegateNew(
            scripting::UnhandledExceptionEventHandler::ManagedClass(), nullptr,
            scripting::ClassGetMethodFromName(ManagedClass(), "HandleUnhandledException", 2), nullptr);
    // Each domain set-up registers again: the one handler is subscribed once, never twice. When it
    // is already the whole list there is nothing to do (and nothing to allocate).
    scripting::DomainRecord* domain = scripting::DomainGet();
    scripting::Delegate* current = scripting::DomainGetUnhandledExceptionHandlers(domain);
    // True only when our handler is the entire list. If others are subscribed as well, the code
    // goes on to remove and add it again.
    if (current != nullptr && scripting::DelegateEquals(current, statics->s_Handler))
        return;
    // Removing first keeps the handler from being listed twice. A list of another handler and ours
    // becomes just the other one, then the other one followed by ours.
    scripting::DomainRemoveUnhandledExceptionHandler(domain, statics->s_Handler);
    scripting::DomainAddUnhandledExceptionHandler(domain, statics->s_Handler, nullptr);
}

// Logs the exception with its chain of causes, then passes the outermost one to the native side.
// Both casts are checked, so unexpected arguments lead to a report without details rather than a
// bad read.
void UnhandledExceptionHandler::HandleUnhandledException(scripting::Object*, scripting::Object* args)
{
    auto* eventArgs = static_cast<scripting::UnhandledExceptionEventArgs*>(
        scripting::ObjectIsInstance(args, scripting::UnhandledExceptionEventArgs::ManagedClass()));
    scripting::Object* thrown = eventArgs != nullptr ? eventArgs->get_ExceptionObject() : nullptr;
    auto* exception = static_cast<scripting::Exception*>(
        scripting::ObjectIsInstance(thrown, scripting::Exception::ManagedClass()));
    // Reached when the arguments are of another class or the thrown object is not an Exception.
    // The native handler is still called, with nulls, so it learns of the failure.
    if (exception == nullptr)
        return NativeUnhandledExceptionHandler(nullptr, nullptr, nullptr);
    // Logs from the outside in: a wrapper first, then its inner exception, down to the root cause.
    for (scripting::Exception* current = exception; current != nullptr; current = current->m_InnerException)
        Debug::LogException(current);
    // Only the outermost exception's type, message and stack are passed on; inner ones appear in
    // the log alone.
    NativeUnhandledExceptionHandler(
        scripting::StringNew(scripting::ClassGetName(scripting::ObjectGetClass(exception))),
        scripting::ExceptionGetMessage(exception), exception->m_StackTrace);
}

// Forwards to the bound native function. Any of the three strings may be null, as
// HandleUnhandledException passes nulls when it has no exception to describe.
void UnhandledExceptionHandler::NativeUnhandledExceptionHandler(scripting::String* managedExceptionType,
                                                                scripting::String* managedExceptionMessage,
                                                                scripting::String* managedExceptionStack)
{
    RazezAraruz::UnhandledExceptionHandler::s_NativeUnhandledExceptionHandler(
        managedExceptionType, managedExceptionMessage, managedExceptionStack);
}

// ---- BootConfigData ----

void BootConfigData::Construct(void* nativeHandle)
{
    // Checked before the store, so an object that has come through Construct successfully holds a
    // non-null handle.
    if (nativeHandle == nullptr)
        scripting::Raise(
            scripting::ExceptionNewArgument("BootConfigData requires a native handle.", nullptr));
    m_Ptr = nativeHandle;
}
// Allocation and construction are separate steps here: ObjectNew only makes the object, and
// Construct then validates and stores the handle. A null handle raises out of this method and no
// wrapper is returned.
BootConfigData* BootConfigData::WrapBootConfigData(void* nativeHandle)
{
    auto* wrapper = static_cast<BootConfigData*>(scripting::ObjectNew(ManagedClass()));
    if (wrapper == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    wrapper->Construct(nativeHandle);
    return wrapper;
}

// A width of 1920, a height of 1080 and a rate of 60 give "1920 x 1080 @ 60Hz".
scripting::String* Resolution::ToString()
{
    // StringFormat takes its arguments as objects, so each integer is boxed first.
    auto box = [](std::int32_t value) { return scripting::ValueBox(scripting::Int32Class(), &value); };
    return scripting::StringFormat(scripting::StringNew("{0} x {1} @ {2}Hz"),
                                   {box(m_Width), box(m_Height), box(m_RefreshRate)});
}

void Screen::set_orientation(std::int32_t orientation)
{
    if (orientation == 0)
    {
        Debug::Log(scripting::StringNew(kUnknownOrientationNotice));
        // 5 is the value for automatic rotation that the notice announces. A request for 0 thus
        // reaches the native side as 5, while any other value passes through unchanged and without
        // a range check.
        orientation = 5;
    }
    RazezAraruz::Screen::s_RequestOrientation(static_cast<Enums::ScreenOrientation>(orientation));
}
Resolution Screen::get_currentResolution()
{
    // The native call returns the struct through a pointer, so a zeroed local is supplied for it
    // to fill. get_safeArea works the same way.
    Resolution value{};
    RazezAraruz::Screen::s_get_currentResolution_Injected(&value);
    return value;
}
Rect Screen::get_safeArea()
{
    Rect value{};
    RazezAraruz::Screen::s_get_safeArea_Injected(&value);
    return value;
}

namespace
{
DisplayStatics* DisplayStaticsOf()
{
    return scripting::StaticsOf<Display, DisplayStatics>();
}
} // namespace

// Installs one placeholder display with a null native pointer, so get_displays and get_main have
// something to return before RecreateDisplayList supplies the real ones.
void Display::StaticConstructor()
{
    DisplayStatics* statics = DisplayStaticsOf();
    Display* placeholder = Display::New(nullptr);
    statics->displays = scripting::ArrayNew(Display::ManagedClass(), 1, nullptr);
    scripting::ArrayData<Display*>(statics->displays)[0] = placeholder;
    statics->s_MainDisplay = placeholder;
}

// Accepts a null native pointer, which the placeholder of the static constructor uses.
Display* Display::New(void* nativeDisplay)
{
    auto* display = static_cast<Display*>(scripting::ObjectNew(ManagedClass()));
    if (display == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    display->m_DisplayPtr = nativeDisplay;
    return display;
}
std::int32_t Display::get_renderingWidth()
{
    // The native query reports both extents at once, so each of the four size getters asks for the
    // pair and discards the half it does not need. The zeros are the answer if the query writes
    // nothing.
    std::int32_t width = 0, height = 0;
    GetRenderingExtImpl(m_DisplayPtr, width, height);
    return width;
}
std::int32_t Display::get_renderingHeight()
{
    std::int32_t width = 0, height = 0;
    GetRenderingExtImpl(m_DisplayPtr, width, height);
    return height;
}
std::int32_t Display::get_systemWidth()
{
    std::int32_t width = 0, height = 0;
    GetSystemExtImpl(m_DisplayPtr, width, height);
    return width;
}
std::int32_t Display::get_systemHeight()
{
    std::int32_t width = 0, height = 0;
    GetSystemExtImpl(m_DisplayPtr, width, height);
    return height;
}
// Packs three results into one vector: x and y are the position relative to a display and z is
// that display's index. The z of the input is ignored.
Vector3 Display::RelativeMouseAt(Vector3 inputMouseCoordinates)
{
    std::int32_t rx = 0, ry = 0;
    // The casts drop the fraction towards zero, so an input of (2000.7, 300.2) is asked as 2000
    // and 300. If the native side answers 80, 300 and index 1, the result is (80, 300, 1).
    const std::int32_t index =
        RelativeMouseAtImpl(static_cast<std::int32_t>(inputMouseCoordinates.x),
                            static_cast<std::int32_t>(inputMouseCoordinates.y), rx, ry);
    return Vector3{static_cast<float>(rx), static_cast<float>(ry), static_cast<float>(index)};
}
scripting::Array* Display::get_displays()
{
    // Returns the shared array itself. RecreateDisplayList installs a new array instead of
    // refilling this one, so a caller that keeps the reference goes on seeing the old displays.
    return DisplayStaticsOf()->displays;
}
Display* Display::get_main()
{
    return DisplayStaticsOf()->s_MainDisplay;
}
void Display::add_onDisplaysUpdated(scripting::Delegate* handler)
{
    CombineInto(DisplayStaticsOf()->s_DisplaysUpdated, handler, DisplaysUpdatedCallback::ManagedClass());
}
void Display::remove_onDisplaysUpdated(scripting::Delegate* handler)
{
    RemoveFrom(DisplayStaticsOf()->s_DisplaysUpdated, handler);
}
// Raised separately from the update: RecreateDisplayList does not call it, so subscribers hear of
// a new list only when this is invoked as well.
void Display::FireDisplaysUpdated()
{
    if (DisplaysUpdatedCallback* handler = DisplayStaticsOf()->s_DisplaysUpdated)
        handler->Invoke();
}
// Builds a fresh Display for each native pointer, in the given order. Display objects are not
// reused between calls, so a reference from before no longer matches the new entries even for the
// same native display.
void Display::RecreateDisplayList(scripting::Array* nativeDisplays)
{
    const std::size_t count = scripting::ArrayLength(nativeDisplays);
    // An empty list keeps the previous displays, since the code below takes element 0 as the main
    // display.
    if (count == 0)
        return;
    scripting::Array* displays =
        scripting::ArrayNew(ManagedClass(), static_cast<std::intptr_t>(count), nullptr);
    for (std::size_t i = 0; i < count; ++i)
    {
        Display* display = New(scripting::ArrayData<scripting::IntPtr>(nativeDisplays)[i].m_Value);
        scripting::ArrayData<Display*>(displays)[i] = display;
    }
    // The statics are assigned only once the array is complete, so an allocation that raises
    // midway leaves the former list and main display in force.
    DisplayStatics* statics = DisplayStaticsOf();
    statics->displays = displays;
    statics->s_MainDisplay = scripting::ArrayData<Display*>(displays)[0];
}
// Adapts the C++ signature to the bound native function, which takes the handle as an IntPtr and
// the results through pointers. The two wrappers after it do the same for their calls.
void Display::GetSystemExtImpl(void* nativeDisplay, std::int32_t& width, std::int32_t& height)
{
    RazezAraruz::Display::s_GetSystemExtImpl(scripting::IntPtr{nativeDisplay}, &width, &height);
}
void Display::GetRenderingExtImpl(void* nativeDisplay, std::int32_t& width, std::int32_t& height)
{
    RazezAraruz::Display::s_GetRenderingExtImpl(scripting::IntPtr{nativeDisplay}, &width, &height);
}
std::int32_t Display::RelativeMouseAtImpl(std::int32_t x, std::int32_t y, std::int32_t& rx, std::int32_t& ry)
{
    return RazezAraruz::Display::s_RelativeMouseAtImpl(x, y, &rx, &ry);
}

} // namespace RazezAraruz

using namespace RazezAraruz;

namespace RazezAraruz
{
// Each class below follows this pattern: its .members.inc table is included once to define the
// members and again inside the registration body to register them, so a member is changed in one
// place for both.
#define SCRIPTING_MEMBERS_DEFINE Resolution
#include "Managed/RazezAraruz.CoreModule/CoreModuleResolution.members.inc"
} // namespace RazezAraruz

SCRIPTING_VALUE_TYPE(RazezAraruz::Resolution, "RazezAraruz", "Resolution", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleResolution.members.inc"
}

namespace RazezAraruz
{
// Bodies of Application's members.
auto Application::get_isEditor() -> bool
{
    // A constant answer, so code that branches on it takes its non-editor path.
    return false;
}

#define SCRIPTING_MEMBERS_DEFINE Application
#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::Application, "RazezAraruz", "Application", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.members.inc"
}

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE LogCallback
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogCallback.members.inc"
} // namespace RazezAraruz

// Registered as nested in Application, so its managed name is qualified by that class, and its
// flags use the nested form of public visibility.
SCRIPTING_NESTED_CLASS(RazezAraruz::LogCallback, RazezAraruz::Application, "LogCallback")
{
    builder.Flags(scripting::kTypeNestedPublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogCallback.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE DisplaysUpdatedCallback
#include "Managed/RazezAraruz.CoreModule/CoreModuleDisplaysUpdatedCallback.members.inc"
} // namespace RazezAraruz

// Nested in Display rather than Application, because the event it serves belongs to Display.
SCRIPTING_NESTED_CLASS(RazezAraruz::DisplaysUpdatedCallback, RazezAraruz::Display, "DisplaysUpdatedCallback")
{
    builder.Flags(scripting::kTypeNestedPublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleDisplaysUpdatedCallback.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE LowMemoryCallback
#include "Managed/RazezAraruz.CoreModule/CoreModuleLowMemoryCallback.members.inc"
} // namespace RazezAraruz

SCRIPTING_NESTED_CLASS(RazezAraruz::LowMemoryCallback, RazezAraruz::Application, "LowMemoryCallback")
{
    builder.Flags(scripting::kTypeNestedPublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleLowMemoryCallback.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE WantsToQuitPredicate
#include "Managed/RazezAraruz.CoreModule/CoreModuleWantsToQuitPredicate.members.inc"
} // namespace RazezAraruz

// This is the class that Internal_ApplicationWantsToQuit casts every entry to.
SCRIPTING_NESTED_CLASS(RazezAraruz::WantsToQuitPredicate, RazezAraruz::Application, "WantsToQuitPredicate")
{
    builder.Flags(scripting::kTypeNestedPublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleWantsToQuitPredicate.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE BeforeRenderOrderBlock
#include "Managed/RazezAraruz.CoreModule/CoreModuleBeforeRenderOrderBlock.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::BeforeRenderOrderBlock, "RazezAraruz", "BeforeRenderOrderBlock",
                kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleBeforeRenderOrderBlock.members.inc"
}

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE UnhandledExceptionHandler
#include "Managed/RazezAraruz.CoreModule/CoreModuleUnhandledExceptionHandler.members.inc"
} // namespace RazezAraruz

// RegisterUECatcher looks up HandleUnhandledException on this class by name and parameter count,
// so the member table must keep both in step with that lookup.
SCRIPTING_CLASS(RazezAraruz::UnhandledExceptionHandler, "RazezAraruz", "UnhandledExceptionHandler",
                kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleUnhandledExceptionHandler.members.inc"
}

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE BootConfigData
#include "Managed/RazezAraruz.CoreModule/CoreModuleBootConfigData.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::BootConfigData, "RazezAraruz", "BootConfigData", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleBootConfigData.members.inc"
}

namespace RazezAraruz
{
// Bodies of Screen's members.
auto Screen::set_autorotateToPortrait(bool value) -> void
{
    // The four autorotate setters pass 1, 2, 4 and 8, distinct single bits that name one permitted
    // orientation each. They are not the values set_orientation takes, where 5 means automatic
    // rotation.
    SetOrientationEnabled(1, value);
}

auto Screen::set_autorotateToPortraitUpsideDown(bool value) -> void
{
    SetOrientationEnabled(2, value);
}

auto Screen::set_autorotateToLandscapeLeft(bool value) -> void
{
    SetOrientationEnabled(4, value);
}

auto Screen::set_autorotateToLandscapeRight(bool value) -> void
{
    SetOrientationEnabled(8, value);
}

#define SCRIPTING_MEMBERS_DEFINE Screen
#include "Managed/RazezAraruz.CoreModule/CoreModuleScreen.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::Screen, "RazezAraruz", "Screen", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleScreen.members.inc"
}

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE Display
#include "Managed/RazezAraruz.CoreModule/CoreModuleDisplay.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::Display, "RazezAraruz", "Display", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleDisplay.members.inc"
}

namespace RazezAraruz
{
// Cursor has no bodies written out here; its definition and registration both rest on its member
// table.
#define SCRIPTING_MEMBERS_DEFINE Cursor
#include "Managed/RazezAraruz.CoreModule/CoreModuleCursor.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::Cursor, "RazezAraruz", "Cursor", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleCursor.members.inc"
}
