// Samples.Showcase: what a script reaches from Start, through the core module's managed members
// only (GetComponent<T>, GetComponents, Object.Instantiate, Transform.SetParent, StartCoroutine,
// ScriptableObject.CreateInstance, Debug.Log), as a script would.
#include "Managed/Samples/SampleShowcase.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCoroutines.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/Samples/Samples.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace Samples
{
namespace
{
// Runs four demonstrations from Start, each reporting through Log: component lookup, instantiation
// with re-parenting, a coroutine and a scriptable object. The first, second and last finish inside
// Start, while the coroutine continues over later frames. Steps and NestedSteps only allocate
// enumerators; the work happens in their MoveNext methods, where m_State selects the next step and
// m_Current carries what was yielded. The outer enumerator reaches back through m_Owner to start
// the nested one.
template <class... Arguments>
void Log(const char* format, Arguments... arguments)
{
    RazezAraruz::Debug::Log(scripting::StringNew(FormatText(format, arguments...).c_str()));
}

// A null name gives empty text, but the object itself must not be null.
std::string NameOf(RazezAraruz::Object* object)
{
    std::string name;
    if (scripting::String* text = object->get_name())
        scripting::StringToUtf8(text, name);
    return name;
}

// `new T()` of a class the kit allocates without a constructor of its own.
template <class T>
T* NewObject()
{
    // Allocation runs no constructor, so a caller whose type needs one must call Construct itself.
    // A failed allocation becomes a managed exception, which is why callers use the result without
    // a null test.
    auto* object = static_cast<T*>(scripting::ObjectNew(scripting::ManagedClassOf<T>::Get()));
    if (object == nullptr)
        scripting::RaiseByName(scripting::CorlibImage(), "System", "OutOfMemoryException",
                               "Insufficient memory to continue the execution of the program.");
    return object;
}

// Shared by both enumerators' Reset: like C# iterators, they run forward once and cannot be
// rewound.
[[noreturn]] void RaiseNotSupported()
{
    scripting::RaiseByName(scripting::CorlibImage(), "System", "NotSupportedException",
                           "Specified method is not supported.");
}

void ShowComponents(Showcase& self)
{
    RazezAraruz::Transform* own = self.GetComponent<RazezAraruz::Transform>();
    // Comparing with get_transform shows that the generic lookup returns the very same managed
    // object, not merely some Transform.
    Log(kShowcaseFoundFormat, own != nullptr && own == self.get_transform() ? "yes" : "no");
    // This form of GetComponents fills a list the caller owns. Asking for the base type Component
    // matches every component on the object, this script included.
    auto* components = scripting::List<RazezAraruz::Component*>::New();
    self.GetComponents(RazezAraruz::Component::SystemTypeOf(RazezAraruz::Component::ManagedClass()),
                       components);
    RazezAraruz::GameObject* owner = self.get_gameObject();
    Log(kShowcaseListedFormat, components->GetCount(), NameOf(owner).c_str());
}

void ShowInstantiate(Showcase& self)
{
    // op_Implicit is the engine's own truth test: it is false for a null reference and also for an
    // object already destroyed, which a plain null comparison would miss.
    if (!RazezAraruz::Object::op_Implicit(self.prefab))
    {
        Log(kShowcaseSkippedFormat, "prefab");
        return;
    }
    // Instantiate returns the base Object type, so the cast is checked at run time; anything but a
    // GameObject gives null and ends the step without a log line.
    auto* copy = static_cast<RazezAraruz::GameObject*>(scripting::ObjectIsInstance(
        RazezAraruz::Object::Instantiate(self.prefab), RazezAraruz::GameObject::ManagedClass()));
    if (copy == nullptr)
        return;
    Log(kShowcaseInstantiatedFormat, NameOf(copy).c_str());
    // Without a holder the copy stays in the scene where Instantiate put it; only the re-parenting
    // is skipped.
    if (!RazezAraruz::Object::op_Implicit(self.holder))
    {
        Log(kShowcaseSkippedFormat, "holder");
        return;
    }
    RazezAraruz::Transform* transform = copy->get_transform();
    const RazezAraruz::Vector3 before = transform->get_position();
    // Passing true keeps the world position by recomputing the local one against the new parent.
    transform->SetParent(self.holder, true);
    const RazezAraruz::Vector3 after = transform->get_position();
    // The recomputation can round, so each axis may differ by just under 1e-4: a change from 2 to
    // 2.00005 counts as kept, 2.001 as moved. The parent is checked too, so a SetParent that had
    // no effect also reports "moved".
    const bool kept = std::fabs(after.x - before.x) < 1e-4f && std::fabs(after.y - before.y) < 1e-4f &&
                      std::fabs(after.z - before.z) < 1e-4f && transform->get_parent() == self.holder;
    Log(kShowcaseReparentedFormat, NameOf(copy).c_str(), NameOf(self.holder).c_str(), double(after.x),
        double(after.y), double(after.z), kept ? "kept" : "moved");
}

void ShowScriptableObject()
{
    RazezAraruz::ScriptableObject* made = RazezAraruz::ScriptableObject::CreateInstance(
        RazezAraruz::Component::SystemTypeOf(ShowcaseAsset::ManagedClass()));
    auto* asset =
        static_cast<ShowcaseAsset*>(scripting::ObjectIsInstance(made, ShowcaseAsset::ManagedClass()));
    if (asset != nullptr)
        Log(kShowcaseAssetFormat, kShowcaseAssetClassName, asset->value);
}
} // namespace

void Showcase::Start()
{
    ShowComponents(*this);
    ShowInstantiate(*this);
    // StartCoroutine runs the enumerator up to its first yield at once. That first step logs
    // nothing, so the asset's line below comes before any coroutine line.
    StartCoroutine(Steps());
    ShowScriptableObject();
}

scripting::IEnumerator* Showcase::Steps()
{
    auto* enumerator = NewObject<ShowcaseStepsEnumerator>();
    // The enumerator needs its owner later, to start the nested coroutine on the same behaviour.
    enumerator->m_Owner = this;
    // The C++ struct does not derive from IEnumerator; the interface is declared to the runtime by
    // Implements in the class registration below, and this cast relies on it.
    return reinterpret_cast<scripting::IEnumerator*>(enumerator);
}

scripting::IEnumerator* Showcase::NestedSteps()
{
    auto* enumerator = NewObject<ShowcaseNestedEnumerator>();
    enumerator->m_Owner = this;
    return reinterpret_cast<scripting::IEnumerator*>(enumerator);
}

void ShowcaseAsset::Construct()
{
    // The base part is constructed first, then the value that the log line reads back as 42.
    ScriptableObject::Construct();
    value = kShowcaseAssetValue;
}

// yield return null; yield return new WaitForSeconds(kShowcaseWaitSeconds);
// yield return new WaitForFixedUpdate(); yield return StartCoroutine(NestedSteps());
// each resumption logged, then the end.
bool ShowcaseStepsEnumerator::MoveNext()
{
    // m_State names the step to run on the next call. Each case logs the wait that has just ended,
    // stores the next thing to wait for in m_Current, advances the state and returns true.
    switch (m_State)
    {
        case 0:
            m_Current = nullptr;
            m_State = 1;
            return true;
        case 1:
        {
            Log(kShowcaseStepFormat, "null");
            auto* wait = NewObject<RazezAraruz::WaitForSeconds>();
            // NewObject leaves the wait unconstructed, so the duration must be set here before it
            // is yielded.
            wait->Construct(kShowcaseWaitSeconds);
            m_Current = wait;
            m_State = 2;
            return true;
        }
        case 2:
            Log(kShowcaseStepFormat, "WaitForSeconds");
            m_Current = NewObject<RazezAraruz::WaitForFixedUpdate>();
            m_State = 3;
            return true;
        case 3:
            Log(kShowcaseStepFormat, "WaitForFixedUpdate");
            m_State = 4;
            // The nested coroutine runs to its first yield inside this call, so its step 1 is
            // logged before the outer one suspends. Yielding the returned coroutine holds the
            // outer one until the nested one ends.
            m_Current = m_Owner->StartCoroutine(m_Owner->NestedSteps());
            return true;
        case 4:
            Log(kShowcaseStepFormat, "a nested coroutine");
            Log("%s", kShowcaseFinishedText);
            m_Current = nullptr;
            // State 5 has no case of its own, so any further call falls to default and returns
            // false without logging again.
            m_State = 5;
            return false;
        default:
            return false;
    }
}

void ShowcaseStepsEnumerator::Reset()
{
    RaiseNotSupported();
}

// Two steps with a null yield between them.
bool ShowcaseNestedEnumerator::MoveNext()
{
    // The first call moves the state to 1, logs step 1 and returns true; the second moves it to 2,
    // logs step 2 and returns false. Later calls stop here, so no step is logged twice.
    if (m_State >= 2)
        return false;
    ++m_State;
    Log(kShowcaseNestedStepFormat, m_State);
    m_Current = nullptr;
    return m_State < 2;
}

void ShowcaseNestedEnumerator::Reset()
{
    RaiseNotSupported();
}
#define SCRIPTING_MEMBERS_DEFINE Showcase
#include "Managed/Samples/Showcase.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ShowcaseAsset
#include "Managed/Samples/ShowcaseAsset.members.inc"
} // namespace Samples

using Samples::Showcase;
using Samples::ShowcaseAsset;
using Samples::ShowcaseNestedEnumerator;
using Samples::ShowcaseStepsEnumerator;

SCRIPTING_CLASS(Samples::Showcase, Samples::kSamplesNamespace, Samples::kShowcaseClassName,
                Samples::kSamplesImageName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/Showcase.members.inc"
}

SCRIPTING_CLASS(Samples::ShowcaseAsset, Samples::kSamplesNamespace, Samples::kShowcaseAssetClassName,
                Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/ShowcaseAsset.members.inc"
}

namespace Samples
{
#define SCRIPTING_MEMBERS_DEFINE ShowcaseStepsEnumerator
#include "Managed/Samples/ShowcaseStepsEnumerator.members.inc"
} // namespace Samples

SCRIPTING_NESTED_CLASS(Samples::ShowcaseStepsEnumerator, Samples::Showcase, "StepsEnumerator")
{
    builder.Flags(scripting::kTypeNestedPrivate | scripting::kTypeSealed);
    // Makes the enumerator usable through the interface pointer that Steps returns.
    builder.Implements<scripting::IEnumerator>();
    using namespace Samples;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/ShowcaseStepsEnumerator.members.inc"
}

namespace Samples
{
#define SCRIPTING_MEMBERS_DEFINE ShowcaseNestedEnumerator
#include "Managed/Samples/ShowcaseNestedEnumerator.members.inc"
} // namespace Samples

SCRIPTING_NESTED_CLASS(Samples::ShowcaseNestedEnumerator, Samples::Showcase, "NestedEnumerator")
{
    builder.Flags(scripting::kTypeNestedPrivate | scripting::kTypeSealed);
    // NestedSteps hands out this type as an IEnumerator by the same kind of cast, so it needs the
    // interface as well.
    builder.Implements<scripting::IEnumerator>();
    using namespace Samples;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/ShowcaseNestedEnumerator.members.inc"
}
