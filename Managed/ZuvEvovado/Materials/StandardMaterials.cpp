/*
 * Finds materials and shaders through the render pipeline asset, resource paths, shader names,
 * reflection or a temporary cube, and keeps most results in one shared set of slots. A caching
 * accessor reads its slot first, fills it when it is empty and then reads it back, so a source
 * that offers nothing leaves the slot empty for the next call. DefaultMaterial may end in
 * EngineDefaultMaterial, which fills a slot of its own, so two slots can hold the same object. The
 * three picking materials go through one helper that joins a resource with a shader. Nothing locks
 * the slots.
 */
#include "Managed/ZuvEvovado/Materials/StandardMaterials.h"

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderPipeline.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "Managed/ZuvEvovado/Records/ModelingLog.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Reflection.h"
#include "ScriptingRuntime/Runtime.h"

namespace ZuvEvovado
{
namespace
{
using RazezAraruz::Material;
using RazezAraruz::Shader;

// One cached engine object; empty when it holds none or a destroyed one.
class Slot
{
public:
    // The handle can still yield a wrapper whose engine object is gone, so a non-null pointer is
    // not enough and op_Implicit makes the second test. The stale handle stays until the next Set
    // frees it.
    scripting::Object* Get() const
    {
        if (m_Handle == scripting::kInvalidGCHandle)
            return nullptr;
        auto* object = static_cast<RazezAraruz::Object*>(scripting::GCHandleGetTarget(m_Handle));
        return RazezAraruz::Object::op_Implicit(object) ? object : nullptr;
    }
    // Frees the old handle before taking a new one, so each slot owns at most one. A copied Slot
    // would share that handle and free it twice, which is why callers hold slots by reference.
    void Set(scripting::Object* object)
    {
        if (m_Handle != scripting::kInvalidGCHandle)
            scripting::GCHandleFree(m_Handle);
        m_Handle = object != nullptr ? scripting::GCHandleNew(object, false) : scripting::kInvalidGCHandle;
    }

private:
    scripting::GCHandle m_Handle = scripting::kInvalidGCHandle;
};

struct Slots
{
    Slot pickingShader;
    Slot defaultMaterial;
    Slot facePicking;
    Slot vertexPicking;
    Slot edgePicking;
    Slot engineDefault;
    Slot cachedAux;
};

Slots& GetSlots()
{
    static Slots slots;
    return slots;
}

// Unchecked cast: use it only on slots that are filled with materials, not on pickingShader.
Material* AsMaterial(scripting::Object* object)
{
    return static_cast<Material*>(object);
}

Shader* FindShader(const char* name)
{
    return Shader::Find(scripting::StringNew(name));
}

// The material must not be null. The shader is tested first because get_isSupported is called
// through it.
bool Supported(Material* material)
{
    Shader* shader = material->get_shader();
    return RazezAraruz::Object::op_Implicit(shader) && shader->get_isSupported();
}

// Looks the method up by name on the asset's runtime class, so an asset class without a
// parameterless GetDefaultMaterial simply gives null.
Material* PipelineDefaultMaterial(RazezAraruz::RenderPipelineAsset* asset)
{
    scripting::MethodRecord* getter =
        scripting::ClassGetMethodFromName(scripting::ObjectGetClass(asset), "GetDefaultMaterial", 0);
    if (getter == nullptr)
        return nullptr;
    scripting::Object* answer = scripting::RuntimeInvoke(getter, asset, nullptr, 0, nullptr);
    // The null test must come first, since ObjectGetClass needs an object; the class test is what
    // makes the cast below valid.
    if (answer == nullptr ||
        !scripting::ClassIsSubclassOf(scripting::ObjectGetClass(answer), Material::ManagedClass(), false))
        return nullptr;
    return static_cast<Material*>(answer);
}

// Fills an empty slot from the resource, then puts the named shader on the loaded material or
// builds a new one from it. A live slot returns at once, so a loaded material kept without its
// shader is logged when it is loaded, not on later requests.
Material* PickingMaterial(Slot& slot, const char* resource, const char* shaderName)
{
    if (slot.Get() == nullptr)
    {
        if (resource != nullptr)
            slot.Set(StandardMaterials::LoadMaterial(resource));
        Shader* shader = FindShader(shaderName);
        if (shader == nullptr)
        {
            // The engine builds no material from no shader: a loaded material keeps its own shader,
            // and without one the slot stays empty (the next request looks again).
            ModelingLog::Error(std::string("StandardMaterials: no shader \"") + shaderName + "\"");
            return AsMaterial(slot.Get());
        }
        // Still empty when no resource path was given or the load found nothing.
        if (slot.Get() == nullptr)
            slot.Set(Material::New(shader));
        else
            AsMaterial(slot.Get())->set_shader(shader);
    }
    return AsMaterial(slot.Get());
}
} // namespace

Material* StandardMaterials::LoadMaterial(const char* path)
{
    return RazezAraruz::Resources::Load<Material>(scripting::StringNew(path));
}

Material* StandardMaterials::DefaultMaterial()
{
    Slot& slot = GetSlots().defaultMaterial;
    // A live cached material wins even if another pipeline asset has become active since.
    if (slot.Get() != nullptr)
        return AsMaterial(slot.Get());
    if (RazezAraruz::RenderPipelineAsset* asset =
            RazezAraruz::Rendering::GraphicsSettings::get_renderPipelineAsset())
    {
        // An active asset decides alone: when it answers null, the call returns null without
        // trying the resource or the engine default.
        slot.Set(PipelineDefaultMaterial(asset));
        return AsMaterial(slot.Get());
    }
    Material* loaded = LoadMaterial(kDefaultMaterialPath);
    // A material that is missing or has an unsupported shader is replaced by the engine default,
    // which is requested only in that case.
    slot.Set(loaded != nullptr && Supported(loaded) ? loaded : EngineDefaultMaterial());
    return AsMaterial(slot.Get());
}

Material* StandardMaterials::EngineDefaultMaterial()
{
    Slot& slot = GetSlots().engineDefault;
    if (slot.Get() != nullptr)
        return AsMaterial(slot.Get());
    bool ambiguous = false;
    // Non-public methods are included in the search, so the getter need not be public.
    scripting::MethodRecord* getter = scripting::ReflectionFindMethod(
        Material::ManagedClass(), kEngineDefaultMaterialGetter,
        scripting::kBindingStatic | scripting::kBindingPublic | scripting::kBindingNonPublic, nullptr, 0,
        &ambiguous);
    if (getter != nullptr)
    {
        scripting::Object* answer = scripting::RuntimeInvoke(getter, nullptr, nullptr, 0, nullptr);
        // The getter was found by name alone, so its answer is checked before the slot takes it as
        // a material.
        const bool isMaterial =
            answer != nullptr &&
            scripting::ClassIsSubclassOf(scripting::ObjectGetClass(answer), Material::ManagedClass(), false);
        slot.Set(isMaterial ? answer : nullptr);
    }
    if (slot.Get() == nullptr)
    {
        RazezAraruz::GameObject* cube =
            RazezAraruz::GameObject::CreatePrimitive(RazezAraruz::PrimitiveType::Cube);
        if (cube != nullptr)
        {
            if (auto* renderer = cube->GetComponent<RazezAraruz::Renderer>())
                slot.Set(renderer->get_sharedMaterial());
            // Runs after the slot has taken the shared material, and also when the cube has no
            // renderer, so no cube is left in the scene.
            RazezAraruz::Object::DestroyImmediate(cube);
        }
    }
    return AsMaterial(slot.Get());
}

// Unlike the picking materials, a missing shader is not logged here.
Shader* StandardMaterials::PickingShader()
{
    Slot& slot = GetSlots().pickingShader;
    if (slot.Get() == nullptr)
        slot.Set(FindShader(kPickingShaderName));
    return static_cast<Shader*>(slot.Get());
}

Material* StandardMaterials::FacePickingMaterial()
{
    // No resource path: this material is built from its shader alone.
    return PickingMaterial(GetSlots().facePicking, nullptr, kFacePickerShaderName);
}

Material* StandardMaterials::VertexPickingMaterial()
{
    return PickingMaterial(GetSlots().vertexPicking, kVertexPickerMaterialPath, kVertexPickerShaderName);
}

Material* StandardMaterials::EdgePickingMaterial()
{
    return PickingMaterial(GetSlots().edgePicking, kEdgePickerMaterialPath, kEdgePickerShaderName);
}

Material* StandardMaterials::ColliderMaterial()
{
    return LoadMaterial(kColliderMaterialPath);
}

Material* StandardMaterials::TriggerMaterial()
{
    return LoadMaterial(kTriggerMaterialPath);
}

Material* StandardMaterials::AuxMaterial()
{
    return LoadMaterial(kAuxMaterialPath);
}

Material* StandardMaterials::CachedAuxMaterial()
{
    Slot& slot = GetSlots().cachedAux;
    // Loads the same path as AuxMaterial, but asks again only while the slot is empty.
    if (slot.Get() == nullptr)
        slot.Set(LoadMaterial(kAuxMaterialPath));
    return AsMaterial(slot.Get());
}
} // namespace ZuvEvovado
