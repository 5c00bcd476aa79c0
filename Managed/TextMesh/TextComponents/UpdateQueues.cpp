// The late rebuild queues of the text package (UpdateQueues.h).

#include "Managed/TextMesh/TextComponents/UpdateQueues.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderPipeline.h"
#include "Managed/RazezAraruz.UI/Core/CanvasUpdateRegistry.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/GenericAction.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/MethodOf.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"
#include "ScriptingRuntime/VirtualDispatch.h"

#include <type_traits>

namespace TextMesh
{
namespace
{
using RazezAraruz::UI::CanvasElementVirtuals;
using RazezAraruz::UI::CanvasUpdateStage;

// A delegate of `delegateClass` for the owner class's static function F, or null (logged).
template <auto F>
scripting::Delegate* StaticHandler(scripting::ClassRecord* owner, scripting::ClassRecord* delegateClass)
{
    // The target passed to the delegate is null because F is static. If the method cannot be
    // found, the failure is logged and the caller skips that one subscription; the queues still
    // accept elements.
    scripting::MethodRecord* method = scripting::ClassFindMethodOf<F>(owner);
    scripting::Delegate* handler =
        method != nullptr ? scripting::DelegateNew(delegateClass, nullptr, method, nullptr) : nullptr;
    if (handler == nullptr)
        RazezAraruz::Debug::LogError(
            scripting::StringNew("A text rebuild queue could not subscribe its handler."));
    return handler;
}

// One template serves both queue classes because their four queue fields have the same names. A
// failed allocation raises an exception, so get_instance does not hand out null.
template <class Queues>
Queues* NewSingleton(Queues** slot)
{
    auto* queues = static_cast<Queues*>(scripting::ObjectNew(Queues::ManagedClass()));
    if (queues == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    // Stored before the subscriptions, so a use from inside them finds this instance.
    *slot = queues;
    // The list type is read from the field itself, since one class holds text components and the
    // other holds plain objects.
    queues->m_LayoutQueue = std::remove_pointer_t<decltype(queues->m_LayoutQueue)>::New();
    queues->m_LayoutQueueIds = TMP_InstanceIdMap::New();
    queues->m_GraphicQueue = std::remove_pointer_t<decltype(queues->m_GraphicQueue)>::New();
    queues->m_GraphicQueueIds = TMP_InstanceIdMap::New();
    // Subscribing comes last, so a handler cannot run before the lists and maps exist.
    queues->Construct();
    return queues;
}

// Queues `element` under `id` unless it waits already.
template <class T>
bool Enqueue(scripting::List<T>* queue, TMP_InstanceIdMap* ids, T element, std::int32_t id)
{
    if (ids->ContainsKey(id))
        return false;
    // The map is used as a set: only the key matters, and it saves a search through the list. A
    // second request with the same id returns false and leaves the list as it was.
    ids->Add(id, id);
    queue->Add(element);
    return true;
}

// Both halves must go together. An id left in the map would make Enqueue refuse the element from
// then on, although it is no longer in the list. Removing an element that is not queued changes
// nothing.
template <class T>
void Dequeue(scripting::List<T>* queue, TMP_InstanceIdMap* ids, T element, std::int32_t id)
{
    queue->Remove(element);
    ids->Remove(id);
}

// Rebuilds every entry for `stage`, reading the length before each one, then empties the queue.
template <class T>
void RunQueue(scripting::List<T>* queue, TMP_InstanceIdMap* ids, CanvasUpdateStage stage)
{
    for (std::int32_t i = 0; i < queue->GetCount(); ++i)
    {
        scripting::Object* element = queue->GetItem(i);
        const CanvasElementVirtuals& ops = scripting::VirtualsOf<CanvasElementVirtuals>(element);
        if (ops.Rebuild != nullptr)
            ops.Rebuild(element, stage);
    }
    // The ids are kept until the walk is over, so an element that queues itself again during its
    // own rebuild is refused; otherwise the loop might not end. With A and B queued, a new C added
    // by A makes the count 3 and is served in this run, while A asking again gets false.
    if (queue->GetCount() > 0)
    {
        queue->Clear();
        ids->Clear();
    }
}

// The order matters: the null test comes before the class is read, and the class test is what
// makes the cast in IdOf valid.
bool IsQueueableElement(scripting::Object* element)
{
    return element != nullptr &&
           scripting::ClassHasParent(element->m_Class, RazezAraruz::Object::ManagedClass()) &&
           RazezAraruz::UI::IsCanvasElement(element);
}

// Call this only with an element that IsQueueableElement has accepted, as the cast is not checked.
std::int32_t IdOf(scripting::Object* element)
{
    return static_cast<RazezAraruz::Object*>(element)->GetInstanceID();
}
} // namespace

// ---- TMP_UpdateManager ----

void TMP_UpdateManager::Construct()
{
    // The new handler is combined with the delegate already there and the result is stored back,
    // so other subscribers to the camera callback stay.
    if (scripting::Delegate* preCull = StaticHandler<&TMP_UpdateManager::OnCameraPreCull>(
            ManagedClass(), RazezAraruz::CameraCallback::ManagedClass()))
        RazezAraruz::Camera::SetOnPreCull(static_cast<RazezAraruz::CameraCallback*>(
            scripting::DelegateCombine(RazezAraruz::Camera::GetOnPreCull(), preCull, nullptr)));
    // Both events lead to ProcessQueues. When both fire in one frame, the later one finds only
    // what was queued in between.
    if (scripting::Delegate* beginFrame = StaticHandler<&TMP_UpdateManager::OnBeginFrameRendering>(
            ManagedClass(), RazezAraruz::BeginFrameRenderingAction::ManagedClass()))
        RazezAraruz::RenderPipeline::add_beginFrameRendering(beginFrame);
}

TMP_UpdateManager* TMP_UpdateManager::get_instance()
{
    TMP_UpdateManagerStatics* statics = scripting::StaticsOf<TMP_UpdateManager, TMP_UpdateManagerStatics>();
    // The first call also subscribes to the render events, so nothing is hooked up until some text
    // uses the queues.
    return statics->s_Singleton != nullptr ? statics->s_Singleton : NewSingleton(&statics->s_Singleton);
}

bool TMP_UpdateManager::RegisterForLayoutRebuild(TMP_TextBase* component)
{
    // Refused before get_instance, so a null request does not create the singleton. True means
    // newly queued; false also covers a component that was waiting already.
    if (component == nullptr)
        return false;
    TMP_UpdateManager* m = get_instance();
    return Enqueue(m->m_LayoutQueue, m->m_LayoutQueueIds, component, component->GetInstanceID());
}

bool TMP_UpdateManager::RegisterForGraphicRebuild(TMP_TextBase* component)
{
    if (component == nullptr)
        return false;
    TMP_UpdateManager* m = get_instance();
    return Enqueue(m->m_GraphicQueue, m->m_GraphicQueueIds, component, component->GetInstanceID());
}

void TMP_UpdateManager::UnregisterForRebuild(TMP_TextBase* component)
{
    if (component == nullptr)
        return;
    TMP_UpdateManager* m = get_instance();
    // The id is taken once and used for both queues. The caller need not know which of them holds
    // the component.
    const std::int32_t id = component->GetInstanceID();
    Dequeue(m->m_GraphicQueue, m->m_GraphicQueueIds, component, id);
    Dequeue(m->m_LayoutQueue, m->m_LayoutQueueIds, component, id);
}

void TMP_UpdateManager::OnCameraPreCull(RazezAraruz::Camera*)
{
    // The camera does not matter: the first one to cull serves the queues for them all.
    get_instance()->ProcessQueues();
}

void TMP_UpdateManager::OnBeginFrameRendering(scripting::Array*)
{
    get_instance()->ProcessQueues();
}

void TMP_UpdateManager::ProcessQueues()
{
    // Layout goes first so that sizes are settled before geometry is built, and a graphic rebuild
    // asked for during the layout run is still served in this call.
    RunQueue(m_LayoutQueue, m_LayoutQueueIds, CanvasUpdateStage::BeforeLayout);
    RunQueue(m_GraphicQueue, m_GraphicQueueIds, CanvasUpdateStage::BeforeRender);
}

// ---- TMP_UpdateRegistry ----

void TMP_UpdateRegistry::Construct()
{
    // If the handler could not be made, the subscription is left out and StaticHandler has already
    // logged it.
    if (scripting::Delegate* handler = StaticHandler<&TMP_UpdateRegistry::ProcessCanvasQueues>(
            ManagedClass(), RazezAraruz::Canvas::WillRenderCanvases::ManagedClass()))
        RazezAraruz::Canvas::add_willRenderCanvases(handler);
}

TMP_UpdateRegistry* TMP_UpdateRegistry::get_instance()
{
    TMP_UpdateRegistryStatics* statics =
        scripting::StaticsOf<TMP_UpdateRegistry, TMP_UpdateRegistryStatics>();
    return statics->s_Singleton != nullptr ? statics->s_Singleton : NewSingleton(&statics->s_Singleton);
}

bool TMP_UpdateRegistry::RegisterForLayoutRebuild(scripting::Object* element)
{
    // Elements arrive here as plain objects, so their class is checked at run time; the update
    // manager gets by with a null test because its parameter is typed.
    if (!IsQueueableElement(element))
        return false;
    TMP_UpdateRegistry* r = get_instance();
    return Enqueue(r->m_LayoutQueue, r->m_LayoutQueueIds, element, IdOf(element));
}

bool TMP_UpdateRegistry::RegisterForGraphicRebuild(scripting::Object* element)
{
    if (!IsQueueableElement(element))
        return false;
    TMP_UpdateRegistry* r = get_instance();
    return Enqueue(r->m_GraphicQueue, r->m_GraphicQueueIds, element, IdOf(element));
}

void TMP_UpdateRegistry::UnregisterForRebuild(scripting::Object* element)
{
    if (!IsQueueableElement(element))
        return;
    TMP_UpdateRegistry* r = get_instance();
    const std::int32_t id = IdOf(element);
    Dequeue(r->m_LayoutQueue, r->m_LayoutQueueIds, element, id);
    Dequeue(r->m_GraphicQueue, r->m_GraphicQueueIds, element, id);
}

void TMP_UpdateRegistry::ProcessCanvasQueues()
{
    // The handler is static and gets no receiver, so it fetches the instance itself.
    TMP_UpdateRegistry* r = get_instance();
    RunQueue(r->m_LayoutQueue, r->m_LayoutQueueIds, CanvasUpdateStage::BeforeLayout);
    RunQueue(r->m_GraphicQueue, r->m_GraphicQueueIds, CanvasUpdateStage::BeforeRender);
}
} // namespace TextMesh

using namespace TextMesh;

namespace TextMesh
{
// The member list is one file included in three modes: the header declares from it, this block
// defines, and the class block below registers. A member changed there changes in all three.
#define SCRIPTING_MEMBERS_DEFINE TMP_UpdateManager
#include "Managed/TextMesh/TextComponents/TMP_UpdateManager.members.inc"
} // namespace TextMesh

SCRIPTING_CLASS(TMP_UpdateManager, kTextMeshNamespace, "TMP_UpdateManager", kTextMeshFileName)
{

    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/TextComponents/TMP_UpdateManager.members.inc"
}

namespace TextMesh
{
// The same three-way use of one member list, here for the registry.
#define SCRIPTING_MEMBERS_DEFINE TMP_UpdateRegistry
#include "Managed/TextMesh/TextComponents/TMP_UpdateRegistry.members.inc"
} // namespace TextMesh

SCRIPTING_CLASS(TMP_UpdateRegistry, kTextMeshNamespace, "TMP_UpdateRegistry", kTextMeshFileName)
{

    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/TextComponents/TMP_UpdateRegistry.members.inc"
}
