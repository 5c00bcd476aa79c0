// The built-in "Vuforia" device's glue over a stand-in plug-in answering from arbitrary bytes: its
// presence, eye size (zero and negative included), field-of-view angles (NaN and infinities
// included), distortion grid, eye poses, projection and culling answers, and the distortion meshes
// (any index count and index values) through the block fill and ten frames of node updates,
// device-info refreshes, projections, culling and mesh refreshes and reads, then event 16. Nothing
// may crash or leak; the mesh read writes only within the engine's buffers (sized exactly, so the
// address checker sees any write past them) and leaves the indices past the plug-in's whole groups
// untouched; after event 16 no context remains and every entry answers 0.
//
// Layout: a header of PRESENT(u8) PROJECTION(i32) CULLING(i32), then frames (at most 10) of
// WIDTH(i32) HEIGHT(i32) ANGLES(2 f32) COLUMNS(u8) ROWS(u8) EYE(i32) AVAILABLE(u8) INDICES(u8), 14
// pose floats and INDICES 16-bit indices; bytes past the input read as zero.
//
// Seeds are made by our own writer: with VR_BUILTIN_DEVICES_SEED_DIR set, the target writes them
// into that folder and exits (the checked-in corpus is Fuzz/corpus/fuzz_vr_builtin_devices).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "PlatformDependent/Linux/Foundation/NSClassRegistry.h"
#include "PlatformDependent/iPhonePlayer/VRIntegration/VRIntegration.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/VR/BuiltinDevices/VuforiaDevice.h"
#include "Runtime/VR/VRInput.h"

namespace
{
struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t U8() { return at < size ? data[at++] : (at++, 0); }
    uint32_t U32()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= uint32_t(U8()) << (8 * i);
        return value;
    }
    int32_t I32() { return int32_t(U32()); }
    float F32()
    {
        const uint32_t bits = U32();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    bool Done() const { return at >= size; }
};

struct Answers
{
    bool present = false;
    int32_t projection = 0;
    int32_t culling = 0;
    int32_t size[2] = {};
    float angles[2] = {};
    int32_t grid[2] = {};
    int32_t available = 0;
    float poses[14] = {};
    // Both meshes share the frame's arrays, sized to the grid the plug-in reported last.
    std::vector<float> positions;
    std::vector<float> uvs;
    std::vector<uint16_t> indices;
};
Answers g_Answers;

bool Present() { return g_Answers.present; }
void Nothing() {}
int32_t Available() { return g_Answers.available; }
void Angles(float* out) { std::memcpy(out, g_Answers.angles, sizeof(g_Answers.angles)); }
void Size(int32_t* out) { std::memcpy(out, g_Answers.size, sizeof(g_Answers.size)); }
void Grid(int32_t* columns, int32_t* rows)
{
    *columns = g_Answers.grid[0];
    *rows = g_Answers.grid[1];
}
void FillMeshes(VuforiaDistortionMesh* left, VuforiaDistortionMesh* right)
{
    for (VuforiaDistortionMesh* mesh : {left, right})
    {
        mesh->positions = g_Answers.positions.data();
        mesh->uvs = g_Answers.uvs.data();
        mesh->indices = g_Answers.indices.data();
        mesh->indexCount = int32_t(g_Answers.indices.size());
    }
}
void Poses(float* lp, float* lr, float* rp, float* rr)
{
    std::memcpy(lp, g_Answers.poses, 12);
    std::memcpy(lr, g_Answers.poses + 3, 16);
    std::memcpy(rp, g_Answers.poses + 7, 12);
    std::memcpy(rr, g_Answers.poses + 10, 16);
}
int32_t Projection(int32_t, float* matrix)
{
    std::fill(matrix, matrix + 16, g_Answers.poses[0]);
    return g_Answers.projection;
}
int32_t Culling(float* projection, float* adjustment)
{
    std::fill(projection, projection + 16, g_Answers.poses[1]);
    std::fill(adjustment, adjustment + 16, g_Answers.poses[2]);
    return g_Answers.culling;
}
void Refreshed(int32_t) {}

// The integration class the glue finds by name, filling the table with the stand-in's entries.
class Integration final : public NSRegisteredClass
{
public:
    bool RespondsToSelector(const std::string& selector) const override { return selector == "loadPlugin:withName:"; }
    NSBoxedValue Perform(const std::string&, const NSBoxedValue* arguments, int count) override
    {
        FuzzRequire(count == 2 && arguments[0].pointer != nullptr);
        *static_cast<VuforiaPluginTable*>(const_cast<void*>(arguments[0].pointer)) =
            VuforiaPluginTable{&Present, &Nothing,    &Nothing, &Available,  &Nothing, &Angles,   &Size,
                               &Grid,    &FillMeshes, &Poses,   &Projection, &Culling, &Refreshed};
        return NSBoxedValue::Bool(true);
    }
};
Integration g_Integration;

void Run(const uint8_t* data, size_t size)
{
    Reader in{data, size};
    g_Answers = Answers{};
    g_Answers.present = in.U8() & 1;
    g_Answers.projection = in.I32();
    g_Answers.culling = in.I32();
    NSRegisterClass(kVuforiaIntegrationClass, &g_Integration);
    VRDeviceBlock block;
    std::memset(&block, 0, sizeof(block));
    FuzzRequire(FillVuforiaDeviceBlock(&block) == 1);
    FuzzRequire(IsVuforiaPresent() == g_Answers.present);
    for (int frame = 0; frame < 10 && !in.Done(); ++frame)
    {
        g_Answers.size[0] = in.I32();
        g_Answers.size[1] = in.I32();
        g_Answers.angles[0] = in.F32();
        g_Answers.angles[1] = in.F32();
        const int32_t columns = in.U8() % 34;
        const int32_t rows = in.U8() % 34;
        const int32_t eye = in.I32();
        g_Answers.available = in.U8() & 1 ? 1 : int32_t(in.U8());
        // The plug-in's meshes (and the grid it reports) change only when it offers new ones, so the
        // meshes the glue holds always cover the grid.
        if (g_Answers.available == 1 || frame == 0)
        {
            g_Answers.grid[0] = columns;
            g_Answers.grid[1] = rows;
        }
        const size_t indexCount = in.U8();
        for (float& pose : g_Answers.poses)
            pose = in.F32();
        const size_t vertices = size_t(g_Answers.grid[0]) * size_t(g_Answers.grid[1]);

        VRNodeState nodes[kVRNodeRecordCount];
        block.queryNodes(nodes, kVRNodeRecordCount);
        FuzzRequire(nodes[2].rotation[3] == 1.0f && nodes[0].kind == 0 && nodes[1].kind == 1);

        const float aspectBefore = block.aspectRatio;
        block.refresh(&block);
        if (g_Answers.size[0] > 0 && g_Answers.size[1] > 0)
            FuzzRequire(block.eyeTextures.eyeWidth == g_Answers.size[0] && std::isfinite(block.aspectRatio));
        else
            FuzzRequire(std::memcmp(&aspectBefore, &block.aspectRatio, sizeof aspectBefore) == 0);

        float matrix[16];
        std::fill(matrix, matrix + 16, -3.0f);
        const int32_t projected = block.eyeProjection(eye, 0.1f, 10.0f, matrix);
        FuzzRequire((eye == 0 || eye == 1) ? projected == g_Answers.projection : projected == 0);
        if (projected != 1)
            FuzzRequire(matrix[0] == -3.0f && matrix[15] == -3.0f);
        float view[16] = {}, cullProjection[16] = {};
        FuzzRequire(block.cullingMatrices(view, cullProjection) == (g_Answers.culling == 1 ? 1 : 0));

        std::vector<uint16_t> offered(indexCount);
        for (uint16_t& index : offered)
            index = uint16_t(in.U8() | (in.U8() << 8));
        if (g_Answers.available == 1)
        {
            // New meshes covering the grid reported now.
            g_Answers.positions.assign(vertices * 3, 0.0f);
            g_Answers.uvs.assign(vertices * 2, 0.0f);
            for (size_t k = 0; k < vertices; ++k)
                g_Answers.positions[3 * k] = g_Answers.poses[k % 14];
            g_Answers.indices = offered;
        }
        const int32_t changed = block.distortionMeshChanged(-1);
        FuzzRequire(changed == (g_Answers.available == 1 ? 1 : 0));

        const int32_t gridColumns = block.distortionColumns;
        const int32_t gridRows = block.distortionRows;
        FuzzRequire(gridColumns == g_Answers.grid[0] && gridRows == g_Answers.grid[1]);
        if (gridColumns < 2 || gridRows < 2)
            continue;
        const size_t capacity = size_t(gridColumns - 1) * size_t(gridRows - 1) * 6;
        std::vector<float> positions(vertices * 2), uvs(vertices * 2);
        std::vector<uint16_t> indices(capacity, 0xabcd);
        block.distortionMesh(eye, gridColumns, gridRows, positions.data(), uvs.data(), indices.data());
        if (changed == 1)
        {
            const size_t whole = g_Answers.indices.size() / 6 * 6;
            for (size_t i = 0; i < capacity; ++i)
                FuzzRequire(indices[i] == (i < whole ? g_Answers.indices[i] : 0xabcd));
        }
    }
    block.onEvent(16, 0);
    FuzzRequire(!HasVuforiaContext() && !IsVuforiaPresent());
    float matrix[16] = {};
    FuzzRequire(block.eyeProjection(0, 0.1f, 10.0f, matrix) == 0 && block.distortionMeshChanged(-1) == 0);
    NSRegisterClass(kVuforiaIntegrationClass, nullptr);
    g_Answers = Answers{};
}
void Put(std::vector<uint8_t>& out, const void* value, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(value);
    out.insert(out.end(), bytes, bytes + size);
}

struct SeedFrame
{
    int32_t width, height;
    float angles[2];
    uint8_t columns, rows;
    int32_t eye;
    uint8_t available;
    std::vector<uint16_t> indices;
};

std::vector<uint8_t> Seed(uint8_t present, int32_t projection, int32_t culling, const std::vector<SeedFrame>& frames)
{
    std::vector<uint8_t> out;
    Put(out, &present, 1);
    Put(out, &projection, 4);
    Put(out, &culling, 4);
    for (const SeedFrame& frame : frames)
    {
        Put(out, &frame.width, 4);
        Put(out, &frame.height, 4);
        Put(out, frame.angles, 8);
        Put(out, &frame.columns, 1);
        Put(out, &frame.rows, 1);
        Put(out, &frame.eye, 4);
        Put(out, &frame.available, 1);
        const uint8_t count = uint8_t(frame.indices.size());
        Put(out, &count, 1);
        const float poses[14] = {-0.03f, 0.0f, 0.0f, 0, 0, 0, 1, 0.03f, 0.0f, 0.0f, 0, 0, 0, 1};
        Put(out, poses, sizeof poses);
        for (uint16_t index : frame.indices)
            Put(out, &index, 2);
    }
    return out;
}

void WriteSeeds(const char* folder)
{
    const std::vector<uint16_t> twelve = {0, 1, 3, 3, 1, 4, 1, 2, 4, 4, 2, 5};
    // A 3 x 2 grid at 1200 x 600, then the same frame with nothing new.
    FuzzWriteSeedBytes(folder, 0,
                       Seed(1, 1, 1,
                            {{1200, 600, {0.5f, 0.3f}, 3, 2, 0, 1, twelve},
                             {1200, 600, {0.5f, 0.3f}, 3, 2, 1, 0, {}}}));
    // Five indices (no whole group), eye 2, a projection answer of 3 and no culling.
    FuzzWriteSeedBytes(folder, 1, Seed(0, 3, 0, {{1024, 1024, {0.7f, 0.7f}, 3, 2, 2, 1, {0, 1, 3, 3, 1}}}));
    // An empty eye size and more indices than a 2 x 2 grid has room for.
    FuzzWriteSeedBytes(folder, 2,
                       Seed(1, 1, 2, {{0, 0, {0.5f, 0.5f}, 2, 2, 0, 1, twelve}, {-4, 9, {0.1f, 0.1f}, 2, 2, 1, 1, twelve}}));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetConsoleHook(&FuzzQuietConsole);
    FuzzWriteSeedsIfAsked("VR_BUILTIN_DEVICES_SEED_DIR", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Run(data, size);
    return 0;
}
