#pragma once
// ZuvEvovado.LinePreview: a hidden scene behaviour (one live instance, SceneSingleton) that draws
// coloured line segments for previews. Each `AddLines` batch (end points two per segment, a palette
// of colours) becomes a line mesh with per-vertex colours, both ends of a segment in one colour and
// the palette repeating; `ClearLines` returns every active mesh to a pool of spare meshes (8 kept
// once enabled, 4 when lines come before that), so repeated previews do not allocate.
//
// The render hook (OnRenderObject, once per rendering camera) draws the active meshes in order with
// one vertex-colour material ("ZuvEvovado/Line Preview", colour white), stopping at the first
// destroyed one, and only for the camera named "ModellingPreviewCamera" whose game object carries
// every hide flag of the camera mask (13 unless changed: hide in hierarchy, do not save in editor,
// not editable).
//
// Sound forms: without its shader the behaviour logs an error and makes no material (nothing is
// drawn; the engine's material constructor would raise on a missing shader and stop the wake
// before the pool is made); a batch without colours (the palette would be indexed modulo 0) raises
// ArgumentException and adds nothing; a missing points array raises ArgumentNullException.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct Camera;
struct Material;
struct Mesh;
} // namespace RazezAraruz

namespace ZuvEvovado
{
inline constexpr const char* kLinePreviewShaderName = "ZuvEvovado/Line Preview";
inline constexpr const char* kLinePreviewCameraName = "ModellingPreviewCamera";
inline constexpr const char* kLinePreviewMaterialName = "Line Preview";
inline constexpr const char* kLinePreviewColorProperty = "_Color";
inline constexpr const char* kLineMeshName = "LinePreviewMesh";
inline constexpr const char* kLineMeshNamePrefix = "LinePreview-";
inline constexpr std::int32_t kLinePreviewCameraMask = 13;
inline constexpr std::int32_t kLinePoolSize = 8;
inline constexpr std::int32_t kEarlyLinePoolSize = 4;

using MeshList = scripting::List<RazezAraruz::Mesh*>;

struct LinePreview : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(LinePreview, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/ZuvEvovado/Behaviours/LinePreview.members.inc"

    // Whether the render hook draws for this camera (the mask and the name).
    bool DrawsFor(RazezAraruz::Camera* camera);
    // The spare meshes the pool holds now (0 without a pool).
    std::int32_t PooledMeshCount();
};
} // namespace ZuvEvovado
