#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/ParticleSystem/ParticleOptionalArrays.h"
#include "Runtime/Serialize/TransferFunctions.h"

IMPLEMENT_OBJECT_CLASS(ParticleSystemRenderer, kParticleSystemRendererClassID, "", kObjectClassNone)

namespace
{
// Meta flags of the stored form: the alignment and the three switches, and the pivot's vector node.
constexpr uint32_t kParticleRendererEnumMetaFlag = 0x800000;
constexpr uint32_t kParticleRendererVectorMetaFlag = 0x200000;

const char* const kMeshSlotNames[kParticleSystemRendererMeshSlots] = {"m_Mesh", "m_Mesh1", "m_Mesh2",
                                                                      "m_Mesh3"};

// The default custom streams: position, normal, colour, the first UV set.
constexpr uint8_t kDefaultVertexStreams[] = {0, 1, 3, 4};

// The streams an older stream mask stands for, bit by bit.
struct MaskStreams
{
    uint8_t count;
    uint8_t streams[3];
};
constexpr MaskStreams kStreamMaskBits[] = {
    {1, {0}},      {1, {1}},      {1, {2}},      {1, {3}},      {2, {4, 5}}, {3, {5, 8, 9}}, {2, {10, 11}},
    {2, {14, 12}}, {2, {16, 15}}, {2, {19, 31}}, {2, {21, 22}}, {1, {34}},   {1, {38}},      {2, {25, 27}},
};
constexpr int32_t kDefaultStreamMask = 27;

bool RegisterParticleSystemRendererEngineClass()
{
    return RegisterParticleSystemRendererClass();
}
} // namespace

REGISTER_ENGINE_CLASS("ParticleSystemRenderer", kEngineClassOrderBehaviours + 41,
                      &RegisterParticleSystemRendererEngineClass);

bool RegisterParticleSystemRendererClass()
{
    return ParticleSystemRenderer::RegisterClass("ParticleSystem");
}

ParticleSystemRenderer::ParticleSystemRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(label, mode, RendererType::kParticleSystemRenderer)
{
    SetVertexStreams(kDefaultVertexStreams, int(sizeof(kDefaultVertexStreams)));
    RefreshMeshBounds();
}

ParticleSystemRenderer::~ParticleSystemRenderer() = default;

void ParticleSystemRenderer::Reset()
{
    Super::Reset();
    m_RenderMode = uint16_t(ParticleRenderMode::kBillboard);
    m_SortMode = 0;
    m_MinParticleSize = 0.0f;
    m_MaxParticleSize = 0.5f;
    m_CameraVelocityScale = 0.0f;
    m_VelocityScale = 0.0f;
    m_LengthScale = 2.0f;
    m_SortingFudge = 0.0f;
    m_NormalDirection = 1.0f;
    m_RenderAlignment = 0;
    m_Pivot = Vector3f(0.0f, 0.0f, 0.0f);
    m_UseCustomVertexStreams = false;
    m_EnableGPUInstancing = true;
    m_ApplyActiveColorSpace = true;
    SetVertexStreams(kDefaultVertexStreams, int(sizeof(kDefaultVertexStreams)));
    for (PPtr<Mesh>& mesh : m_Meshes)
        mesh = PPtr<Mesh>();
    m_MaskInteraction = 0;
    m_VertexLayoutWord = 0;
    RefreshMeshBounds();
}

void ParticleSystemRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (GetMaterialCount() < 2)
        SetMaterialCount(2);
    RefreshMeshBounds();
}

void ParticleSystemRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    m_MinParticleSize = m_MinParticleSize > 0.0f ? m_MinParticleSize : 0.0f;
    m_MaxParticleSize = m_MinParticleSize < m_MaxParticleSize ? m_MaxParticleSize : m_MinParticleSize;
    m_NormalDirection = m_NormalDirection < 0.0f ? 0.0f : std::min(m_NormalDirection, 1.0f);
}

int32_t ParticleSystemRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeSetup& setup)
{
    (void)queue;
    (void)setup;
    return -1;
}

AABB ParticleSystemRenderer::GetLocalBounds() const
{
    return AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
}

void ParticleSystemRenderer::OnParticleSystemUpdated(bool afterUpdate)
{
    (void)afterUpdate;
}

void ParticleSystemRenderer::RefreshParticleData() {}

void ParticleSystemRenderer::FillArrayRequests(ParticleArrayRequests& requests) const
{
    requests.meshRenderMode = GetRenderMode() == ParticleRenderMode::kMesh;
    requests.noiseSumStream = false;
    requests.noiseImpulseStream = false;
}

int ParticleSystemRenderer::GetVertexStreamCount() const
{
    int count = 0;
    while (count < kParticleVertexStreamCapacity - 1 && m_VertexStreams[count] != kParticleVertexStreamEnd)
        ++count;
    return count;
}

void ParticleSystemRenderer::SetVertexStreams(const uint8_t* streams, int count)
{
    const int kept = std::clamp(count, 0, kParticleVertexStreamCapacity - 1);
    for (int i = 0; i < kept; ++i)
        m_VertexStreams[i] = streams[i];
    std::fill(m_VertexStreams + kept, m_VertexStreams + kParticleVertexStreamCapacity,
              kParticleVertexStreamEnd);
}

PPtr<Mesh> ParticleSystemRenderer::GetMesh(int slot) const
{
    if (slot < 0 || slot >= kParticleSystemRendererMeshSlots)
        return PPtr<Mesh>();
    return m_Meshes[slot];
}

void ParticleSystemRenderer::SetMesh(int slot, PPtr<Mesh> mesh)
{
    if (slot < 0 || slot >= kParticleSystemRendererMeshSlots)
        return;
    m_Meshes[slot] = mesh;
    RefreshMeshBounds();
}

void ParticleSystemRenderer::RefreshMeshBounds()
{
    const float inf = std::numeric_limits<float>::infinity();
    m_MeshBoundsMin = Vector3f(inf, inf, inf);
    m_MeshBoundsMax = Vector3f(-inf, -inf, -inf);
    for (const PPtr<Mesh>& slot : m_Meshes)
    {
        const Mesh* mesh = slot;
        if (mesh == nullptr)
            continue;
        const Vector3f low = mesh->m_LocalAABB.GetMin();
        const Vector3f high = mesh->m_LocalAABB.GetMax();
        for (int axis = 0; axis < 3; ++axis)
        {
            m_MeshBoundsMin[axis] = std::min(m_MeshBoundsMin[axis], low[axis]);
            m_MeshBoundsMax[axis] = std::max(m_MeshBoundsMax[axis], high[axis]);
        }
    }
}

template <class TransferFunction>
void ParticleSystemRenderer::TransferStreams(TransferFunction& transfer)
{
    std::vector<uint8_t> streams;
    if constexpr (!TransferFunction::IsReading())
        streams.assign(m_VertexStreams, m_VertexStreams + GetVertexStreamCount());
    transfer.Transfer(streams, "m_VertexStreams");
    transfer.Align();
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        SetVertexStreams(streams.data(),
                         int(std::min<size_t>(streams.size(), kParticleVertexStreamCapacity - 1)));
        m_VertexLayoutWord = 0;
    }
}

template <class TransferFunction>
void ParticleSystemRenderer::UpgradeOlderVersions(TransferFunction& transfer)
{
    if (transfer.IsVersionSmallerOrEqual(4))
        m_EnableGPUInstancing = false;
    if (transfer.IsVersionSmallerOrEqual(5))
        m_ApplyActiveColorSpace = false;
}

template <class TransferFunction>
void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    const uint16_t renderModeBefore = m_RenderMode;
    const bool instancingBefore = m_EnableGPUInstancing;
    Super::Transfer(transfer);
    transfer.SetVersion(kParticleSystemRendererVersion);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_SortMode, "m_SortMode");
    transfer.Transfer(m_MinParticleSize, "m_MinParticleSize");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_LengthScale, "m_LengthScale");
    transfer.Transfer(m_SortingFudge, "m_SortingFudge");
    transfer.Transfer(m_NormalDirection, "m_NormalDirection");
    transfer.Transfer(m_RenderAlignment, "m_RenderAlignment", kParticleRendererEnumMetaFlag);
    transfer.Transfer(m_Pivot, "m_Pivot", kParticleRendererVectorMetaFlag);
    transfer.Transfer(m_UseCustomVertexStreams, "m_UseCustomVertexStreams", kParticleRendererEnumMetaFlag);
    transfer.Transfer(m_EnableGPUInstancing, "m_EnableGPUInstancing", kParticleRendererEnumMetaFlag);
    transfer.Transfer(m_ApplyActiveColorSpace, "m_ApplyActiveColorSpace", kParticleRendererEnumMetaFlag);
    transfer.Align();
    TransferStreams(transfer);
    for (int slot = 0; slot < kParticleSystemRendererMeshSlots; ++slot)
        transfer.Transfer(m_Meshes[slot], kMeshSlotNames[slot]);
    int32_t maskInteraction = m_MaskInteraction;
    transfer.Transfer(maskInteraction, "m_MaskInteraction");
    m_MaskInteraction = maskInteraction;

    if constexpr (TransferFunction::IsTypeCheckedRead())
        UpgradeOlderVersions(transfer);
    if (m_RenderMode != renderModeBefore || m_EnableGPUInstancing != instancingBefore)
        m_VertexLayoutWord = 0;
    if constexpr (TransferFunction::IsTypeCheckedRead())
    {
        if (transfer.IsVersionSmallerOrEqual(3))
        {
            if (m_RenderMode == uint16_t(ParticleRenderMode::kMesh))
                m_RenderAlignment = 2;
            if (m_RenderMode == uint16_t(ParticleRenderMode::kStretch))
                m_Pivot = Vector3f(m_Pivot.x * 0.5f, m_Pivot.y * 0.5f, m_Pivot.z * 0.5f);
        }
        if (transfer.IsVersionSmallerOrEqual(2))
        {
            int32_t mask = kDefaultStreamMask;
            transfer.Transfer(mask, "m_VertexStreamMask");
            uint8_t streams[kParticleVertexStreamCapacity];
            int count = 0;
            for (int bit = 0; bit < int(sizeof(kStreamMaskBits) / sizeof(kStreamMaskBits[0])); ++bit)
            {
                if ((uint32_t(mask) & (1u << bit)) == 0)
                    continue;
                for (int i = 0; i < kStreamMaskBits[bit].count; ++i)
                    streams[count++] = kStreamMaskBits[bit].streams[i];
            }
            SetVertexStreams(streams, count);
            if (transfer.IsVersionSmallerOrEqual(1) && mask != kDefaultStreamMask)
                m_UseCustomVertexStreams = true;
        }
    }
}

IMPLEMENT_OBJECT_TRANSFER(ParticleSystemRenderer)

int ParticleSystemRendererMeshCount(const ParticleSystemRenderer& renderer)
{
    int count = 0;
    for (int slot = 0; slot < kParticleSystemRendererMeshSlots; ++slot)
    {
        const Mesh* mesh = renderer.GetMesh(slot);
        if (mesh != nullptr)
            ++count;
    }
    return count;
}
