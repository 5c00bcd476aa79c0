#pragma once
// Hand-written helpers that several bindings share: resource loading by path, scene queries by handle,
// the search over all objects of a type, and the checks of playable handles. They follow the binding
// conventions (BindingConventions.h): the playable checks raise managed exceptions; the resource and
// scene helpers raise nothing and report absence by null, -1, 0 or false (an exception the engine
// builds, such as a component query's, comes back through the out slot for the binding to raise).
//
// Threads: the managed caller's (main) thread.

#include <cstdint>
#include <string_view>

#include "Runtime/Director/PlayableHandles.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

// Whether the resource path lies in the folder, '/' being the only separator: one trailing '/' of
// each is dropped; the empty folder takes every path; the first folder-length characters match when
// equal after lower-casing A to Z (or where the path has a '/'); then the path must end there or
// continue with '/'. "Sounds" takes "sounds/a" and "sounds", not "soundsfx/a".
bool ResourcePathInFolder(std::string_view path, std::string_view folder);

// ---- Resources ----

// Load of Resources: the path (null counts as "") with backslashes made slashes and A to Z lowered;
// the resource manager's entries of exactly that path, in order: each object is loaded on demand with
// its dependencies, and the first whose wrapper is of the type (or derives from it) is returned; for a
// game object of another type, the first component of the type on it. An exception of the component
// query goes to `exception` and the answer is null. Null when nothing matches or there is no resource
// manager.
ScriptingObjectPtr ResourcesLoadHelper(const char* path, ScriptingObjectPtr systemType,
                                       ScriptingExceptionPtr* exception);
// LoadAll of Resources: clears `result`, then appends, in map order, the instance ID of every entry in
// the folder (ResourcePathInFolder; backslashes made slashes, case kept) whose wrapper is of the type,
// or of a component of the type on a game object entry. A component query's exception goes to
// `exception` and ends the visit.
void ResourcesLoadAllHelper(dynamic_array<int32_t>& result, const char* folder, ScriptingObjectPtr systemType,
                            ScriptingExceptionPtr* exception);
// FindObjectsOfTypeAll of Resources: every live object of the type, hidden, inactive and persistent ones
// included, in instance-ID order, as a new array; null (logged) for a null type or one that is not an
// engine object class.
ScriptingArrayPtr FindObjectsOfTypeAllHelper(ScriptingObjectPtr systemType);

// ---- Scenes by handle ----

// Handle 0 names no scene (the scene manager is not asked).
bool SceneHandleIsValid(int32_t handle);
// The scene's name, or null when no scene has the handle.
const char* SceneGetNameByHandle(int32_t handle);
bool SceneGetIsLoadedByHandle(int32_t handle);
// -1 when no scene has the handle.
int32_t SceneGetBuildIndexByHandle(int32_t handle);
int32_t SceneGetRootCountByHandle(int32_t handle);
// Stores the wrappers of the scene's root game objects in the managed List<GameObject> from index 0
// (roots without a game object skipped), sets the list's size to the number stored and bumps its
// version. An item array shorter than the root count is replaced by one of the root count first, so
// nothing is written past an array's length. Nothing for a null list or a missing scene.
void SceneGetRootGameObjectsByHandle(int32_t handle, ScriptingObjectPtr list);
// The active scene's handle is the scene manager's SceneManagerGetActiveSceneHandle (0 without one).
// Starts loading the scene (by name, or by build index when the name is empty) and returns a new
// managed AsyncOperation that owns the operation (its m_OwnedPtr) and is held by it; null when the
// scene manager gives no operation. `exception` is cleared first.
ScriptingObjectPtr SceneManagerStartSceneLoad(const core::string& name, int32_t buildIndex, bool additive,
                                              bool mustCompleteNextFrame, ScriptingExceptionPtr* exception);
// Unloads a loaded scene now, found by name or path (or, when the name is empty, by build index),
// through the scene manager's unload rules: false with an error logged when no loaded scene matches,
// when the scene is still loading or unloading, or when it is the last loaded scene.
bool SceneManagerUnloadScene(const core::string& name, int32_t buildIndex);

// Valid: true. The null graph raises NullReferenceException "The PlayableGraph is null."; any other
// invalid one ArgumentException "The PlayableGraph is invalid. It has either been Disposed or was never
// created.".
bool CheckPlayableGraphValid(const HPlayableGraph& graph);
// The same for outputs ("The PlayableOutput is null." / "... is invalid ...").
bool CheckPlayableOutputValid(const HPlayableOutput& output);
// Valid: true. The null playable: true when nullAllowed, else ArgumentNullException whose parameter
// name is "The Playable is null.". Any other invalid one: ArgumentException "The Playable is invalid.
// It has either been Disposed or was never created.".
bool CheckPlayableValid(const HPlayable& playable, bool nullAllowed);
// Checks the graph and the playable (null not allowed), then whether the playable's graph is it.
bool PlayableBelongsToGraph(const HPlayableGraph& graph, const HPlayable& playable);
// Bit 0 (inputs) and bit 1 (weights) of the playable's locks clear; false for an invalid handle.
bool PlayableCanChangeInputs(const HPlayable& playable);
bool PlayableCanSetWeights(const HPlayable& playable);
// The checks of the graph's managed connect, then the connection: the graph valid, the source valid
// or null, the destination valid (these raise as above); either playable of another graph, or a
// destination whose inputs are locked, logs its error and answers false.
bool PlayableGraphConnectChecked(const HPlayableGraph& graph, const HPlayable& source, int32_t sourcePort,
                                 const HPlayable& destination, int32_t destinationPort);
// The playable's managed weight by input index: the handle check (raises), then with weights locked
// the error "Cannot change weights on playables where canSetWeights is false." and no change.
void PlayableSetInputWeightFromIndexChecked(const HPlayable& playable, int32_t index, float weight);
