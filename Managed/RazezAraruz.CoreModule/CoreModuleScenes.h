#pragma once
// RazezAraruz.SceneManagement.Scene (a value holding only the scene's handle), RazezAraruz.SceneManagement
// .SceneManager, RazezAraruz.Resources, ResourceRequest, TextAsset and ManagedStreamHelpers
// (CoreModuleScenes.cpp). Handle 0 names no scene; a missing scene or resource answers null, -1, 0 or
// false. Argument checks of paths and types are the native side's; the managed side checks the
// scene's state before it asks for roots, the type of what the generic Resources members hand back,
// and everything the stream helpers are given before the stream is used.
//
// Scene events: SceneManager keeps three delegate slots in its statics. The engine raises
// Internal_SceneLoaded, Internal_SceneUnloaded and Internal_ActiveSceneChanged; each calls its slot
// when set. Only sceneLoaded has add and remove operations, which any thread may call (a
// compare-and-exchange loop on the slot, no lock).
//
// Threads: the main thread, like the scene and resource managers behind them, except the sceneLoaded
// add and remove operations.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCoroutines.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
namespace SceneManagement
{
enum class LoadSceneMode : std::int32_t
{
    Single = 0,
    Additive = 1,
};

struct Scene
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleScene.members.inc"

    // Fills `rootGameObjects`: its capacity is raised to rootCount, it is cleared, then an invalid
    // scene, or one not loaded while the application is not playing, raises ArgumentException. A
    // null list raises ArgumentNullException "rootGameObjects".
    void GetRootGameObjects(scripting::List<GameObject*>* rootGameObjects) const;

    static bool IsValidInternal(std::int32_t sceneHandle);
    static scripting::String* GetNameInternal(std::int32_t sceneHandle);
    static bool GetIsLoadedInternal(std::int32_t sceneHandle);
    static std::int32_t GetBuildIndexInternal(std::int32_t sceneHandle);
    static std::int32_t GetRootCountInternal(std::int32_t sceneHandle);
    static void GetRootGameObjectsInternal(std::int32_t sceneHandle, scripting::Object* resultRootList);
};

// Bodies of Scene's members, inline as before.
inline auto Scene::get_handle() const -> std::int32_t
{
    return m_Handle;
}

inline auto Scene::GetHashCode() const -> std::int32_t
{
    return m_Handle;
}

inline auto Scene::op_Equality(Scene left, Scene right) -> bool
{
    return left.m_Handle == right.m_Handle;
}

inline auto Scene::op_Inequality(Scene left, Scene right) -> bool
{
    return left.m_Handle != right.m_Handle;
}

static_assert(sizeof(Scene) == 4, "a scene value is its handle");

// The statics of SceneManager: the three event slots (delegates taking the event's arguments).
struct SceneManagerStatics
{
    scripting::Delegate* s_SceneLoaded;        // (Scene, LoadSceneMode)
    scripting::Delegate* s_SceneUnloaded;      // (Scene)
    scripting::Delegate* s_ActiveSceneChanged; // (Scene previous, Scene next)
};

struct SceneManager : scripting::Object
{
    SCRIPTING_OBJECT(SceneManager, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleSceneManager.members.inc"
    static AsyncOperation* LoadSceneAsync(std::int32_t sceneBuildIndex, LoadSceneMode mode);
    static void LoadScene(scripting::String* sceneName, LoadSceneMode mode);

    static SceneManagerStatics* Statics();
};
} // namespace SceneManagement

// RazezAraruz.ResourceRequest: a load operation carrying the requested type.
struct ResourceRequest : AsyncOperation
{
    SCRIPTING_OBJECT(ResourceRequest, AsyncOperation)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleResourceRequest.members.inc"
    // No plain native form: MarshalDirectiveException naming m_Type.
    static void ConvertToNative(ResourceRequest* request, void* native);
    static void ReleaseNative(void*) {}
};

struct Resources : scripting::Object
{
    SCRIPTING_OBJECT(Resources, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleResources.members.inc"
    // LoadAll(path) asks for RazezAraruz.Object (not registered: the managed overload is generic).
    static scripting::Array* LoadAll(scripting::String* path);

    // The generic members: the answer for T's type, converted to T. Null stays null; an object that is
    // not a T raises InvalidCastException. Arrays become a new T[] of the same length, converted in
    // index order (a missing array stays null).
    template <class T>
    static T* Load(scripting::String* path)
    {
        return static_cast<T*>(Convert(Load(path, TypeOf(T::ManagedClass())), T::ManagedClass()));
    }
    template <class T>
    static T* GetBuiltinResource(scripting::String* path)
    {
        return static_cast<T*>(
            Convert(GetBuiltinResource(TypeOf(T::ManagedClass()), path), T::ManagedClass()));
    }
    template <class T>
    static scripting::Array* LoadAll(scripting::String* path)
    {
        return ConvertArray(LoadAll(path, TypeOf(T::ManagedClass())), T::ManagedClass());
    }
    template <class T>
    static scripting::Array* FindObjectsOfTypeAll()
    {
        return ConvertArray(FindObjectsOfTypeAll(TypeOf(T::ManagedClass())), T::ManagedClass());
    }

    static scripting::SystemType* TypeOf(scripting::ClassRecord* klass);
    static scripting::Object* Convert(scripting::Object* object, scripting::ClassRecord* klass);
    static scripting::Array* ConvertArray(scripting::Array* objects, scripting::ClassRecord* elementClass);
};

// RazezAraruz.TextAsset: the text (the bytes read as UTF-8) and the raw bytes of a text asset. The
// natives come with the text-asset bindings (Runtime/Export); a program without them raises
// MissingMethodException.
struct TextAsset : Object
{
    SCRIPTING_OBJECT(TextAsset, Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextAsset.members.inc"
};

// RazezAraruz.ManagedStreamHelpers: the engine reads a managed System.IO.Stream through these, each
// writing its answer through `result`. Checked in this order, each failure raising before anything
// later is looked at: a null result (ArgumentException "result"), a null stream
// (ArgumentNullException "stream"), an object that is not a stream, a stream that cannot read, one that
// cannot seek (ArgumentException "stream", one message each), then Read's buffer (null:
// ArgumentNullException "buffer"; not a byte[]: ArgumentException "buffer") and its offset and count
// against the buffer (ArgumentOutOfRangeException "offset" or "count"). Only then is the stream used.
// A stream that claims to have read more than was asked, or a negative count, raises
// InvalidOperationException; nothing is written then.
struct ManagedStreamHelpers : scripting::Object
{
    SCRIPTING_OBJECT(ManagedStreamHelpers, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedStreamHelpers.members.inc"
    // int32 bytes read
    // int64 new position
    // int64 length
};

inline constexpr const char* kStreamResultMessage = "The result pointer of a stream helper is null.";
inline constexpr const char* kStreamNotAStreamMessage = "The object given is not a System.IO.Stream.";
inline constexpr const char* kStreamCannotReadMessage = "The stream cannot be read.";
inline constexpr const char* kStreamCannotSeekMessage = "The stream cannot seek.";
inline constexpr const char* kSceneInvalidMessage = "The scene is not valid.";
inline constexpr const char* kSceneNotLoadedMessage =
    "The scene is not loaded: its root game objects are known only once it is.";
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::SceneManagement::Scene)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::SceneManagement::LoadSceneMode)
