// Parameter layouts and the values buffer: the stable sort and counts, built-in matrices, golden
// bytes of a layout with values from both sheets, a built-in, a default, a short array, textures,
// buffers and stage bindings with the patch records, the places kept per layout and sheet layouts
// (against the look-ups by name, through changes of the sheets), the from-sheet variant, and the
// block readers.
#include "Runtime/GfxDevice/GpuParameterLayout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Tests/LogCapture.h"

namespace
{
// Sets up the name registry that the IDs need, but no graphics device: a test that wants built-in
// values calls InitializeGfxDevice itself. Without one, built-in parameters fall back to their
// defaults.
class LayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!IsPropertyNameRegistryCreated())
        {
            ASSERT_TRUE(CreatePropertyNameRegistry());
            createdRegistry = true;
        }
    }
    void TearDown() override
    {
        // Runs whether or not the test created a device, as destroying none is harmless.
        DestroyGfxDevice();
        if (createdRegistry)
            DestroyPropertyNameRegistry();
    }
    static int32_t Id(const char* name) { return FastPropertyNameFromString(name); }
    // Set when this fixture made the registry. One that was already there belongs to someone else
    // and is left alone in TearDown.
    bool createdRegistry = false;
};

// Gives the bit pattern of a float, so written values are compared as exact words: F(1) is
// 0x3F800000. The copy through memcpy avoids reading a float through a pointer to another type.
uint32_t F(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Bytes beyond the last whole word are dropped: 277 bytes would give 69 words and lose one byte.
// Callers therefore pass a buffer whose data starts and ends on a word.
std::vector<uint32_t> Words(const GpuValuesBuffer& buffer)
{
    std::vector<uint32_t> words(buffer.size() / 4);
    std::memcpy(words.data(), buffer.data(), words.size() * 4);
    return words;
}

// Stands in for the device that the block readers are handed and notes what they pass on. It need
// not be the current device. The starting values stay as they are when a reader refuses its block.
class TextureProbe final : public GfxDeviceNull
{
public:
    void SetTextures(int stage, int count, const GfxTextureParam* textures) override
    {
        lastStage = stage;
        // Copies the records, so the test can look at them after the call without relying on the
        // caller's array.
        seen.assign(textures, textures + count);
    }
    void SetShaderStageBindings(int stage, int count, const uint32_t (*bindings)[2]) override
    {
        lastStage = stage;
        bindingCount = count;
        // Keeps the second word of the first pair; with a count of 0 there is no pair to read.
        firstBinding = count > 0 ? bindings[0][1] : 0;
    }
    int lastStage = -1;
    std::vector<GfxTextureParam> seen;
    int bindingCount = 0;
    uint32_t firstBinding = 0;
};

// Values of every source for the sheets to fill: scalar f1, vectors v2, vb (the device's built-in
// vector 74) and vd, the array of three arr and matrix m, in that order after the sort.
void AddValuesOfEverySource(GpuParameterLayout& layout)
{
    // In these calls the number after the name is the parameter's index, then comes the array
    // size, and the two values of -1 mean no constant buffer and no struct.
    AddValueParameter(layout, "f1", 0, 0, 0, 1, -1, -1, nullptr);
    AddValueParameter(layout, "v2", 1, 0, 0, 4, -1, -1, nullptr);
    AddValueParameter(layout, "vb", 2, 0, 0, 4, -1, -1, nullptr);
    // Replaces the ID of the name "vb" by one that marks slot 74 of the built-in vectors, so the
    // value comes from the device and not from a sheet. AddValueParameter has just appended the
    // entry, which is why back() is the right one.
    layout.values.back().nameId = int32_t(kFastPropertyNameBuiltinVector | 74u);
    AddValueParameter(layout, "vd", 3, 0, 0, 4, -1, -1, nullptr);
    AddValueParameter(layout, "arr", 4, 3, 0, 4, -1, -1, nullptr);
    AddMatrixParameterDefault(layout, "m", 5, 0, 0, 4, 4, -1, -1, nullptr);
}

// What the writer gives through the look-ups by name alone: the layout without its key keeps no
// places.
std::vector<uint32_t> WordsByName(const GpuParameterLayout& layout, const ParameterLookup& lookup)
{
    // A copy, so clearing the key leaves the caller's layout with its own key and its kept places.
    GpuParameterLayout unkept = layout;
    unkept.resolveKey = 0;
    GpuValuesBuffer buffer(kMemShader);
    WriteParameterValues(unkept, lookup, buffer, nullptr);
    return Words(buffer);
}

// Writes with the layout's own key. A first call may look the names up and keep their places, and
// a second call with the same sheets can then use them, so tests call this twice to cover both
// ways.
std::vector<uint32_t> WrittenWords(const GpuParameterLayout& layout, const ParameterLookup& lookup,
                                   bool* usedDefault = nullptr)
{
    GpuValuesBuffer buffer(kMemShader);
    WriteParameterValues(layout, lookup, buffer, usedDefault);
    return Words(buffer);
}

// Every field of every patch record, in order.
std::vector<int32_t> PatchFields(const ParameterPatchRecorder& r)
{
    std::vector<int32_t> out;
    // The groups are scalars, vectors and matrices, in that order.
    for (int g = 0; g < 3; ++g)
    {
        out.push_back(r.valueTotals[g]);
        for (const ValuePatch& p : r.values[g])
            out.insert(out.end(),
                       {p.bufferOffset, p.nameId, p.sourcePosition, p.availableCount, p.arraySize});
    }
    out.push_back(r.textureCount);
    for (const TexturePatch& p : r.textures)
        out.insert(out.end(), {p.bufferOffset, p.key, p.sourcePosition, p.index, p.samplerIndex});
    out.push_back(r.bufferCount);
    for (const BufferPatch& p : r.buffers)
        out.insert(out.end(), {p.bufferOffset, p.nameId, p.sourcePosition});
    return out;
}
} // namespace

TEST_F(LayoutTest, FinishSortsStablyAndCounts)
{
    GpuParameterLayout layout;
    // Added out of order on purpose. Sorting puts the scalar first, then the vectors by their
    // number of components, then the matrix; a4 and b4 have four each and must keep the order in
    // which they were added.
    AddValueParameter(layout, "a4", 0, 0, 0, 4, -1, -1, nullptr);
    AddValueParameter(layout, "s", 1, 0, 0, 1, -1, -1, nullptr);
    AddMatrixParameterDefault(layout, "m", 2, 0, 0, 4, 4, -1, -1, nullptr);
    AddValueParameter(layout, "v2", 3, 0, 0, 2, -1, -1, nullptr);
    AddValueParameter(layout, "b4", 4, 0, 0, 4, -1, -1, nullptr);
    FinishParameterLayout(layout);
    ASSERT_EQ(layout.values.size(), 5u);
    const int32_t order[] = {Id("s"), Id("v2"), Id("a4"), Id("b4"), Id("m")};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(layout.values[i].nameId, order[i]) << i;
    EXPECT_EQ(layout.scalarCount, 1);
    // v2 counts as a vector and takes as much room as the others: a header word and four
    // components, 20 bytes, although it has just two components.
    EXPECT_EQ(layout.vectorCount, 3);
    EXPECT_EQ(layout.matrixCount, 1);
    // 4 + 8 + 3 × 20 + 68, then the empty texture block, no buffers, the empty stage block, the end.
    EXPECT_EQ(layout.valuesSize, 140 + 4 + 4 + 4);
}

TEST_F(LayoutTest, BuiltinMatricesAndUsedNames)
{
    GpuParameterLayout layout;
    layout.constantBuffers.resize(1);
    // The name ID and size are set by hand to numbers that are easy to find again in the built-in
    // matrix entries below.
    layout.constantBuffers[0].nameId = 77;
    layout.constantBuffers[0].size = 256;
    UsedNameSet used(kMemShader);
    // A matrix with this name goes into builtinMatrices with its index and the name and size of
    // its constant buffer, here 16, 77 and 256, and not into the values of that buffer.
    AddMatrixParameter(layout, "durez_ObjectToWorld", 16, 0, 0, 4, 4, 0, -1, 3, &used);
    AddMatrixParameter(layout, "durez_WorldToObject", 80, 0, 0, 4, 4, -1, -1, 1, &used);
    AddMatrixParameter(layout, "durez_MatrixV", 144, 0, 0, 4, 4, 0, -1, 1, &used);
    AddValueParameter(layout, "zeta", 0, 0, 0, 1, -1, -1, &used);
    AddValueParameter(layout, "alpha", 0, 0, 0, 1, -1, -1, &used);
    // The same name a second time, now in constant buffer 0: it makes a second value, but the set
    // of used names holds its ID once.
    AddValueParameter(layout, "alpha", 4, 0, 0, 1, 0, -1, &used);
    EXPECT_EQ(layout.builtinMatrices[0].index, 16);
    EXPECT_TRUE(layout.builtinMatrices[0].flag);
    EXPECT_EQ(layout.builtinMatrices[0].constantBufferNameId, 77);
    EXPECT_EQ(layout.builtinMatrices[0].constantBufferSize, 256);
    EXPECT_EQ(layout.builtinMatrices[1].index, 80);
    EXPECT_FALSE(layout.builtinMatrices[1].flag);
    EXPECT_EQ(layout.builtinMatrices[2].index, 144);
    // An index of -1 marks a built-in matrix that the layout does not use.
    EXPECT_EQ(layout.builtinMatrices[3].index, -1);
    // Built-in matrices 0 and 1 add no value; 2 adds one to its buffer.
    ASSERT_EQ(layout.constantBuffers[0].values.size(), 2u);
    EXPECT_EQ(layout.constantBuffers[0].values[0].nameId, Id("durez_MatrixV"));
    EXPECT_EQ(layout.values.size(), 2u);
    // The set is walked in ascending order of IDs, which need not follow the names or the order of
    // the calls, so the expected IDs are sorted here as well.
    const std::vector<int32_t> expected = [&]
    {
        // "durez_MatrixV" is the device's built-in matrix 1: built-in names are not recorded.
        std::vector<int32_t> ids = {Id("zeta"), Id("alpha")};
        std::sort(ids.begin(), ids.end());
        return ids;
    }();
    EXPECT_EQ(std::vector<int32_t>(used.begin(), used.end()), expected);

    LogCapture capture;
    // Just constant buffer 0 exists and it has no structs yet, so both calls are refused with a
    // message.
    AddValueParameter(layout, "x", 0, 0, 0, 1, 3, -1, nullptr);
    AddValueParameter(layout, "x", 0, 0, 0, 1, 0, 2, nullptr);
    EXPECT_EQ(capture.Count("constant buffer 3 does not exist"), 1u);
    EXPECT_EQ(capture.Count("struct 2 of constant buffer 0 does not exist"), 1u);
    // Once the struct exists, the same kind of call puts values and matrices alike into its
    // members, in the order added.
    layout.constantBuffers[0].structs.resize(1);
    AddValueParameter(layout, "member", 12, 0, 0, 3, 0, 0, nullptr);
    AddMatrixParameter(layout, "mm", 16, 0, 0, 3, 3, 0, 0, 1, nullptr);
    ASSERT_EQ(layout.constantBuffers[0].structs[0].members.size(), 2u);
    EXPECT_EQ(layout.constantBuffers[0].structs[0].members[1].rowCount, 3);
}

TEST_F(LayoutTest, GoldenBytesFromBothSheetsBuiltinsDefaultsTexturesAndBuffers)
{
    ASSERT_TRUE(InitializeGfxDevice());
    BuiltinShaderParamValues& builtins = GetGfxDevice().GetBuiltinParamValues();
    // Slot 74 is the one that the ID of vb refers to, so these four numbers must turn up behind
    // its header.
    builtins.vectors[74] = Vector4f(9, 8, 7, 6);

    GpuParameterLayout layout;
    AddValuesOfEverySource(layout);
    AddTextureParameter(layout, "tex1", 0, -1, false, 2, nullptr);
    AddTextureParameter(layout, "tex2", 1, 2, true, 1, nullptr);
    AddTextureParameter(layout, "texd", 2, -1, false, 1, nullptr);
    AddBufferParameter(layout, "buf1", 0, nullptr);
    AddBufferParameter(layout, "bufd", 1, nullptr);
    GpuStageBinding binding;
    binding.words[0] = 5;
    binding.words[1] = 6;
    layout.stageBindings.push_back(binding);
    FinishParameterLayout(layout);
    // This is the size reckoned for the layout, not the length written: the writer puts out 276
    // bytes below. Do not use it as the position of the end.
    EXPECT_EQ(layout.valuesSize, 300);

    ShaderPropertySheet first, second;
    first.SetFloat(Id("f1"), 1.5f);
    // Two elements for an array of three: the writer still puts out three, the last one as zeros.
    const float arr[2][4] = {{1, 1, 1, 1}, {2, 2, 2, 2}};
    first.SetVectors(Id("arr"), arr, 2);
    first.SetTexture(Id("tex1"), 21, 2);
    second.SetVector(Id("v2"), 1, 2, 3, 4);
    second.SetVector(Id("f1"), 5, 5, 5, 5); // another kind: not the scalar
    // The layout gives 1 for tex2 and the sheet sets the texture with 4, and the texture is still
    // taken.
    second.SetTexture(Id("tex2"), 22, 4);
    second.SetBuffer(Id("buf1"), 77);

    ParameterPatchRecorder recorder;
    ParameterLookup lookup;
    lookup.firstSheet = &first;
    lookup.secondSheet = &second;
    lookup.patchRecorder = &recorder;
    lookup.patchBase = 1000;
    GpuValuesBuffer buffer(kMemShader);
    buffer.push_back(0xAB); // written after what the buffer already holds
    bool usedDefault = false;
    WriteParameterValues(layout, lookup, buffer, &usedDefault);
    // One byte from before plus 276: 188 for the values with their headers, 4 for the end word, 52
    // for the textures, 20 for the buffers and 12 for the stage bindings.
    ASSERT_EQ(buffer.size(), 277u);
    EXPECT_EQ(buffer[0], 0xAB);
    // Drops the extra byte at the front, so that the words line up and the offsets used below
    // count from 0.
    GpuValuesBuffer written(kMemShader);
    written.assign(buffer.begin() + 1, buffer.end());

    const uint32_t one = F(1), zero = 0;
    // A header has the number of elements in its upper half and the position of the value in its
    // lower half: 0x00030004 is three elements of value 4. A texture record is index, sampler,
    // flag and ID, a buffer record is index and ID, and 0xFFFFFFFF ends the buffers.
    std::vector<uint32_t> expected =
        {
            0x00010000, F(1.5f),                         // f1, first sheet
            0x00010001, F(1),    F(2), F(3),       F(4), // v2, second sheet
            0x00010002, F(9),    F(8), F(7),       F(6), // _Time, built-in
            0x00010003, 0,       0,    0,          0,    // vd, default
            0x00030004, one,     one,  one,        one,  F(2),       F(2), F(2), F(2),
            0,          0,       0,    0, // short array
            0x00010005, 0,       0,    0,          0,    0,          0,    0,    0,
            0,          0,       0,    0,          0,    0,          0,    0, // default matrix: zero
            0xFFFF,     3,       0,    0xFFFFFFFF, 0,    21,                    // texture block
            1,          2,       1,    22,         2,    0xFFFFFFFF, 0,    0,    0,
            77,         1,       0,    0xFFFFFFFF, // buffers
            1,          5,       6,                // stage bindings
        };
    (void)zero;
    EXPECT_EQ(Words(written), expected);
    EXPECT_TRUE(usedDefault);

    // Patch offsets are patchBase plus the position in the buffer handed in (one byte was there).
    ASSERT_EQ(recorder.values[0].size(), 0u);
    // f1 and arr come from the first sheet and leave no record. v2 from the second sheet, the
    // built-in vb and the default vd do, since their values may differ when the patch is applied
    // to another sheet.
    ASSERT_EQ(recorder.values[1].size(), 3u);
    // f1 takes 8 bytes and the header of v2 takes 4, so its components start at byte 12; the
    // offset points at the data and not at the header.
    EXPECT_EQ(recorder.values[1][0].bufferOffset, 1000 + 1 + 12);
    EXPECT_EQ(recorder.values[1][1].bufferOffset, 1000 + 1 + 32);
    EXPECT_EQ(recorder.values[1][1].sourcePosition, 74);
    EXPECT_EQ(recorder.values[1][2].bufferOffset, 1000 + 1 + 52);
    EXPECT_EQ(recorder.valueTotals[1], 3);
    ASSERT_EQ(recorder.values[2].size(), 1u);
    EXPECT_EQ(recorder.values[2][0].bufferOffset, 1000 + 1 + 124);
    ASSERT_EQ(recorder.textures.size(), 1u);
    // The texture block starts at 192; its count word and the record of tex1 take 4 + 16 bytes, so
    // the record of tex2 is at 212. The missing texd gets no record, unlike the missing bufd
    // below.
    EXPECT_EQ(recorder.textures[0].bufferOffset, 1000 + 1 + 212);
    EXPECT_EQ(recorder.textures[0].key, Id("tex2"));
    EXPECT_EQ(recorder.textures[0].samplerIndex, 2);
    ASSERT_EQ(recorder.buffers.size(), 2u);
    EXPECT_EQ(recorder.buffers[0].bufferOffset, 1000 + 1 + 244);
    EXPECT_EQ(recorder.buffers[1].bufferOffset, 1000 + 1 + 252);

    // The same layout writes the same bytes every time.
    GpuValuesBuffer again(kMemShader);
    again.push_back(0xAB);
    // Writes without a recorder and without the default flag: neither may have an effect on the
    // bytes.
    WriteParameterValues(layout, ParameterLookup{&first, &second, nullptr, 0}, again, nullptr);
    EXPECT_EQ(std::memcmp(again.data(), buffer.data(), buffer.size()), 0);

    TextureProbe probe;
    // Reads the count at 192 and returns the position after the block: 192 + 4 + 3 × 16 = 244,
    // where the buffers begin.
    EXPECT_EQ(ApplyTextureBlock(written, 192, probe, 3), 244u);
    ASSERT_EQ(probe.seen.size(), 3u);
    EXPECT_EQ(probe.seen[1].textureID, 22);
    EXPECT_EQ(probe.lastStage, 3);
    // The two buffer records and their end word take 20 bytes after 244, so the stage block starts
    // at 264 and ends at 264 + 4 + 8 = 276.
    EXPECT_EQ(ApplyStageBindingBlock(written, 264, probe, 1), 276u);
    EXPECT_EQ(probe.bindingCount, 1);
    EXPECT_EQ(probe.firstBinding, 6u);
}

TEST_F(LayoutTest, KeptPlacesFollowValueAndLayoutChangesOfTheSheets)
{
    GpuParameterLayout layout;
    AddValueParameter(layout, "kf", 0, 0, 0, 1, -1, -1, nullptr);
    AddValueParameter(layout, "kv", 1, 0, 0, 4, -1, -1, nullptr);
    AddMatrixParameterDefault(layout, "km", 2, 0, 0, 4, 4, -1, -1, nullptr);
    AddTextureParameter(layout, "kt", 0, -1, false, 1, nullptr);
    FinishParameterLayout(layout);
    ASSERT_NE(layout.resolveKey, 0u);

    // One storage, so the sheet made anew in it has the address of the one before.
    std::optional<ShaderPropertySheet> first(std::in_place);
    ShaderPropertySheet second;
    float matrix[1][16] = {};
    matrix[0][0] = 7;
    first->SetFloat(Id("kf"), 1.0f);
    second.SetVector(Id("kv"), 1, 2, 3, 4);
    second.SetMatrices(Id("km"), matrix, 1);
    second.SetTexture(Id("kt"), 31, 2);

    // The words of kf, kv's x, km's first element and the texture's ID.
    struct Step
    {
        const char* what;
        std::function<void()> change;
        float f, vx, m0;
        uint32_t texture;
    };
    const Step steps[] = {
        {"the first draw", [] {}, 1, 1, 7, 31},
        {"values changed in place",
         [&]
         {
             first->SetFloat(Id("kf"), 2.0f);
             second.SetVector(Id("kv"), 5, 5, 5, 5);
             second.SetTexture(Id("kt"), 32, 2);
         },
         2, 5, 7, 32},
        {"an addition to the first sheet hides the second's", [&] { first->SetVector(Id("kv"), 9, 9, 9, 9); },
         2, 9, 7, 32},
        {"the first sheet refilled in another order",
         [&]
         {
             // Now km is set before kf and kv is gone, so entries move within the same sheet. kv
             // falls back to the 5 of the second sheet, and the 11 of the first hides the 7 of the
             // second.
             first->Clear(true);
             matrix[0][0] = 11;
             first->SetMatrices(Id("km"), matrix, 1);
             first->SetFloat(Id("kf"), 3.0f);
         },
         3, 5, 11, 32},
        {"a new first sheet at the same address",
         [&]
         {
             // Kept places that went by the address of the sheet alone would be stale here: kv now
             // comes first and kf second. km is 7 again, since the second sheet holds its own copy
             // of the matrix and did not follow the change to 11.
             first.reset();
             first.emplace();
             first->SetVector(Id("kv"), 4, 4, 4, 4);
             first->SetFloat(Id("kf"), 6.0f);
         },
         6, 4, 7, 32},
        {"the second sheet emptied", [&] { second.Clear(); }, 6, 4, 0, 0},
    };
    for (const Step& step : steps)
    {
        step.change();
        // Built inside the loop, because a step may have replaced the sheet that first holds.
        const ParameterLookup lookup{&*first, &second, nullptr, 0};
        // The look-ups by name are checked against the numbers of the step first, and then serve
        // as the reference for the writes with kept places.
        const std::vector<uint32_t> byName = WordsByName(layout, lookup);
        ASSERT_EQ(byName.size(), 32u) << step.what;
        // A header precedes each value: kf is word 1, kv starts at 3 and km at 8. After the end
        // word at 24 and the texture count at 25, the four words of the texture record end with
        // its ID at 29.
        EXPECT_EQ(byName[1], F(step.f)) << step.what;
        EXPECT_EQ(byName[3], F(step.vx)) << step.what;
        EXPECT_EQ(byName[8], F(step.m0)) << step.what;
        EXPECT_EQ(byName[29], step.texture) << step.what;
        // The draw after the change and the one after it (from the places kept) write the same.
        EXPECT_EQ(WrittenWords(layout, lookup), byName) << step.what;
        EXPECT_EQ(WrittenWords(layout, lookup), byName) << step.what << ", again";
    }
}

TEST_F(LayoutTest, KeptPlacesWriteTheBytesAndPatchesOfTheLookUps)
{
    ASSERT_TRUE(InitializeGfxDevice());
    BuiltinShaderParamValues& builtins = GetGfxDevice().GetBuiltinParamValues();
    builtins.vectors[74] = Vector4f(9, 8, 7, 6);
    // Built like the ID of the vector, from the mark for built-in textures and the slot, here 1;
    // it replaces the name "ptb" below.
    const int32_t builtinTexture = int32_t(kFastPropertyNameBuiltinTexture | 1u);
    builtins.textures[1].textureID = 44;

    GpuParameterLayout layout;
    AddValuesOfEverySource(layout);
    // Buffer 0 is of the instancing kind and contributes just its end word, while pcb in buffer 1
    // is written in full, so the kept places have to cover constant buffers too.
    layout.constantBuffers.resize(2);
    layout.constantBuffers[0].kind = kConstantBufferInstancing;
    AddValueParameter(layout, "pcb", 0, 0, 0, 4, 1, -1, nullptr);
    AddTextureParameter(layout, "pt1", 0, -1, false, 1, nullptr);
    AddTextureParameter(layout, "pt2", 1, 3, true, 1, nullptr);
    AddTextureParameter(layout, "ptb", 2, -1, false, 1, nullptr);
    layout.textures.back().nameId = builtinTexture;
    AddTextureParameter(layout, "ptd", 3, -1, false, 1, nullptr);
    AddBufferParameter(layout, "pbuf", 0, nullptr);
    FinishParameterLayout(layout);

    ShaderPropertySheet first, second;
    const float arr[2][4] = {{1, 1, 1, 1}, {2, 2, 2, 2}};
    first.SetVectors(Id("arr"), arr, 2);
    first.SetTexture(Id("pt1"), 21, 2);
    second.SetFloat(Id("f1"), 1.5f);
    second.SetVector(Id("v2"), 1, 2, 3, 4);
    second.SetVector(Id("pcb"), 3, 3, 3, 3);
    second.SetTexture(Id("pt2"), 22, 2);
    second.SetBuffer(Id("pbuf"), 5);

    // Takes bytes, patch records and default flag from a layout without a key, then requires the
    // same from two writes with the key. Returns the words so that the caller can check single
    // values.
    const auto compare = [&](const char* what)
    {
        ParameterPatchRecorder expectedPatches;
        GpuParameterLayout unkept = layout;
        unkept.resolveKey = 0;
        GpuValuesBuffer expected(kMemShader);
        bool expectedDefault = false;
        WriteParameterValues(unkept, ParameterLookup{&first, &second, &expectedPatches, 100}, expected,
                             &expectedDefault);
        for (int draw = 0; draw < 2; ++draw)
        {
            // New for each draw, so that the records of the first draw do not add to those of the
            // second.
            ParameterPatchRecorder patches;
            bool usedDefault = false;
            EXPECT_EQ(WrittenWords(layout, ParameterLookup{&first, &second, &patches, 100}, &usedDefault),
                      Words(expected))
                << what << ", draw " << draw;
            EXPECT_EQ(PatchFields(patches), PatchFields(expectedPatches)) << what << ", draw " << draw;
            EXPECT_EQ(usedDefault, expectedDefault) << what << ", draw " << draw;
            // Without a recorder as well.
            EXPECT_EQ(WrittenWords(layout, ParameterLookup{&first, &second, nullptr, 0}),
                      WordsByName(layout, ParameterLookup{&first, &second, nullptr, 0}))
                << what << ", draw " << draw;
        }
        return Words(expected);
    };
    std::vector<uint32_t> words = compare("both sheets, built-ins and defaults");
    // vb at word 8 (after f1 and v2 with their headers, and its own header), the built-in texture's ID.
    constexpr size_t kBuiltinVectorWord = 8;
    ASSERT_GT(words.size(), kBuiltinVectorWord);
    EXPECT_EQ(words[kBuiltinVectorWord], F(9));
    EXPECT_NE(std::find(words.begin(), words.end(), 44u), words.end());

    // The sheets stay the same and only the device's values change, so a writer that kept the
    // built-in values, and not just where to find them, would fail here.
    builtins.vectors[74] = Vector4f(1, 2, 3, 4);
    builtins.textures[1].textureID = 45;
    words = compare("the built-ins changed");
    EXPECT_EQ(words[kBuiltinVectorWord], F(1));
    EXPECT_NE(std::find(words.begin(), words.end(), 45u), words.end());

    // The reference builtins came from this device and must not be used from here on.
    DestroyGfxDevice();
    words = compare("no device: the built-ins are defaults");
    EXPECT_EQ(words[kBuiltinVectorWord], 0u);
}

TEST_F(LayoutTest, ALayoutKeepsNoPlacesUntilFinishedAgain)
{
    GpuParameterLayout layout;
    AddValueParameter(layout, "rf", 0, 0, 0, 1, -1, -1, nullptr);
    FinishParameterLayout(layout);
    const uint64_t key = layout.resolveKey;
    ShaderPropertySheet sheet;
    sheet.SetFloat(Id("rf"), 1.0f);
    // The sheet holds rg before the layout asks for it, so the sheet does not change between the
    // two layouts and cannot be what makes the writer look again.
    sheet.SetFloat(Id("rg"), 2.0f);
    const ParameterLookup lookup{&sheet, nullptr, nullptr, 0};
    EXPECT_EQ(WrittenWords(layout, lookup), WordsByName(layout, lookup));

    AddValueParameter(layout, "rg", 1, 0, 0, 1, -1, -1, nullptr);
    EXPECT_EQ(layout.resolveKey, 0u) << "an addition drops the key";
    FinishParameterLayout(layout);
    EXPECT_NE(layout.resolveKey, 0u);
    // A new key, not the old one again: under the old key the writer could take the places kept
    // for one value and apply them to a layout of two.
    EXPECT_NE(layout.resolveKey, key);
    const std::vector<uint32_t> words = WrittenWords(layout, lookup);
    const std::vector<uint32_t> expected = {0x00010000, F(1), 0x00010001, F(2), 0xFFFF, 0, 0xFFFFFFFF, 0};
    EXPECT_EQ(words, expected);

    // More values than the writer keeps places for: written through the look-ups, the same bytes.
    GpuParameterLayout large;
    char name[16];
    for (int i = 0; i < 80; ++i)
    {
        std::snprintf(name, sizeof(name), "rl%d", i);
        AddValueParameter(large, name, i, 0, 0, 1, -1, -1, nullptr);
        // Every third value is in the sheet, so found values and defaults alternate throughout the
        // large layout.
        if (i % 3 == 0)
            sheet.SetFloat(Id(name), float(i));
    }
    FinishParameterLayout(large);
    EXPECT_EQ(WrittenWords(large, lookup), WordsByName(large, lookup));
    // A scalar takes a header and a value, two words, so the value of number 3 is at word 1 + 2 ×
    // 3 = 7. It is in the sheet because 3 is divisible by 3.
    EXPECT_EQ(WrittenWords(large, lookup)[1 + 2 * 3], F(3));

    // An unflattened sheet whose entry holds no element: zeros, from the kept places too.
    ShaderPropertySheet source;
    source.SetFloat(Id("rf"), 5.0f);
    // Rounds the size in bytes up to whole words, so the block has room for all of it and its
    // descriptors can be changed as words.
    std::vector<uint32_t> block((source.FlattenedSize() + 3) / 4);
    source.Flatten(reinterpret_cast<uint8_t*>(block.data()));
    // Clears the array size bits and leaves the rest of the entry, so the name is still found but
    // has no element behind it. The writer must then give 0 and not the 5 stored in the block.
    block[6 + 1] &= ~(kShaderPropertyArraySizeMask << kShaderPropertyArraySizeShift); // rf's descriptor
    ShaderPropertySheet empty;
    ASSERT_TRUE(empty.Unflatten(reinterpret_cast<const uint8_t*>(block.data()), source.FlattenedSize()));
    const ParameterLookup emptyLookup{&empty, nullptr, nullptr, 0};
    const std::vector<uint32_t> zeros = {0x00010000, 0, 0x00010001, 0, 0xFFFF, 0, 0xFFFFFFFF, 0};
    EXPECT_EQ(WordsByName(layout, emptyLookup), zeros);
    // The first write looks the names up, the second can use the places kept by it; an entry
    // without elements has to give zeros both times.
    EXPECT_EQ(WrittenWords(layout, emptyLookup), zeros);
    EXPECT_EQ(WrittenWords(layout, emptyLookup), zeros);
}

TEST_F(LayoutTest, FromSheetWritesOnlyWhatTheSheetHolds)
{
    GpuParameterLayout layout;
    AddValueParameter(layout, "f1", 0, 0, 0, 1, -1, -1, nullptr);
    AddValueParameter(layout, "missing", 1, 0, 0, 4, -1, -1, nullptr);
    AddValueParameter(layout, "arr", 4, 3, 0, 4, -1, -1, nullptr);
    AddTextureParameter(layout, "tex1", 0, -1, false, 2, nullptr);
    AddTextureParameter(layout, "texWrongDim", 1, -1, false, 3, nullptr);
    AddTextureParameter(layout, "texNull", 2, -1, false, 1, nullptr);
    AddBufferParameter(layout, "buf", 0, nullptr);
    AddBufferParameter(layout, "bufMissing", 1, nullptr);
    layout.constantBuffers.resize(2);
    // A stereo-globals buffer gets its end word and nothing else; buffer 1 keeps the default kind
    // and is written with its values.
    layout.constantBuffers[0].kind = kConstantBufferStereoGlobals;
    AddValueParameter(layout, "cbf", 0, 0, 0, 1, 1, -1, nullptr);
    GpuStageBinding binding;
    // The layout has a stage binding, yet the variant from a sheet writes a count of 0 for the
    // stage block.
    layout.stageBindings.push_back(binding);
    FinishParameterLayout(layout);

    ShaderPropertySheet sheet;
    sheet.SetFloat(Id("f1"), 1.5f);
    const float arr[2][4] = {{1, 1, 1, 1}, {2, 2, 2, 2}};
    sheet.SetVectors(Id("arr"), arr, 2);
    sheet.SetTexture(Id("tex1"), 21, 2);
    // The layout asks for 3 and the sheet sets the texture with 2, so it is left out; texNull is
    // left out because its texture ID is 0. That leaves one record of the three.
    sheet.SetTexture(Id("texWrongDim"), 23, 2);
    sheet.SetTexture(Id("texNull"), 0, 2);
    sheet.SetBuffer(Id("buf"), 9);
    sheet.SetFloat(Id("cbf"), 3.0f);
    GpuValuesBuffer buffer(kMemShader);
    WriteParameterValuesFromSheet(layout, sheet, buffer);
    const uint32_t one = F(1);
    // The lower half of a header is the place in the sorted values, not the index given to
    // AddValueParameter: arr was added with index 4 but comes third, after f1 and the skipped
    // "missing", and so has 2. The count starts again from 0 in a constant buffer.
    const std::vector<uint32_t> expected = {
        0x00010000, F(1.5f),                                               // f1; "missing" writes nothing
        0x00020002, one,     one,        one, one, F(2), F(2), F(2), F(2), // two of three, no padding
        0xFFFF,
        0xFFFF,                                   // stereo-globals buffer
        0x00010000, F(3),    0xFFFF,              // an ordinary buffer's group
        1,          0,       0xFFFFFFFF, 0,   21, // one texture record
        0,          9,       0xFFFFFFFF,          // one buffer
        0,                                        // no stage bindings
    };
    EXPECT_EQ(Words(buffer), expected);
}

TEST_F(LayoutTest, ConstantBuffersOfOtherKindsWriteOnlyTheEndWord)
{
    GpuParameterLayout layout;
    layout.constantBuffers.resize(2);
    layout.constantBuffers[1].kind = kConstantBufferInstancing;
    AddValueParameter(layout, "c", 0, 0, 0, 1, 0, -1, nullptr);
    AddValueParameter(layout, "i", 0, 0, 0, 1, 1, -1, nullptr);
    FinishParameterLayout(layout);
    EXPECT_EQ(layout.constantBuffers[0].scalarCount, 1);
    // The end word of the layout's own values, 12 bytes for buffer 0 with its scalar, one end word
    // for the instancing buffer, then the texture count, the end of the buffers and the stage
    // count: 32 bytes, the 8 words below.
    EXPECT_EQ(layout.valuesSize, 4 + 12 + 4 + 4 + 4 + 4);
    GpuValuesBuffer buffer(kMemShader);
    // The lookup has no sheets, so c is written as its default 0 behind its header, and i is not
    // written at all.
    WriteParameterValues(layout, ParameterLookup(), buffer, nullptr);
    const std::vector<uint32_t> expected = {0xFFFF, 0x00010000, 0, 0xFFFF, 0xFFFF, 0, 0xFFFFFFFF, 0};
    EXPECT_EQ(Words(buffer), expected);
}

TEST_F(LayoutTest, BlockReadersRefuseBlocksPastTheBuffer)
{
    LogCapture capture;
    TextureProbe probe;
    GpuValuesBuffer buffer(kMemShader);
    // Read as a count, 1000 asks for far more than the 16 bytes here: 4 + 1000 × 16 for textures
    // and 4 + 1000 × 8 for stage bindings.
    const uint32_t words[] = {1000, 1, 2, 3};
    buffer.resize_uninitialized(sizeof(words));
    std::memcpy(buffer.data(), words, sizeof(words));
    // A refused block returns the size of the buffer, so a caller that goes on from the returned
    // position is at the end and reads nothing more.
    EXPECT_EQ(ApplyTextureBlock(buffer, 0, probe, 0), buffer.size());
    EXPECT_EQ(ApplyStageBindingBlock(buffer, 0, probe, 0), buffer.size());
    // At 14 just two bytes are left, so not even the count word fits; at 400 the start itself is
    // past the end. Both must be refused before the count is read.
    EXPECT_EQ(ApplyTextureBlock(buffer, 14, probe, 0), buffer.size());
    EXPECT_EQ(ApplyTextureBlock(buffer, 400, probe, 0), buffer.size());
    EXPECT_TRUE(probe.seen.empty());
    EXPECT_EQ(probe.bindingCount, 0);
    EXPECT_EQ(capture.Count("does not fit in the values buffer"), 4u);
    const uint32_t empty = 0;
    // A count of 0 is a valid block and not an error: the reader moves past its count word, from 4
    // to 8.
    std::memcpy(buffer.data() + 4, &empty, 4);
    EXPECT_EQ(ApplyTextureBlock(buffer, 4, probe, 0), 8u);
}
