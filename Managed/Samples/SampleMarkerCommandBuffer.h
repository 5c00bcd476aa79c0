#pragma once
// Samples.MarkerCommandBuffer (a MonoBehaviour, in "Samples.dll"): records a command buffer named
// "Marker" that draws a flat quad with its `material` where its transform puts it, for a camera to
// replay after its opaque objects (camera event kMarkerCameraEvent).
//
// OnEnable builds the quad (a mesh of its own: four vertices in the transform's XY plane, `size`
// wide and high around the origin, facing -Z, two triangles, one submesh) and records the buffer:
// one DrawMesh of the quad with the transform's local-to-world matrix, submesh 0, pass 0. Without a
// material the buffer stays empty and a line says so. OnDisable disposes the buffer and destroys the
// quad; enabling again records anew. `buffer` is the recorded buffer (null while disabled), for the
// code that attaches it to the camera.
//
// Serialized fields, in stream order: material, size.
//
// Threads: the callbacks run on the main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCommandBuffer.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"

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

struct MarkerCommandBuffer : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(MarkerCommandBuffer, RazezAraruz::MonoBehaviour)

    // Serialized, in this order.
    RazezAraruz::Material* material;
    float size;

    // Not serialized.
    RazezAraruz::Rendering::CommandBuffer* m_Buffer;
    RazezAraruz::Mesh* m_Quad;

    void OnEnable();
    void OnDisable();
    RazezAraruz::Rendering::CommandBuffer* get_buffer() { return m_Buffer; }
    // The quad of the given edge, as OnEnable makes it.
    static RazezAraruz::Mesh* BuildQuad(float edge);
};
} // namespace Samples
