/*
 * Builds line meshes from point batches, keeps the ones in use in m_ActiveMeshes and draws them
 * from the render hook. The pools of spare meshes live in a store shared by the whole file; a
 * behaviour holds only a serial number that finds its own pool there. A mesh moves from the pool
 * to the active list in AddLines and back in ClearLines. OnEnable makes the pool and OnDisable
 * drops it, but the active list outlives both, so each method copes with a serial that has no
 * pool.
 */
#include "Managed/ZuvEvovado/Behaviours/LinePreview.h"

#include <memory>
#include <string>
#include <unordered_map>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGraphics.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/ZuvEvovado/Records/RecyclePool.h"
#include "Managed/ZuvEvovado/Records/SceneSingleton.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace ZuvEvovado
{
namespace
{
namespace RA = RazezAraruz;
using MeshPool = RecyclePool<RA::Mesh>;

constexpr std::int32_t kHiddenAsset = 15;      // hide in hierarchy and inspector, not saved, not editable
constexpr std::int32_t kHiddenBehaviour = 61; // hidden, never saved or unloaded

// The behaviours' pools by serial (main thread, as the behaviours are).
struct PoolStore
{
    // The map owns the pools, so a pointer from PoolOf is valid only until DropPool runs for that
    // serial.
    std::unordered_map<std::int64_t, std::unique_ptr<MeshPool>> pools;
    // Raised before each use, so the first serial handed out is 1 and 0 can stand for "no pool".
    std::int64_t lastSerial = 0;
};

PoolStore& Pools()
{
    static PoolStore store;
    return store;
}

MeshPool* PoolOf(std::int64_t serial)
{
    auto found = Pools().pools.find(serial);
    return found != Pools().pools.end() ? found->second.get() : nullptr;
}

void DropPool(std::int64_t serial)
{
    auto found = Pools().pools.find(serial);
    if (found == Pools().pools.end())
        return;
    // The pool leaves the map before Clear runs, so a lookup of this serial during the clearing
    // finds nothing instead of a half-emptied pool.
    std::unique_ptr<MeshPool> pool = std::move(found->second);
    Pools().pools.erase(found);
    pool->Clear();
}

template <typename T>
scripting::Array* NewArray(std::size_t count)
{
    return scripting::collections::NewStorage(scripting::collections::ElementClassOf<T>(), count);
}
} // namespace

void LinePreview::Construct()
{
    m_CameraHideFlagsMask = static_cast<RA::HideFlags>(kLinePreviewCameraMask);
    m_PoolSerial = 0;
    m_ActiveMeshes = MeshList::New();
    m_Material = nullptr;
}

// Passed to each pool as its maker of new meshes; AddLines replaces the name set here once the
// mesh is taken.
RA::Mesh* LinePreview::NewLineMesh()
{
    auto* mesh = static_cast<RA::Mesh*>(scripting::ObjectNew(RA::Mesh::ManagedClass()));
    if (mesh == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    mesh->Construct();
    mesh->set_hideFlags(static_cast<RA::HideFlags>(kHiddenAsset));
    mesh->set_name(scripting::StringNew(kLineMeshName));
    return mesh;
}

void LinePreview::AddLines(scripting::Array* points, scripting::Array* colors)
{
    if (points == nullptr)
        scripting::Raise(scripting::ExceptionNewArgumentNull("points"));
    // Both arguments are checked before a pool is made or a mesh taken, so a refused batch changes
    // nothing.
    if (colors == nullptr || scripting::ArrayLength(colors) == 0)
        scripting::Raise(scripting::ExceptionNewArgument("A line batch needs at least one colour.", "colors"));
    MeshPool* pool = PoolOf(m_PoolSerial);
    // Reached when lines are added before OnEnable or after OnDisable. The small pool made here is
    // dropped by the next OnEnable, while the meshes already in the active list stay there.
    if (pool == nullptr)
    {
        m_PoolSerial = ++Pools().lastSerial;
        pool = (Pools().pools[m_PoolSerial] = std::make_unique<MeshPool>(1, kEarlyLinePoolSize, &NewLineMesh)).get();
    }
    RA::Mesh* mesh = pool->Take();
    // A recycled mesh still carries the geometry of its former batch, so it is emptied before the
    // new points go in.
    mesh->Clear();
    mesh->set_name(scripting::StringNew((kLineMeshNamePrefix + std::to_string(mesh->GetInstanceID())).c_str()));
    mesh->MarkDynamic();
    // The vertices go in before the indices that refer to them; the index, uv and colour arrays
    // below all take their length from the same points.
    mesh->set_vertices(points);

    const std::size_t count = scripting::ArrayLength(points);
    const std::size_t palette = scripting::ArrayLength(colors);
    scripting::Array* indexes = NewArray<std::int32_t>(count);
    scripting::Array* vertexColors = NewArray<RA::Color>(count);
    const RA::Color* given = scripting::ArrayData<RA::Color>(colors);
    for (std::size_t i = 0; i < count; ++i)
    {
        scripting::ArrayData<std::int32_t>(indexes)[i] = static_cast<std::int32_t>(i);
        // Halving the index gives both ends of a segment the same colour, and the remainder
        // repeats the palette. With six points and two colours, vertices 0 and 1 take colour 0, 2
        // and 3 take colour 1, and 4 and 5 take colour 0 again.
        scripting::ArrayData<RA::Color>(vertexColors)[i] = given[(i / 2) % palette];
    }
    mesh->set_subMeshCount(1);
    mesh->SetIndices(indexes, RA::MeshTopology::Lines, 0, true);
    mesh->set_uv(NewArray<RA::Vector2>(count));
    mesh->set_colors(vertexColors);
    mesh->set_hideFlags(static_cast<RA::HideFlags>(kHiddenAsset));
    if (m_ActiveMeshes == nullptr)
        m_ActiveMeshes = MeshList::New();
    // Listed last, so the render hook only meets meshes that are completely filled.
    m_ActiveMeshes->Add(mesh);
}

void LinePreview::ClearLines()
{
    if (m_ActiveMeshes == nullptr)
        return;
    MeshPool* pool = PoolOf(m_PoolSerial);
    for (std::int32_t i = 0; i < m_ActiveMeshes->GetCount(); ++i)
    {
        RA::Mesh* mesh = m_ActiveMeshes->GetItem(i);
        // Without a pool, as after OnDisable, nothing would take the mesh back, so a live one is
        // destroyed instead. With one, the mesh goes to the current pool even if an earlier pool
        // made it.
        if (pool != nullptr)
            pool->Return(mesh);
        else if (RA::Object::op_Implicit(mesh))
            RA::Object::DestroyImmediate(mesh);
    }
    // The list must be emptied here, or a mesh handed back to the pool would still be drawn and
    // could be returned twice.
    m_ActiveMeshes->Clear();
}

void LinePreview::Awake()
{
    SceneSingleton<LinePreview>::RegisterOrDestroy(this);
    get_gameObject()->set_hideFlags(static_cast<RA::HideFlags>(kHiddenBehaviour));
    RA::Shader* shader = RA::Shader::Find(scripting::StringNew(kLinePreviewShaderName));
    if (!RA::Object::op_Implicit(shader))
    {
        // No material then: the render hook draws nothing, the batches are still kept.
        RA::Debug::LogError(scripting::StringNew(
            (std::string("LinePreview: no shader \"") + kLinePreviewShaderName + "\"; the lines are not drawn").c_str()));
        m_Material = nullptr;
        return;
    }
    auto* material = static_cast<RA::Material*>(scripting::ObjectNew(RA::Material::ManagedClass()));
    material->ConstructWithShader(shader);
    material->set_name(scripting::StringNew(kLinePreviewMaterialName));
    material->SetColor(scripting::StringNew(kLinePreviewColorProperty), RA::Color{1.0f, 1.0f, 1.0f, 1.0f});
    material->set_hideFlags(static_cast<RA::HideFlags>(kHiddenAsset));
    m_Material = material;
}

void LinePreview::OnEnable()
{
    SceneSingleton<LinePreview>::SetInstance(this);
    // Clears a pool that AddLines made early, since overwriting the serial would leave that pool
    // in the map with no way to reach it.
    DropPool(m_PoolSerial);
    m_PoolSerial = ++Pools().lastSerial;
    Pools().pools[m_PoolSerial] = std::make_unique<MeshPool>(1, kLinePoolSize, &NewLineMesh);
}

void LinePreview::OnDisable()
{
    // Only the pool goes; active meshes stay listed and are drawn again once the behaviour is
    // enabled, unless ClearLines runs first.
    DropPool(m_PoolSerial);
    m_PoolSerial = 0;
}

void LinePreview::OnDestroy()
{
    // Meshes in use are not among the pool's spares, so they are destroyed here one by one before
    // the pool is dropped.
    if (m_ActiveMeshes != nullptr)
        for (std::int32_t i = 0; i < m_ActiveMeshes->GetCount(); ++i)
            if (RA::Mesh* mesh = m_ActiveMeshes->GetItem(i); RA::Object::op_Implicit(mesh))
                RA::Object::DestroyImmediate(mesh);
    if (RA::Object::op_Implicit(m_Material))
        RA::Object::DestroyImmediate(m_Material);
    DropPool(m_PoolSerial);
    m_PoolSerial = 0;
}

bool LinePreview::DrawsFor(RA::Camera* camera)
{
    if (!RA::Object::op_Implicit(camera))
        return false;
    const std::int32_t mask = static_cast<std::int32_t>(m_CameraHideFlagsMask);
    const std::int32_t flags = static_cast<std::int32_t>(camera->get_gameObject()->get_hideFlags());
    // Every bit of the mask has to be set, not just one. With mask 13 (8 + 4 + 1), flags 61 pass
    // because 61 & 13 is 13, while flags 5 fail because 5 & 13 is 5. A mask of 0 lets any flags
    // through, leaving the name to decide.
    if ((flags & mask) != mask)
        return false;
    std::string name;
    // A null name leaves the string empty, which does not match the camera name.
    if (scripting::String* text = camera->get_name())
        scripting::StringToUtf8(text, name);
    return name == kLinePreviewCameraName;
}

std::int32_t LinePreview::PooledMeshCount()
{
    MeshPool* pool = PoolOf(m_PoolSerial);
    return pool != nullptr ? pool->Count() : 0;
}

void LinePreview::OnRenderObject()
{
    if (!RA::Object::op_Implicit(m_Material) || !DrawsFor(RA::Camera::get_current()))
        return;
    // DrawMeshNow draws with whichever pass was set last, so the pass must be set before the loop.
    m_Material->SetPass(0);
    if (m_ActiveMeshes == nullptr)
        return;
    const RA::Vector3 origin{0.0f, 0.0f, 0.0f};
    for (std::int32_t i = 0; i < m_ActiveMeshes->GetCount(); ++i)
    {
        RA::Mesh* mesh = m_ActiveMeshes->GetItem(i);
        if (!RA::Object::op_Implicit(mesh))
            break;
        RA::Graphics::DrawMeshNow(mesh, origin, RA::Quaternion::get_identity(), 0);
    }
}

#define SCRIPTING_MEMBERS_DEFINE LinePreview
#include "Managed/ZuvEvovado/Behaviours/LinePreview.members.inc"
} // namespace ZuvEvovado

using ZuvEvovado::LinePreview;

SCRIPTING_CLASS(LinePreview, ZuvEvovado::kZuvEvovadoNamespace, "LinePreview", ZuvEvovado::kZuvEvovadoFileName)
{
    using namespace ZuvEvovado;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/ZuvEvovado/Behaviours/LinePreview.members.inc"
}
