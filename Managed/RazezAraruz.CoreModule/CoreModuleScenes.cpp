// RazezAraruz.SceneManagement.Scene and SceneManager, RazezAraruz.Resources, ResourceRequest,
// TextAsset and ManagedStreamHelpers. The scene and resource members call their internal calls; the
// managed side picks the defaults of the shorter overloads, checks a scene before asking for its
// roots, converts the generic Resources answers and checks the stream helpers' arguments.

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCoroutines.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/Interop.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"
#include "ScriptingRuntime/Stream.h"

namespace RazezAraruz
{
namespace
{
using SceneManagement::LoadSceneMode;
using SceneManagement::Scene;

// -1: the scene manager loads by name.
constexpr std::int32_t kNoBuildIndex = -1;

// Takes the message first and the parameter name second. The name may be null, as in
// GetRootGameObjects, where the fault lies in the scene and not in an argument. It never returns,
// so callers go on without an else branch.
[[noreturn]] void RaiseArgument(const char* message, const char* paramName)
{
    scripting::Raise(scripting::ExceptionNewArgument(message, paramName));
}

// The order of the arguments is the reverse of RaiseArgument: here the parameter name comes first.
// Both are plain C strings, so the compiler would not notice a swap.
[[noreturn]] void RaiseOutOfRange(const char* paramName, const char* message)
{
    // The exception is built from its class and message alone, so the parameter name has to be
    // written into its field afterwards, before it is raised.
    scripting::Exception* exception =
        scripting::ExceptionNew(scripting::ArgumentOutOfRangeException::ManagedClass(), message);
    if (exception != nullptr)
        static_cast<scripting::ArgumentException*>(exception)->m_ParamName = scripting::StringNew(paramName);
    scripting::Raise(exception);
}

// The checks every stream helper makes before it touches the stream's data.
scripting::Stream* CheckedStream(scripting::Object* stream, void* result)
{
    // The result pointer is checked before the stream, so a call with both null reports "result".
    // Each later check relies on the ones before it.
    if (result == nullptr)
        RaiseArgument(kStreamResultMessage, "result");
    if (stream == nullptr)
        scripting::RaiseArgumentNull("stream");
    // Gives null when the object is of another class. As a null stream was refused just above,
    // null here can only mean the wrong type, which gets its own message.
    auto* typed = static_cast<scripting::Stream*>(
        scripting::ObjectIsInstance(stream, scripting::Stream::ManagedClass()));
    if (typed == nullptr)
        RaiseArgument(kStreamNotAStreamMessage, "stream");
    if (!scripting::StreamCanRead(typed))
        RaiseArgument(kStreamCannotReadMessage, "stream");
    // Seeking is required by every helper, including ManagedStreamRead, so a forward-only stream
    // is refused even for a plain read.
    if (!scripting::StreamCanSeek(typed))
        RaiseArgument(kStreamCannotSeekMessage, "stream");
    return typed;
}

// Compare-and-exchange on the slot until the combined (or reduced) value is stored over the one read.
template <class Change>
void UpdateSlot(scripting::Delegate*& slot, Change change)
{
    // The slot is an ordinary pointer field, so atomicity comes from the access and not from the
    // type. While threads may touch it together, every access has to go through atomic_ref, as
    // here and in ReadSlot.
    std::atomic_ref<scripting::Delegate*> atomicSlot(slot);
    scripting::Delegate* seen = atomicSlot.load(std::memory_order_acquire);
    for (;;)
    {
        // May run more than once, so the callback must depend only on the delegate it is given. If
        // the slot holds A while one thread adds B and another stores A+C first, the exchange
        // fails, seen becomes A+C, and the next attempt stores A+C+B. No handler is lost.
        scripting::Delegate* updated = change(seen);
        // The weak form may also fail without a real conflict, which the loop absorbs. On failure
        // it loads the current slot value into seen, so no separate reload is needed.
        if (atomicSlot.compare_exchange_weak(seen, updated, std::memory_order_acq_rel,
                                             std::memory_order_acquire))
            return;
    }
}

// The acquire load pairs with the release store in UpdateSlot, so a reader that sees a new
// delegate also sees its contents.
scripting::Delegate* ReadSlot(scripting::Delegate*& slot)
{
    return std::atomic_ref<scripting::Delegate*>(slot).load(std::memory_order_acquire);
}
} // namespace

namespace SceneManagement
{
// This and the static functions after it take a bare handle. The instance members further down
// pass m_Handle to them.
bool Scene::IsValidInternal(std::int32_t sceneHandle)
{
    return RazezAraruz::SceneManagement::Scene::s_IsValidInternal(sceneHandle);
}
scripting::String* Scene::GetNameInternal(std::int32_t sceneHandle)
{
    return RazezAraruz::SceneManagement::Scene::s_GetNameInternal(sceneHandle);
}
bool Scene::GetIsLoadedInternal(std::int32_t sceneHandle)
{
    return RazezAraruz::SceneManagement::Scene::s_GetIsLoadedInternal(sceneHandle);
}
std::int32_t Scene::GetBuildIndexInternal(std::int32_t sceneHandle)
{
    return RazezAraruz::SceneManagement::Scene::s_GetBuildIndexInternal(sceneHandle);
}
std::int32_t Scene::GetRootCountInternal(std::int32_t sceneHandle)
{
    return RazezAraruz::SceneManagement::Scene::s_GetRootCountInternal(sceneHandle);
}
void Scene::GetRootGameObjectsInternal(std::int32_t sceneHandle, scripting::Object* resultRootList)
{
    RazezAraruz::SceneManagement::Scene::s_GetRootGameObjectsInternal(sceneHandle, resultRootList);
}

// A Scene is only a handle and caches no state. Each property asks again, so two reads in a row
// can differ if the scene changes between them.
bool Scene::IsValid() const
{
    return IsValidInternal(m_Handle);
}
scripting::String* Scene::get_name() const
{
    return GetNameInternal(m_Handle);
}
bool Scene::get_isLoaded() const
{
    return GetIsLoadedInternal(m_Handle);
}
std::int32_t Scene::get_buildIndex() const
{
    return GetBuildIndexInternal(m_Handle);
}
std::int32_t Scene::get_rootCount() const
{
    return GetRootCountInternal(m_Handle);
}

// Null or a box of any other class compares unequal instead of raising. The class must be checked
// before unboxing, because the unboxed pointer is cast to Scene without a further check. Only the
// handles are compared, so two values with handle 7 are equal whether or not that scene is still
// valid.
bool Scene::Equals(scripting::Object* other) const
{
    if (other == nullptr || scripting::ObjectGetClass(other) != scripting::ManagedClassOf<Scene>::Get())
        return false;
    return static_cast<const Scene*>(scripting::ObjectUnbox(other))->m_Handle == m_Handle;
}

scripting::Array* Scene::GetRootGameObjects() const
{
    // The capacity is only a hint, and a negative root count is raised to 0, so -1 asks for an
    // empty list.
    auto* list = scripting::List<GameObject*>::New(std::max(get_rootCount(), 0));
    // The overload does the validity checks. An invalid scene raises there, before the array is
    // created.
    GetRootGameObjects(list);
    // Sized from what the list really holds and not from the earlier root count, so the array has
    // no unfilled tail if the two differ.
    scripting::Array* roots = scripting::ArrayNew(GameObject::ManagedClass(), list->GetCount(), nullptr);
    for (std::int32_t i = 0; i < list->GetCount(); ++i)
        scripting::ArrayData<GameObject*>(roots)[i] = list->GetItem(i);
    return roots;
}

void Scene::GetRootGameObjects(scripting::List<GameObject*>* rootGameObjects) const
{
    if (rootGameObjects == nullptr)
        scripting::RaiseArgumentNull("rootGameObjects");
    // Read once and used for both the capacity and the empty test, so the two decisions agree.
    const std::int32_t count = get_rootCount();
    // Capacity only grows: with 5 roots a list of capacity 2 goes to 5, while one of capacity 8
    // keeps its 8, so a caller can reuse a list.
    if (rootGameObjects->GetCapacity() < count)
        rootGameObjects->SetCapacity(count);
    // Clearing comes before the scene checks, so a call that raises for an invalid or unloaded
    // scene still leaves the list empty and its former contents gone.
    rootGameObjects->Clear();
    if (!IsValid())
        RaiseArgument(kSceneInvalidMessage, nullptr);
    // The loaded state matters only outside play mode. While playing, a valid scene that is not
    // loaded passes this check.
    if (!Application::get_isPlaying() && !get_isLoaded())
        RaiseArgument(kSceneNotLoadedMessage, nullptr);
    // With no roots the internal call is skipped, and the list stays empty from the Clear above.
    if (count <= 0)
        return;
    GetRootGameObjectsInternal(m_Handle, rootGameObjects);
}

// Both the event accessors and the Internal_ callbacks reach their delegate slots through this one
// record.
SceneManagerStatics* SceneManager::Statics()
{
    return scripting::StaticsOf<SceneManager, SceneManagerStatics>();
}

Scene SceneManager::GetActiveScene()
{
    // Starts with handle 0, which is what the caller gets if the call writes nothing.
    Scene scene{0};
    RazezAraruz::SceneManagement::SceneManager::s_GetActiveScene_Injected(&scene);
    return scene;
}
// All the load overloads end here. A scene is chosen either by name, with the index at
// kNoBuildIndex, or by index, with a null name. mustCompleteNextFrame is the only difference
// between LoadScene, which passes true, and LoadSceneAsync, which passes false.
AsyncOperation* SceneManager::LoadSceneAsyncNameIndexInternal(scripting::String* sceneName,
                                                              std::int32_t sceneBuildIndex, bool isAdditive,
                                                              bool mustCompleteNextFrame)
{
    return RazezAraruz::SceneManagement::SceneManager::s_LoadSceneAsyncNameIndexInternal(
        sceneName, sceneBuildIndex, isAdditive, mustCompleteNextFrame);
}
AsyncOperation* SceneManager::LoadSceneAsync(scripting::String* sceneName)
{
    // Without a mode the load is not additive, the same as passing LoadSceneMode::Single.
    return LoadSceneAsyncNameIndexInternal(sceneName, kNoBuildIndex, false, false);
}
AsyncOperation* SceneManager::LoadSceneAsync(scripting::String* sceneName, LoadSceneMode mode)
{
    return LoadSceneAsyncNameIndexInternal(sceneName, kNoBuildIndex, mode == LoadSceneMode::Additive, false);
}
AsyncOperation* SceneManager::LoadSceneAsync(std::int32_t sceneBuildIndex, LoadSceneMode mode)
{
    return LoadSceneAsyncNameIndexInternal(nullptr, sceneBuildIndex, mode == LoadSceneMode::Additive, false);
}
void SceneManager::LoadScene(std::int32_t sceneBuildIndex)
{
    // The returned operation is dropped, so a caller of LoadScene gets nothing to wait on; the
    // load itself is still requested through the asynchronous entry.
    LoadSceneAsyncNameIndexInternal(nullptr, sceneBuildIndex, false, true);
}
void SceneManager::LoadScene(std::int32_t sceneBuildIndex, LoadSceneMode mode)
{
    LoadSceneAsyncNameIndexInternal(nullptr, sceneBuildIndex, mode == LoadSceneMode::Additive, true);
}
void SceneManager::LoadScene(scripting::String* sceneName, LoadSceneMode mode)
{
    LoadSceneAsyncNameIndexInternal(sceneName, kNoBuildIndex, mode == LoadSceneMode::Additive, true);
}

// Follows the same convention as loading: a name with -1, or a null name with an index.
bool SceneManager::UnloadSceneNameIndexInternal(scripting::String* sceneName, std::int32_t sceneBuildIndex)
{
    return RazezAraruz::SceneManagement::SceneManager::s_UnloadSceneNameIndexInternal(sceneName,
                                                                                      sceneBuildIndex);
}
bool SceneManager::UnloadScene(scripting::String* sceneName)
{
    return UnloadSceneNameIndexInternal(sceneName, kNoBuildIndex);
}
bool SceneManager::UnloadScene(std::int32_t sceneBuildIndex)
{
    return UnloadSceneNameIndexInternal(nullptr, sceneBuildIndex);
}

// Adding null does nothing. The return also protects the lambda, which reads the class of value.
void SceneManager::AddSceneLoaded(scripting::Delegate* value)
{
    if (value == nullptr)
        return;
    UpdateSlot(Statics()->s_SceneLoaded,
               [value](scripting::Delegate* seen)
               {
                   // An empty slot takes a delegate of any class, and later ones must then match
                   // it exactly. The test sits inside the callback so that it is repeated against
                   // the delegate found on each retry. Raising here leaves the slot unchanged,
                   // because the exchange has not run yet.
                   if (seen != nullptr && scripting::ObjectGetClass(seen) != scripting::ObjectGetClass(value))
                       scripting::Raise(scripting::ExceptionNew(
                           scripting::InvalidCastException::ManagedClass(),
                           "The sceneLoaded callback is not of the delegate class the event holds."));
                   return scripting::DelegateCombine(seen, value, nullptr);
               });
}
void SceneManager::RemoveSceneLoaded(scripting::Delegate* value)
{
    // A null result is stored like any other and leaves the slot empty, which Internal_SceneLoaded
    // takes as having no handlers.
    UpdateSlot(Statics()->s_SceneLoaded,
               [value](scripting::Delegate* seen) { return scripting::DelegateRemove(seen, value); });
}

void SceneManager::Internal_ActiveSceneChanged(Scene previousActiveScene, Scene newActiveScene)
{
    // The slot is read once and that delegate is both tested and invoked. A handler removed by
    // another thread in between can therefore still be called this one time, but the pointer
    // cannot turn null after the test.
    if (scripting::Delegate* slot = ReadSlot(Statics()->s_ActiveSceneChanged))
    {
        // Holds the addresses of the by-value parameters, in the order the delegate declares them.
        // They last only as long as this call, and the count passed to DelegateInvoke must match
        // the array.
        void* arguments[] = {&previousActiveScene, &newActiveScene};
        scripting::DelegateInvoke(slot, arguments, 2, nullptr);
    }
}
void SceneManager::Internal_SceneLoaded(Scene scene, LoadSceneMode mode)
{
    if (scripting::Delegate* slot = ReadSlot(Statics()->s_SceneLoaded))
    {
        // The enum travels by address like the scene, so the handler's second parameter must be a
        // LoadSceneMode.
        void* arguments[] = {&scene, &mode};
        scripting::DelegateInvoke(slot, arguments, 2, nullptr);
    }
}
void SceneManager::Internal_SceneUnloaded(Scene scene)
{
    if (scripting::Delegate* slot = ReadSlot(Statics()->s_SceneUnloaded))
    {
        void* arguments[] = {&scene};
        scripting::DelegateInvoke(slot, arguments, 1, nullptr);
    }
}
} // namespace SceneManagement

// Always raises, whatever it is given: the m_Type field holds a reference, which cannot be
// marshaled. The parameters are unnamed because neither is read.
void ResourceRequest::ConvertToNative(ResourceRequest*, void*)
{
    scripting::RaiseReferenceFieldNotMarshalable("m_Type", "ResourceRequest");
}

#define SCRIPTING_MEMBERS_DEFINE Resources
#include "Managed/RazezAraruz.CoreModule/CoreModuleResources.members.inc"
Object* Resources::Load(scripting::String* path)
{
    // The shorter overload supplies RazezAraruz.Object as the type, and the two-argument Load does
    // the work.
    return Load(path, TypeOf(RazezAraruz::Object::ManagedClass()));
}
scripting::Array* Resources::LoadAll(scripting::String* path)
{
    return LoadAll(path, TypeOf(RazezAraruz::Object::ManagedClass()));
}

scripting::SystemType* Resources::TypeOf(scripting::ClassRecord* klass)
{
    return scripting::ClassGetSystemType(klass);
}
// The class is tested at run time here, unlike with the static_cast used for arguments elsewhere.
scripting::Object* Resources::Convert(scripting::Object* object, scripting::ClassRecord* klass)
{
    return scripting::ObjectCastChecked(object, klass, nullptr);
}
// A null array stays null, while an empty one gives a new empty array. The source is never
// modified; its elements go into a fresh array of the same length whose element class is the
// requested one.
scripting::Array* Resources::ConvertArray(scripting::Array* objects, scripting::ClassRecord* elementClass)
{
    if (objects == nullptr)
        return nullptr;
    const std::size_t length = scripting::ArrayLength(objects);
    scripting::Array* converted =
        scripting::ArrayNew(elementClass, static_cast<std::intptr_t>(length), nullptr);
    // Each element is converted before it is stored, because writing through ArrayData makes no
    // check of its own.
    for (std::size_t i = 0; i < length; ++i)
        scripting::ArrayData<scripting::Object*>(converted)[i] =
            Convert(scripting::ArrayData<scripting::Object*>(objects)[i], elementClass);
    return converted;
}

void ManagedStreamHelpers::ManagedStreamRead(scripting::Array* buffer, std::int32_t offset,
                                             std::int32_t count, scripting::Object* stream, void* result)
{
    scripting::Stream* typed = CheckedStream(stream, result);
    if (buffer == nullptr)
        scripting::RaiseArgumentNull("buffer");
    // The element class must be exactly byte, so an array of signed bytes is refused although its
    // elements have the same size.
    if (scripting::ClassGetElementClass(scripting::ObjectGetClass(buffer)) != scripting::ByteClass())
        RaiseArgument("The buffer is not a byte array.", "buffer");
    // Made signed and 64 bits wide so that the comparisons with the 32-bit offset and count do not
    // mix signed and unsigned values.
    const std::int64_t length = static_cast<std::int64_t>(scripting::ArrayLength(buffer));
    if (offset < 0)
        RaiseOutOfRange("offset", "Non-negative number required.");
    if (count < 0)
        RaiseOutOfRange("count", "Non-negative number required.");
    // Subtracting avoids adding two 32-bit values that could overflow. With length 10 and offset
    // 4, a count of 6 passes and 7 is refused; offset 10 with count 0 is accepted. The first test
    // keeps length - offset from being negative.
    if (offset > length || count > length - offset)
        RaiseOutOfRange("count", "Offset and count are beyond the end of the buffer.");
    const std::int32_t read = scripting::StreamRead(typed, buffer, offset, count);
    // The stream's own answer is checked too. Reading fewer bytes than asked, or 0, is accepted,
    // but a negative or larger number raises before the result is written.
    if (read < 0 || read > count)
        scripting::Raise(scripting::ExceptionNew(scripting::InvalidOperationException::ManagedClass(),
                                                 "The stream reported a byte count outside what was asked."));
    *static_cast<std::int32_t*>(result) = read;
}

// The result is a 64-bit position, while ManagedStreamRead writes a 32-bit count, so the caller's
// storage must suit the helper it calls. The origin is cast without a range check here.
void ManagedStreamHelpers::ManagedStreamSeek(std::int64_t offset, std::int32_t origin,
                                             scripting::Object* stream, void* result)
{
    scripting::Stream* typed = CheckedStream(stream, result);
    *static_cast<std::int64_t*>(result) =
        scripting::StreamSeek(typed, offset, static_cast<scripting::SeekOrigin>(origin));
}

// Writes a 64-bit length, and the stream passes the same checks as for reading and seeking.
void ManagedStreamHelpers::ManagedStreamLength(scripting::Object* stream, void* result)
{
    scripting::Stream* typed = CheckedStream(stream, result);
    *static_cast<std::int64_t*>(result) = scripting::StreamGetLength(typed);
}
scripting::String* TextAsset::ToString()
{
    return get_text();
}

#define SCRIPTING_MEMBERS_DEFINE TextAsset
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextAsset.members.inc"
} // namespace RazezAraruz

using RazezAraruz::kCoreModuleFileName;
using RazezAraruz::ManagedStreamHelpers;
using RazezAraruz::ResourceRequest;
using RazezAraruz::Resources;
using RazezAraruz::TextAsset;
using RazezAraruz::SceneManagement::LoadSceneMode;
using RazezAraruz::SceneManagement::Scene;
using RazezAraruz::SceneManagement::SceneManager;
using RazezAraruz::SceneManagement::SceneManagerStatics;

using namespace RazezAraruz;

using namespace RazezAraruz::SceneManagement;

namespace RazezAraruz::SceneManagement
{
#define SCRIPTING_MEMBERS_DEFINE Scene
#include "Managed/RazezAraruz.CoreModule/CoreModuleScene.members.inc"
} // namespace RazezAraruz::SceneManagement

SCRIPTING_VALUE_TYPE(RazezAraruz::SceneManagement::Scene, "RazezAraruz.SceneManagement", "Scene",
                     kCoreModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleScene.members.inc"
} SCRIPTING_VALUE_TYPE(RazezAraruz::SceneManagement::LoadSceneMode, "RazezAraruz.SceneManagement",
                       "LoadSceneMode", kCoreModuleFileName)
{
    // The load overloads compare only with Additive, so any other number, such as 2, is treated as
    // a single load.
    builder.Value("Single", 0);
    builder.Value("Additive", 1);
}
using namespace RazezAraruz;

using namespace RazezAraruz::SceneManagement;

namespace RazezAraruz::SceneManagement
{
#define SCRIPTING_MEMBERS_DEFINE SceneManager
#include "Managed/RazezAraruz.CoreModule/CoreModuleSceneManager.members.inc"
} // namespace RazezAraruz::SceneManagement

SCRIPTING_CLASS(RazezAraruz::SceneManagement::SceneManager, "RazezAraruz.SceneManagement", "SceneManager",
                kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleSceneManager.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE ResourceRequest
#include "Managed/RazezAraruz.CoreModule/CoreModuleResourceRequest.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::ResourceRequest, "RazezAraruz", "ResourceRequest", kCoreModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleResourceRequest.members.inc"
} SCRIPTING_CLASS(RazezAraruz::Resources, "RazezAraruz", "Resources", kCoreModuleFileName)
{
    // Sets the type flags explicitly to public and sealed, before the members are registered.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleResources.members.inc"
}
SCRIPTING_CLASS(RazezAraruz::TextAsset, "RazezAraruz", "TextAsset", kCoreModuleFileName)
{
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextAsset.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE ManagedStreamHelpers
#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedStreamHelpers.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::ManagedStreamHelpers, "RazezAraruz", "ManagedStreamHelpers", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedStreamHelpers.members.inc"
}
