/*
 * Holds a line's positions and its parameters in two reference-counted blocks and feeds them into
 * bounds and render nodes. Methods that change a block first make it unique, so another holder of
 * the old block keeps its contents. The position and space setters end in BoundsChanged, which
 * only marks the renderer in the update table; UpdateTransformInfo computes the boxes. The class
 * hooks register the width binding, the geometry callback and the type's bounds update, and
 * cleanup takes those three out again.
 */
#include "Runtime/Graphics/Renderers/LineRenderer.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderNodes.h"
#include "Runtime/Camera/RendererRegistry.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Renderers/LineWidthBinding.h"
#include "Runtime/Graphics/Renderers/RendererUpdateTable.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/CurveArrays.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Serialize/RenamedFieldRegistry.h"
#include "Runtime/Serialize/TransferFunctions.h"

IMPLEMENT_OBJECT_CLASS(LineRenderer, kLineRendererClassID, "", kObjectClassNone)

namespace
{
// Custom node flags of a line node; bit 0 is or'ed in for lit vertices.
constexpr uint32_t kLineNodeFlags = 14;

void InitializeLineRendererClass()
{
    // Transfer names the field m_UseWorldSpace; the rename lets data stored as m_WorldSpace reach
    // it.
    RegisterRenamedField("LineRenderer", "m_WorldSpace", "m_UseWorldSpace");
    RegisterLineWidthBinding(LineWidthBindingOwner::kLineRenderer, LineRenderer::GetClassRuntimeType(),
                             &LineRendererParametersOf);
    RegisterLineGeometryCallback();
}

void PostInitializeLineRendererClass()
{
    // The table may be absent, and a registration that is already there is kept.
    if (RendererTypeUpdateTable* table = GetRendererUpdateTable())
        if (!table->IsRegistered(RendererType::kLineRenderer))
            table->RegisterType(RendererType::kLineRenderer, &LineRendererUpdateBounds);
}

void CleanupLineRendererClass()
{
    UnregisterLineWidthBinding(LineWidthBindingOwner::kLineRenderer);
    UnregisterLineGeometryCallback();
    if (RendererTypeUpdateTable* table = GetRendererUpdateTable())
        table->UnregisterType(RendererType::kLineRenderer);
}

bool RegisterLineRendererEngineClass()
{
    ObjectClassRegistrationExtras extras;
    extras.initialize = &InitializeLineRendererClass;
    extras.postInitialize = &PostInitializeLineRendererClass;
    extras.cleanup = &CleanupLineRendererClass;
    return LineRenderer::RegisterClass("Core", extras);
}
} // namespace

REGISTER_ENGINE_CLASS("LineRenderer", kEngineClassOrderBehaviours + 26, &RegisterLineRendererEngineClass);

// Copy on write: a block with one reference is returned as it is, as is null. With 3 references
// the caller's pointer moves to a copy under the same memory label and the old block keeps 2.
// References into the old positions must not be used for writing afterwards.
LinePoints* LinePointsMakeUnique(LinePoints*& points)
{
    if (points == nullptr || points->GetRefCount() == 1)
        return points;
    LinePoints* old = points;
    const MemLabelId label = old->GetMemoryLabel();
    points = NEW_WITH_LABEL(LinePoints, label)(label, *old);
    // Released only after the copy is made, because the copy reads from it.
    old->Release();
    return points;
}

// The cast is unchecked, so the component must be a LineRenderer; the binding is registered for
// this class's type. Returning a reference to the pointer lets the caller replace the block as
// well as edit it.
LineParameters*& LineRendererParametersOf(Component& component)
{
    return static_cast<LineRenderer&>(component).ParametersReference();
}

LineRenderer::LineRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(label, mode, RendererType::kLineRenderer)
{
    // Lines draw without motion vectors and probes unless a script asks for them.
    SetMotionVectors(0);
    SetLightProbeUsage(0);
    SetReflectionProbeUsage(0);
    // Both blocks exist from construction on, and the other methods use them without a null test.
    m_Parameters = CreateLineParameters(label);
    m_Points = NEW_WITH_LABEL(LinePoints, label)(label);
}

LineRenderer::~LineRenderer()
{
    // Gives up only this renderer's references; a block that someone else still holds lives on.
    m_Parameters->Release();
    m_Points->Release();
}

template <class TransferFunction>
void LineRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Reading writes straight into the blocks, so shared ones are separated first. Writing changes
    // nothing and needs no copy.
    if constexpr (TransferFunction::IsReading())
    {
        LinePointsMakeUnique(m_Points);
        MakeLineParametersUnique(m_Parameters);
    }
    transfer.Transfer(m_Points->positions, "m_Positions");
    transfer.Align();
    transfer.Transfer(*m_Parameters, "m_Parameters");
    transfer.Transfer(m_UseWorldSpace, "m_UseWorldSpace");
    transfer.Transfer(m_Loop, "m_Loop");
}

IMPLEMENT_OBJECT_TRANSFER(LineRenderer)

void LineRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    BoundsChanged();
}

void LineRenderer::CheckConsistency()
{
    CheckLineParametersConsistency(m_Parameters);
}

void LineRenderer::Reset()
{
    m_UseWorldSpace = true;
    m_Loop = false;
    // The default line has two points, one unit apart along z, in world space and not closed.
    LinePoints& points = *LinePointsMakeUnique(m_Points);
    points.positions.clear();
    points.positions.reserve(2);
    points.positions.push_back(Vector3f(0.0f, 0.0f, 0.0f));
    points.positions.push_back(Vector3f(0.0f, 0.0f, 1.0f));
    MakeLineParametersUnique(m_Parameters)->Reset();
}

void LineRenderer::SetPositionCount(int64_t count)
{
    // A negative count is reported and then treated as 0, which empties the line. A count above
    // the array limit is refused and leaves the positions alone.
    if (count < 0)
    {
        ErrorStringObject(GetInstanceID(), "%s", kLineRendererNegativeCountMessage);
        count = 0;
    }
    if (uint64_t(count) > kDynamicArrayMaxSize)
    {
        ErrorStringObject(GetInstanceID(), "LineRenderer.SetPositionCount: %lld positions are too many",
                          static_cast<long long>(count));
        return;
    }
    LinePoints& points = *LinePointsMakeUnique(m_Points);
    const size_t oldSize = points.positions.size();
    if (!Vector3fArrayResizeUninitialized(points.positions, size_t(count), true))
        return;
    // The resize leaves new elements uninitialized, so they are set to zero here: going from 2 to
    // 5 fills indices 2, 3 and 4, and shrinking fills none.
    for (size_t i = oldSize; i < points.positions.size(); ++i)
        points.positions[i] = Vector3f(0.0f, 0.0f, 0.0f);
    BoundsChanged();
}

void LineRenderer::SetPositions(const Vector3f* positions, size_t length)
{
    LinePoints& points = *LinePointsMakeUnique(m_Points);
    // Never changes the number of positions: with 3 in the line, 5 given copy only the first 3,
    // and 2 given leave the third as it was. SetPositionCount has to come first to make room.
    const size_t count = std::min(points.positions.size(), length);
    if (count > 0 && positions != nullptr)
        std::memcpy(points.positions.data(), positions, count * sizeof(Vector3f));
    BoundsChanged();
}

size_t LineRenderer::GetPositions(Vector3f* out, size_t length) const
{
    const size_t count = m_Points->positions.size();
    // A short array is reported but still filled: 4 positions into room for 3 log the error, copy
    // 3 and return 3. A null out returns 0.
    if (length < count)
        ErrorStringObject(GetInstanceID(), "%s", kLineRendererShortArrayMessage);
    const size_t copied = std::min(count, length);
    if (copied > 0 && out != nullptr)
        std::memcpy(out, m_Points->positions.data(), copied * sizeof(Vector3f));
    return out != nullptr ? copied : 0;
}

void LineRenderer::SetPosition(size_t index, const Vector3f& position)
{
    LinePoints& points = *LinePointsMakeUnique(m_Points);
    // An index at or past the count is ignored without an error.
    if (index >= points.positions.size())
        return;
    points.positions[index] = position;
    BoundsChanged();
}

void LineRenderer::SetUseWorldSpace(bool value)
{
    // The same numbers now describe other places, so the bounds have to follow.
    m_UseWorldSpace = value;
    BoundsChanged();
}

void LineRenderer::BoundsChanged()
{
    // Outside a scene there is nothing to mark. Inside one, repeated edits only mark the renderer
    // and compute no box here.
    if (IsInScene())
        if (RendererTypeUpdateTable* table = GetRendererUpdateTable())
            table->MarkTransformChanged(*this);
}

AABB LineRenderer::GetLocalBounds() const
{
    // Computed afresh on each call from the cached world matrix, so the result is as current as
    // m_TransformInfo. The world box is a by-product and is dropped.
    AABB world, local;
    LineRendererComputeBounds(m_Points->positions.data(), m_Points->positions.size(),
                              m_Parameters->widthMultiplier, m_TransformInfo.worldMatrix, m_UseWorldSpace,
                              world, local);
    return local;
}

void LineRenderer::UpdateTransformInfo()
{
    // The base call comes first because the world matrix used below is taken from m_TransformInfo.
    // Lines in local space, or without a transform to draw with, keep the base result.
    Renderer::UpdateTransformInfo();
    if (!m_UseWorldSpace || GetTransformToDrawWith() == nullptr)
        return;
    // World-space positions give the world box directly, not the box around the local one.
    LineRendererComputeBounds(m_Points->positions.data(), m_Points->positions.size(),
                              m_Parameters->widthMultiplier, m_TransformInfo.worldMatrix, true,
                              m_TransformInfo.worldAABB, m_TransformInfo.localAABB);
    // The box was replaced after the base update, so the registry has to be given the new one.
    if (IsInScene())
        GetRendererRegistry().SetBounds(GetSceneHandle(), m_TransformInfo.worldAABB);
}

void LineRendererUpdateBounds(const RendererUpdateJobData& data, RendererType type, const TransformAccess* transforms,
                              const uint64_t* changeBits, size_t count)
{
    // The type has its own entry point for the update table but adds nothing to the default
    // transform update.
    RendererDefaultTransformUpdate(data, type, transforms, changeBits, count);
}

int32_t LineRendererBuildRenderNode(LineRenderer& renderer, RenderNodeQueue& queue, const RenderNodeSetup& setup)
{
    // Lines share this builder with trails. The flags 14 are binary 1110, so bit 0 is free and lit
    // vertices make it 15.
    return LineTrailBuildRenderNode(renderer, renderer.GetGeometryState(), kLineNodeFlags, queue, setup);
}

int32_t LineRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeSetup& setup)
{
    return LineRendererBuildRenderNode(*this, queue, setup);
}
