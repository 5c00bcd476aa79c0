// The interface framework's graphic rebuilds and registry marks against plain baselines, in one run:
//   BM_RebuildImages1000/Engine: 1,000 sliced images (a 32-pixel sprite with an 8-pixel border,
//     100 x 60 rects) marked dirty, then rebuilt by the canvas update into their canvas renderers'
//     meshes (36 vertices each), against /PlainQuadLoop: the same nine-slice meshes written by a
//     plain loop into one array and copied into 1,000 meshes through the same mesh setters the
//     vertex helper's fill uses (positions, colours, uv0 to uv3, normals, tangents, the triangles,
//     the bounds), each mesh then handed to its own canvas renderer. Before the cases run, the
//     plain loop's last mesh is compared byte for byte with the image's. Goal: within 2x.
//     The plain side used to set positions, colours, uv0 and the triangles only and hand its
//     meshes to no renderer: about half the work the engine's fill does. With the same work on both
//     sides the engine's fill is mostly the mesh setters both share (about 60% of the engine's
//     time: the channel layout and resize of each setter, the clear that first copies the mesh
//     data the renderer still holds, the bounds); the image's own geometry is about 19%, of which
//     the quads' writes into the helper (each stream grown once per quad) are 7%; the mesh
//     modifiers' component query 4%; the rect read 5%.
//     Figures (medians of 5, one run after another, load 27-35 on 15 cores): the old plain side,
//     3319 us against 1060 us (3.1x); the plain side doing the same work, with the engine as it
//     was, 2827 us against 1795 us (1.57x); with each quad's streams grown once, 2412 us against
//     1803 us (1.34x).
//   BM_MarkDirty10000/Engine: 10,000 graphic-rebuild marks in the canvas update registry (1,000
//     images, each marked 10 times) and the queue cleared, against /StdUnorderedSet: the same
//     10,000 pointers inserted into a std::unordered_set, then cleared. Goal: within 1.5x.
//
// The engine is set up once as the player has it when scripts run (BenchManagedScene.h); the images
// are made by adding the script component to active objects with a rect transform and a canvas
// renderer. main runs every case on the main thread (the collector scans its stack).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "Benchmarks/BenchManagedScene.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Benchmarks/LazyBenchmarkFixture.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSprites.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.UI/Core/CanvasUpdateRegistry.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace uigraphicsbench
{
inline constexpr int kImageCount = 1000;
inline constexpr int kMarkRepeats = 10;

using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
using RazezAraruz::Vector4;

// The plain side: every image's nine quads written by a loop into one set of arrays, then copied
// into its own mesh through the same mesh setters the vertex helper uses (every stream the helper
// keeps, the triangles without their own bounds pass, then the bounds) and handed to a canvas
// renderer, which takes the mesh's data as the engine's renderers do.
struct PlainQuadLoop
{
    static constexpr int kVertices = 36;
    std::vector<Vector3> positions = std::vector<Vector3>(size_t(kImageCount) * kVertices);
    std::vector<Vector2> uvs = std::vector<Vector2>(positions.size());
    scripting::List<Vector3>* positionList = nullptr;
    scripting::List<RazezAraruz::Color32>* colorList = nullptr;
    scripting::List<Vector2>* uvList = nullptr;
    scripting::List<Vector2>* zeroUvList = nullptr;
    scripting::List<Vector3>* normalList = nullptr;
    scripting::List<Vector4>* tangentList = nullptr;
    scripting::List<std::int32_t>* indexList = nullptr;

    void Start()
    {
        positionList = scripting::List<Vector3>::New();
        colorList = scripting::List<RazezAraruz::Color32>::New();
        uvList = scripting::List<Vector2>::New();
        zeroUvList = scripting::List<Vector2>::New();
        normalList = scripting::List<Vector3>::New();
        tangentList = scripting::List<Vector4>::New();
        indexList = scripting::List<std::int32_t>::New();
    }

    void Build(const std::vector<RazezAraruz::Mesh*>& meshes,
               const std::vector<RazezAraruz::CanvasRenderer*>& renderers)
    {
        const float xs[4] = {-50, -42, 42, 50}, ys[4] = {-30, -22, 22, 30};
        const float us[4] = {0, 0.25f, 0.75f, 1};
        const RazezAraruz::Color32 white{255, 255, 255, 255};
        // Every image's nine quads into the one array.
        size_t at = 0;
        for (int image = 0; image < kImageCount; ++image)
            for (int x = 0; x < 3; ++x)
                for (int y = 0; y < 3; ++y)
                {
                    const int cx[4] = {x, x, x + 1, x + 1}, cy[4] = {y, y + 1, y + 1, y};
                    for (int corner = 0; corner < 4; ++corner, ++at)
                    {
                        positions[at] = Vector3{xs[cx[corner]], ys[cy[corner]], 0.0f};
                        uvs[at] = Vector2{us[cx[corner]], us[cy[corner]]};
                    }
                }
        // Then copied into the meshes.
        for (int image = 0; image < kImageCount; ++image)
        {
            positionList->Clear();
            colorList->Clear();
            uvList->Clear();
            zeroUvList->Clear();
            normalList->Clear();
            tangentList->Clear();
            indexList->Clear();
            for (int v = 0; v < kVertices; ++v)
            {
                positionList->Add(positions[size_t(image) * kVertices + v]);
                colorList->Add(white);
                uvList->Add(uvs[size_t(image) * kVertices + v]);
                zeroUvList->Add(Vector2{0.0f, 0.0f});
                normalList->Add(Vector3{0.0f, 0.0f, -1.0f});
                tangentList->Add(Vector4{1.0f, 0.0f, 0.0f, -1.0f});
            }
            for (int quad = 0; quad < 9; ++quad)
                for (int index : {0, 1, 2, 2, 3, 0})
                    indexList->Add(quad * 4 + index);
            RazezAraruz::Mesh* mesh = meshes[size_t(image)];
            mesh->Clear();
            mesh->SetVertices(positionList);
            mesh->SetColors(colorList);
            mesh->SetUVs(0, uvList);
            mesh->SetUVs(1, zeroUvList);
            mesh->SetUVs(2, zeroUvList);
            mesh->SetUVs(3, zeroUvList);
            mesh->SetNormals(normalList);
            mesh->SetTangents(tangentList);
            mesh->SetTrianglesList(indexList, 0, false, 0);
            mesh->RecalculateBounds();
            renderers[size_t(image)]->SetMesh(mesh);
        }
    }
};

// Whether two meshes hold the same bytes in the channel `get` reads.
template <class Get>
bool SameChannel(RazezAraruz::Mesh* a, RazezAraruz::Mesh* b, Get get)
{
    scripting::Array* left = get(a);
    scripting::Array* right = get(b);
    if (left == nullptr || right == nullptr)
        return left == right;
    const size_t bytes = scripting::ArrayLength(left) * scripting::ArrayElementSize(left);
    return scripting::ArrayLength(left) == scripting::ArrayLength(right) &&
           scripting::ArrayElementSize(left) == scripting::ArrayElementSize(right) &&
           std::memcmp(scripting::ArrayData<std::uint8_t>(left), scripting::ArrayData<std::uint8_t>(right),
                       bytes) == 0;
}

struct BenchEngine
{
    std::vector<RazezAraruz::UI::Image*> images;
    std::vector<RazezAraruz::Mesh*> plainMeshes;
    std::vector<RazezAraruz::CanvasRenderer*> plainRenderers;
    PlainQuadLoop plain;

    bool Start()
    {
        if (!StartManagedBenchmarkScene({RazezAraruz::kUIModuleFileName, RazezAraruz::kUIFileName}))
            return false;
        auto* texture = static_cast<RazezAraruz::Texture2D*>(
            scripting::ObjectNew(RazezAraruz::Texture2D::ManagedClass()));
        texture->Construct(32, 32);
        RazezAraruz::Sprite* sprite =
            RazezAraruz::Sprite::Create(texture, RazezAraruz::Rect{0, 0, 32, 32}, Vector2{0.5f, 0.5f}, 100.0f,
                                        0, RazezAraruz::SpriteMeshType::FullRect, Vector4{8, 8, 8, 8});
        if (sprite == nullptr)
            return false;
        for (int i = 0; i < kImageCount; ++i)
        {
            GameObject* native = CreateGameObjectWithComponentsFlags("image", true, 0, "Transform", nullptr);
            core::string error(kMemString);
            if (native == nullptr ||
                AddComponent(*native, UI::RectTransform::GetClassRuntimeType(), nullptr, &error) == nullptr)
                return false;
            auto* gameObject = static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(native));
            static_cast<RazezAraruz::RectTransform*>(gameObject->get_transform())
                ->set_sizeDelta(Vector2{100, 60});
            if (AddComponent(*native, UI::CanvasRenderer::GetClassRuntimeType(), nullptr, &error) == nullptr)
                return false;
            MonoBehaviour* behaviour =
                AddScriptBehaviourOfClass(*native, RazezAraruz::UI::Image::ManagedClass());
            if (behaviour == nullptr)
                return false;
            auto* image = static_cast<RazezAraruz::UI::Image*>(behaviour->GetInstance());
            image->set_sprite(sprite);
            image->set_type(RazezAraruz::UI::ImageType::Sliced);
            images.push_back(image);
            auto* mesh =
                static_cast<RazezAraruz::Mesh*>(scripting::ObjectNew(RazezAraruz::Mesh::ManagedClass()));
            mesh->Construct();
            mesh->MarkDynamic();
            plainMeshes.push_back(mesh);
            GameObject* plainObject =
                CreateGameObjectWithComponentsFlags("plain", true, 0, "Transform", nullptr);
            Component* renderer =
                plainObject != nullptr
                    ? AddComponent(*plainObject, UI::CanvasRenderer::GetClassRuntimeType(), nullptr, &error)
                    : nullptr;
            if (renderer == nullptr)
                return false;
            plainRenderers.push_back(
                static_cast<RazezAraruz::CanvasRenderer*>(ManagedObjectForNative(renderer)));
        }
        plain.Start();
        // The first update builds every mesh once; the cases then measure rebuilds.
        RazezAraruz::UI::CanvasUpdateRegistry::PerformUpdate();
        if (images.front()->m_Rebuilds == 0)
        {
            std::fprintf(stderr, "bench_ui_graphics: the canvas update built no mesh\n");
            return false;
        }
        // The shared worker mesh holds the last image's geometry: the plain loop must make the same.
        plain.Build(plainMeshes, plainRenderers);
        RazezAraruz::Mesh* built = RazezAraruz::UI::Graphic::get_workerMesh();
        RazezAraruz::Mesh* mine = plainMeshes.back();
        const bool same = SameChannel(built, mine, [](RazezAraruz::Mesh* m) { return m->get_vertices(); }) &&
                          SameChannel(built, mine, [](RazezAraruz::Mesh* m) { return m->get_colors32(); }) &&
                          SameChannel(built, mine, [](RazezAraruz::Mesh* m) { return m->get_uv(); }) &&
                          SameChannel(built, mine, [](RazezAraruz::Mesh* m) { return m->get_uv2(); }) &&
                          SameChannel(built, mine, [](RazezAraruz::Mesh* m) { return m->get_normals(); }) &&
                          SameChannel(built, mine, [](RazezAraruz::Mesh* m) { return m->get_tangents(); }) &&
                          SameChannel(built, mine, [](RazezAraruz::Mesh* m) { return m->get_triangles(); });
        if (!same)
        {
            std::fprintf(stderr, "bench_ui_graphics: the plain loop's mesh differs from the image's\n");
            return false;
        }
        return true;
    }
};

// The engine, or null with the case skipped when it did not start.
BenchEngine* StartedEngine(benchmark::State& state)
{
    return LazyBenchmarkFixture<BenchEngine>(state, "the engine did not start");
}

void BM_RebuildImages1000_Engine(benchmark::State& state)
{
    BenchEngine* started = StartedEngine(state);
    if (started == nullptr)
        return;
    BenchEngine& engine = *started;
    for (auto _ : state)
    {
        for (RazezAraruz::UI::Image* image : engine.images)
            image->SetVerticesDirty();
        RazezAraruz::UI::CanvasUpdateRegistry::PerformUpdate();
    }
    benchmark::DoNotOptimize(engine.images.back()->m_Rebuilds);
    state.SetItemsProcessed(state.iterations() * kImageCount);
}
BENCHMARK(BM_RebuildImages1000_Engine)->Name("BM_RebuildImages1000/Engine");

void BM_RebuildImages1000_PlainQuadLoop(benchmark::State& state)
{
    BenchEngine* started = StartedEngine(state);
    if (started == nullptr)
        return;
    BenchEngine& engine = *started;
    for (auto _ : state)
        engine.plain.Build(engine.plainMeshes, engine.plainRenderers);
    benchmark::DoNotOptimize(engine.plainMeshes.back());
    state.SetItemsProcessed(state.iterations() * kImageCount);
}
BENCHMARK(BM_RebuildImages1000_PlainQuadLoop)->Name("BM_RebuildImages1000/PlainQuadLoop");

void BM_MarkDirty10000_Engine(benchmark::State& state)
{
    BenchEngine* started = StartedEngine(state);
    if (started == nullptr)
        return;
    BenchEngine& engine = *started;
    RazezAraruz::UI::CanvasUpdateRegistry* registry = RazezAraruz::UI::CanvasUpdateRegistry::get_instance();
    for (auto _ : state)
    {
        for (int repeat = 0; repeat < kMarkRepeats; ++repeat)
            for (RazezAraruz::UI::Image* image : engine.images)
                RazezAraruz::UI::CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(image);
        benchmark::DoNotOptimize(registry->m_GraphicQueue->get_Count());
        registry->m_GraphicQueue->Clear();
    }
    state.SetItemsProcessed(state.iterations() * kImageCount * kMarkRepeats);
}
BENCHMARK(BM_MarkDirty10000_Engine)->Name("BM_MarkDirty10000/Engine");

void BM_MarkDirty10000_StdUnorderedSet(benchmark::State& state)
{
    BenchEngine* started = StartedEngine(state);
    if (started == nullptr)
        return;
    BenchEngine& engine = *started;
    std::unordered_set<const void*> queue;
    for (auto _ : state)
    {
        for (int repeat = 0; repeat < kMarkRepeats; ++repeat)
            for (RazezAraruz::UI::Image* image : engine.images)
                queue.insert(image);
        benchmark::DoNotOptimize(queue.size());
        queue.clear();
    }
    state.SetItemsProcessed(state.iterations() * kImageCount * kMarkRepeats);
}
BENCHMARK(BM_MarkDirty10000_StdUnorderedSet)->Name("BM_MarkDirty10000/StdUnorderedSet");
} // namespace uigraphicsbench

int main(int argc, char** argv)
{
    return RunSelectedBenchmarks(argc, argv);
}
