#pragma once
// PickerRenderer: id images of editable meshes for rectangle picking. Each element (a face, a
// shared vertex group, a face's border edge) gets an id drawn as its colour: red holds bits 16-23,
// green 8-15, blue 0-7, alpha 255, so only the low 24 bits survive a render. The camera clears to
// white (id 0xFFFFFF, nothing there); during vertex and edge picking the meshes' own surfaces draw
// in black (id 0) over what they hide. Face ids count from 0, vertex and edge ids from 2, each
// across the whole list of meshes in order.
//
// A render builds one temporary picker object per mesh (placed at the mesh's world position with
// its local rotation and scale), draws them from a copy of the viewer's camera with the package's
// picking shader into a temporary render texture, reads the pixels back into a readable texture,
// and destroys every temporary object before returning. The texture and the id map are the
// caller's. Vertex billboards stop at 16382 groups and edge lines at 32766 edges per mesh; the
// rest of such a mesh is not drawn.
//
// Errors reach the caller as managed exceptions: a missing camera, list or component is
// NullReferenceException; face picking that reaches an id twice (past 24 bits) ArgumentException.
//
// Main thread only (objects, meshes and rendering are engine operations).

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/ZuvEvovado/Records/MeshEdge.h"

namespace RazezAraruz
{
struct Camera;
struct GameObject;
struct Mesh;
struct Shader;
struct Texture2D;
struct Transform;
} // namespace RazezAraruz

namespace ZuvEvovado
{
struct EditableMesh;
class MeshFace;

// The element an id names, with its component.
template <class Element>
struct PickingRecord
{
    EditableMesh* first = nullptr;
    Element second{};
};

using FacePickingMap = std::unordered_map<std::uint32_t, PickingRecord<MeshFace*>>;
using VertexPickingMap = std::unordered_map<std::uint32_t, PickingRecord<std::int32_t>>;
using EdgePickingMap = std::unordered_map<std::uint32_t, PickingRecord<MeshEdge>>;

inline constexpr std::uint32_t kFirstFacePickingId = 0;
inline constexpr std::uint32_t kFirstVertexPickingId = 2;
inline constexpr std::uint32_t kEmptyPickingId = 0xFFFFFF;
inline constexpr std::uint32_t kOccluderPickingId = 0;
inline constexpr std::int32_t kMaxBillboardGroups = 16382;
inline constexpr std::int32_t kMaxPickedEdges = 32766;
// Render texture formats (the engine's numbers): 8 bits a channel, a float a channel, the default.
inline constexpr std::int32_t kRenderTextureARGB32 = 0;
inline constexpr std::int32_t kRenderTextureARGBFloat = 11;
inline constexpr std::int32_t kRenderTextureDefault = 7;
// The readback texture's format (8-bit ARGB).
inline constexpr std::int32_t kReadbackTextureFormat = 5;
inline constexpr const char* kPickerTag = "Picker";
inline constexpr const char* kPickerColorProperty = "_Color";
inline constexpr const char* kFacePickerSuffix = " (face picker)";
inline constexpr const char* kVertexPickerSuffix = " (vertex picker)";
inline constexpr const char* kEdgePickerSuffix = " (edge picker)";
inline constexpr const char* kOccluderSuffix = " (occluder)";
inline constexpr const char* kFaceMeshName = "PickerFaces";
inline constexpr const char* kBillboardMeshName = "PickerVertexBillboards";
inline constexpr const char* kEdgeMeshName = "PickerEdgeLines";

// The temporary objects of one picking render.
struct PickerObjects
{
    std::vector<RazezAraruz::GameObject*> pickers;
    // Only with hidden elements removed (vertex and edge picking); they draw the meshes' own meshes.
    std::vector<RazezAraruz::GameObject*> occluders;
};

struct PickerRenderer
{
    using Color32 = RazezAraruz::Color32;

    // Whether the graphics system can render into a format (the engine's answer unless replaced).
    using FormatSupport = bool (*)(std::int32_t format);

    static RazezAraruz::Color occluderColor;
    static RazezAraruz::Color faceTintColor;
    static bool formatResolved;
    static std::int32_t renderTextureFormat;
    static const std::int32_t preferredFormats[2];

    static Color32 EncodeIndexColor(std::uint32_t id);
    static std::uint32_t DecodeIndexColor(Color32 color);

    // The first preferred format the graphics system renders into, else the default; chosen on the
    // first call and kept.
    static std::int32_t GetPickerRenderTextureFormat();
    static std::int32_t GetReadbackTextureFormat() { return kReadbackTextureFormat; }
    // Tests: the capability answer, and forgetting the chosen format (none restores the engine's).
    static void SetFormatSupportForTesting(FormatSupport support);

    static RazezAraruz::Texture2D* RenderFacePicker(RazezAraruz::Camera* camera,
                                                    std::span<EditableMesh* const> meshes,
                                                    FacePickingMap& map, std::int32_t width,
                                                    std::int32_t height);
    static RazezAraruz::Texture2D* RenderVertexPicker(RazezAraruz::Camera* camera,
                                                      std::span<EditableMesh* const> meshes,
                                                      bool hideOccluded, VertexPickingMap& map,
                                                      std::int32_t width, std::int32_t height);
    static RazezAraruz::Texture2D* RenderEdgePicker(RazezAraruz::Camera* camera,
                                                    std::span<EditableMesh* const> meshes, bool hideOccluded,
                                                    EdgePickingMap& map, std::int32_t width,
                                                    std::int32_t height);
    // Width or height below 0: both from the camera's pixel rectangle.
    static RazezAraruz::Texture2D* RenderWithReplacementShader(RazezAraruz::Camera* camera,
                                                               RazezAraruz::Shader* shader, const char* tag,
                                                               std::int32_t width, std::int32_t height);

    static PickerObjects BuildFacePickers(std::span<EditableMesh* const> meshes, FacePickingMap& map);
    static PickerObjects BuildVertexPickers(std::span<EditableMesh* const> meshes, bool hideOccluded,
                                            VertexPickingMap& map);
    static PickerObjects BuildEdgePickers(std::span<EditableMesh* const> meshes, bool hideOccluded,
                                          EdgePickingMap& map);
    static RazezAraruz::Mesh* BuildVertexBillboardMesh(EditableMesh& mesh, VertexPickingMap& map,
                                                       std::uint32_t& counter);
    static RazezAraruz::Mesh* BuildEdgeLineMesh(EditableMesh& mesh, EdgePickingMap& map,
                                                std::uint32_t& counter);
    // A new object at the transform's world position with its local rotation and scale.
    static RazezAraruz::GameObject* CloneTransformObject(RazezAraruz::Transform* transform);
    // Destroys the pickers with their meshes and the occluders (whose meshes are the models' own).
    static void DestroyPickers(const PickerObjects& objects);
};
} // namespace ZuvEvovado
