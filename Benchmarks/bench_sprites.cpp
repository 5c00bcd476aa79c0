// Sprite benchmarks.
//
// SpriteUV1000: texture coordinates for 1,000 quad sprites of one 256 x 256 texture (Engine: every
// render data marked dirty, then SpriteRenderData::GenerateTextureCoordinates over the 1,000 requests,
// as a render loop prepares its sprites) against a plain loop computing the same four mappings per
// sprite into a flat array (PlainLoop). Goal: at most 1.2x.
//
// TiledMesh4096: a 64 x 64-tile continuous tiled mesh (16,384 vertices, 24,576 indices) built by
// GenerateSpriteTilingMesh with the fill job run inline (Engine), against copying the same vertex and
// index bytes (Memcpy). Goal: at most 4x. Items per second count quads in both cases of each pair.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteTiling.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Jobs/JobTypes.h"

namespace
{
// Two pairs of cases set sprite code against a simple lower bound: texture coordinates against a
// flat loop, and a tiled mesh against a raw copy of as many bytes. The engine cases and the flat
// loop first call one shared function, which registers the object types and makes the texture on
// its first use. The engine cases also check their result after the timed loop and report an error
// if the work was not done.
constexpr int kSprites = 1000;
constexpr int kTiles = 64;

// The static initialiser runs once per process, so calling this from several cases neither
// registers a class twice nor makes a second texture. Inside it the order matters: the tables come
// first, then base classes before derived ones, then type initialisation, and only then is an
// object produced.
Texture2D* SharedTexture()
{
    static Texture2D* texture = []
    {
        CreateObjectTablesAndTypeRegistry();
        EditorExtension::RegisterClass("Core");
        NamedObject::RegisterClass("Core");
        RegisterTextureClasses("Core");
        Sprite::RegisterClass("Core");
        InitializeAllRuntimeTypes();
        Texture2D* made = static_cast<Texture2D*>(ProduceObjectFromType(
            nullptr, Texture2D::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
        made->InitTexture(256, 256, kTexFormatRGBA32, 0, 1, -1);
        return made;
    }();
    return texture;
}

// Cells of 16 x 16 pixels, 16 to a row, which fill the 256 x 256 texture and repeat after 256
// sprites. Sprite 37 gets x = 80 and y = 32.
SpriteRect RectOf(int i)
{
    return SpriteRect{float(i % 16) * 16.0f, float(i / 16 % 16) * 16.0f, 16.0f, 16.0f};
}

void BM_SpriteUV1000_Engine(benchmark::State& state)
{
    Texture2D* texture = SharedTexture();
    std::vector<SpriteRenderData> sprites(kSprites);
    std::vector<SpriteTextureCoordinateRequest> requests(kSprites);
    for (int i = 0; i < kSprites; ++i)
    {
        sprites[size_t(i)].texture = PPtr<Texture2D>(texture);
        sprites[size_t(i)].textureRect = RectOf(i);
        sprites[size_t(i)].BuildFullRectQuad(RectOf(i), Vector2f(0, 0), 100.0f);
        // The request points into the sprites vector, which was given its full size up front and
        // must not grow while requests are in use.
        requests[size_t(i)] =
            SpriteTextureCoordinateRequest{&sprites[size_t(i)], Vector2f(0.5f, 0.5f), RectOf(i)};
    }
    for (auto _ : state)
    {
        // Generation clears the dirty state, so it is set again on every pass to give each one the
        // full work.
        for (SpriteRenderData& data : sprites)
            data.SetDirty();
        SpriteRenderData::GenerateTextureCoordinates(requests.data(), requests.size());
        benchmark::DoNotOptimize(sprites.back().GetSharedMesh().vertexData.GetData());
    }
    // Only the first and last sprites are sampled, which is enough to notice a call that did
    // nothing.
    if (sprites.front().IsUVDirty() || sprites.back().IsUVDirty())
        state.SkipWithError("coordinates were not generated");
    state.SetItemsProcessed(int64_t(state.iterations()) * kSprites);
}

void BM_SpriteUV1000_PlainLoop(benchmark::State& state)
{
    SharedTexture();
    struct Quad
    {
        float positions[4][2];
        float uvTransform[4];
    };
    std::vector<Quad> quads(kSprites);
    for (int i = 0; i < kSprites; ++i)
    {
        const SpriteRect r = RectOf(i);
        Quad& q = quads[size_t(i)];
        // Half the size in units at 100 pixels per unit: 16 / 200 = 0.08.
        const float hw = r.width / 200.0f, hh = r.height / 200.0f;
        const float corners[4][2] = {{-hw, hh}, {hw, hh}, {-hw, -hh}, {hw, -hh}};
        std::memcpy(q.positions, corners, sizeof(corners));
        // A scale and an offset per axis, turning a position in units into a pixel. For the rect
        // at x = 80 the left corner gives -0.08 * 100 + 88 = 80, and dividing by the width of 256
        // makes it 0.3125.
        const float transform[4] = {100.0f, r.x + r.width / 2, 100.0f, r.y + r.height / 2};
        std::memcpy(q.uvTransform, transform, sizeof(transform));
    }
    // Eight floats per sprite: a U and V pair for each of four corners.
    std::vector<float> uvs(size_t(kSprites) * 8);
    for (auto _ : state)
    {
        const float width = float(SharedTexture()->GetGLWidth()),
                    height = float(SharedTexture()->GetGLHeight());
        for (int i = 0; i < kSprites; ++i)
        {
            const Quad& q = quads[size_t(i)];
            for (int v = 0; v < 4; ++v)
            {
                uvs[size_t(i) * 8 + size_t(v) * 2] =
                    (q.positions[v][0] * q.uvTransform[0] + q.uvTransform[1]) / width;
                uvs[size_t(i) * 8 + size_t(v) * 2 + 1] =
                    (q.positions[v][1] * q.uvTransform[2] + q.uvTransform[3]) / height;
            }
        }
        benchmark::DoNotOptimize(uvs.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSprites);
}

void BM_TiledMesh4096_Engine(benchmark::State& state)
{
    // Called for the type registration, which has to precede producing a Sprite; the texture
    // itself is not used here.
    SharedTexture();
    Sprite* sprite = static_cast<Sprite*>(ProduceObjectFromType(nullptr, Sprite::GetClassRuntimeType(), 0,
                                                                kMemBaseObject, kCreateObjectDefault));
    sprite->Initialize(SpriteRect{0, 0, 100, 100}, 100.0f, Vector2f(0, 0));
    SharedMeshData* mesh = SharedMeshDataConstruct(kMemGeometry);
    for (auto _ : state)
    {
        // One mesh serves all passes, with a reference added ahead of each call. The release after
        // the loop answers for the reference from construction.
        SharedMeshDataRetain(mesh);
        JobFence fence;
        // Slightly over 64 tiles so the last column and row are cut, as continuous tiling does.
        if (!GenerateSpriteTilingMesh(fence, mesh, Vector2f(kTiles - 0.5f, kTiles - 0.5f),
                                      SpriteDrawMode::kTiled, false, 0.5f, *sprite))
            state.SkipWithError("the tiled mesh was refused");
        benchmark::DoNotOptimize(mesh->indexBuffer.data());
    }
    // Tiles that are cut still count as whole quads, so 63.5 tiles a side must give 4 * 64 * 64 =
    // 16384 vertices.
    if (mesh->vertexData.GetVertexCount() != 4u * kTiles * kTiles)
        state.SkipWithError("unexpected vertex count");
    SharedMeshDataRelease(mesh);
    DeleteObjectInternal(sprite);
    state.SetItemsProcessed(int64_t(state.iterations()) * kTiles * kTiles);
}

void BM_TiledMesh4096_Memcpy(benchmark::State& state)
{
    // Four 20-byte vertices and six 16-bit indices per tile: 327680 and 49152 bytes.
    const size_t vertexBytes = size_t(kTiles) * kTiles * 4 * 20, indexBytes = size_t(kTiles) * kTiles * 6 * 2;
    // Both buffers are filled here, so their first writes fall outside the timed loop.
    std::vector<uint8_t> source(vertexBytes + indexBytes, 1), target(vertexBytes + indexBytes);
    for (auto _ : state)
    {
        std::memcpy(target.data(), source.data(), vertexBytes);
        std::memcpy(target.data() + vertexBytes, source.data() + vertexBytes, indexBytes);
        benchmark::DoNotOptimize(target.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTiles * kTiles);
}
} // namespace

BENCHMARK(BM_SpriteUV1000_Engine)->Name("BM_SpriteUV1000/Engine");
BENCHMARK(BM_SpriteUV1000_PlainLoop)->Name("BM_SpriteUV1000/PlainLoop");
BENCHMARK(BM_TiledMesh4096_Engine)->Name("BM_TiledMesh4096/Engine");
BENCHMARK(BM_TiledMesh4096_Memcpy)->Name("BM_TiledMesh4096/Memcpy");
BENCHMARK_MAIN();
