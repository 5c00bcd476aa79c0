// A canvas's batch rebuild: 1,000 images over four textures (a grid of quads, one material) turned
// into instructions, ordered, merged into sub-batches and written as vertices and indices. The
// engine's build (overlap grid, depth sort, merge with its sheets) against a stable sort by material
// and texture with a linear merge into 16-bit index runs (StableSortMerge); both write the same
// geometry.
//
// The overlay draw: one screen-space overlay canvas of 1,000 quads (a 40 x 25 grid of one mesh, one
// material of "UI/Default" over one white texture) built once, then drawn per iteration on llvmpipe
// (surfaceless EGL, OpenGL ES 3.0) over a 256 x 256 display, finished with glFinish.
// Overlay1000/Engine: the overlay pass (RenderCanvasOverlays) drawing the canvas's batches.
// Overlay1000/RawGLES: the same 1,000 quads in one vertex and one index buffer, the same
// "UI/Default" text compiled by hand, and one glDrawElements per sub-batch the engine made. Before
// the cases both frames must give the same pixels.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Benchmarks/BenchCanvasFrame.h"
#include "Benchmarks/BenchCanvasGles.h"
#include "Benchmarks/BenchDescribedShader.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Benchmarks/LazyBenchmarkFixture.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasBatch.h"
#include "Runtime/UI/CanvasDrawing.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Tools/ShaderWriter/ShaderDescription.h"

namespace
{
// At four vertices each the 1,000 images make 4,000 vertices, so a 16-bit index can reach every
// one. Past 16,384 images the last vertex number would no longer fit in a uint16_t. The count is
// also a multiple of kColumns, which makes kRows exact.
constexpr int kImages = 1000;
constexpr int kColumns = 40;

constexpr uint8_t kWhite[4] = {255, 255, 255, 255};

// A quad of the given side from the origin, all four vertices in one colour.
SharedMeshData* MakeQuad(float side, const uint8_t (&colour)[4])
{
    // Scene hands the returned mesh back through SharedMeshDataRelease in its destructor.
    SharedMeshData* mesh = SharedMeshDataConstruct(kMemVertexData);
    // These channels take 12, 4 and 8 bytes, the 24 bytes per vertex that Scene::vertices and the
    // Vertex struct in MakeRaw also count on. A further channel here would have to be matched in
    // both.
    const uint32_t channels = VertexChannelBit(VertexChannel::kPosition) |
                              VertexChannelBit(VertexChannel::kColor) |
                              VertexChannelBit(VertexChannel::kTexCoord0);
    mesh->vertexData.Resize(4, channels, 0);
    uint32_t stride = 0;
    // GetChannelPointer sets stride through its reference, so the copies below step from vertex to
    // vertex by the mesh's own layout and not by the size of one element.
    uint8_t* positions = mesh->vertexData.GetChannelPointer(VertexChannel::kPosition, stride);
    const float corners[4][3] = {{0, 0, 0}, {0, side, 0}, {side, side, 0}, {side, 0, 0}};
    for (int i = 0; i < 4; ++i)
        std::memcpy(positions + i * stride, corners[i], sizeof(corners[i]));
    uint8_t* colours = mesh->vertexData.GetChannelPointer(VertexChannel::kColor, stride);
    for (int i = 0; i < 4; ++i)
        std::memcpy(colours + i * stride, colour, 4);
    mesh->ResizeIndices16(6);
    // Two triangles share the diagonal from corner 0 to corner 2. MakeRaw uses the same corner
    // order and the same six indices, so both sides send the same triangles.
    const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
    std::memcpy(mesh->GetIndices16(), indices, sizeof(indices));
    // Just the counts are set. The start offsets keep the defaults of SubMesh, since this one
    // range covers the whole mesh.
    SubMesh subMesh;
    subMesh.indexCount = 6;
    subMesh.vertexCount = 4;
    mesh->SetSingleSubMesh(subMesh);
    return mesh;
}

// Input records and output buffers of one rebuild, sized once so that iterations reuse them. An
// iteration runs Prepare, fills draws, then runs Finish; Finish reads all kImages draw records and
// releases what Prepare built, so neither call may be left out or repeated alone.
struct Scene
{
    // Declared first because the constructor body passes it to every record.
    SharedMeshData* mesh = MakeQuad(20, kWhite);
    std::vector<UI::CanvasSourceRecord*> records;
    std::vector<UI::CanvasInstruction> instructions = std::vector<UI::CanvasInstruction>(kImages);
    std::vector<UI::CanvasInstruction> sorted = std::vector<UI::CanvasInstruction>(kImages);
    std::vector<UI::CanvasDrawRecord> draws = std::vector<UI::CanvasDrawRecord>(kImages);
    std::vector<uint8_t> vertices = std::vector<uint8_t>(size_t(kImages) * 4 * 24);
    std::vector<uint16_t> indices = std::vector<uint16_t>(size_t(kImages) * 6);
    UI::CanvasBatchBlock block;

    Scene()
    {
        for (int i = 0; i < kImages; ++i)
        {
            UI::CanvasSourceRecord* record = UI::CreateCanvasSourceRecord(i);
            UI::SetCanvasRecordMesh(*record, mesh);
            record->subMeshCount = 1;
            record->subMeshes[0] = mesh->subMeshes[0];
            // Material 1 and the texture numbers below are plain ids with no objects behind them.
            // The rebuild cases compare them but draw nothing.
            record->materials[0] = 1;
            record->liveMaterials = 1;
            // Textures cycle 1, 2, 3, 4, so two images in a row never share one. Merging in the
            // given order would break at every image; the builds have to reorder to get long runs.
            record->mainTexture = uint32_t(1 + i % 4);
            Matrix4x4fSetIdentity(record->matrix);
            // Elements 12 and 13 hold the x and y translation. Image 41 is column 1, row 1 and
            // lands at (22, 22). The step of 22 under a side of 20 leaves a gap of 2, so no two
            // images overlap and their order may change freely.
            record->matrix.m_Data[12] = float(i % kColumns) * 22.0f;
            record->matrix.m_Data[13] = float(i / kColumns) * 22.0f;
            record->localBounds = MinMaxAABB(Vector3f(0, 0, 0), Vector3f(20, 20, 0));
            // Comes after both the matrix and the local box are set, as the instruction bounds
            // that Prepare gathers depend on them.
            UI::UpdateRecordBounds(*record);
            records.push_back(record);
        }
    }
    ~Scene()
    {
        // The records were given the mesh, so they go before it is released.
        for (UI::CanvasSourceRecord* record : records)
            UI::DestroyCanvasSourceRecord(record);
        // Walks every slot of the block, not just those the last build used. Slots without a
        // property sheet are skipped, which is also how a Scene whose block was never filled gets
        // through.
        for (UI::CanvasSubBatch& slot : block.subBatches)
            if (slot.properties != nullptr)
                slot.properties->Release();
        SharedMeshDataRelease(mesh);
    }
    // Builds one instruction per record and returns the box around them all. For this grid x runs
    // from 0 to 39 * 22 + 20 = 878 and y from 0 to 24 * 22 + 20 = 548.
    MinMaxAABB Prepare()
    {
        MinMaxAABB bounds;
        for (int i = 0; i < kImages; ++i)
        {
            UI::BuildInstruction(instructions[size_t(i)], *records[size_t(i)], 0, true);
            // The sequence records the image's place in the original order, which would otherwise
            // be lost once the instructions are sorted.
            instructions[size_t(i)].sequence = i;
            bounds.Encapsulate(instructions[size_t(i)].bounds.min);
            bounds.Encapsulate(instructions[size_t(i)].bounds.max);
        }
        return bounds;
    }
    void Finish()
    {
        // Expects draws to be filled for all kImages entries, in sorted order. The two limits,
        // 4,000 vertices and 6,000 indices, match the sizes the buffers were given.
        UI::WriteCanvasGeometry(draws.data(), kImages, false, 0, vertices.data(), kImages * 4, indices.data(),
                                kImages * 6);
        // Released after the geometry is written, because the draw records take their mesh
        // pointers from the instructions. This pairs with BuildInstruction in Prepare, so each
        // iteration starts afresh.
        for (UI::CanvasInstruction& instruction : instructions)
            UI::ReleaseInstruction(instruction);
    }
};

// Prepare and Finish are timed here and in the baseline alike, so the two results differ by the
// sorting and merging between them.
void BM_Rebuild1000_Engine(benchmark::State& state)
{
    Scene scene;
    const UI::CanvasSheetNames names;
    for (auto _ : state)
    {
        const MinMaxAABB bounds = scene.Prepare();
        // The sort is given a tenth of the canvas's longer side: 878 * 0.1 cut to 87. The lower
        // limit of 1 keeps the value above zero for a canvas less than 10 units across.
        const float extent = std::max(bounds.max.x - bounds.min.x, bounds.max.y - bounds.min.y);
        UI::SortForBatching(scene.instructions.data(), kImages, scene.sorted.data(),
                            std::max(1, int(extent * 0.1f)));
        // Reads the sorted copy, not the instructions in their first order, and fills both the
        // block's sub-batches and the draw records that Finish needs.
        UI::GenerateBatches(scene.block, scene.sorted.data(), kImages, scene.draws.data(),
                            ColorRGBAf(1, 1, 1, 1), false, kImages * 4, kImages * 6, names);
        scene.Finish();
        benchmark::DoNotOptimize(scene.indices.data());
    }
    state.SetItemsProcessed(state.iterations() * kImages);
}

// The baseline: a stable sort by material and texture, then runs of equal keys cut at 65,535
// vertices, the same draw records and vertex copy.
void BM_Rebuild1000_StableSortMerge(benchmark::State& state)
{
    Scene scene;
    std::vector<uint32_t> order(kImages);
    // A stretch of the output buffers that one draw could cover. Both starts are positions in the
    // whole buffers, and the counts grow as images join.
    struct Run
    {
        uint32_t firstVertex, vertexCount, firstIndex, indexCount;
    };
    std::vector<Run> runs;
    for (auto _ : state)
    {
        scene.Prepare();
        // The order is reset each time; otherwise every iteration after the first would sort an
        // already sorted list and look faster than it is.
        for (uint32_t i = 0; i < kImages; ++i)
            order[i] = i;
        // Sorts image numbers and leaves the large instructions where they are. Being stable, it
        // keeps images of equal material and texture in their first order: texture 1 gives 0, 4, 8
        // and so on.
        std::stable_sort(order.begin(), order.end(),
                         [&](uint32_t a, uint32_t b)
                         {
                             const UI::CanvasInstruction& x = scene.instructions[a];
                             const UI::CanvasInstruction& y = scene.instructions[b];
                             return x.material != y.material ? x.material < y.material
                                                             : x.mainTexture < y.mainTexture;
                         });
        runs.clear();
        uint32_t vertex = 0, index = 0;
        for (uint32_t k = 0; k < kImages; ++k)
        {
            const UI::CanvasInstruction& instruction = scene.instructions[order[k]];
            // An image joins the run before it when material and texture match and the run stays
            // within 65,535 vertices. The k > 0 test comes first because it guards order[k - 1].
            // Here each texture's 250 images make one run of 1,000 vertices and 1,500 indices, so
            // the vertex limit is not reached.
            const bool joins = k > 0 && !runs.empty() &&
                               scene.instructions[order[k - 1]].material == instruction.material &&
                               scene.instructions[order[k - 1]].mainTexture == instruction.mainTexture &&
                               runs.back().vertexCount + instruction.subMesh.vertexCount <= 65535;
            if (!joins)
                runs.push_back(Run{vertex, 0, index, 0});
            // Indexed by the sorted place k, not by the image number, so the geometry of a run is
            // written in one piece.
            UI::CanvasDrawRecord& draw = scene.draws[k];
            draw.mesh = instruction.mesh;
            draw.firstVertex = instruction.subMesh.firstVertex;
            draw.vertexCount = instruction.subMesh.vertexCount;
            draw.firstIndexByte = instruction.subMesh.firstByte;
            draw.indexCount = instruction.subMesh.indexCount;
            draw.matrix = instruction.matrix;
            draw.colour = instruction.colour;
            // Read after a new run may have been pushed, so the image gets the base of the run it
            // belongs to. The first image of the second run gets 1,000.
            draw.subBatchFirstVertex = runs.back().firstVertex;
            draw.valid = true;
            runs.back().vertexCount += draw.vertexCount;
            runs.back().indexCount += draw.indexCount;
            vertex += draw.vertexCount;
            index += draw.indexCount;
        }
        scene.Finish();
        benchmark::DoNotOptimize(runs.data());
        benchmark::DoNotOptimize(scene.indices.data());
    }
    state.SetItemsProcessed(state.iterations() * kImages);
}

// ---- The overlay draw ----

constexpr int kSide = 256;
// A quad of 5 on a pitch of 6 leaves one free unit between neighbours. The grid spans 240 x 150
// units and so fits inside the 256 x 256 display.
constexpr int kQuad = 5;
constexpr int kPitch = 6;
constexpr int kRows = kImages / kColumns;
// CheckFrames looks for this red and green in the finished frame, so a change here must be made
// there too.
constexpr uint8_t kQuadColour[4] = {255, 128, 0, 255};

// Gives the engine a fixed display size without a window. The fixture installs its address as the
// screen manager, so it has to live as long as the engine asks for the size.
class BenchScreen final : public ScreenManager
{
public:
    int32_t GetWidth() const override { return kSide; }
    int32_t GetHeight() const override { return kSide; }
};

// Where quad i's lower-left corner lies in the canvas (whose origin is the display's centre).
Vector3f OverlayQuadCorner(int i)
{
    // Whole-number arithmetic keeps corners on whole units. Quad 0 lies at (-120, -75), quad 41 at
    // (-114, -69), and quad 999 at (114, 69). MakeCanvas and MakeRaw both place their quads
    // through this function, which keeps the two frames comparable.
    return Vector3f(float((i % kColumns) * kPitch - kColumns * kPitch / 2),
                    float((i / kColumns) * kPitch - kRows * kPitch / 2), 0.0f);
}

// Holds both sides of the overlay comparison. They share the device, the texture, the framebuffer
// and the list of runs, so the raw side depends on the engine side having been built and drawn
// first.
struct OverlayFixture
{
    std::unique_ptr<GfxDevice> device;
    BenchScreen screen;
    SharedMeshData* mesh = nullptr;
    Shader* shader = nullptr;
    Material* material = nullptr;
    Texture2D* texture = nullptr;
    GameObject* gameObject = nullptr;
    UI::Canvas* canvas = nullptr;
    uint64_t engineDraws = 0;
    BenchRawCanvas* raw = nullptr; // the plain GL side
    std::vector<uint32_t> runs;    // index counts, one draw each
    uint32_t backBuffer = 0;       // the display's framebuffer the overlay pass draws into

    // Returns false, so a failing step can report and leave in one expression, as in "ok ||
    // Fail(...)".
    static bool Fail(const char* what)
    {
        std::fprintf(stderr, "bench_canvas: %s\n", what);
        return false;
    }

    template <class T>
    static T* Produce()
    {
        return static_cast<T*>(ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject,
                                                     kCreateObjectDefault));
    }

    // The order matters: runtime statics and classes come before any engine object, and the device
    // before the texture upload. The last four steps stop at the first that fails; MakeCanvas uses
    // the material and texture of MakeMaterial, and CheckFrames needs both sides.
    bool Start()
    {
        InitializeRuntimeStatics();
        if (!InitializeEngineClassList())
            return Fail("the engine classes could not be registered");
        SetScreenManager(&screen);
        device = BenchStartCanvasDevice(kSide);
        if (device == nullptr)
            return Fail("no OpenGL ES 3.0 context");
        UI::InstallCanvasBatching(nullptr);
        // Set before the steps that can still fail, so main can delete the device even when the
        // fixture is not completed.
        s_Made = this;
        return MakeMaterial() && MakeCanvas() && MakeRaw() && CheckFrames();
    }

    // The overlay fixture once made (its device deleted before the program ends).
    static inline OverlayFixture* s_Made = nullptr;

    // "UI/Default" written, stored and read back as the player reads the default resources.
    bool MakeMaterial()
    {
        shader = BenchLoadUIDefaultShader();
        if (shader == nullptr)
            return Fail("UI/Default does not build or is not supported");
        material = MaterialCreateWithShader(shader, kMaterialInternalHideFlags);
        texture = Produce<Texture2D>();
        // A 2 x 2 texture of four bytes a pixel holds exactly the 16 bytes filled below. White
        // leaves the vertex colour unchanged when multiplied in. The fill has to come before the
        // upload, which sends these bytes to the device.
        if (material == nullptr || !texture->InitTexture(2, 2, kTexFormatRGBA32, 0, 1, 1))
            return Fail("no material or texture");
        std::memset(texture->GetSharedData()->imageData.data(), 255, 16);
        texture->UploadTexture(0);
        return true;
    }

    bool MakeCanvas()
    {
        mesh = MakeQuad(kQuad, kQuadColour);
        if (mesh->vertexData.GetVertexCount() != 4)
            return Fail("no quad mesh");

        gameObject = CreateGameObjectWithComponentsFlags("Canvas", true, 0, "Transform", nullptr);
        core::string error;
        if (gameObject == nullptr ||
            AddComponent(*gameObject, UI::RectTransform::GetClassRuntimeType(), nullptr, &error) == nullptr)
            return Fail("no canvas object");
        canvas = static_cast<UI::Canvas*>(
            AddComponent(*gameObject, UI::Canvas::GetClassRuntimeType(), nullptr, &error));
        if (canvas == nullptr)
            return Fail("no canvas");
        // The mode is chosen before the rectangle is updated, so the update sees an overlay
        // canvas.
        canvas->SetRenderMode(UI::kRenderModeScreenSpaceOverlay);
        UI::UpdateCanvasRectTransform(*canvas, false);
        UI::CanvasData& data = canvas->GetCanvasData();
        for (int i = 0; i < kImages; ++i)
        {
            UI::CanvasSourceRecord* record = UI::CreateCanvasSourceRecord(i);
            UI::SetCanvasRecordMesh(*record, mesh);
            record->subMeshCount = 1;
            record->subMeshes[0] = mesh->subMeshes[0];
            // Unlike in Scene, these are the ids of a real material and texture, since this canvas
            // is drawn. All quads share both.
            record->materials[0] = material->GetInstanceID();
            record->liveMaterials = 1;
            record->mainTexture = uint32_t(texture->GetTextureID());
            Matrix4x4fSetIdentity(record->matrix);
            const Vector3f at = OverlayQuadCorner(i);
            record->matrix.m_Data[12] = at.x;
            record->matrix.m_Data[13] = at.y;
            record->localBounds = MinMaxAABB(Vector3f(0, 0, 0), Vector3f(kQuad, kQuad, 0));
            UI::UpdateRecordBounds(*record);
            data.sourceRecords.push_back(record);
            UI::CanvasRendererTotals share; // each renderer's own share of the totals
            // The records are made by hand here, without canvas renderers, so the canvas's totals
            // have to be raised by hand for each one as well.
            UI::UpdateCanvasTotals(data, share, UI::ComputeCanvasRendererTotals(mesh, false, false));
        }
        UI::CanvasBatchRequest request;
        request.screenSpace = true;
        // The request points at the canvas's own list and does not copy it, so the list must stay
        // as it is until the wait below has returned.
        request.records = &data.sourceRecords;
        UI::ScheduleCanvasBatchBuild(*canvas, request);
        // The build is scheduled and may still be running, so the sub-batches are read after this
        // wait.
        UI::WaitForCanvasGeometry(*canvas);
        // The raw side draws one run per sub-batch the engine made, of the same index counts.
        const UI::CanvasBatchBlock* block = UI::FindCanvasBatchBlock(*canvas);
        if (block == nullptr)
            return Fail("the canvas made no batches");
        // Stops at usedSubBatches, because the array may hold slots that this build did not fill.
        for (uint32_t i = 0; i < block->usedSubBatches; ++i)
            runs.push_back(block->subBatches[i].range.indexCount);
        uint32_t total = 0;
        for (uint32_t count : runs)
            total += count;
        // 1,000 quads of six indices must add up to 6,000. A smaller total would mean lost quads,
        // and the raw side would then draw too few as well.
        if (runs.empty() || total != kImages * 6)
        {
            std::fprintf(stderr, "bench_canvas: %zu sub-batches of %u indices\n", runs.size(), total);
            return Fail("the canvas's sub-batches do not hold the 1,000 quads");
        }
        return true;
    }

    // Builds the same quads with their positions already moved into canvas space, so no matrix per
    // quad is needed.
    bool MakeRaw()
    {
        // Position, colour and first texture coordinate, 24 bytes a vertex.
        struct Vertex
        {
            float position[3];
            uint8_t colour[4];
            float uv[2];
        };
        // Fails the build if padding ever changes the struct's size.
        static_assert(sizeof(Vertex) == 24);
        std::vector<Vertex> quadVertices(size_t(kImages) * 4);
        std::vector<uint16_t> quadIndices(size_t(kImages) * 6);
        const float corners[4][2] = {{0, 0}, {0, kQuad}, {kQuad, kQuad}, {kQuad, 0}};
        for (int i = 0; i < kImages; ++i)
        {
            const Vector3f at = OverlayQuadCorner(i);
            for (int c = 0; c < 4; ++c)
            {
                Vertex& v = quadVertices[size_t(i) * 4 + size_t(c)];
                v.position[0] = at.x + corners[c][0];
                v.position[1] = at.y + corners[c][1];
                v.position[2] = 0;
                std::memcpy(v.colour, kQuadColour, 4);
                // The texture is white all over, so one coordinate serves all corners.
                v.uv[0] = v.uv[1] = 0;
            }
            const uint16_t order[6] = {0, 1, 2, 2, 3, 0};
            // Indices count from the start of the whole buffer: quad 2 gets 8, 9, 10, 10, 11, 8,
            // and the highest index is 3,999.
            for (int k = 0; k < 6; ++k)
                quadIndices[size_t(i) * 6 + size_t(k)] = uint16_t(i * 4 + order[k]);
        }
        const std::map<std::string, std::string> texts = UIShaderTexts();
        const auto text = texts.find("ui-default-es3.glsl");
        if (text == texts.end())
            return Fail("no UI/Default text");
        // The vertex data is passed with its size in bytes, the index data with its number of
        // indices.
        raw =
            BenchMakeRawCanvas(*device, text->second, quadVertices.data(),
                               quadVertices.size() * sizeof(Vertex), quadIndices.data(), quadIndices.size());
        return raw != nullptr || Fail("the raw UI program does not link");
    }

    // Draws one overlay frame and returns its draw calls. The count is a difference read before
    // NextFrame, so it covers the overlay pass alone.
    uint64_t EngineFrame()
    {
        RenderTextureSetActive(nullptr);
        const uint64_t before = device->GetFrameStats().drawCalls;
        UI::Canvas* canvases[] = {canvas};
        UI::RenderCanvasOverlays(*device, canvases, 1, 0);
        const uint64_t draws = device->GetFrameStats().drawCalls - before;
        // Noted right after the pass, while its framebuffer is still bound. The raw side draws
        // into this same one, so an EngineFrame has to come before the first RawFrame.
        backBuffer = BenchBoundFramebuffer(*device);
        // Waits for the drawing itself, so the timed frame includes it and not just the issuing of
        // commands.
        BenchFinishGL(*device);
        NextFrame();
        return draws;
    }

    void RawFrame()
    {
        DrawRaw();
        BenchFinishGL(*device);
        // The device's shadow no longer matches what was bound by hand.
        device->InvalidateState();
        NextFrame();
    }

    // Ends the frame and opens the next at once, so the following draw always starts inside an
    // open frame.
    void NextFrame()
    {
        device->EndFrame();
        device->BeginFrame();
    }

    // Shared by the timed raw frame and by Pixels, so the frame that is checked is drawn the same
    // way as the one that is timed.
    void DrawRaw()
    {
        BenchDrawRawCanvas(*device, *raw, backBuffer, kSide, texture->GetTextureID(), runs.data(),
                           runs.size());
    }

    std::vector<uint8_t> Pixels(bool engine)
    {
        return BenchFramePixels(
            *device, kSide, engine, backBuffer,
            [&]
            {
                UI::Canvas* canvases[] = {canvas};
                UI::RenderCanvasOverlays(*device, canvases, 1, 0);
            },
            [&] { DrawRaw(); });
    }

    // Both paths warm up, then draw the same pixels: every quad's inside in its vertex colour.
    bool CheckFrames()
    {
        for (int i = 0; i < 4; ++i)
        {
            // The engine goes first in each round because it finds the framebuffer for RawFrame.
            // The count of the last round is the one kept for the check at the end.
            engineDraws = EngineFrame();
            RawFrame();
        }
        const std::vector<uint8_t> engine = Pixels(true);
        // This local hides the member of the same name within the function; DrawRaw still uses the
        // member.
        const std::vector<uint8_t> raw = Pixels(false);
        const size_t differ = BenchDifferingPixels(engine, raw, 2);
        // Counts pixels with full red and a green within 2 of 128; blue and alpha are not looked
        // at. The full grid would give 25,000, and the test below asks for at least 22,500.
        // Without it two equally empty frames would pass as the same.
        size_t covered = 0;
        for (size_t p = 0; p + 3 < engine.size(); p += 4)
            covered += engine[p] == 255 && engine[p + 1] >= 126 && engine[p + 1] <= 130 ? 1 : 0;
        std::fprintf(stderr,
                     "bench_canvas: an overlay frame makes %llu draws (the plain frame %zu); %zu pixels "
                     "covered, %zu differ\n",
                     static_cast<unsigned long long>(engineDraws), runs.size(), covered, differ);
        // Each quad covers 5 x 5 pixels.
        if (covered < size_t(kImages) * kQuad * kQuad * 9 / 10)
            return Fail("the overlay frame does not draw the quads");
        if (differ != 0)
            return Fail("the overlay frame and the plain frame differ");
        // Equal counts make the comparison fair: the raw side issues one draw per run, so the
        // engine must not need more or fewer.
        return engineDraws == runs.size() || Fail("the overlay frame makes other draws than its sub-batches");
    }
};

// Made on demand by the overlay cases, so the rebuild cases can run without a graphics device. On
// null the callers return without timing anything.
OverlayFixture* Overlays(benchmark::State& state)
{
    return LazyBenchmarkFixture<OverlayFixture>(
        state, "the OpenGL ES device or the overlay canvas could not be made");
}

void BM_Overlay1000_Engine(benchmark::State& state)
{
    OverlayFixture* f = Overlays(state);
    if (f == nullptr)
        return;
    // Holds the count of the last iteration, which is reported once after the loop.
    uint64_t draws = 0;
    for (auto _ : state)
        draws = f->EngineFrame();
    state.counters["draws_per_frame"] = double(draws);
    state.SetItemsProcessed(state.iterations() * kImages);
}

void BM_Overlay1000_RawGLES(benchmark::State& state)
{
    OverlayFixture* f = Overlays(state);
    if (f == nullptr)
        return;
    for (auto _ : state)
        f->RawFrame();
    state.counters["draws_per_frame"] = double(f->runs.size());
    state.SetItemsProcessed(state.iterations() * kImages);
}
} // namespace

BENCHMARK(BM_Rebuild1000_Engine)->Name("BM_Rebuild1000/Engine");
BENCHMARK(BM_Rebuild1000_StableSortMerge)->Name("BM_Rebuild1000/StableSortMerge");
BENCHMARK(BM_Overlay1000_Engine)->Name("BM_Overlay1000/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Overlay1000_RawGLES)->Name("BM_Overlay1000/RawGLES")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    const int result = RunSelectedBenchmarks(argc, argv);
    // The device goes with its texture records before the exit.
    if (OverlayFixture* overlays = OverlayFixture::s_Made)
    {
        // Both global pointers are cleared before the device is deleted, so later code cannot
        // reach it through them. If no overlay case got as far as a device, s_Made is null and
        // this block is skipped.
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        overlays->device.reset();
    }
    return result;
}
