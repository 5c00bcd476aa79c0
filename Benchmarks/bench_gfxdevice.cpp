// Graphics device benchmarks.
// ParameterValues: one stage's values buffer, 24 values (8 floats, 12 vectors, 4 matrices) and 4
// textures, half of them from each of two sheets: WriteParameterValues (Engine) against a
// hand-written loop that copies the same elements to offsets computed once beforehand (FlatCopy).
// Both write the same bytes (checked before timing).
// DrawMatrices: a camera's view and projection set once, then per draw the world matrix set and the
// world-view product read: the device base (Engine) against the same products with glm (Glm).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <random>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GpuParameterLayout.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Parameters and sheets shared by both ParameterValues rows. Each value and texture is set in just
// one sheet, even indices in first and odd ones in second, so half the lookups miss in first and
// go on to second. flatValues keeps raw pointers into the sheets' storage, so the sheets must not
// change, and the fixture must not be copied or moved, once it is built.
struct ParameterFixture
{
    GpuParameterLayout layout;
    ShaderPropertySheet first;
    ShaderPropertySheet second;

    // What the flat copy needs: per value its header, source and size; per texture its record.
    struct FlatValue
    {
        uint32_t header;
        const uint8_t* source;
        uint32_t bytes;
    };
    std::vector<FlatValue> flatValues;
    std::vector<GfxTextureParam> flatTextures;
    size_t totalBytes = 0;

    ParameterFixture()
    {
        // Names are turned into ids below, so the registry has to exist first. The guard leaves a
        // registry that is already there alone.
        if (!IsPropertyNameRegistryCreated())
            CreatePropertyNameRegistry();
        char name[32];
        // Offsets step by the value's own size, so the ranges never overlap: floats end at 32,
        // vectors run from 128 to 320, matrices from 1280 to 1536.
        for (int i = 0; i < 24; ++i)
        {
            std::snprintf(name, sizeof(name), "_Value%d", i);
            if (i < 8)
                AddValueParameter(layout, name, i * 4, 0, 0, 1, -1, -1, nullptr);
            else if (i < 20)
                AddValueParameter(layout, name, i * 16, 0, 0, 4, -1, -1, nullptr);
            else
                AddMatrixParameterDefault(layout, name, i * 64, 0, 0, 4, 4, -1, -1, nullptr);
            ShaderPropertySheet& sheet = i % 2 == 0 ? first : second;
            // The sheet entry and the layout entry come from the same string, which is what lets a
            // lookup by nameId find the value.
            const int32_t id = FastPropertyNameFromString(name);
            if (i < 8)
                sheet.SetFloat(id, float(i));
            else if (i < 20)
                sheet.SetVector(id, float(i), 1, 2, 3);
            else
            {
                float m[1][16];
                for (int k = 0; k < 16; ++k)
                    m[0][k] = float(i + k);
                sheet.SetMatrices(id, m, 1);
            }
        }
        for (int t = 0; t < 4; ++t)
        {
            std::snprintf(name, sizeof(name), "_Tex%d", t);
            AddTextureParameter(layout, name, t, -1, false, 1, nullptr);
            (t % 2 == 0 ? first : second).SetTexture(FastPropertyNameFromString(name), 11 + t, 2);
        }
        FinishParameterLayout(layout);

        // Runs after FinishParameterLayout and walks the finished layout, so the flat list takes
        // whatever order and indices the layout has then.
        for (size_t i = 0; i < layout.values.size(); ++i)
        {
            const ValueParameter& p = layout.values[i];
            // The matrix flag is tested first, because columnCount alone would only tell a float
            // from a vector.
            const ShaderPropertyKind kind = p.flags & kValueParameterMatrix ? ShaderPropertyKind::Matrix
                                            : p.columnCount == 1            ? ShaderPropertyKind::Float
                                                                            : ShaderPropertyKind::Vector;
            // first is asked before second, the order the ParameterLookup uses too. One of them
            // holds each value, so lanes is not null after the second try.
            const uint32_t* lanes = first.GetValue(p.nameId, kind, nullptr, nullptr);
            if (lanes == nullptr)
                lanes = second.GetValue(p.nameId, kind, nullptr, nullptr);
            // The header has 1 in its upper half and the value's index in the lower: index 5 gives
            // 0x00010005. A lane is four bytes, so a vector of four lanes copies 16.
            flatValues.push_back({(1u << 16) | uint32_t(i), reinterpret_cast<const uint8_t*>(lanes),
                                  uint32_t(kShaderPropertyLanes[int(kind)] * 4)});
        }
        for (const TextureParameter& p : layout.textures)
        {
            // As with the values, each texture was set in one of the two sheets, so t can be read
            // without a null test.
            const ShaderPropertyTexture* t = first.GetTexture(p.nameId);
            if (t == nullptr)
                t = second.GetTexture(p.nameId);
            GfxTextureParam record;
            record.index = p.index;
            record.samplerIndex = p.samplerIndex;
            record.textureID = t->textureID;
            flatTextures.push_back(record);
        }
    }
};

// Built on first use and then kept at one address, which keeps the pointers in flatValues valid
// for both rows.
ParameterFixture& Fixture()
{
    static ParameterFixture fixture;
    return fixture;
}

// Writes each value as a header word and its lanes, then an end word, the texture count, the
// texture records and two closing words. With 1, 4 and 16 lanes the values take 8 * 8 + 12 * 20 +
// 4 * 68 = 576 bytes.
void FlatCopy(const ParameterFixture& f, GpuValuesBuffer& buffer)
{
    // valuesSize serves as an upper bound: there are no bounds tests below, so it must cover
    // everything written. The last line shrinks the buffer to the bytes really used.
    buffer.resize_uninitialized(size_t(f.layout.valuesSize));
    uint8_t* out = buffer.data();
    for (const ParameterFixture::FlatValue& v : f.flatValues)
    {
        std::memcpy(out, &v.header, 4);
        std::memcpy(out + 4, v.source, v.bytes);
        out += 4 + v.bytes;
    }
    // The value headers are all at least 0x10000, so the end word 0xFFFF cannot be mistaken for
    // one.
    const uint32_t end = 0xFFFF, count = uint32_t(f.flatTextures.size()), none = 0xFFFFFFFFu, zero = 0;
    std::memcpy(out, &end, 4);
    std::memcpy(out + 4, &count, 4);
    out += 8;
    std::memcpy(out, f.flatTextures.data(), f.flatTextures.size() * sizeof(GfxTextureParam));
    out += f.flatTextures.size() * sizeof(GfxTextureParam);
    std::memcpy(out, &none, 4);
    std::memcpy(out + 4, &zero, 4);
    out += 8;
    buffer.resize_uninitialized(size_t(out - buffer.data()));
}

// Called before the timed loops. The benchmark library may run a row's function several times, and
// the flag limits the comparison to once per process. A mismatch aborts, since times for different
// output could not be compared.
void CheckSameBytes()
{
    static bool checked = false;
    if (checked)
        return;
    checked = true;
    ParameterFixture& f = Fixture();
    GpuValuesBuffer engine(kMemShader), flat(kMemShader);
    WriteParameterValues(f.layout, ParameterLookup{&f.first, &f.second, nullptr, 0}, engine, nullptr);
    FlatCopy(f, flat);
    // Sizes are compared first, so memcmp never reads past the shorter buffer.
    if (engine.size() != flat.size() || std::memcmp(engine.data(), flat.data(), engine.size()) != 0)
    {
        std::fprintf(stderr, "bench_gfxdevice: the two writers disagree (%zu and %zu bytes)\n", engine.size(),
                     flat.size());
        std::abort();
    }
}

void BM_ParameterValues_Engine(benchmark::State& state)
{
    CheckSameBytes();
    ParameterFixture& f = Fixture();
    const ParameterLookup lookup{&f.first, &f.second, nullptr, 0};
    GpuValuesBuffer buffer(kMemShader);
    // Reserved outside the loop so that growing the buffer is not part of the measured work.
    buffer.reserve(4096);
    for (auto _ : state)
    {
        buffer.resize_uninitialized(0);
        WriteParameterValues(f.layout, lookup, buffer, nullptr);
        // The pointer escapes and memory is clobbered, so the compiler has to carry out the writes
        // in every pass.
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ParameterValues_FlatCopy(benchmark::State& state)
{
    CheckSameBytes();
    ParameterFixture& f = Fixture();
    GpuValuesBuffer buffer(kMemShader);
    buffer.reserve(4096);
    for (auto _ : state)
    {
        // FlatCopy sets the size itself; this reset keeps the loop's steps equal to the Engine
        // row's.
        buffer.resize_uninitialized(0);
        FlatCopy(f, buffer);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

constexpr int kDraws = 256;

// The fixed seed gives both rows the same matrices. Elements 0 to 11 are identity plus noise of up
// to 0.2, elements 12 to 14 are a translation within 10 units, and element 15 stays 1.
std::vector<Matrix4x4f> MakeWorlds()
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> any(-1.0f, 1.0f);
    std::vector<Matrix4x4f> worlds(kDraws);
    for (Matrix4x4f& m : worlds)
    {
        Matrix4x4fSetIdentity(m);
        for (int i = 0; i < 12; ++i)
            m[i] += 0.2f * any(random);
        m[12] = 10 * any(random);
        m[13] = 10 * any(random);
        m[14] = 10 * any(random);
    }
    return worlds;
}

Matrix4x4f Camera(float z)
{
    Matrix4x4f m;
    Matrix4x4fSetIdentity(m);
    // Storage is column by column, so element 14 is column 3, row 2: the z translation, the same
    // place as view[3][2] in the glm row.
    m[14] = z;
    return m;
}

void BM_DrawMatrices_Engine(benchmark::State& state)
{
    const std::vector<Matrix4x4f> worlds = MakeWorlds();
    GfxDeviceNull null;
    GfxDevice& device = null;
    const Matrix4x4f view = Camera(-5.0f);
    Matrix4x4f projection = Camera(0.0f);
    // With elements 11 and 15 set this way, w becomes -z: a point at z = -5 gets w = 5.
    projection[11] = -1.0f;
    projection[15] = 0.0f;
    std::vector<Matrix4x4f> out(kDraws);
    for (auto _ : state)
    {
        // Set once per pass, so their cost is spread over the 256 draws that are counted as items.
        device.SetViewMatrix(view);
        device.SetProjectionMatrix(projection);
        for (int i = 0; i < kDraws; ++i)
        {
            device.SetWorldMatrix(worlds[i]);
            out[i] = device.GetWorldViewMatrix();
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}

void BM_DrawMatrices_Glm(benchmark::State& state)
{
    const std::vector<Matrix4x4f> engineWorlds = MakeWorlds();
    std::vector<glm::mat4> worlds(kDraws);
    // Relies on both types being 16 floats in the same column order, 64 bytes each.
    std::memcpy(static_cast<void*>(worlds.data()), engineWorlds.data(), sizeof(glm::mat4) * kDraws);
    glm::mat4 view(1.0f);
    view[3][2] = -5.0f;
    glm::mat4 projection(1.0f);
    projection[2][3] = -1.0f;
    projection[3][3] = 0.0f;
    // The device's own conversion of the projection to 0..w depth.
    glm::mat4 depthFix(1.0f);
    // New z is 0.5 * z + 0.5 * w, so z = -w becomes 0 and z = w stays w.
    depthFix[2][2] = 0.5f;
    depthFix[3][2] = 0.5f;
    std::vector<glm::mat4> out(kDraws);
    for (auto _ : state)
    {
        glm::mat4 v = view;
        // Makes v opaque to the compiler, which could otherwise compute the inverse and the
        // products once, ahead of the loop.
        benchmark::DoNotOptimize(v);
        // The draws below never read the inverse or the view-projection. They are computed and
        // kept alive so that per-camera work stays in the timing. affineInverse is valid here
        // because the view's last row is 0, 0, 0, 1.
        const glm::mat4 inverseView = glm::affineInverse(v);
        const glm::mat4 deviceProjection = depthFix * projection;
        const glm::mat4 viewProjection = deviceProjection * v;
        benchmark::DoNotOptimize(inverseView);
        benchmark::DoNotOptimize(viewProjection);
        for (int i = 0; i < kDraws; ++i)
        {
            // The world is stored, as the device stores it, then the product is read.
            glm::mat4 w = worlds[i];
            benchmark::DoNotOptimize(w);
            out[i] = v * w;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
} // namespace

BENCHMARK(BM_ParameterValues_Engine)->Name("BM_ParameterValues/Engine");
BENCHMARK(BM_ParameterValues_FlatCopy)->Name("BM_ParameterValues/FlatCopy");
BENCHMARK(BM_DrawMatrices_Engine)->Name("BM_DrawMatrices/Engine");
BENCHMARK(BM_DrawMatrices_Glm)->Name("BM_DrawMatrices/Glm");

BENCHMARK_MAIN();
