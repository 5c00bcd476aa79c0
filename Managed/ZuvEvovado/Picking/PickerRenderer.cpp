/*
 * Draws editable meshes so that each pixel's colour names the element under it, and fills the map
 * that turns such a colour back into a mesh and element. Each Render call checks the camera,
 * builds temporary objects while handing out ids, sets the tint on the shared face material,
 * renders through a copied camera, and destroys the objects whether or not the render succeeded.
 * The ids in the map match the image only because one counter feeds both, so map and texture from
 * one call belong together. The tint, the format answer and the chosen format are shared static
 * state.
 */
#include "Managed/ZuvEvovado/Picking/PickerRenderer.h"

#include <algorithm>
#include <cstddef>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/ZuvEvovado/Materials/StandardMaterials.h"
#include "Managed/ZuvEvovado/Model/ModelArrays.h"
#include "Managed/ZuvEvovado/Model/ModelledMesh.h"
#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Managed/ZuvEvovado/Records/MeshFace.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"

namespace ZuvEvovado
{
namespace
{
using RazezAraruz::Color;
using RazezAraruz::Color32;
using RazezAraruz::GameObject;
using RazezAraruz::Mesh;
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;

// Raised when an id comes up a second time in the map, which ends the whole pick instead of
// letting one element silently replace another.
constexpr const char* kDuplicateIdMessage = "An item with the same key has already been added.";
constexpr std::int32_t kDepthBits = 16;
// This number and the two below go to the engine as plain integers, through the descriptor's
// dimension field and the camera's setters.
constexpr std::int32_t kTexture2DDimension = 2;
constexpr std::int32_t kForwardRenderingPath = 1;
constexpr std::int32_t kSolidColorClear = 2;

bool EngineSupportsFormat(std::int32_t format)
{
    return RazezAraruz::SystemInfo::SupportsRenderTextureFormat(
        static_cast<RazezAraruz::RenderTextureFormat>(format));
}

// Asked once per format decision and then not again until SetFormatSupportForTesting clears the
// result. It starts out as the engine's own answer.
PickerRenderer::FormatSupport g_FormatSupport = &EngineSupportsFormat;

// A non-null pointer is not enough: the component must also pass the engine's own validity
// conversion. Builders run this over the whole list first, so their later loops can dereference
// entries directly.
EditableMesh& Checked(EditableMesh* mesh)
{
    if (mesh == nullptr || !RazezAraruz::Object::op_Implicit(mesh))
        RaiseMissingObject();
    return *mesh;
}

std::string NameOf(EditableMesh& mesh)
{
    std::string name;
    scripting::StringToUtf8(mesh.get_name(), name);
    return name;
}

// Relies on emplace leaving an existing entry untouched and reporting false. The first record for
// an id therefore stays in the map when the exception is raised.
template <class Map, class Record>
void AddUnique(Map& map, std::uint32_t id, Record record)
{
    if (!map.emplace(id, record).second)
        scripting::Raise(scripting::ExceptionNewArgument(kDuplicateIdMessage, nullptr));
}

// Makes the scene object that carries one mesh into the render. Pickers and occluders share this
// path and differ in the suffix, the mesh and the material they pass. The object refers to the
// mesh and does not copy it, which is why DestroyPickers has to treat the two lists differently.
GameObject* PickerObject(EditableMesh& mesh, const char* suffix, Mesh* pickerMesh,
                         RazezAraruz::Material* material)
{
    GameObject* object = PickerRenderer::CloneTransformObject(mesh.get_transform());
    object->set_name(scripting::StringNew((NameOf(mesh) + suffix).c_str()));
    object->AddComponent<RazezAraruz::MeshFilter>()->set_sharedMesh(
        static_cast<RazezAraruz::Object*>(pickerMesh));
    object->AddComponent<RazezAraruz::MeshRenderer>()->set_sharedMaterial(material);
    return object;
}

// The caller must hand the result to something that destroys it. For picker meshes that is
// DestroyPickers, which finds them again through the object's mesh filter.
Mesh* NewNamedMesh(const char* name)
{
    auto* mesh = static_cast<Mesh*>(scripting::ObjectNew(Mesh::ManagedClass()));
    mesh->Construct();
    mesh->set_name(scripting::StringNew(name));
    return mesh;
}

// The occluders draw each model's own engine mesh with the face material.
void AddOccluders(std::span<EditableMesh* const> meshes, PickerObjects& objects)
{
    for (EditableMesh* entry : meshes)
    {
        EditableMesh& mesh = Checked(entry);
        objects.occluders.push_back(PickerObject(mesh, kOccluderSuffix, ModelledMesh::GetMesh(mesh),
                                                 StandardMaterials::FacePickingMaterial()));
    }
}

// Writes to the one face picking material that face pickers and occluders both draw with, so the
// last value set applies to every object using it. It must run before the render: faces need the
// white tint and occluders need black. When the material is missing, the call does nothing.
void SetPickerColor(const Color& color)
{
    RazezAraruz::Material* material = StandardMaterials::FacePickingMaterial();
    if (RazezAraruz::Object::op_Implicit(material))
        material->SetColor(scripting::StringNew(kPickerColorProperty), color);
}

// Takes over the clean-up of objects that are already built. The catch block repeats the
// destruction so that a failing render leaves no pickers in the scene, then passes the same
// exception on.
RazezAraruz::Texture2D* RenderPickers(RazezAraruz::Camera* camera, const PickerObjects& objects,
                                      std::int32_t width, std::int32_t height)
{
    RazezAraruz::Texture2D* texture = nullptr;
    try
    {
        texture = PickerRenderer::RenderWithReplacementShader(camera, StandardMaterials::PickingShader(),
                                                              kPickerTag, width, height);
    }
    catch (...)
    {
        PickerRenderer::DestroyPickers(objects);
        throw;
    }
    PickerRenderer::DestroyPickers(objects);
    return texture;
}
} // namespace

// Black decodes to id 0. Vertex and edge ids begin at 2, so an occluder's pixel cannot match an
// entry in their maps.
Color PickerRenderer::occluderColor{0.0f, 0.0f, 0.0f, 1.0f};
Color PickerRenderer::faceTintColor{1.0f, 1.0f, 1.0f, 1.0f};
// False means the format below is only the fallback and has not been checked yet. The two fields
// change together, in GetPickerRenderTextureFormat and in the test hook.
bool PickerRenderer::formatResolved = false;
std::int32_t PickerRenderer::renderTextureFormat = kRenderTextureDefault;
// Order is preference: the float format is asked about only when ARGB32 is refused.
const std::int32_t PickerRenderer::preferredFormats[2] = {kRenderTextureARGB32, kRenderTextureARGBFloat};

// Id 300 becomes red 0, green 1, blue 44. Bits above 23 are dropped without notice, so 0x1000000
// gives the same colour as 0. Alpha is fixed at 255, which lets a reader tell a drawn pixel from
// one that was not written.
Color32 PickerRenderer::EncodeIndexColor(std::uint32_t id)
{
    Color32 c{};
    c.r = static_cast<std::uint8_t>((id >> 16) & 0xFF);
    c.g = static_cast<std::uint8_t>((id >> 8) & 0xFF);
    c.b = static_cast<std::uint8_t>(id & 0xFF);
    c.a = 255;
    return c;
}

// The inverse of EncodeIndexColor for ids below 2^24; green 1 and blue 44 give 256 + 44 = 300.
// Alpha is ignored, so a caller who cares about unwritten pixels must test it first.
std::uint32_t PickerRenderer::DecodeIndexColor(Color32 color)
{
    return (static_cast<std::uint32_t>(color.r) << 16) | (static_cast<std::uint32_t>(color.g) << 8) |
           static_cast<std::uint32_t>(color.b);
}

std::int32_t PickerRenderer::GetPickerRenderTextureFormat()
{
    // The flag is set before the formats are tried, so a failed search is remembered as well. If
    // neither format is supported, the default stays in place and later calls return it without
    // asking again.
    if (!formatResolved)
    {
        formatResolved = true;
        for (const std::int32_t format : preferredFormats)
            if (g_FormatSupport(format))
            {
                renderTextureFormat = format;
                break;
            }
    }
    return renderTextureFormat;
}

// Clearing the flag and the stored format together makes the next call search from the start.
// Without that, an answer from an earlier render would outlive the replaced function.
void PickerRenderer::SetFormatSupportForTesting(FormatSupport support)
{
    g_FormatSupport = support != nullptr ? support : &EngineSupportsFormat;
    formatResolved = false;
    renderTextureFormat = kRenderTextureDefault;
}

// The new object has no parent, so the local rotation and scale written to it act as its world
// values. The position is copied in world space for the same reason.
GameObject* PickerRenderer::CloneTransformObject(RazezAraruz::Transform* transform)
{
    if (transform == nullptr)
        RaiseMissingObject();
    auto* object =
        static_cast<GameObject*>(scripting::ObjectNew(scripting::ManagedClassOf<GameObject>::Get()));
    object->Construct();
    RazezAraruz::Transform* placed = object->get_transform();
    placed->set_position(transform->get_position());
    placed->set_localRotation(transform->get_localRotation());
    placed->set_localScale(transform->get_localScale());
    return object;
}

void PickerRenderer::DestroyPickers(const PickerObjects& objects)
{
    // The mesh has to be fetched while the picker still exists, because its filter is the only
    // remaining route to it. Destroying an object does not destroy a mesh its filter refers to, so
    // the mesh is destroyed explicitly first.
    for (GameObject* picker : objects.pickers)
    {
        if (!RazezAraruz::Object::op_Implicit(picker))
            continue;
        auto* filter = picker->GetComponent<RazezAraruz::MeshFilter>();
        if (filter != nullptr)
        {
            RazezAraruz::Object* mesh = filter->get_sharedMesh();
            if (RazezAraruz::Object::op_Implicit(mesh))
                RazezAraruz::Object::DestroyImmediate(mesh);
        }
        RazezAraruz::Object::DestroyImmediate(picker);
    }
    // Only the object goes here. Its filter points at the model's own mesh, and destroying that
    // would remove the visible model.
    for (GameObject* occluder : objects.occluders)
        if (RazezAraruz::Object::op_Implicit(occluder))
            RazezAraruz::Object::DestroyImmediate(occluder);
}

// Starts counting at 0 on every call and refuses ids that are already present, so the map should
// come in empty. If an exception is raised, the objects are destroyed but entries added so far
// stay in the map.
PickerObjects PickerRenderer::BuildFacePickers(std::span<EditableMesh* const> meshes, FacePickingMap& map)
{
    // All components are checked before the first object is made or the first id recorded, so a
    // bad entry late in the list leaves no partial work.
    for (EditableMesh* entry : meshes)
        (void)Checked(entry);
    PickerObjects objects;
    std::uint32_t counter = kFirstFacePickingId;
    try
    {
        for (EditableMesh* entry : meshes)
        {
            EditableMesh& mesh = *entry;
            std::span<MeshFace> faces = mesh.Faces();
            const std::span<const Vector3> positions = mesh.Positions();
            std::vector<std::int32_t> triangles = AllIndexes(faces);
            // These indices go to the engine mesh and are used on arrays sized by the positions,
            // so a stray one must stop the build before the picker mesh is created.
            for (const std::int32_t index : triangles)
                if (index < 0 || static_cast<std::size_t>(index) >= positions.size())
                    RaiseIndexError("Index was outside the bounds of the array.");
            std::vector<Color32> colors(positions.size(), Color32{});
            for (MeshFace& face : faces)
            {
                const Color32 c = EncodeIndexColor(counter++);
                // The key is the decoded colour and not the counter. Past 24 bits the counter
                // wraps to a colour already used, for instance 0x1000000 to 0, and AddUnique then
                // raises instead of letting two faces share a colour.
                AddUnique(map, DecodeIndexColor(c), PickingRecord<MeshFace*>{&mesh, &face});
                // Colour is stored per vertex, so a face is drawn in one flat colour only while
                // its vertices are its own. An index used by two faces ends up with the later
                // face's colour.
                for (const std::int32_t index : face.DistinctIndexes())
                    colors[static_cast<std::size_t>(index)] = c;
            }
            Mesh* pickerMesh = NewNamedMesh(kFaceMeshName);
            pickerMesh->set_vertices(modelarrays::ArrayOf<Vector3>(positions));
            pickerMesh->set_triangles(modelarrays::ArrayOf<std::int32_t>(triangles));
            pickerMesh->set_colors32(modelarrays::ArrayOf<Color32>(colors));
            objects.pickers.push_back(
                PickerObject(mesh, kFacePickerSuffix, pickerMesh, StandardMaterials::FacePickingMaterial()));
        }
    }
    catch (...)
    {
        DestroyPickers(objects);
        throw;
    }
    return objects;
}

// Turns each shared vertex group into a quad at the position of the group's first vertex. The
// counter is the caller's and runs on from mesh to mesh, which keeps ids unique across the list.
// The group limit gives at most 4 * 16382 = 65528 vertices, which fits 16-bit indices.
Mesh* PickerRenderer::BuildVertexBillboardMesh(EditableMesh& mesh, VertexPickingMap& map,
                                               std::uint32_t& counter)
{
    const GroupArray& groups = mesh.SharedVertices();
    const std::span<const Vector3> positions = mesh.Positions();
    const auto n = static_cast<std::size_t>(std::min<std::size_t>(groups.size(), kMaxBillboardGroups));
    // Every group's first vertex is checked before anything is made.
    for (std::size_t g = 0; g < n; ++g)
    {
        const std::int32_t first = groups[g].Get(0);
        if (first < 0 || static_cast<std::size_t>(first) >= positions.size())
            RaiseIndexError("Index was outside the bounds of the array.");
    }
    std::vector<Vector3> corners(4 * n);
    std::vector<Vector2> uv0(4 * n);
    std::vector<Vector2> uv1(4 * n);
    std::vector<Color> colors(4 * n);
    std::vector<std::int32_t> triangles(6 * n);
    // Corner order is lower left, lower right, upper left, upper right. The triangle indices below
    // depend on it.
    const Vector2 uvs[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const Vector2 offsets[4] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (std::size_t g = 0; g < n; ++g)
    {
        const std::size_t b = 4 * g;
        const std::size_t t = 6 * g;
        const Vector3 p = positions[static_cast<std::size_t>(groups[g].Get(0))];
        const Color32 c32 = EncodeIndexColor(counter);
        // The same id colour as floats, since this mesh uses float colours: a blue byte of 44
        // becomes 44 / 255, about 0.173.
        const Color c{c32.r / 255.0f, c32.g / 255.0f, c32.b / 255.0f, c32.a / 255.0f};
        for (std::size_t k = 0; k < 4; ++k)
        {
            // All four corners start at the same point, so the quad has no area in the mesh
            // itself. The offsets of -1 and 1 in the second UV set are what lets it be spread out
            // when drawn.
            corners[b + k] = p;
            uv0[b + k] = uvs[k];
            uv1[b + k] = offsets[k];
            colors[b + k] = c;
        }
        const auto base = static_cast<std::int32_t>(b);
        // Two triangles with the same winding that share the diagonal. For the second group, base
        // is 4 and the indices are 4, 5, 6 and 5, 7, 6.
        const std::int32_t quad[6] = {base, base + 1, base + 2, base + 1, base + 3, base + 2};
        std::copy(quad, quad + 6, triangles.begin() + static_cast<std::ptrdiff_t>(t));
        // The record holds the group's number and not a vertex index, the same value the geometric
        // vertex pick returns.
        map[counter] = PickingRecord<std::int32_t>{&mesh, static_cast<std::int32_t>(g)};
        ++counter;
    }
    Mesh* billboards = NewNamedMesh(kBillboardMeshName);
    billboards->set_vertices(modelarrays::ArrayOf<Vector3>(corners));
    billboards->set_uv(modelarrays::ArrayOf<Vector2>(uv0));
    billboards->set_uv2(modelarrays::ArrayOf<Vector2>(uv1));
    billboards->set_colors(modelarrays::ArrayOf<Color>(colors));
    billboards->set_triangles(modelarrays::ArrayOf<std::int32_t>(triangles));
    return billboards;
}

// Draws every face's border as separate line segments. An edge that borders two faces is collected
// once for each, so it is drawn twice under two ids. The limit of 32766 edges gives at most 65532
// vertices, which fits 16-bit indices.
Mesh* PickerRenderer::BuildEdgeLineMesh(EditableMesh& mesh, EdgePickingMap& map, std::uint32_t& counter)
{
    std::span<MeshFace> faces = mesh.Faces();
    const std::span<const Vector3> positions = mesh.Positions();
    std::vector<MeshEdge> edges;
    for (MeshFace& face : faces)
        for (const MeshEdge edge : face.PerimeterEdges())
        {
            // Leaves only the current face's loop, but each later face stops here at its first
            // edge too, so the list never grows past the limit.
            if (edges.size() >= static_cast<std::size_t>(kMaxPickedEdges))
                break;
            for (const std::int32_t index : {edge.first, edge.second})
                if (index < 0 || static_cast<std::size_t>(index) >= positions.size())
                    RaiseIndexError("Index was outside the bounds of the array.");
            edges.push_back(edge);
        }
    // Every edge gets two vertices of its own, even where edges meet. Shared ones could carry only
    // one colour, and the id would then blend along the line.
    std::vector<Vector3> ends(2 * edges.size());
    std::vector<Color32> colors(2 * edges.size());
    std::vector<std::int32_t> indices(2 * edges.size());
    for (std::size_t k = 0; k < edges.size(); ++k)
    {
        ends[2 * k] = positions[static_cast<std::size_t>(edges[k].first)];
        ends[2 * k + 1] = positions[static_cast<std::size_t>(edges[k].second)];
        colors[2 * k] = colors[2 * k + 1] = EncodeIndexColor(counter);
        map[counter] = PickingRecord<MeshEdge>{&mesh, edges[k]};
        ++counter;
        indices[2 * k] = static_cast<std::int32_t>(2 * k);
        indices[2 * k + 1] = static_cast<std::int32_t>(2 * k + 1);
    }
    Mesh* lines = NewNamedMesh(kEdgeMeshName);
    lines->set_vertices(modelarrays::ArrayOf<Vector3>(ends));
    lines->set_colors32(modelarrays::ArrayOf<Color32>(colors));
    // The index call below writes to submesh 0 and reads the indices in pairs, so edge k is drawn
    // between vertices 2k and 2k + 1.
    lines->set_subMeshCount(1);
    lines->SetIndices(modelarrays::ArrayOf<std::int32_t>(indices), RazezAraruz::MeshTopology::Lines, 0, true,
                      0);
    return lines;
}

namespace
{
// The common path for vertices and edges, with the mesh builder passed in. Ids start at 2 and the
// counter is handed on by reference: if the first mesh uses 2, 3 and 4, the second begins at 5.
template <class Map, class Build>
PickerObjects BuildElementPickers(std::span<EditableMesh* const> meshes, bool hideOccluded, Map& map,
                                  const char* suffix, RazezAraruz::Material* material, Build build)
{
    for (EditableMesh* entry : meshes)
        (void)Checked(entry);
    PickerObjects objects;
    std::uint32_t counter = kFirstVertexPickingId;
    try
    {
        for (EditableMesh* entry : meshes)
            objects.pickers.push_back(PickerObject(*entry, suffix, build(*entry, map, counter), material));
        // Without occluders the picker geometry is drawn alone, so elements on the far side of a
        // mesh appear in the image as well. Only meshes in this list act as occluders.
        if (hideOccluded)
            AddOccluders(meshes, objects);
    }
    catch (...)
    {
        PickerRenderer::DestroyPickers(objects);
        throw;
    }
    return objects;
}
} // namespace

PickerObjects PickerRenderer::BuildVertexPickers(std::span<EditableMesh* const> meshes, bool hideOccluded,
                                                 VertexPickingMap& map)
{
    return BuildElementPickers(meshes, hideOccluded, map, kVertexPickerSuffix,
                               StandardMaterials::VertexPickingMaterial(), &BuildVertexBillboardMesh);
}

PickerObjects PickerRenderer::BuildEdgePickers(std::span<EditableMesh* const> meshes, bool hideOccluded,
                                               EdgePickingMap& map)
{
    return BuildElementPickers(meshes, hideOccluded, map, kEdgePickerSuffix,
                               StandardMaterials::EdgePickingMaterial(), &BuildEdgeLineMesh);
}

RazezAraruz::Texture2D* PickerRenderer::RenderFacePicker(RazezAraruz::Camera* camera,
                                                         std::span<EditableMesh* const> meshes,
                                                         FacePickingMap& map, std::int32_t width,
                                                         std::int32_t height)
{
    // Checked before building, because objects made first would have no owner yet to destroy them.
    if (camera == nullptr)
        RaiseMissingObject();
    const PickerObjects objects = BuildFacePickers(meshes, map);
    SetPickerColor(faceTintColor);
    return RenderPickers(camera, objects, width, height);
}

RazezAraruz::Texture2D* PickerRenderer::RenderVertexPicker(RazezAraruz::Camera* camera,
                                                           std::span<EditableMesh* const> meshes,
                                                           bool hideOccluded, VertexPickingMap& map,
                                                           std::int32_t width, std::int32_t height)
{
    if (camera == nullptr)
        RaiseMissingObject();
    const PickerObjects objects = BuildVertexPickers(meshes, hideOccluded, map);
    SetPickerColor(occluderColor);
    return RenderPickers(camera, objects, width, height);
}

RazezAraruz::Texture2D* PickerRenderer::RenderEdgePicker(RazezAraruz::Camera* camera,
                                                         std::span<EditableMesh* const> meshes,
                                                         bool hideOccluded, EdgePickingMap& map,
                                                         std::int32_t width, std::int32_t height)
{
    if (camera == nullptr)
        RaiseMissingObject();
    const PickerObjects objects = BuildEdgePickers(meshes, hideOccluded, map);
    SetPickerColor(occluderColor);
    return RenderPickers(camera, objects, width, height);
}

// Renders once through a disabled copy of the camera, so the viewer's camera keeps its settings.
// The caller owns the returned texture. On any failure the active render texture is restored and
// everything made here is destroyed before the exception goes on.
RazezAraruz::Texture2D* PickerRenderer::RenderWithReplacementShader(RazezAraruz::Camera* camera,
                                                                    RazezAraruz::Shader* shader,
                                                                    const char* tag, std::int32_t width,
                                                                    std::int32_t height)
{
    if (camera == nullptr)
        RaiseMissingObject();
    // One negative value replaces both, so a call with 256 and -1 ignores the 256. The floats from
    // the rectangle are truncated.
    if (width < 0 || height < 0)
    {
        const RazezAraruz::Rect pixels = camera->get_pixelRect();
        width = static_cast<std::int32_t>(pixels.m_Width);
        height = static_cast<std::int32_t>(pixels.m_Height);
    }
    auto* holder =
        static_cast<GameObject*>(scripting::ObjectNew(scripting::ManagedClassOf<GameObject>::Get()));
    holder->Construct();
    RazezAraruz::RenderTexture* target = nullptr;
    // Saved before anything can fail, because both exits restore it.
    RazezAraruz::RenderTexture* previous = RazezAraruz::RenderTexture::get_active();
    RazezAraruz::Texture2D* texture = nullptr;
    try
    {
        RazezAraruz::Camera* copy = holder->AddComponent<RazezAraruz::Camera>();
        if (copy == nullptr)
            RaiseMissingObject();
        // Must come before the setters below, since copying afterwards would overwrite them with
        // the viewer's settings.
        copy->CopyFrom(camera);
        copy->set_renderingPath(kForwardRenderingPath);
        copy->set_enabled(false);
        copy->set_clearFlags(kSolidColorClear);
        // White decodes to 0xFFFFFF, the id for an empty pixel.
        copy->set_backgroundColor(Color{1.0f, 1.0f, 1.0f, 1.0f});
        // Pixels are read back as exact ids, so anything that averages or remaps colours would
        // yield ids that belong to other elements. Multisampling is switched off here and again in
        // the descriptor, and the target is not sRGB for the same reason.
        copy->set_allowHDR(false);
        copy->set_allowMSAA(false);
        copy->set_forceIntoRenderTexture(true);

        RazezAraruz::RenderTextureDescriptor descriptor{};
        descriptor.ConstructWithFormat(
            width, height, static_cast<RazezAraruz::RenderTextureFormat>(GetPickerRenderTextureFormat()),
            kDepthBits);
        descriptor.set_autoGenerateMips(false);
        descriptor.set_useMipMap(false);
        descriptor.set_sRGB(false);
        descriptor.set_enableRandomWrite(false);
        descriptor.dimension = kTexture2DDimension;
        descriptor.memoryless = 0;
        descriptor.volumeDepth = 1;
        descriptor.msaaSamples = 1;
        target = RazezAraruz::RenderTexture::GetTemporary(descriptor);
        if (target == nullptr)
            RaiseMissingObject();
        copy->set_targetTexture(target);
        // The pixels are read from the active render texture, so the target has to stay active
        // until ReadPixels has run.
        RazezAraruz::RenderTexture::set_active(target);
        copy->RenderWithShader(shader, scripting::StringNew(tag));

        texture = static_cast<RazezAraruz::Texture2D*>(
            scripting::ObjectNew(RazezAraruz::Texture2D::ManagedClass()));
        texture->ConstructWithFormatLinear(width, height, kReadbackTextureFormat, false, false);
        RazezAraruz::Rect area{};
        area.m_Width = static_cast<float>(width);
        area.m_Height = static_cast<float>(height);
        texture->ReadPixels(area, 0, 0, false);
        texture->ApplyAll();
    }
    catch (...)
    {
        // The previous target is made active again before the temporary one is released, so a
        // released texture is never left active.
        RazezAraruz::RenderTexture::set_active(previous);
        if (target != nullptr)
            RazezAraruz::RenderTexture::ReleaseTemporary(target);
        RazezAraruz::Object::DestroyImmediate(holder);
        if (texture != nullptr)
            RazezAraruz::Object::DestroyImmediate(texture);
        throw;
    }
    RazezAraruz::RenderTexture::set_active(previous);
    RazezAraruz::RenderTexture::ReleaseTemporary(target);
    RazezAraruz::Object::DestroyImmediate(holder);
    return texture;
}
} // namespace ZuvEvovado
