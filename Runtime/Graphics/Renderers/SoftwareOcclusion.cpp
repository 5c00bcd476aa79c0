/*
 * Draws the opaque triangles of a view's mesh renderers into a small CPU depth buffer, then drops
 * from the culling lists the boxes and spheres that lie behind them. Culling code calls in through
 * the function table kSoftwareOcclusion: acquiring a state resets its buffer to the view's
 * matrices and adds the occluders, and the tests that follow only read that buffer. Depth is kept
 * at cell corners, and each approximation of depth takes the farther value, so that doubt leaves
 * an object visible. One state and one set of scratch lists survive from query to query, so an
 * acquired state has to be released to be reused.
 */
#include "Runtime/Graphics/Renderers/SoftwareOcclusion.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RegistryNodeTypes.h"
#include "Runtime/Camera/RendererTypes.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Graphics/Renderers/MeshRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Utilities/LazyStatic.h"

namespace
{
// Infinity marks a corner no triangle covers: std::min replaces it with the first real depth, and
// a cell that still holds it can never count as nearer than a box.
constexpr float kNoOccluder = std::numeric_limits<float>::infinity();
constexpr int32_t kFirstNonOpaqueQueue = 2450;
constexpr uint32_t kCastShadowsOnly = 3;

float Row(const Matrix4x4f& m, int row, const Vector3f& p)
{
    return m.Get(row, 0) * p.x + m.Get(row, 1) * p.y + m.Get(row, 2) * p.z + m.Get(row, 3);
}

// Twice the signed area of the triangle a, b, p. With a (0,0), b (4,0) and p (0,3) it is 4 * 3 - 0
// * 0 = 12; swapping a and b flips the sign, and p on the line gives 0.
float Edge(float ax, float ay, float bx, float by, float px, float py)
{
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// No mask follows the shift, so this relies on the shadow mode being the topmost bits of flags.
bool IsShadowsOnly(const RegistryNode& node)
{
    return (node.flags >> kRegistryNodeCastShadowsShift) == kCastShadowsOnly;
}

// A nameID other than -1 ties the value to a property, whose result is not known here, so such a
// state never matches.
bool IsLiteral(const PassStateValue& value, float literal)
{
    return value.nameID == -1 && value.value == literal;
}

// A pass that draws the surface itself (not a shadow, meta, motion or additive light pass) opaque,
// writing depth: what it draws hides what lies behind it.
bool DrawsOpaqueDepth(const ShaderScript::Pass& pass)
{
    switch (pass.passType)
    {
        case ShaderPassType::ForwardAdd:
        case ShaderPassType::ShadowCaster:
        case ShaderPassType::ShadowCollector:
        case ShaderPassType::Meta:
        case ShaderPassType::MotionVectors:
        case ShaderPassType::NeverExecuted:
            return false;
        default:
            break;
    }
    const PassState& state = pass.state;
    // Source factor one and destination factor zero replace what was there. Only the first blend
    // entry is looked at, and a depth write setting driven by a property rules the pass out.
    return pass.kind == ShaderScript::PassKind::kNormal && state.zWrite.nameID == -1 &&
           state.zWrite.value != 0.0f && IsLiteral(state.blend[0].srcBlend, 1.0f) &&
           IsLiteral(state.blend[0].destBlend, 0.0f);
}

// Below "AlphaTest", with a pass of the shader's active sub-shader that draws opaque and writes depth.
bool IsOpaque(Material* material)
{
    if (material == nullptr || MaterialGetRenderQueue(*material) >= kFirstNonOpaqueQueue)
        return false;
    Shader* shader = material->m_Shader.Get();
    const ShaderScript::IntShader* form = shader != nullptr ? shader->GetCompiledForm() : nullptr;
    // The active index may be negative or past the list; the material then simply hides nothing.
    if (form == nullptr || form->activeSubShader < 0 ||
        size_t(form->activeSubShader) >= form->subShaders.size())
        return false;
    const ShaderScript::SubShader* sub = form->subShaders[size_t(form->activeSubShader)];
    if (sub == nullptr)
        return false;
    for (const ShaderScript::Pass* pass : sub->passes)
        if (pass != nullptr && DrawsOpaqueDepth(*pass))
            return true;
    return false;
}

// The index counts indices, not bytes, and is not range checked here: the caller checks the
// sub-mesh's range first. The base vertex is not yet added.
uint32_t IndexAt(const SharedMeshData& data, size_t index)
{
    if (data.indexFormat == IndexFormat::kUInt16)
        return reinterpret_cast<const uint16_t*>(data.indexBuffer.data())[index];
    return reinterpret_cast<const uint32_t*>(data.indexBuffer.data())[index];
}

// What the occluders of one query share: the last mesh's own positions (the renderers of a scene
// often share their mesh, and nothing changes a mesh while the query is made), and room for one
// renderer's projected positions.
struct OccluderScratch
{
    // Null while local holds no complete set of positions. The pointer is a valid key only within
    // one query, since a later mesh could have the same address.
    const Mesh* mesh = nullptr;
    dynamic_array<Vector3f> local{kMemTempJobAlloc};
    dynamic_array<OcclusionDepthBuffer::ScreenPoint> projected{kMemTempJobAlloc};
    // The last few materials' answers to IsOpaque (nothing changes a material while the query is
    // made either), the oldest replaced first.
    static constexpr int kKeptMaterials = 4;
    const Material* materials[kKeptMaterials] = {};
    bool opaque[kKeptMaterials] = {};
    int nextMaterial = 0;

    bool IsOpaqueMaterial(Material* material)
    {
        // Null also marks an empty slot below, so it is answered before the search.
        if (material == nullptr)
            return false;
        for (int i = 0; i < kKeptMaterials; ++i)
            if (materials[i] == material)
                return opaque[i];
        const bool answer = IsOpaque(material);
        materials[nextMaterial] = material;
        opaque[nextMaterial] = answer;
        // The slots form a ring: after slot 3, (3 + 1) % 4 = 0, so a fifth material replaces the
        // first. A hit does not move its slot in this order.
        nextMaterial = (nextMaterial + 1) % kKeptMaterials;
        return answer;
    }
};

// The opaque triangle sub-meshes of a mesh renderer, in world space; each vertex is projected once.
void AddMeshRendererOccluder(OcclusionDepthBuffer& buffer, MeshRenderer& renderer, OccluderScratch& scratch)
{
    // Every early return in this method only loses an occluder: less gets culled, but nothing
    // visible is hidden by it.
    Mesh* mesh = renderer.GetCachedMesh();
    if (mesh == nullptr || renderer.GetStaticBatchMeshID() != 0 || mesh->GetVertexCount() == 0)
        return;
    const uint32_t vertexCount = mesh->GetVertexCount();
    if (scratch.mesh != mesh || scratch.local.size() != vertexCount)
    {
        // Cleared before the refill and set again only after it succeeds, so a failed resize or
        // extraction cannot leave the key pointing at partial positions.
        scratch.mesh = nullptr;
        if (!scratch.local.resize_uninitialized(vertexCount) || !MeshExtractVertices(*mesh, scratch.local.data()))
            return;
        scratch.mesh = mesh;
    }
    if (!scratch.projected.resize_uninitialized(vertexCount))
        return;
    const Matrix4x4f& toWorld = renderer.m_TransformInfo.worldMatrix;
    // Into world space a few dozen at a time on the stack, each run then projected.
    constexpr uint32_t kRun = 64;
    Vector3f world[kRun];
    // With 150 vertices the runs are 64, 64 and 22. Projected points keep the vertex order, so the
    // index buffer can address them directly.
    for (uint32_t first = 0; first < vertexCount; first += kRun)
    {
        const uint32_t count = std::min(kRun, vertexCount - first);
        for (uint32_t v = 0; v < count; ++v)
            world[v] = toWorld.MultiplyPoint3(scratch.local[first + v]);
        buffer.ProjectPoints(world, count, scratch.projected.data() + first);
    }
    const OcclusionDepthBuffer::ScreenPoint* projected = scratch.projected.data();
    const SharedMeshData& data = mesh->GetSharedData();
    const size_t indexSize = data.indexFormat == IndexFormat::kUInt16 ? 2 : 4;
    const size_t totalIndices = data.indexBuffer.size() / indexSize;
    const int32_t materials = renderer.GetMaterialCount();
    // Sub-meshes beyond the renderer's material count are left out, as there is no material to
    // judge them by.
    for (size_t s = 0; s < data.subMeshes.size() && int32_t(s) < materials; ++s)
    {
        const SubMesh& sub = data.subMeshes[s];
        if (sub.topology != MeshTopology::kTriangles || !scratch.IsOpaqueMaterial(renderer.GetMaterial(int32_t(s)).Get()))
            continue;
        const size_t first = sub.firstByte / indexSize;
        // Comparing with the remainder avoids a sum that could wrap. With 100 indices, a sub-mesh
        // that starts at 90 and claims 12 fails because only 10 are left.
        if (sub.firstByte % indexSize != 0 || first > totalIndices || sub.indexCount > totalIndices - first)
            continue;
        // One or two indices left over at the end form no triangle and are ignored.
        for (size_t i = 0; i + 2 < sub.indexCount; i += 3)
        {
            const uint32_t a = IndexAt(data, first + i) + sub.baseVertex;
            const uint32_t b = IndexAt(data, first + i + 1) + sub.baseVertex;
            const uint32_t c = IndexAt(data, first + i + 2) + sub.baseVertex;
            // Keeps the reads of projected in range; a bad index costs its own triangle, not the
            // whole sub-mesh.
            if (a >= vertexCount || b >= vertexCount || c >= vertexCount)
                continue;
            buffer.AddProjectedTriangle(projected[a], projected[b], projected[c]);
            // The budget is shared by all renderers of the query. Once it is spent the buffer
            // refuses further triangles, so walking the remaining indices would be wasted work.
            if (buffer.GetTriangleCount() >= kSoftwareOcclusionMaxTriangles)
                return;
        }
    }
}

// An occluder must itself be visible to this view. A renderer that only casts shadows is not drawn
// by the camera, so it cannot hide anything.
bool IsOccluderNode(const RegistryNode& node, const SceneCullingParameters& parameters)
{
    return node.renderer != nullptr && !RegistryNodeIsPendingRemoval(node) && !IsShadowsOnly(node) &&
           node.renderer->GetRendererType() == RendererType::kMeshRenderer &&
           IsRecordVisibleBase(node, parameters);
}

struct QueryState
{
    explicit QueryState(MemLabelId label = kMemTempJobAlloc) : buffer(label) {}
    // The copy leaves kept at false, so a clone of the kept state is still freed as a temporary
    // one.
    QueryState(const QueryState& other) : buffer(other.buffer), parameters(other.parameters) {}
    QueryState& operator=(const QueryState&) = delete;

    OcclusionDepthBuffer buffer;
    // Borrowed from the view, so the parameters must outlive the state. When null, no occluders
    // are drawn and no plane test runs.
    const SceneCullingParameters* parameters = nullptr;
    // The kept state (KeptQueryState) goes back there when released.
    bool kept = false;
};

// One query state kept from query to query with the occluder scratch lists, so that a steady frame's
// query allocates nothing; a query made while it is out gets a temporary state of its own.
struct KeptQueryState
{
    // Holds the kept state while nobody uses it, and null while it is out. The atomic exchange
    // hands it to one taker only.
    std::atomic<QueryState*> spare{nullptr};
    // Set once and never cleared, so at most one kept state is created.
    std::atomic<bool> made{false};
    OccluderScratch scratch;
    bool scratchInUse = false;
    KeptQueryState()
    {
        // The lists start out with a temporary job label; storage that lives across queries has to
        // come from the renderer label instead.
        scratch.local = dynamic_array<Vector3f>(kMemRenderer);
        scratch.projected = dynamic_array<OcclusionDepthBuffer::ScreenPoint>(kMemRenderer);
    }
    ~KeptQueryState()
    {
        // Only a state that has come back is destroyed here. One still out is freed by
        // ReleaseQueryState, which then finds no slot to return it to.
        if (QueryState* state = spare.exchange(nullptr))
        {
            state->~QueryState();
            FREE_WITH_LABEL(kMemRenderer, state);
        }
    }
};
RuntimeStatic<KeptQueryState> s_KeptQueryState(kMemRenderer, "Camera", "OcclusionQueryState");

// Tries the spare state, then creates the kept one if that was never done, and otherwise falls
// back to a temporary. The kept flag records which label the memory must be freed with.
QueryState* TakeQueryState()
{
    if (KeptQueryState* kept = s_KeptQueryState.Get())
    {
        if (QueryState* state = kept->spare.exchange(nullptr))
            return state;
        if (!kept->made.exchange(true))
        {
            void* memory = MALLOC_ALIGNED(kMemRenderer, sizeof(QueryState), 16);
            if (memory != nullptr)
            {
                QueryState* state = new (memory) QueryState(kMemRenderer);
                state->kept = true;
                return state;
            }
        }
    }
    return new (MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(QueryState), 16)) QueryState();
}

void* AcquireQueryState(void* context)
{
    if (context == nullptr)
        return nullptr;
    SceneOcclusionView& view = *static_cast<SceneOcclusionView*>(context);
    ReleaseSceneOcclusionView(view);
    QueryState* state = TakeQueryState();
    // A reused state still holds the depths and matrices of its last query, so this must come
    // before any occluder is added.
    state->buffer.Reset(view.worldToClip, view.worldToCamera);
    state->parameters = view.parameters;
    // Without input or parameters the buffer stays empty, and an empty buffer reports no box as
    // hidden.
    if (view.input != nullptr && view.parameters != nullptr)
    {
        // The kept scratch lists when free: nothing of an earlier query is remembered but their storage.
        KeptQueryState* kept = s_KeptQueryState.Get();
        const bool useKept = kept != nullptr && !kept->scratchInUse;
        OccluderScratch ownScratch;
        OccluderScratch& scratch = useKept ? kept->scratch : ownScratch;
        if (useKept)
        {
            kept->scratchInUse = true;
            // The remembered mesh and materials may have changed or been destroyed since the last
            // query, so only the lists' storage is reused.
            scratch.mesh = nullptr;
            for (int i = 0; i < OccluderScratch::kKeptMaterials; ++i)
            {
                scratch.materials[i] = nullptr;
                scratch.opaque[i] = false;
            }
            scratch.nextMaterial = 0;
        }
        // Static nodes come first and so have first claim on the triangle budget; dynamic ones get
        // what remains.
        for (int l : {int(CullingList::kStatic), int(CullingList::kDynamic)})
        {
            const CullingNodeList& list = view.input->lists[l];
            for (size_t i = 0; i < list.count; ++i)
                if (IsOccluderNode(list.nodes[i], *view.parameters))
                    if (auto* renderer = dynamic_cast<MeshRenderer*>(list.nodes[i].renderer))
                        AddMeshRendererOccluder(state->buffer, *renderer, scratch);
        }
        if (useKept)
        {
            // Leaves no mesh pointer behind in the kept scratch once the query is built.
            scratch.mesh = nullptr;
            kept->scratchInUse = false;
        }
    }
    view.queryState = state;
    return state;
}

void ReleaseQueryState(void* state)
{
    if (state == nullptr)
        return;
    QueryState* query = static_cast<QueryState*>(state);
    if (query->kept)
    {
        QueryState* expected = nullptr;
        KeptQueryState* kept = s_KeptQueryState.Get();
        // Succeeds only when the slot is empty. Otherwise the state is destroyed here and its
        // memory goes back to the renderer label it came from.
        if (kept != nullptr && kept->spare.compare_exchange_strong(expected, query))
            return;
        query->~QueryState();
        FREE_WITH_LABEL(kMemRenderer, query);
        return;
    }
    query->~QueryState();
    FREE_WITH_LABEL(kMemTempJobAlloc, query);
}

// Copies the depths as well, so the clone can be tested without drawing the occluders again. It
// must be released on its own.
void* CloneQueryState(void* state)
{
    if (state == nullptr)
        return nullptr;
    return new (MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(QueryState), 16))
        QueryState(*static_cast<const QueryState*>(state));
}

// Compacts the list in place: kept never passes i, so no unread index is overwritten and the order
// stays. Indices 4, 7, 9 with 7 hidden become 4, 9 and a count of 2. Nodes with occlusionTest 0
// skip the box test.
void CullList(void* state, const RegistryNode* nodes, const AABB* bounds, VisibleIndexList& list)
{
    if (state == nullptr)
        return;
    // The lists that go through occlusion skip the plane test of the plain cull: it runs here first.
    const QueryState& query = *static_cast<const QueryState*>(state);
    if (query.parameters != nullptr)
        CullListByPlanes(*query.parameters, bounds, list);
    const OcclusionDepthBuffer& buffer = query.buffer;
    size_t kept = 0;
    for (size_t i = 0; i < list.count; ++i)
    {
        const uint32_t index = list.indices[i];
        if (nodes[index].occlusionTest == 0 || !buffer.IsBoxOccluded(bounds[index]))
            list.indices[kept++] = index;
    }
    list.count = kept;
}

void BuildStaticVisibleList(void* state, const CullingNodeList& list, VisibleIndexList& out)
{
    // The static nodes have no baked visibility here: the tests of every other list, then the box
    // test against the buffer.
    out.count = 0;
    const SceneCullingParameters* parameters =
        state != nullptr ? static_cast<const QueryState*>(state)->parameters : nullptr;
    // The count is already zero, so a list too small for every node comes back empty instead of
    // being overrun.
    if (parameters == nullptr || out.capacity < list.count)
        return;
    // Starts with every node listed; each following step only removes entries.
    for (size_t i = 0; i < list.count; ++i)
        out.indices[i] = uint32_t(i);
    out.count = list.count;
    CullListByLayerDistance(*parameters, list.nodes, list.bounds, out);
    RemoveShadowOnlyRecords(list.nodes, out);
    CullList(state, list.nodes, list.bounds, out);
}

void CullSpheres(void* state, const Sphere* spheres, size_t count, uint8_t* states, uint8_t visibleBit)
{
    if (state == nullptr || spheres == nullptr || states == nullptr)
        return;
    const OcclusionDepthBuffer& buffer = static_cast<const QueryState*>(state)->buffer;
    for (size_t i = 0; i < count; ++i)
    {
        // The negated comparison also skips a NaN radius. Spheres already marked invisible are not
        // tested again.
        if ((states[i] & visibleBit) == 0 || !(spheres[i].radius >= 0.0f))
            continue;
        const float r = spheres[i].radius;
        // The cube around the sphere contains it, so a hidden cube means a hidden sphere. Only the
        // visible bit is cleared; the other state bits stay.
        if (buffer.IsBoxOccluded(AABB(spheres[i].center, Vector3f(r, r, r))))
            states[i] = uint8_t(states[i] & ~visibleBit);
    }
}

int32_t QueryPart(void*, int, int)
{
    return 0; // the buffer is complete once acquired: every part succeeds with nothing to add
}

// QueryPart adds nothing to a state, so there is nothing to merge.
void MergeParts(void*, void* const*, int) {}

const SceneOcclusionInterface kSoftwareOcclusion = []
{
    SceneOcclusionInterface table;
    table.acquireQueryState = &AcquireQueryState;
    table.cloneQueryState = &CloneQueryState;
    table.releaseQueryState = &ReleaseQueryState;
    table.cullList = &CullList;
    table.buildStaticVisibleList = &BuildStaticVisibleList;
    table.queryPart = &QueryPart;
    table.mergeParts = &MergeParts;
    table.cullSpheres = &CullSpheres;
    return table;
}();
} // namespace

OcclusionDepthBuffer::OcclusionDepthBuffer(MemLabelId label) : m_Depth(label)
{
    Matrix4x4fSetIdentity(m_WorldToClip);
    Matrix4x4fSetIdentity(m_WorldToCamera);
    // Depths sit on cell corners, hence one more per row and column than cells: 4 cells in a row
    // need 5 corners. The size never changes afterwards, so Reset only refills.
    m_Depth.resize(size_t(kSoftwareOcclusionWidth + 1) * (kSoftwareOcclusionHeight + 1), kNoOccluder);
}

void OcclusionDepthBuffer::Reset(const Matrix4x4f& worldToClip, const Matrix4x4f& worldToCamera)
{
    m_WorldToClip = worldToClip;
    m_WorldToCamera = worldToCamera;
    std::fill(m_Depth.begin(), m_Depth.end(), kNoOccluder);
    m_Triangles = 0;
}

OcclusionDepthBuffer::ScreenPoint OcclusionDepthBuffer::Project(const Vector3f& world) const
{
    ScreenPoint point;
    const float w = Row(m_WorldToClip, 3, world);
    // The camera looks down its negative z axis, so the sign is flipped to make depth grow with
    // distance.
    point.depth = -Row(m_WorldToCamera, 2, world);
    // Tested before the divide by w. Comparisons with NaN are false, and the finite checks catch
    // infinities.
    point.inFront = w > kSoftwareOcclusionNearest && point.depth > kSoftwareOcclusionNearest &&
                    std::isfinite(w) && std::isfinite(point.depth);
    if (!point.inFront)
        return {0.0f, 0.0f, 0.0f, false};
    // Maps -1..1 to 0..width: 0 lands in the middle and 0.5 at three quarters. Points off the
    // screen fall outside that range and are clamped later by the callers.
    point.x = (Row(m_WorldToClip, 0, world) / w * 0.5f + 0.5f) * float(kSoftwareOcclusionWidth);
    point.y = (Row(m_WorldToClip, 1, world) / w * 0.5f + 0.5f) * float(kSoftwareOcclusionHeight);
    point.inFront = std::isfinite(point.x) && std::isfinite(point.y);
    return point;
}

OcclusionDepthBuffer::ScreenPoint OcclusionDepthBuffer::ProjectPoint(const Vector3f& world) const
{
    return Project(world);
}

void OcclusionDepthBuffer::ProjectPoints(const Vector3f* world, size_t count, ScreenPoint* out) const
{
    for (size_t i = 0; i < count; ++i)
        out[i] = Project(world[i]);
}

bool OcclusionDepthBuffer::AddOccluderTriangle(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    // AddProjectedTriangle checks this too; testing here saves three projections once the budget
    // is spent.
    if (m_Triangles >= kSoftwareOcclusionMaxTriangles)
        return false;
    return AddProjectedTriangle(Project(a), Project(b), Project(c));
}

bool OcclusionDepthBuffer::AddProjectedTriangle(const ScreenPoint& a, const ScreenPoint& b, const ScreenPoint& c)
{
    if (m_Triangles >= kSoftwareOcclusionMaxTriangles)
        return false;
    ScreenPoint p[3] = {a, b, c};
    // A triangle with any corner too near or behind the camera is dropped whole, not clipped.
    if (!p[0].inFront || !p[1].inFront || !p[2].inFront)
        return false;
    const float area = Edge(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
    // Written as a negation so that a NaN area is rejected along with slivers.
    if (!(std::fabs(area) > 1e-6f))
        return false;
    // Gives every triangle the same winding, so inside means all three edge values are at least
    // zero. Both facings therefore hide what is behind them.
    if (area < 0.0f)
        std::swap(p[1], p[2]);
    ++m_Triangles;
    // The whole triangle is stored at its farthest corner: depths 5, 8 and 12 are written as 12,
    // so it does not hide a box whose nearest depth is 10.
    const float farthest = std::max({p[0].depth, p[1].depth, p[2].depth});
    // The corners inside the triangle's box, edges included (so that two triangles sharing an edge
    // leave no corner between them uncovered).
    const auto corner = [](float v, int cells) { return int(std::clamp(v, 0.0f, float(cells))); };
    // Rounding inwards visits only corners within the span: 2.3 to 5.7 gives 3, 4, 5, while 2.3 to
    // 2.8 gives 3 to 2 and no pass. The clamp comes before the conversion to int, so huge
    // coordinates stay in range.
    const int x0 = corner(std::ceil(std::min({p[0].x, p[1].x, p[2].x})), kSoftwareOcclusionWidth);
    const int x1 = corner(std::floor(std::max({p[0].x, p[1].x, p[2].x})), kSoftwareOcclusionWidth);
    const int y0 = corner(std::ceil(std::min({p[0].y, p[1].y, p[2].y})), kSoftwareOcclusionHeight);
    const int y1 = corner(std::floor(std::max({p[0].y, p[1].y, p[2].y})), kSoftwareOcclusionHeight);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
        {
            const float fx = float(x), fy = float(y);
            if (Edge(p[0].x, p[0].y, p[1].x, p[1].y, fx, fy) >= 0.0f &&
                Edge(p[1].x, p[1].y, p[2].x, p[2].y, fx, fy) >= 0.0f &&
                Edge(p[2].x, p[2].y, p[0].x, p[0].y, fx, fy) >= 0.0f)
            {
                float& depth = m_Depth[size_t(y) * (kSoftwareOcclusionWidth + 1) + size_t(x)];
                // Keeps the nearest occluder at this corner, whatever the order in which triangles
                // arrive.
                depth = std::min(depth, farthest);
            }
        }
    return true;
}

// A cell is only as near as its farthest corner: 4, 4, 6 and an uncovered one give infinity. x and
// y must be below the width and height, since the next column and row are read too.
float OcclusionDepthBuffer::CellDepth(int x, int y) const
{
    const size_t row = kSoftwareOcclusionWidth + 1;
    const size_t first = size_t(y) * row + size_t(x);
    return std::max({m_Depth[first], m_Depth[first + 1], m_Depth[first + row], m_Depth[first + row + 1]});
}

bool OcclusionDepthBuffer::IsBoxOccluded(const AABB& box) const
{
    if (m_Triangles == 0)
        return false;
    const Vector3f lo = box.GetMin(), hi = box.GetMax();
    float nearest = kNoOccluder;
    float minX = kNoOccluder, minY = kNoOccluder, maxX = -kNoOccluder, maxY = -kNoOccluder;
    // The three low bits pick the corner: 5 is binary 101, giving high x, low y and high z.
    for (int corner = 0; corner < 8; ++corner)
    {
        const Vector3f world((corner & 1) ? hi.x : lo.x, (corner & 2) ? hi.y : lo.y,
                             (corner & 4) ? hi.z : lo.z);
        const ScreenPoint p = Project(world);
        // The screen bounds mean nothing when a corner is too near or behind the camera, so the
        // box counts as visible.
        if (!p.inFront)
            return false;
        nearest = std::min(nearest, p.depth);
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const auto cell = [](float v, int size) { return int(std::clamp(v, 0.0f, float(size))); };
    // Rounds outwards to include every cell the box touches: 2.3 to 4.1 becomes 2 to 5, with the
    // end excluded, so cells 2, 3 and 4 are tested.
    const int x0 = cell(std::floor(minX), kSoftwareOcclusionWidth);
    const int y0 = cell(std::floor(minY), kSoftwareOcclusionHeight);
    const int x1 = cell(std::ceil(maxX), kSoftwareOcclusionWidth);
    const int y1 = cell(std::ceil(maxY), kSoftwareOcclusionHeight);
    // Off the screen entirely: not this test's business (the planes cull it).
    if (x0 >= x1 || y0 >= y1)
        return false;
    // One cell that is not strictly nearer keeps the box visible. Equal depth also counts as
    // visible, so a flat surface facing the camera is not hidden by the depth it wrote itself.
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (!(CellDepth(x, y) < nearest))
                return false;
    return true;
}

float OcclusionDepthBuffer::GetDepth(int x, int y) const
{
    // Cells outside the screen read as having no occluder, which also keeps CellDepth within the
    // array.
    if (x < 0 || y < 0 || x >= kSoftwareOcclusionWidth || y >= kSoftwareOcclusionHeight)
        return kNoOccluder;
    return CellDepth(x, y);
}

const SceneOcclusionInterface& GetSoftwareOcclusionInterface()
{
    return kSoftwareOcclusion;
}
