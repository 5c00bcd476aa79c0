#pragma once
// Samples.MarkerCommandBuffer (a MonoBehaviour, in "Samples.dll"): records a command buffer named
// "Marker" that draws a flat quad with its `material` where its transform puts it, and attaches it to
// the main camera, which replays it after its opaque objects (camera event kMarkerCameraEvent).
//
// OnEnable builds the quad (a mesh of its own: four vertices in the transform's XY plane, `size`
// wide and high around the origin, facing -Z, two triangles, one submesh) and records the buffer:
// one DrawMesh of the quad with the transform's local-to-world matrix, submesh 0, pass 0. Without a
// material the buffer stays empty and a line says so. The buffer (empty or not) is then attached to
// Camera.main at kMarkerCameraEvent; without a main camera a line says so and nothing is attached.
// OnDisable detaches it from that camera (when it still exists), then disposes the buffer and
// destroys the quad; enabling again records and attaches anew. `buffer` is the recorded buffer (null
// while disabled); `attachedCamera` the camera it is attached to (null when none).
//
// Serialized fields, in stream order: material, size.
//
// Threads: the callbacks run on the main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCommandBuffer.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Samples
{
inline constexpr const char* kMarkerCommandBufferClassName = "MarkerCommandBuffer";
inline constexpr const char* kMarkerCommandBufferFullName = "Samples.MarkerCommandBuffer";
// The buffer's name, and the camera event it is meant for (after the forward opaque objects).
inline constexpr const char* kMarkerBufferName = "Marker";
inline constexpr std::int32_t kMarkerCameraEvent = 11;
// The quad's name and its edge when the data leaves `size` at 0 or below.
inline constexpr const char* kMarkerQuadName = "Marker Quad";
inline constexpr float kMarkerDefaultSize = 1.0f;

inline constexpr const char* kMarkerRecordedFormat = "MarkerCommandBuffer recorded a %.3f quad into '%s'";
inline constexpr const char* kMarkerNoMaterialText =
    "MarkerCommandBuffer has no material: its buffer stays empty";
inline constexpr const char* kMarkerNoCameraText =
    "MarkerCommandBuffer found no main camera: its buffer is not attached";

struct MarkerCommandBuffer : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(MarkerCommandBuffer, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/MarkerCommandBuffer.members.inc"
};

inline RazezAraruz::Rendering::CommandBuffer* MarkerCommandBuffer::get_buffer()
{
    return m_Buffer;
}
inline RazezAraruz::Camera* MarkerCommandBuffer::get_attachedCamera()
{
    return m_Camera;
}
} // namespace Samples
