// The canvas update registry (CanvasUpdateRegistry.h).

#include "Managed/RazezAraruz.UI/Core/CanvasUpdateRegistry.h"

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/Core/Clipping.h"
#include "Managed/RazezAraruz.UI/Core/CoreTexts.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/MethodOf.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"
#include "ScriptingRuntime/StringFormat.h"

namespace RazezAraruz::UI
{
namespace
{
// The sample kind of the canvas update (layout and rendering).
constexpr std::int32_t kLayoutSample = 0;

// Reads the operation table from the element's class without any check, so the element must not be
// null, and a slot may be called only once IsCanvasElement has found it filled.
const CanvasElementVirtuals& ElementOps(scripting::Object* element)
{
    return scripting::VirtualsOf<CanvasElementVirtuals>(element);
}

// Reads the class from the object, so callers rule out null first.
bool IsEngineObject(scripting::Object* element)
{
    return scripting::ClassHasParent(element->m_Class, RazezAraruz::Object::ManagedClass());
}

// "<format head><element's text form><format tail>" as a managed string.
scripting::String* Formatted(const char* head, scripting::Object* element, const char* tail)
{
    std::string text = head;
    std::string form;
    // A null element, or one without a text form, adds nothing between head and tail.
    if (scripting::String* string = element != nullptr ? scripting::ObjectToString(element) : nullptr)
        scripting::StringToUtf8(string, form);
    text += form;
    text += tail;
    return scripting::StringNew(text.c_str());
}

void LogRefused(const char* head, scripting::Object* element, const char* tail)
{
    Debug::LogError(Formatted(head, element, tail));
}

// Elements that are engine objects are usable while alive; any other element always.
bool IsElementUsable(scripting::Object* element)
{
    if (element == nullptr)
        return false;
    // An engine object may be destroyed while its managed side is still queued, so the pointer
    // alone is not enough.
    if (IsEngineObject(element))
        return RazezAraruz::Object::op_Implicit(static_cast<RazezAraruz::Object*>(element));
    return true;
}

// Counts the live parents above a transform: 0 for a root, 2 for a grandchild of the root. A dead
// transform also gives 0.
std::int32_t CountAncestors(Transform* transform)
{
    if (!RazezAraruz::Object::op_Implicit(transform))
        return 0;
    std::int32_t count = 0;
    for (Transform* walk = transform->get_parent(); RazezAraruz::Object::op_Implicit(walk);
         walk = walk->get_parent())
        ++count;
    return count;
}

// The transform of a usable element; null for one that is gone.
Transform* TransformOf(scripting::Object* element)
{
    if (!IsElementUsable(element))
        return nullptr;
    return ElementOps(element).get_transform(element);
}

// The layout queue's order: fewer ancestors first (an element that is gone counts none).
bool CompareLayoutDepth(scripting::Object* a, scripting::Object* b)
{
    // Puts parents ahead of their children in the layout pass. The depths are counted afresh at
    // each comparison, and the strict less-than gives false both ways for equal depths, as a sort
    // order needs.
    return CountAncestors(TransformOf(a)) < CountAncestors(TransformOf(b));
}

// Refuses objects whose class does not implement the element operations.
bool CheckElement(scripting::Object* element)
{
    if (element == nullptr)
        scripting::RaiseArgumentNull("key");
    if (IsCanvasElement(element))
        return true;
    LogRefused(kNotACanvasElementHead, element, kNotACanvasElementTail);
    return false;
}

CanvasUpdateRegistryStatics* Statics()
{
    return scripting::StaticsOf<CanvasUpdateRegistry, CanvasUpdateRegistryStatics>();
}

// The queues hold elements by their interface type (which picks the queues' equality); the
// registration paths have checked the class already.
ICanvasElement* AsElement(scripting::Object* element)
{
    return static_cast<ICanvasElement*>(element);
}
} // namespace

// Engine objects are equal only when they are the same object, which keeps two destroyed ones
// apart in the queues. Other elements may define their own equality.
bool CanvasElementsEqual(ICanvasElement* a, ICanvasElement* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr || IsEngineObject(a) || IsEngineObject(b))
        return false;
    return scripting::collections::ObjectsEqual(a, b);
}

// Has to agree with CanvasElementsEqual: engine objects are hashed by address because they are
// compared by address, and the rest by the object's own hash.
std::int32_t CanvasElementHash(ICanvasElement* element)
{
    if (element != nullptr && IsEngineObject(element))
        return scripting::collections::HashBits64(reinterpret_cast<std::uintptr_t>(element) >> 4);
    return scripting::collections::HashObject(element);
}

bool IsCanvasElement(scripting::Object* element)
{
    if (element == nullptr)
        return false;
    const CanvasElementVirtuals& ops = ElementOps(element);
    // One empty slot is enough to fail, since the update calls these operations without testing
    // them again.
    return ops.Rebuild != nullptr && ops.get_transform != nullptr && ops.LayoutComplete != nullptr &&
           ops.GraphicUpdateComplete != nullptr && ops.WasDestroyed != nullptr;
}

void CanvasUpdateRegistry::Construct()
{
    // The queues are made before the subscription, so an update started through the handler finds
    // them in place.
    m_LayoutQueue = CanvasElementSet::New();
    m_GraphicQueue = CanvasElementSet::New();
    scripting::MethodRecord* perform =
        scripting::ClassFindMethodOf<&CanvasUpdateRegistry::PerformUpdate>(ManagedClass());
    // The target is null because PerformUpdate is static; it looks the instance up itself.
    scripting::Delegate* handler =
        perform != nullptr
            ? scripting::DelegateNew(Canvas::WillRenderCanvases::ManagedClass(), nullptr, perform, nullptr)
            : nullptr;
    if (handler != nullptr)
        Canvas::add_willRenderCanvases(handler);
    else
        Debug::LogError(scripting::StringNew(kRegistryNotSubscribedMessage));
}

CanvasUpdateRegistry* CanvasUpdateRegistry::get_instance()
{
    CanvasUpdateRegistryStatics* statics = Statics();
    if (statics->s_Instance == nullptr)
    {
        auto* registry = static_cast<CanvasUpdateRegistry*>(scripting::ObjectNew(ManagedClass()));
        if (registry == nullptr)
            scripting::Raise(
                scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
        // Stored before the subscription, so a use from inside it finds this instance.
        statics->s_Instance = registry;
        registry->Construct();
    }
    return statics->s_Instance;
}

// Same as the Try form, with the result dropped.
void CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(scripting::Object* element)
{
    TryRegisterCanvasElementForLayoutRebuild(element);
}

bool CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(scripting::Object* element)
{
    if (!CheckElement(element))
        return false;
    // Allowed even during the layout pass: RunPass rereads the count and reaches the new element,
    // though only for the current and later stages. Queued during the graphic pass, it waits for
    // the next update.
    return get_instance()->m_LayoutQueue->AddUnique(AsElement(element));
}

void CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(scripting::Object* element)
{
    TryRegisterCanvasElementForGraphicRebuild(element);
}

bool CanvasUpdateRegistry::TryRegisterCanvasElementForGraphicRebuild(scripting::Object* element)
{
    if (!CheckElement(element))
        return false;
    CanvasUpdateRegistry* registry = get_instance();
    // Unlike layout, graphic registration is refused while its pass runs; an error is logged and
    // the queue stays as it is.
    if (registry->m_InGraphicUpdate)
    {
        LogRefused(kGraphicRebuildInsideLoopHead, element, kGraphicRebuildInsideLoopTail);
        return false;
    }
    return registry->m_GraphicQueue->AddUnique(AsElement(element));
}

// The two queues are treated separately, each under its own flag. During the layout pass the
// layout removal is refused with an error, yet the element still leaves the graphic queue. The
// completion calls are made whether or not the element was queued.
void CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(scripting::Object* element)
{
    if (element == nullptr)
        scripting::RaiseNullReference();
    if (!IsCanvasElement(element))
        return;
    CanvasUpdateRegistry* registry = get_instance();
    if (registry->m_InLayoutUpdate)
        LogRefused(kUnregisterInsideLoopHead, element, kUnregisterInsideLoopTail);
    else
    {
        ElementOps(element).LayoutComplete(element);
        registry->m_LayoutQueue->Remove(AsElement(element));
    }
    if (registry->m_InGraphicUpdate)
        LogRefused(kUnregisterInsideLoopHead, element, kUnregisterInsideLoopTail);
    else
    {
        ElementOps(element).GraphicUpdateComplete(element);
        registry->m_GraphicQueue->Remove(AsElement(element));
    }
}

bool CanvasUpdateRegistry::IsRebuildingLayout()
{
    return get_instance()->m_InLayoutUpdate;
}

bool CanvasUpdateRegistry::IsRebuildingGraphics()
{
    return get_instance()->m_InGraphicUpdate;
}

bool CanvasUpdateRegistry::IsQueuedForLayout(scripting::Object* element)
{
    // The null test comes first, so asking about null neither touches the queue nor creates the
    // registry.
    return element != nullptr && get_instance()->m_LayoutQueue->Contains(AsElement(element));
}

bool CanvasUpdateRegistry::IsQueuedForGraphic(scripting::Object* element)
{
    return element != nullptr && get_instance()->m_GraphicQueue->Contains(AsElement(element));
}

void CanvasUpdateRegistry::PerformUpdate()
{
    get_instance()->RunCanvasUpdate();
}

// Removes null entries and elements that report themselves destroyed before either pass runs. It
// walks from the end, so a removal does not disturb the lower positions still to be visited.
void CanvasUpdateRegistry::DropInvalidElements()
{
    for (CanvasElementSet* queue : {m_LayoutQueue, m_GraphicQueue})
    {
        const bool layout = queue == m_LayoutQueue;
        for (std::int32_t i = queue->get_Count() - 1; i >= 0; --i)
        {
            // An earlier completion call may have emptied part of the queue.
            if (i >= queue->get_Count())
                continue;
            scripting::Object* element = queue->get_Item(i);
            if (element == nullptr)
            {
                queue->RemoveAt(i);
                continue;
            }
            const CanvasElementVirtuals& ops = ElementOps(element);
            if (!ops.WasDestroyed(element))
                continue;
            // Removed before the completion call, so the element is already out of this queue if
            // that call looks at the registry.
            queue->RemoveAt(i);
            if (layout)
                ops.LayoutComplete(element);
            else
                ops.GraphicUpdateComplete(element);
        }
    }
}

// Takes the whole queue through one stage before the next stage starts, so later stages can build
// on what other elements did in earlier ones.
void CanvasUpdateRegistry::RunPass(CanvasElementSet* queue, CanvasUpdateStage first, CanvasUpdateStage last)
{
    for (auto stage = static_cast<std::int32_t>(first); stage <= static_cast<std::int32_t>(last); ++stage)
    {
        // The count is read again before every element: elements queued meanwhile are reached.
        for (std::int32_t i = 0; i < queue->get_Count(); ++i)
        {
            scripting::Object* element = queue->get_Item(i);
            try
            {
                // Tested again at each stage, because a rebuild may destroy an element that is
                // still waiting in the queue. Inside the try, so an error from the test itself is
                // also caught.
                if (IsElementUsable(element))
                    ElementOps(element).Rebuild(element, static_cast<CanvasUpdateStage>(stage));
            }
            catch (const scripting::Ra2DizExceptionWrapper& carrier)
            {
                // Looking up the transform for the log can raise as well; the error is then logged
                // with no context object.
                Transform* context = nullptr;
                try
                {
                    context = TransformOf(element);
                }
                catch (const scripting::Ra2DizExceptionWrapper&)
                {
                    context = nullptr;
                }
                Debug::LogExceptionWithContext(carrier.Get(), context);
            }
        }
    }
}

// Runs one full update: drop dead elements, lay out, clip, then rebuild graphics. Clipping and
// graphics come after layout because they depend on the rects it settles.
void CanvasUpdateRegistry::RunCanvasUpdate()
{
    UISystemProfilerApi::BeginSample(kLayoutSample);
    DropInvalidElements();

    // While set, UnRegisterCanvasElementForRebuild leaves the layout queue alone, so entries are
    // not removed under the loops below.
    m_InLayoutUpdate = true;
    // Only the layout queue is sorted; the graphic queue is run in the order it holds its
    // elements.
    m_LayoutQueue->Sort(&CompareLayoutDepth);
    RunPass(m_LayoutQueue, CanvasUpdateStage::BeforeLayout, CanvasUpdateStage::AfterLayout);
    // Not guarded: a completion call that raises ends the update with the pass still marked.
    for (std::int32_t i = 0; i < m_LayoutQueue->get_Count(); ++i)
    {
        scripting::Object* element = m_LayoutQueue->get_Item(i);
        ElementOps(element).LayoutComplete(element);
    }
    // Emptied while the flag is still set, after the completion calls, so those calls cannot
    // unregister elements from the list being walked.
    m_LayoutQueue->Clear();
    m_InLayoutUpdate = false;

    ClipperRegistry::ClipAll();

    // From here until the flag is cleared, both registering for and unregistering from the graphic
    // queue are refused, which covers the completion calls below too.
    m_InGraphicUpdate = true;
    RunPass(m_GraphicQueue, CanvasUpdateStage::BeforeRender, CanvasUpdateStage::LateBeforeRender);
    for (std::int32_t i = 0; i < m_GraphicQueue->get_Count(); ++i)
    {
        scripting::Object* element = m_GraphicQueue->get_Item(i);
        ElementOps(element).GraphicUpdateComplete(element);
    }
    m_GraphicQueue->Clear();
    m_InGraphicUpdate = false;
    // Closes the sample opened at the top, so the measured time covers dropping, layout, clipping
    // and graphics together.
    UISystemProfilerApi::EndSample(kLayoutSample);
}
} // namespace RazezAraruz::UI

using namespace RazezAraruz;
using namespace RazezAraruz::UI;

SCRIPTING_VALUE_TYPE(CanvasUpdateStage, kUINamespace, "CanvasUpdateStage", kUIFileName) {}

namespace RazezAraruz::UI
{
// Names the type whose member list the include expands; the registration block below includes the
// same list in register mode.
#define SCRIPTING_MEMBERS_DEFINE ICanvasElement
#include "Managed/RazezAraruz.UI/Core/ICanvasElement.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_INTERFACE(ICanvasElement, kUINamespace, "ICanvasElement", kUIFileName)
{
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Core/ICanvasElement.members.inc"
}

namespace RazezAraruz::UI
{
#define SCRIPTING_MEMBERS_DEFINE CanvasUpdateRegistry
#include "Managed/RazezAraruz.UI/Core/CanvasUpdateRegistry.members.inc"
} // namespace RazezAraruz::UI

// Adds only what the member list holds, with no component menu entry: the registry is created
// through get_instance and not placed on an object.
SCRIPTING_CLASS(CanvasUpdateRegistry, kUINamespace, "CanvasUpdateRegistry", kUIFileName)
{

    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Core/CanvasUpdateRegistry.members.inc"
}
