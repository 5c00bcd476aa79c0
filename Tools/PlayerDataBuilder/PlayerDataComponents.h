#pragma once
// The stored values of the native components a description lists with values: a component entry
// {"class": "CanvasGroup", "fields": {"m_Alpha": 0.5}} sets, on the component the builder made (reset,
// so every field not given keeps its default), the fields of its stored form by their stored names.
// Every Behaviour takes "m_Enabled"; CanvasGroup and AudioSource take every field of their stored
// form (UI/CanvasGroup.h, Modules/Audio/Public/AudioSource.h), and so does GUIText
// (Modules/TextRendering/Public/GUIText.h: "m_Text" a string, "m_Font" and "m_Material" listed
// objects by path, "m_PixelOffset" [x, y], "m_Color" [r, g, b, a] from 0 to 1). Values are checked against
// the field's kind and range before anything is set; a field the class does not store, or a class without
// stored values, is refused and the message lists what the class takes.
//
// Curves use the script fields' form: {"keys": [[time, value, inTangent, outTangent], ...],
// "preWrapMode": m, "postWrapMode": m}, keys in rising time.
//
// Threads: the builder's main thread.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Math/AnimationCurve.h"
#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"

class Component;
class GameObject;
class Object;
class RenderSettings;
struct Gradient;

// A reference a component field gives by a listed object's path ("meshes/quad", "materials/orange"),
// set once every object of the data is made: the component, the field's stored name, the paths (one
// per slot of a list field, empty for none) and the field's place in the description.
// A field that names objects of its own hierarchy instead ("m_Bones": ["Hip", "Knee"]) is resolved
// through the hierarchy's game objects by name, which the builder gives once the hierarchy is made.
struct PendingComponentReference
{
    Component* component = nullptr;
    std::string field;
    std::vector<std::string> paths;
    std::string where;
    bool objectNames = false;
    const std::map<std::string, GameObject*>* hierarchy = nullptr;
    // The director's references: each path is "asset:PATH", "object:NAME" or "" (null); the bindings
    // give them in key, value pairs, the exposed references one a name of `names`.
    std::vector<std::string> names;
};

// "null", "a boolean", "a whole number", "a number", "a string", "an array", "an object".
const char* DescribedKindName(const DescribedValue& value);

// Fills `curve` from a described curve object; false with the problem ("takes ...") otherwise.
bool ReadDescribedCurve(const DescribedValue& value, AnimationCurve& curve, std::string& problem);
// Fills `gradient` from a described gradient in the particle systems' form ({"colorKeys": [[t, r, g,
// b], ...], "alphaKeys": [[t, a], ...], "mode": "blend" | "fixed"}); false with the problem
// (naming `member`) otherwise.
bool ReadDescribedGradient(const DescribedValue& value, Gradient& gradient, const char* member,
                           std::string& problem);

// Sets the described values on the component. `where` is the entry's place in the description
// ("scene.objects[2].components[0]"); errors read "<where>.fields.<name>: <what>". References by path
// (the mesh filter's "m_Mesh", the mesh renderer's "m_Materials" and "m_AdditionalVertexStreams")
// and by object name (the skinned mesh renderer's "m_Bones" and "m_RootBone") are appended to
// `references`; without a list they take only null.
//
// SkinnedMeshRenderer takes the renderer's fields and "m_Quality" (0 auto, 1, 2 or 4 bones),
// "m_UpdateWhenOffscreen", "m_SkinnedMotionVectors", "m_Mesh" (a listed mesh by path), "m_Bones"
// (one object of the same hierarchy by name a bind pose of the mesh, null for none; at least as
// many as the mesh has bind poses), "m_RootBone" (an object by name, or null for the renderer's own
// transform), "m_BlendShapeWeights" (one number a blend shape of the mesh, at most as many as it
// has) and "m_AABB" ([centre x, y, z, extent x, y, z] in the root's space; from the bones when left
// out).
//
// Animator takes the behaviour's "m_Enabled", "m_Avatar" (null only), "m_Controller" (a listed animator
// controller as {"asset": path}, or null), "m_CullingMode" and "m_UpdateMode" (0 to 2) and the switches
// "m_ApplyRootMotion", "m_LinearVelocityBlending", "m_HasTransformHierarchy",
// "m_AllowConstantClipSamplingOptimization" and "m_KeepAnimatorControllerStateOnDisable".
bool SetComponentValues(Component& component, const std::vector<DescribedScriptField>& values,
                        const std::string& where, std::string& error,
                        std::vector<PendingComponentReference>* references = nullptr);

// Sets the pending references: find(path) is the listed object of the path (null when none). A
// path that names nothing, or an object of another class than the field takes, fails with the
// field's place.
bool ResolveComponentReferences(const std::vector<PendingComponentReference>& references,
                                const std::function<Object*(const std::string& path)>& find, std::string& error);

// The sky and the sun a scene's render settings name, set once every object exists: the skybox
// material by a listed material's path, the sun by the name of an object of the scene that carries a
// light (empty: none given).
struct PendingRenderSettingsReferences
{
    RenderSettings* settings = nullptr;
    std::string skyboxMaterial;
    std::string sun;
    std::string where;
    const std::map<std::string, GameObject*>* hierarchy = nullptr;
};

// Sets a scene's described render settings ("renderSettings": {stored name: value, ...}) on the
// scene's RenderSettings (reset before). Every stored field is taken by its stored name; colours
// as [r, g, b, a], the ambient probe as its 27 numbers, references as null, except that with
// `references` "m_SkyboxMaterial" also takes a material's path and "m_Sun" an object's name (kept in
// `references` for ResolveRenderSettingsReferences). The linear fog's end may not lie before its
// start and the reflection resolution is a power of two in 16..2048. `where` is the values' place
// ("scene.renderSettings"); errors read "<where>.<name>: <what>".
bool SetRenderSettingsValues(RenderSettings& settings, const std::vector<DescribedScriptField>& values,
                             const std::string& where, std::string& error,
                             PendingRenderSettingsReferences* references = nullptr);

// Sets the sky material (find(path) is the listed object of the path) and the sun. A path that names
// no material, or a name that names no object of the scene with a light, fails with the field's place.
bool ResolveRenderSettingsReferences(const std::vector<PendingRenderSettingsReferences>& references,
                                     const std::function<Object*(const std::string& path)>& find,
                                     std::string& error);
