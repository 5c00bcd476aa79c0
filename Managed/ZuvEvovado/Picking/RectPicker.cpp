/*
 * Finds the vertices, faces or edges of the pickable meshes that a screen rectangle selects. Each
 * query either projects positions into GUI space and tests them against the rectangle, or renders
 * an id image and reads the ids inside it; the options decide which. The rendered path runs from
 * PickerRenderer through TakePixels and ScanIds to Collect, and needs the same width and height at
 * every step. The geometric path gives every pickable mesh an entry, even an empty one, while the
 * rendered path lists only meshes with a hit.
 */
#include "Managed/ZuvEvovado/Picking/RectPicker.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/ZuvEvovado/Compile/MeshPicking.h"
#include "Managed/ZuvEvovado/Math/GeometryMath.h"
#include "Managed/ZuvEvovado/Math/LineClipping.h"
#include "Managed/ZuvEvovado/Math/PlanarBounds.h"
#include "Managed/ZuvEvovado/Picking/PickerRenderer.h"
#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Managed/ZuvEvovado/Records/MeshFace.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"

namespace ZuvEvovado
{
namespace
{
using RazezAraruz::Camera;
using RazezAraruz::Color32;
using RazezAraruz::Rect;
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;

constexpr const char* kDuplicateKeyMessage = "An item with the same key has already been added.";
constexpr const char* kIndexMessage = "Index was outside the bounds of the array.";

// Left and top edges count as inside, right and bottom do not. A rectangle at x 10 with width 5
// takes 10 up to just below 15, and one with zero width or height contains nothing.
bool Contains(const Rect& rect, float x, float y)
{
    return x >= rect.m_XMin && x < rect.m_XMin + rect.m_Width && y >= rect.m_YMin &&
           y < rect.m_YMin + rect.m_Height;
}

Camera& CheckedCamera(Camera* camera)
{
    if (camera == nullptr || !RazezAraruz::Object::op_Implicit(camera))
        RaiseMissingObject();
    return *camera;
}

EditableMesh& CheckedMesh(EditableMesh* mesh)
{
    if (mesh == nullptr || !RazezAraruz::Object::op_Implicit(mesh))
        RaiseMissingObject();
    return *mesh;
}

// The pickable components, each once (ArgumentException for a repeat), checked before any work.
std::vector<EditableMesh*> Pickable(MeshSequence meshes)
{
    std::vector<EditableMesh*> pickable;
    std::unordered_set<EditableMesh*> seen;
    for (EditableMesh* entry : meshes)
    {
        EditableMesh& mesh = CheckedMesh(entry);
        // The check comes before the Pickable test, so a repeated component raises even when it
        // would have been left out anyway.
        if (!seen.insert(&mesh).second)
            scripting::Raise(scripting::ExceptionNewArgument(kDuplicateKeyMessage, nullptr));
        if (mesh.Pickable())
            pickable.push_back(&mesh);
    }
    return pickable;
}

// World -> GUI space for one camera and scale.
struct GuiProjection
{
    // Pixel height and near plane are read once at construction, so an instance is valid only
    // while the camera keeps its settings.
    Camera* camera;
    float scale;
    float pixelHeight;
    float nearClip;

    GuiProjection(Camera& c, float s)
        : camera(&c), scale(s), pixelHeight(static_cast<float>(c.get_pixelHeight())),
          nearClip(c.get_nearClipPlane())
    {
    }
    // Screen y grows upwards and GUI y downwards, hence the flip. With a pixel height of 200 and
    // scale 2, a screen y of 50 becomes (200 - 50) / 2 = 75. Depth stays unscaled so that it can
    // be compared with the near plane.
    Vector3 operator()(Vector3 world) const
    {
        const Vector3 s = camera->WorldToScreenPoint(world);
        return Vector3{s.x / scale, (pixelHeight - s.y) / scale, s.z};
    }
};

// Keeps the order of the mesh's positions, so a face's vertex indices also address this list.
// Projecting once per mesh spares repeating it for every face that uses a vertex.
std::vector<Vector3> GuiPoints(EditableMesh& mesh, const GuiProjection& project)
{
    const RazezAraruz::Matrix4x4 toWorld = mesh.get_transform()->get_localToWorldMatrix();
    std::vector<Vector3> points;
    points.reserve(mesh.Positions().size());
    for (const Vector3 p : mesh.Positions())
        points.push_back(project(toWorld.MultiplyPoint3x4(p)));
    return points;
}

const Vector3& PointAt(const std::vector<Vector3>& points, std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= points.size())
        RaiseIndexError(kIndexMessage);
    return points[static_cast<std::size_t>(index)];
}

Vector2 Flat(Vector3 p)
{
    return Vector2{p.x, p.y};
}

// Goes from the cheap test to the costly one: bounds, then a vertex inside the rectangle, then a
// rectangle corner inside the face, then a border edge crossing a side. The last two are needed
// because a face can cover the whole rectangle, or cut across it, without having a vertex in it.
bool FaceTouches(const Rect& rect, const std::vector<Vector3>& gui, MeshFace& face, float nearClip)
{
    const std::span<const MeshEdge> edges = face.PerimeterEdges();
    // Validates every border index up front, because the bounds and polygon helpers receive the
    // raw points together with these edges.
    for (const MeshEdge edge : edges)
    {
        (void)PointAt(gui, edge.first);
        (void)PointAt(gui, edge.second);
    }
    const PlanarBounds bounds(std::span<const Vector3>(gui), edges);
    if (!bounds.Intersects(rect))
        return false;
    for (const std::int32_t index : face.DistinctIndexes())
    {
        const Vector3 p = PointAt(gui, index);
        if (p.z > nearClip && Contains(rect, p.x, p.y))
            return true;
    }
    const float xMin = rect.m_XMin;
    const float yMin = rect.m_YMin;
    const float xMax = rect.m_XMin + rect.m_Width;
    const float yMax = rect.m_YMin + rect.m_Height;
    const std::array<Vector2, 4> corners = {Vector2{xMin, yMax}, Vector2{xMax, yMax}, Vector2{xMax, yMin},
                                            Vector2{xMin, yMin}};
    // Catches a face larger than the rectangle: all its vertices and edges lie outside, yet the
    // corners fall within it.
    for (const Vector2 corner : corners)
        if (GeometryMath::PointInPolygon(std::span<const Vector3>(gui), bounds, edges, corner))
            return true;
    const std::array<std::pair<Vector2, Vector2>, 4> sides = {
        std::pair{Vector2{xMin, yMax}, Vector2{xMax, yMax}},
        std::pair{Vector2{xMin, yMin}, Vector2{xMin, yMax}},
        std::pair{Vector2{xMin, yMin}, Vector2{xMax, yMin}},
        std::pair{Vector2{xMax, yMin}, Vector2{xMax, yMax}}};
    // Catches a thin face passing right through, with no vertex inside the rectangle and no corner
    // inside the face.
    for (const MeshEdge edge : edges)
    {
        const Vector2 a = Flat(PointAt(gui, edge.first));
        const Vector2 b = Flat(PointAt(gui, edge.second));
        for (const auto& side : sides)
            if (GeometryMath::LineSegmentsIntersect(a, b, side.first, side.second))
                return true;
    }
    return false;
}

// Testing the vertices is enough, because a rectangle is convex and anything spanned between
// points inside it stays inside. A face without vertices counts as enclosed.
bool FaceEnclosed(const Rect& rect, const std::vector<Vector3>& gui, MeshFace& face, float nearClip)
{
    for (const std::int32_t index : face.DistinctIndexes())
    {
        const Vector3 p = PointAt(gui, index);
        // Written as a negated comparison so that a depth that is not a number is rejected too. A
        // point exactly on the near plane passes here, while FaceTouches wants it strictly beyond.
        if (!(p.z >= nearClip) || !Contains(rect, p.x, p.y))
            return false;
    }
    return true;
}

// Reads the texture's pixels and destroys it at once.
std::vector<Color32> TakePixels(RazezAraruz::Texture2D* texture)
{
    if (texture == nullptr)
        RaiseMissingObject();
    std::vector<Color32> pixels;
    try
    {
        scripting::Array* array = texture->GetPixels32Top();
        // A missing array leaves the list empty. ScanIds then finds fewer pixels than the size
        // calls for and returns no ids.
        if (array != nullptr)
        {
            const Color32* data = scripting::ArrayData<Color32>(array);
            pixels.assign(data, data + scripting::ArrayLength(array));
        }
    }
    catch (...)
    {
        RazezAraruz::Object::DestroyImmediate(texture);
        throw;
    }
    RazezAraruz::Object::DestroyImmediate(texture);
    return pixels;
}

// Ids without a record are skipped, which is how the white background and, in vertex picks, the
// black occluders drop out. Meshes enter the result in the order their first id was found.
template <class Result, class Map>
Result Collect(const std::vector<std::uint32_t>& ids, const Map& map)
{
    Result result;
    for (const std::uint32_t id : ids)
    {
        const auto it = map.find(id);
        if (it != map.end())
            result.GetOrAdd(it->second.first).insert(it->second.second);
    }
    return result;
}
} // namespace

// Stores the entry's index before appending, so the first mesh gets 0 and the map always points at
// the right entry. A mesh may be added only once; callers that cannot be sure use GetOrAdd.
template <class Element, class Hash>
typename PickResult<Element, Hash>::Set& PickResult<Element, Hash>::Add(EditableMesh* mesh)
{
    if (m_Positions.count(mesh) != 0)
        scripting::Raise(scripting::ExceptionNewArgument(kDuplicateKeyMessage, nullptr));
    m_Positions.emplace(mesh, m_Entries.size());
    m_Entries.emplace_back(mesh, Set{});
    return m_Entries.back().second;
}

template <class Element, class Hash>
typename PickResult<Element, Hash>::Set& PickResult<Element, Hash>::GetOrAdd(EditableMesh* mesh)
{
    const auto it = m_Positions.find(mesh);
    if (it != m_Positions.end())
        return m_Entries[it->second].second;
    return Add(mesh);
}

// The members are defined in this source file, so other sources can link only against the element
// types instantiated here. A new kind of pick needs its own line.
template class PickResult<std::int32_t>;
template class PickResult<MeshFace*>;
template class PickResult<MeshEdge, MeshEdgeHash>;

const PickParams RectPicker::standardParams{true, RectCoverage::Touching};

// Gives the image the size of GUI space, so the rectangle can be used on it unscaled. Fractions
// are cut off: 1001 pixels at scale 2 give 500.
std::pair<std::int32_t, std::int32_t> RectPicker::TextureSize(Camera* camera, float scale)
{
    Camera& c = CheckedCamera(camera);
    return {static_cast<std::int32_t>(static_cast<float>(c.get_pixelWidth()) / scale),
            static_cast<std::int32_t>(static_cast<float>(c.get_pixelHeight()) / scale)};
}

VertexPicks RectPicker::RectVertices(Camera* camera, Rect rect, MeshSequence meshes, PickParams options,
                                     float scale)
{
    Camera& c = CheckedCamera(camera);
    // Coverage is not consulted for vertices, since a point is either inside or not. Hiding alone
    // decides between the rendered and the geometric path.
    if (options.hideOccluded)
    {
        const auto [w, h] = TextureSize(camera, scale);
        return RectVerticesRendered(camera, rect, meshes, true, w, h);
    }
    const std::vector<EditableMesh*> pickable = Pickable(meshes);
    const GuiProjection project(c, scale);
    VertexPicks result;
    for (EditableMesh* mesh : pickable)
    {
        auto& picked = result.Add(mesh);
        const RazezAraruz::Matrix4x4 toWorld = mesh->get_transform()->get_localToWorldMatrix();
        const GroupArray& groups = mesh->SharedVertices();
        const std::span<const Vector3> positions = mesh->Positions();
        for (std::size_t g = 0; g < groups.size(); ++g)
        {
            // One vertex stands for its whole group, and the billboard mesh uses the same one, so
            // both paths place a group at the same spot.
            const std::int32_t first = groups[g].Get(0);
            if (first < 0 || static_cast<std::size_t>(first) >= positions.size())
                RaiseIndexError(kIndexMessage);
            const Vector3 p = project(toWorld.MultiplyPoint3x4(positions[static_cast<std::size_t>(first)]));
            if (p.z >= project.nearClip && Contains(rect, p.x, p.y))
                picked.insert(static_cast<std::int32_t>(g));
        }
    }
    return result;
}

FacePicks RectPicker::RectFaces(Camera* camera, Rect rect, MeshSequence meshes, PickParams options,
                                float scale)
{
    Camera& c = CheckedCamera(camera);
    // An id image shows which faces have visible pixels in the rectangle, but not whether a face
    // continues outside it. Enclosed picks therefore use geometry even when hidden faces are to be
    // left out.
    if (options.hideOccluded && options.rectCoverage == RectCoverage::Touching)
    {
        const auto [w, h] = TextureSize(camera, scale);
        return RectFacesRendered(camera, rect, meshes, w, h);
    }
    const std::vector<EditableMesh*> pickable = Pickable(meshes);
    const GuiProjection project(c, scale);
    FacePicks result;
    for (EditableMesh* mesh : pickable)
    {
        auto& picked = result.Add(mesh);
        const std::vector<Vector3> gui = GuiPoints(*mesh, project);
        for (MeshFace& face : mesh->Faces())
        {
            bool take = false;
            // The occlusion query is made only for faces that already passed the enclosure test,
            // which keeps the number of queries down.
            if (options.rectCoverage == RectCoverage::Enclosed)
                take = FaceEnclosed(rect, gui, face, project.nearClip) &&
                       !(options.hideOccluded && MeshPicking::FaceIsOccluded(camera, *mesh, face));
            else
                take = FaceTouches(rect, gui, face, project.nearClip);
            if (take)
                picked.insert(&face);
        }
    }
    return result;
}

EdgePicks RectPicker::RectEdges(Camera* camera, Rect rect, MeshSequence meshes, PickParams options,
                                float scale)
{
    Camera& c = CheckedCamera(camera);
    // The same split as for faces: only a touching pick with hidden edges left out is rendered.
    if (options.hideOccluded && options.rectCoverage == RectCoverage::Touching)
    {
        const auto [w, h] = TextureSize(camera, scale);
        return RectEdgesRendered(camera, rect, meshes, true, w, h);
    }
    const std::vector<EditableMesh*> pickable = Pickable(meshes);
    const GuiProjection project(c, scale);
    EdgePicks result;
    for (EditableMesh* mesh : pickable)
    {
        auto& picked = result.Add(mesh);
        const RazezAraruz::Matrix4x4 toWorld = mesh->get_transform()->get_localToWorldMatrix();
        const std::span<const Vector3> positions = mesh->Positions();
        const auto world = [&](std::int32_t index)
        {
            if (index < 0 || static_cast<std::size_t>(index) >= positions.size())
                RaiseIndexError(kIndexMessage);
            return toWorld.MultiplyPoint3x4(positions[static_cast<std::size_t>(index)]);
        };
        // A border shared by two faces is visited once for each of them. Both visits give the same
        // answer, as the test depends only on the edge's end points, the mesh and the camera.
        for (MeshFace& face : mesh->Faces())
            for (const MeshEdge edge : face.PerimeterEdges())
            {
                const Vector3 wa = world(edge.first);
                const Vector3 wb = world(edge.second);
                const Vector3 a = project(wa);
                const Vector3 b = project(wb);
                bool take = false;
                // A coverage value outside the two known ones matches neither branch and selects
                // nothing.
                if (options.rectCoverage == RectCoverage::Touching)
                    take = LineClipping::SegmentTouchesRect(rect, Flat(a), Flat(b));
                else if (options.rectCoverage == RectCoverage::Enclosed)
                {
                    take = a.z >= project.nearClip && b.z >= project.nearClip && Contains(rect, a.x, a.y) &&
                           Contains(rect, b.x, b.y);
                    // Visibility is judged at the edge's midpoint alone, in world space. For ends
                    // at (0, 0, 0) and (2, 0, 0) that is (1, 0, 0), so an edge whose middle is
                    // hidden is dropped even if its ends show.
                    if (take && options.hideOccluded)
                        take = !MeshPicking::PointIsOccluded(camera, *mesh, (wa + wb) * 0.5f);
                }
                if (take)
                    picked.insert(edge);
            }
    }
    return result;
}

// Collects the distinct ids inside the rectangle, in the order they qualify when scanning rows
// from the bottom up. Face and vertex ids need one pixel, edge ids two.
std::vector<std::uint32_t> RectPicker::ScanIds(std::span<const Color32> pixels, std::int32_t width,
                                               std::int32_t height, Rect rect, bool edges)
{
    std::vector<std::uint32_t> ids;
    // A buffer too short for the given size would be read past its end, so it yields no ids, as
    // does an empty image.
    if (width <= 0 || height <= 0 ||
        pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return ids;
    // The rectangle in texture rows (bottom-up), clipped to the texture on every side.
    const double left = std::floor(double(rect.m_XMin));
    // GUI y counts from the top and texture rows from the bottom. With a height of 100, a
    // rectangle at y 10 with height 20 gives bottom 70 and top 90, so rows 70 to 89 are read.
    const double bottom = std::floor(double(height) - double(rect.m_YMin) - double(rect.m_Height));
    const double right = left + std::floor(double(rect.m_Width));
    const double top = bottom + std::floor(double(rect.m_Height));
    // Clamping happens in double, before the conversion, so a rectangle far outside the texture
    // cannot overflow the integer. One that misses the texture ends with equal limits and an empty
    // loop.
    const auto clip = [](double v, std::int32_t limit)
    { return static_cast<std::int32_t>(std::clamp(v, 0.0, static_cast<double>(limit))); };
    const std::int32_t x0 = clip(left, width);
    const std::int32_t x1 = clip(right, width);
    const std::int32_t y0 = clip(bottom, height);
    const std::int32_t y1 = clip(top, height);
    std::unordered_map<std::uint32_t, std::int32_t> counts;
    for (std::int32_t y = y0; y < y1; ++y)
        for (std::int32_t x = x0; x < x1; ++x)
        {
            const Color32 pixel =
                pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
            // Ids, the occluders' black and the clear's white are all opaque: a pixel of alpha 0 is
            // one nothing wrote (a texture the render never reached), not face or vertex 0.
            if (pixel.a == 0)
                continue;
            const std::uint32_t id = PickerRenderer::DecodeIndexColor(pixel);
            // Neither value can be looked up as an edge, so they are dropped before counting. In
            // the other modes they pass, because 0 is a real face id, and Collect sorts out the
            // ones without a record.
            if (edges && (id == kOccluderPickingId || id == kEmptyPickingId))
                continue;
            // The increment stands left of the && so that it runs in both modes; the branch below
            // reads the updated count. Testing for exactly 1 or exactly 2 adds each id once,
            // however many pixels it covers.
            if (++counts[id] == 1 && !edges)
                ids.push_back(id);
            else if (edges && counts[id] == 2)
                ids.push_back(id);
        }
    return ids;
}

// The filtered list supplies both the pickers and the occluders, so a mesh that is not pickable
// gets no occluder here and hides nothing through one.
VertexPicks RectPicker::RectVerticesRendered(Camera* camera, Rect rect, MeshSequence meshes, bool depth,
                                             std::int32_t width, std::int32_t height)
{
    CheckedCamera(camera);
    const std::vector<EditableMesh*> pickable = Pickable(meshes);
    VertexPickingMap map;
    // The render fills the map as it assigns ids, so this line has to finish before Collect can
    // look anything up.
    const std::vector<Color32> pixels =
        TakePixels(PickerRenderer::RenderVertexPicker(camera, pickable, depth, map, width, height));
    return Collect<VertexPicks>(ScanIds(pixels, width, height, rect, false), map);
}

// Takes no depth flag, unlike the vertex and edge versions: the faces are themselves the surfaces,
// and nearer ones cover those behind them.
FacePicks RectPicker::RectFacesRendered(Camera* camera, Rect rect, MeshSequence meshes, std::int32_t width,
                                        std::int32_t height)
{
    CheckedCamera(camera);
    const std::vector<EditableMesh*> pickable = Pickable(meshes);
    FacePickingMap map;
    const std::vector<Color32> pixels =
        TakePixels(PickerRenderer::RenderFacePicker(camera, pickable, map, width, height));
    return Collect<FacePicks>(ScanIds(pixels, width, height, rect, false), map);
}

EdgePicks RectPicker::RectEdgesRendered(Camera* camera, Rect rect, MeshSequence meshes, bool depth,
                                        std::int32_t width, std::int32_t height)
{
    CheckedCamera(camera);
    const std::vector<EditableMesh*> pickable = Pickable(meshes);
    EdgePickingMap map;
    const std::vector<Color32> pixels =
        TakePixels(PickerRenderer::RenderEdgePicker(camera, pickable, depth, map, width, height));
    // Passing true applies the edge rules of ScanIds, so an edge that shows as a single pixel in
    // the rectangle is not picked.
    return Collect<EdgePicks>(ScanIds(pixels, width, height, rect, true), map);
}
} // namespace ZuvEvovado
