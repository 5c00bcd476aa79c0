#pragma once
// StandardMaterials: the materials and the shader the modelling package needs without asking the
// user: the default material of new faces and faces without one, the picking passes' shader and
// their face, vertex and edge materials, the collider and trigger volumes' materials and two
// auxiliary resource materials. Most are made on first request and cached; a cached object the
// engine destroyed counts as empty and is made again on the next request. The slots are GC handles.
//
// The default material falls back so that a mesh always renders with something: the active render
// pipeline asset's default material; else the "zuvevovado/default" resource when its shader is
// supported here; else the engine's default material (a static getter found by reflection on the
// engine's material class, else the shared material of a cube made and destroyed for the purpose).
// A missing picking shader is reported through ModelingLog's error entry; since the engine builds
// no material from no shader, a loaded picking material is kept with its own shader and otherwise
// the answer is none (the next request looks again). The default material is none only when no
// source offers one; each request then tries the sources again. A resource path holding something other than
// a material raises InvalidCastException.
//
// Main thread only.

#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"

namespace ZuvEvovado
{
inline constexpr const char* kDefaultMaterialPath = "zuvevovado/default";
inline constexpr const char* kColliderMaterialPath = "zuvevovado/collider";
inline constexpr const char* kTriggerMaterialPath = "zuvevovado/trigger";
inline constexpr const char* kAuxMaterialPath = "zuvevovado/aux";
inline constexpr const char* kVertexPickerMaterialPath = "zuvevovado/vertex-picker";
inline constexpr const char* kEdgePickerMaterialPath = "zuvevovado/edge-picker";
inline constexpr const char* kPickingShaderName = "ZuvEvovado/Picking";
inline constexpr const char* kFacePickerShaderName = "ZuvEvovado/Face Picker";
inline constexpr const char* kVertexPickerShaderName = "ZuvEvovado/Vertex Picker";
inline constexpr const char* kEdgePickerShaderName = "ZuvEvovado/Edge Picker";
// The name of the engine material class's static getter of its built-in default material.
inline constexpr const char* kEngineDefaultMaterialGetter = "GetDefaultMaterial";

struct StandardMaterials
{
    static RazezAraruz::Material* DefaultMaterial();
    static RazezAraruz::Material* EngineDefaultMaterial();
    static RazezAraruz::Shader* PickingShader();
    static RazezAraruz::Material* FacePickingMaterial();
    static RazezAraruz::Material* VertexPickingMaterial();
    static RazezAraruz::Material* EdgePickingMaterial();
    // Loaded on every call (none when absent).
    static RazezAraruz::Material* ColliderMaterial();
    static RazezAraruz::Material* TriggerMaterial();
    static RazezAraruz::Material* AuxMaterial();
    static RazezAraruz::Material* CachedAuxMaterial();
    // The material resource at the path, or none; InvalidCastException for another kind of object.
    static RazezAraruz::Material* LoadMaterial(const char* path);
};
} // namespace ZuvEvovado
