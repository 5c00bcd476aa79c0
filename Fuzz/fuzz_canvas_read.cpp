// Feeds arbitrary bytes to the stored forms of the interface components: the first byte picks the
// reader (bits 0 and 1, FuzzObjectRead.h: the streamed read, or the type-checked read in either byte
// order) and the component (bits 2 and 3: 0 the canvas, 1 the canvas renderer, 2 the canvas group,
// 3 the canvas through the tree of its stored version 2, which reads the shader channels as the
// older set). The rest is the stored object, read into a fresh one and made sound by its consistency
// check. The promises are checked: a canvas's stored render mode within 0..2, its channel mask within
// the known channels, its sorting bucket within 0..1, a finite plane distance and a finite scale
// factor of at least 0.001; a group's alpha within 0..1; and every effective value can be asked for.
// Any crash, sanitizer report, hang, unbounded allocation or broken promise is a finding.
//
// CANVAS_SEED_DIR=DIR writes the seed corpus into DIR and exits: canvases of each render mode with
// their sorting and channel values, renderers with and without cull-transparent, groups of several
// alphas and flags, each written by the component's own writer and stored for both read modes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/FuzzObjectRead.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"

namespace
{
TypeTree* g_CanvasTree = nullptr;
TypeTree* g_CanvasVersion2Tree = nullptr;
TypeTree* g_RendererTree = nullptr;
TypeTree* g_GroupTree = nullptr;

constexpr uint8_t kCanvasKind = 0 << 2, kRendererKind = 1 << 2, kGroupKind = 2 << 2,
                  kCanvasVersion2Kind = 3 << 2;

template <class T>
T* New()
{
    return static_cast<T*>(
        ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemDefault, kCreateObjectDefault));
}

UI::Canvas* NewCanvas()
{
    return New<UI::Canvas>();
}
UI::CanvasRenderer* NewRenderer()
{
    return New<UI::CanvasRenderer>();
}
UI::CanvasGroup* NewGroup()
{
    return New<UI::CanvasGroup>();
}

void UseCanvas(UI::Canvas& canvas)
{
    canvas.CheckConsistency();
    const int32_t mode = canvas.GetStoredRenderMode();
    FuzzRequire(mode >= 0 && mode <= 2);
    FuzzRequire((canvas.GetAdditionalShaderChannels() & ~UI::kCanvasChannelsAll) == 0);
    const float bucket = canvas.GetStoredSortingBucket();
    FuzzRequire(bucket >= 0.0f && bucket <= 1.0f);
    FuzzRequire(std::isfinite(canvas.GetPlaneDistance()));
    FuzzRequire(std::isfinite(canvas.GetStoredScaleFactor()) && canvas.GetStoredScaleFactor() >= 0.001f);
    volatile float sink = canvas.GetScaleFactor() + canvas.GetReferencePixelsPerUnit() +
                          canvas.GetSortingBucketNormalizedSize() + float(canvas.GetRenderMode()) +
                          float(canvas.GetSortingOrder()) + float(canvas.GetSortingLayerID()) +
                          float(canvas.GetTargetDisplay()) + float(canvas.GetPixelPerfect());
    (void)sink;
}

void UseRenderer(UI::CanvasRenderer& renderer)
{
    renderer.CheckConsistency();
    // Nothing was stored but the flag: the renderer draws nothing and belongs to no canvas.
    FuzzRequire(renderer.GetCanvas() == nullptr && renderer.GetAbsoluteDepth() == -1);
    FuzzRequire(renderer.GetMeshData() == nullptr && renderer.GetMaterialCount() == 0);
    volatile bool sink = renderer.GetCullTransparentMesh();
    (void)sink;
}

void UseGroup(UI::CanvasGroup& group)
{
    group.CheckConsistency();
    FuzzRequire(group.GetAlpha() >= 0.0f && group.GetAlpha() <= 1.0f);
    volatile bool sink = group.GetInteractable() ^ group.GetBlocksRaycasts() ^ group.GetIgnoreParentGroups();
    (void)sink;
}

void WriteSeed(const char* folder, int& index, Object& object, uint8_t kind)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!WriteObjectToMemory(object, bytes, 0))
        std::exit(1);
    for (uint8_t reader : {uint8_t(0), uint8_t(1)})
        FuzzWriteSeed(folder, index++, uint8_t(kind | reader), bytes.data(), bytes.size());
    DeleteObjectInternal(&object);
}

void WriteSeeds(const char* folder)
{
    int index = 0;
    struct CanvasSeed
    {
        UI::RenderMode mode;
        int32_t order;
        int32_t channels;
        float bucket;
        float plane;
    };
    const CanvasSeed canvases[] = {
        {UI::kRenderModeWorldSpace, 0, 0, 0.0f, 100.0f},
        {UI::kRenderModeScreenSpaceOverlay, 10, UI::kCanvasChannelTexCoord1, 0.25f, 100.0f},
        {UI::kRenderModeScreenSpaceCamera, -5, UI::kCanvasChannelsAll, 1.0f, 12.5f}};
    for (const CanvasSeed& seed : canvases)
        for (uint8_t kind : {kCanvasKind, kCanvasVersion2Kind})
        {
            UI::Canvas* canvas = NewCanvas();
            canvas->SetRenderMode(seed.mode);
            canvas->SetSortingOrder(seed.order);
            canvas->SetAdditionalShaderChannels(seed.channels);
            canvas->SetSortingBucketNormalizedSize(seed.bucket);
            canvas->SetPlaneDistance(seed.plane);
            canvas->SetScaleFactor(2.0f);
            WriteSeed(folder, index, *canvas, kind);
        }
    for (bool cull : {false, true})
    {
        UI::CanvasRenderer* renderer = NewRenderer();
        renderer->SetCullTransparentMesh(cull);
        WriteSeed(folder, index, *renderer, kRendererKind);
    }
    for (float alpha : {1.0f, 0.5f, 0.0f})
    {
        UI::CanvasGroup* group = NewGroup();
        group->SetAlpha(alpha);
        group->SetInteractable(alpha > 0.25f);
        group->SetBlocksRaycasts(alpha < 0.75f);
        group->SetIgnoreParentGroupsForData(alpha == 0.5f);
        WriteSeed(folder, index, *group, kGroupKind);
    }
}

void SetUp()
{
    if (!InitializeEngineClassList())
        std::abort();
    g_CanvasTree = FuzzTypeTreeOf(NewCanvas());
    g_CanvasVersion2Tree = FuzzTypeTreeOf(NewCanvas());
    g_CanvasVersion2Tree->m_Nodes[0].m_Version = 2;
    g_RendererTree = FuzzTypeTreeOf(NewRenderer());
    g_GroupTree = FuzzTypeTreeOf(NewGroup());
    FuzzWriteSeedsIfAsked("CANVAS_SEED_DIR", WriteSeeds);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    switch (data[0] & 0x0C)
    {
        case kCanvasKind:
            FuzzReadUseDelete(data, size, *g_CanvasTree, NewCanvas, UseCanvas);
            break;
        case kRendererKind:
            FuzzReadUseDelete(data, size, *g_RendererTree, NewRenderer, UseRenderer);
            break;
        case kGroupKind:
            FuzzReadUseDelete(data, size, *g_GroupTree, NewGroup, UseGroup);
            break;
        default:
            FuzzReadUseDelete(data, size, *g_CanvasVersion2Tree, NewCanvas, UseCanvas);
            break;
    }
    return 0;
}
