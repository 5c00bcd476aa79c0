// The sample scripts of "Samples.dll". LapRunner's members call the core module's managed members
// (Debug.Log, Time.deltaTime, Component.transform, Transform.position, MonoBehaviour.StartCoroutine)
// as a script would; nothing here reaches the engine directly.

#include "Managed/Samples/Samples.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCoroutines.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTimeInput.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace Samples
{
namespace
{
// Debug.Log of one of the header's formats; the label is its first argument.
template <class... Arguments>
void LogLine(const LapRunner& runner, const char* format, Arguments... arguments)
{
    std::string label;
    // A runner without a label logs with empty text in the label's place.
    if (runner.label != nullptr)
        scripting::StringToUtf8(runner.label, label);
    RazezAraruz::Debug::Log(scripting::StringNew(FormatText(format, label.c_str(), arguments...).c_str()));
}

// Allocates and constructs one wait of kLapSeconds. ObjectNew runs no constructor, so Construct
// must set the duration before the wait is yielded; a failed allocation raises a managed exception
// instead of returning null.
RazezAraruz::WaitForSeconds* NewLapWait()
{
    auto* wait = static_cast<RazezAraruz::WaitForSeconds*>(
        scripting::ObjectNew(scripting::ManagedClassOf<RazezAraruz::WaitForSeconds>::Get()));
    if (wait == nullptr)
        scripting::RaiseByName(scripting::CorlibImage(), "System", "OutOfMemoryException",
                               "Insufficient memory to continue the execution of the program.");
    wait->Construct(kLapSeconds);
    return wait;
}
} // namespace

void LapRunner::Awake()
{
    LogLine(*this, kAwakeFormat);
}

void LapRunner::OnEnable()
{
    LogLine(*this, kOnEnableFormat);
}

void LapRunner::Start()
{
    LogLine(*this, kStartFormat);
    // The lap loop never ends by itself; it goes on alongside Update for as long as the engine
    // keeps the coroutine running.
    StartCoroutine(LapLoop());
}

void LapRunner::Update()
{
    // Counted before the test below, so the first call is number 1.
    ++m_UpdateCount;
    RazezAraruz::Transform* transform = get_transform();
    RazezAraruz::Vector3 position = transform->get_position();
    // Only x changes, scaled by frame time: at speed 2 and a delta of 0.25, x grows by 0.5
    // whatever the frame rate was before.
    position.x += speed * RazezAraruz::Time::get_deltaTime();
    transform->set_position(position);
    // The movement happens on every call; ShouldLogCall thins out the log lines alone.
    if (ShouldLogCall(m_UpdateCount))
        LogLine(*this, kUpdateFormat, m_UpdateCount, double(position.x), double(position.y),
                double(position.z));
}

void LapRunner::LateUpdate()
{
    ++m_LateUpdateCount;
    if (ShouldLogCall(m_LateUpdateCount))
        LogLine(*this, kLateUpdateFormat, m_LateUpdateCount);
}

void LapRunner::FixedUpdate()
{
    // Has its own counter because fixed steps do not match frames one to one: a frame may run none
    // or several.
    ++m_FixedUpdateCount;
    if (ShouldLogCall(m_FixedUpdateCount))
        LogLine(*this, kFixedUpdateFormat, m_FixedUpdateCount);
}

void LapRunner::OnApplicationPause(bool paused)
{
    // The words are spelled as C# prints a bool, with a capital letter.
    LogLine(*this, kPauseFormat, paused ? "True" : "False");
}

void LapRunner::OnApplicationFocus(bool focused)
{
    LogLine(*this, kFocusFormat, focused ? "True" : "False");
}

scripting::IEnumerator* LapRunner::LapLoop()
{
    auto* enumerator = static_cast<LapLoopEnumerator*>(
        scripting::ObjectNew(scripting::ManagedClassOf<LapLoopEnumerator>::Get()));
    if (enumerator == nullptr)
        scripting::RaiseByName(scripting::CorlibImage(), "System", "OutOfMemoryException",
                               "Insufficient memory to continue the execution of the program.");
    // Must be set before the enumerator is handed out, since MoveNext reads the lap count and
    // label through it.
    enumerator->m_Runner = this;
    // The C++ type does not derive from IEnumerator; the cast relies on the Implements call in the
    // registration at the end.
    return reinterpret_cast<scripting::IEnumerator*>(enumerator);
}

// while (true) { yield return new WaitForSeconds(kLapSeconds); ++lapCount; Debug.Log(...); }
bool LapLoopEnumerator::MoveNext()
{
    // State 0 means no wait has passed yet, so the first call only yields one. Each later call
    // follows a finished wait and counts a lap: the first call leaves lapCount as it was, the
    // second raises it by 1 and logs the new value.
    if (m_State > 0)
    {
        ++m_Runner->lapCount;
        LogLine(*m_Runner, kLapFormat, m_Runner->lapCount);
    }
    // A new wait is allocated for every lap rather than reusing the last one.
    m_Current = NewLapWait();
    m_State = 1;
    // Always true, so the enumerator never reports an end.
    return true;
}

void LapLoopEnumerator::Reset()
{
    scripting::RaiseByName(scripting::CorlibImage(), "System", "NotSupportedException",
                           "Specified method is not supported.");
}
#define SCRIPTING_MEMBERS_DEFINE LapRunner
#include "Managed/Samples/LapRunner.members.inc"
} // namespace Samples

namespace
{
// Finds an attribute class by name in the core module's image, so this file needs no C++ type for
// it.
scripting::ClassRecord* CoreModuleAttribute(const char* name)
{
    return scripting::ClassFromName(scripting::ImageFind(RazezAraruz::kCoreModuleFileName), "RazezAraruz",
                                    name);
}
// A private field the stored form keeps (the core module's SerializeField).
scripting::FieldRecord& StoredPrivateField(scripting::FieldRecord& field)
{
    // Adds to whatever attributes the field already has and returns the same record, so the call
    // can wrap a field's registration expression.
    field.m_Attributes.push_back(CoreModuleAttribute("SerializeField"));
    return field;
}
} // namespace

using Samples::LapLoopEnumerator;
using Samples::LapRunner;

SCRIPTING_CLASS(Samples::LapRunner, Samples::kSamplesNamespace, Samples::kLapRunnerClassName,
                Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/LapRunner.members.inc"
}

namespace Samples
{
#define SCRIPTING_MEMBERS_DEFINE LapLoopEnumerator
#include "Managed/Samples/LapLoopEnumerator.members.inc"
} // namespace Samples

SCRIPTING_NESTED_CLASS(Samples::LapLoopEnumerator, Samples::LapRunner, "LapLoopEnumerator")
{
    // Private and sealed, as a C# compiler declares an iterator's class: scripts reach it only as
    // the IEnumerator that LapLoop returns.
    builder.Flags(scripting::kTypeNestedPrivate | scripting::kTypeSealed);
    // Without this the runtime would not know the class as an IEnumerator, and the coroutine could
    // not be driven through that interface.
    builder.Implements<scripting::IEnumerator>();
    using namespace Samples;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/LapLoopEnumerator.members.inc"
}
