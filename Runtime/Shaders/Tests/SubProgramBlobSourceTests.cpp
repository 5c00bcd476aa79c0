// Variants left in their blob entry at load and built when first used: a late-built variant equals
// one built at load, the load's messages and variant counts stay, the blob lives exactly as long as
// a variant needs it, and concurrent first asks publish one build.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"
#include "Tests/LogCapture.h"
#include "Tools/ShaderWriter/ShaderBlobWriter.h"
#include "Tools/ShaderWriter/ShaderDescription.h"

namespace
{
using ShaderScript::Program;
using ShaderScript::SubProgram;

// Both stages share one source and pick their part through the VERTEX or FRAGMENT define. Store
// hands this text to every variant, so variants differ in keywords and parameters but not in
// source.
const char kProgramText[] =
    "#ifdef VERTEX\nvoid main() {}\n#endif\n#ifdef FRAGMENT\nvoid main() {}\n#endif\n";

// count variants of keyword LAZY_K<i>; every third one (from the second) samples _MainTex and
// _Detail, which a load examines at once.
std::string Variants(int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
    {
        // True for 1 and 4 when count is 5, 6 or 7, and for 1, 4, 7 and 10 when it is 12. The
        // tests below spell out pending indices and counts that follow from this rule, so changing
        // it means recounting them.
        const bool textured = i % 3 == 1;
        // The keyword and the _Color index (0, 16, 32 and so on) differ per variant, so a late
        // build that picked up another variant's entry would fail the comparison. The comma goes
        // before every element but the first to keep the JSON array valid.
        out += std::string(i == 0 ? "" : ",") + R"({ "keywords": ["LAZY_K)" + std::to_string(i) +
               R"("], "channels": [[0, 0], [3, 2]], "vectors": [ { "name": "_Color", "index": )" +
               std::to_string(16 * i) +
               R"( } ], "matrices": [ { "name": "durez_MatrixVP", "index": 64 } ], )" +
               (textured ? R"("textures": [ { "name": "_MainTex", "index": 0, "sampler": 1 },
                                         { "name": "_Detail", "index": 1, "sampler": 2 } ], )"
                         : "") +
               R"("gles30": "program.glsl" })";
    }
    return out;
}

// Describes one sub-shader with one pass, which is the shape StageOf indexes into. _Detail is
// sampled by the textured variants but is not declared as a property here; _MainTex is both.
std::string Description(const char* name, int count)
{
    return std::string(R"({ "name": ")") + name + R"(", "properties": [ { "name": "_Color", "type": "color" },
        { "name": "_MainTex", "type": "texture" } ],
        "subShaders": [ { "passes": [ { "name": "P", "variants": [ )" +
           Variants(count) + "] } ] } ] }";
}

void ExpectSameValues(const dynamic_array<ValueParameter>& a, const dynamic_array<ValueParameter>& b)
{
    // A fatal assertion leaves this helper but not its caller. It guards the loop below, which
    // indexes both arrays by the size of the first.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(std::tie(a[i].nameId, a[i].index, a[i].arraySize, a[i].type, a[i].rowCount,
                           a[i].columnCount, a[i].flags),
                  std::tie(b[i].nameId, b[i].index, b[i].arraySize, b[i].type, b[i].rowCount,
                           b[i].columnCount, b[i].flags))
            << "value " << i;
}

// Order matters: parameters are compared index by index, so the same parameters in another order
// count as a difference.
void ExpectSameLayout(const GpuParameterLayout& a, const GpuParameterLayout& b)
{
    EXPECT_EQ(std::tie(a.scalarCount, a.vectorCount, a.matrixCount, a.valuesSize),
              std::tie(b.scalarCount, b.vectorCount, b.matrixCount, b.valuesSize));
    ExpectSameValues(a.values, b.values);
    ASSERT_EQ(a.textures.size(), b.textures.size());
    for (size_t i = 0; i < a.textures.size(); ++i)
        EXPECT_EQ(std::tie(a.textures[i].nameId, a.textures[i].index, a.textures[i].samplerIndex,
                           a.textures[i].multisampled, a.textures[i].dimension),
                  std::tie(b.textures[i].nameId, b.textures[i].index, b.textures[i].samplerIndex,
                           b.textures[i].multisampled, b.textures[i].dimension));
    // For these three lists just the lengths are compared. A test that gives variants such
    // bindings has to compare the elements itself.
    EXPECT_EQ(a.randomWriteTextures.size(), b.randomWriteTextures.size());
    EXPECT_EQ(a.buffers.size(), b.buffers.size());
    EXPECT_EQ(a.stageBindings.size(), b.stageBindings.size());
    ASSERT_EQ(a.constantBuffers.size(), b.constantBuffers.size());
    for (size_t i = 0; i < a.constantBuffers.size(); ++i)
    {
        EXPECT_EQ(
            std::tie(a.constantBuffers[i].nameId, a.constantBuffers[i].size, a.constantBuffers[i].kind),
            std::tie(b.constantBuffers[i].nameId, b.constantBuffers[i].size, b.constantBuffers[i].kind));
        ExpectSameValues(a.constantBuffers[i].values, b.constantBuffers[i].values);
    }
    // The bound is a literal and has to stay within the length of builtinMatrices.
    for (int m = 0; m < 6; ++m)
        EXPECT_EQ(std::tie(a.builtinMatrices[m].index, a.builtinMatrices[m].rowCount,
                           a.builtinMatrices[m].columnCount),
                  std::tie(b.builtinMatrices[m].index, b.builtinMatrices[m].rowCount,
                           b.builtinMatrices[m].columnCount))
            << "built-in matrix " << m;
    // Copied into std::vector so that the bytes are compared by value and gtest can print them on
    // a mismatch.
    EXPECT_EQ(std::vector<uint8_t>(a.deviceData.begin(), a.deviceData.end()),
              std::vector<uint8_t>(b.deviceData.begin(), b.deviceData.end()));
}

// Both variants must already be built, because the fields are read directly and nothing here
// triggers a build. Callers run SubProgramEnsureBuilt on the late one first.
void ExpectSameVariant(const SubProgram& late, const SubProgram& atLoad)
{
    EXPECT_EQ(std::memcmp(late.keywords.words, atLoad.keywords.words, sizeof(late.keywords.words)), 0);
    EXPECT_EQ(late.gpuProgramType, atLoad.gpuProgramType);
    EXPECT_EQ(std::string(late.code.begin(), late.code.end()),
              std::string(atLoad.code.begin(), atLoad.code.end()));
    EXPECT_STREQ(late.name.c_str(), atLoad.name.c_str());
    EXPECT_EQ(late.vertexInputChannels, atLoad.vertexInputChannels);
    for (int i = 0; i < kSubProgramVertexAttributeSlots; ++i)
        EXPECT_EQ(late.vertexAttributeSlots[i], atLoad.vertexAttributeSlots[i]) << "slot " << i;
    // The two variants belong to different shaders, each with its own program object, so what must
    // agree is whether one exists, not its address.
    EXPECT_EQ(late.GetGpuProgram() != nullptr, atLoad.GetGpuProgram() != nullptr);
    EXPECT_EQ(late.batching.materialTextures.size(), atLoad.batching.materialTextures.size());
    EXPECT_EQ(late.batching.hasPerDrawLayout, atLoad.batching.hasPerDrawLayout);
    EXPECT_EQ(late.batching.perMaterialBinding, atLoad.batching.perMaterialBinding);
    ExpectSameLayout(late.parameters, atLoad.parameters);
}

// Store turns a description into bytes once, and Load makes shaders from those bytes with variants
// built either at load or on first use. Since both shaders start from the same bytes, a difference
// between them comes from when the variants were built.
class SubProgramBlobSourceTest : public ShaderTest
{
protected:
    void SetUp() override
    {
        ShaderTest::SetUp();
        CreateShaderTagRegistry();
        SetGfxDevice(&device);
        // Saved once the device is set, so TearDown puts back the caps as they stood at the start
        // of the test. The texture limit test lowers one of them.
        m_SavedCaps = GetGraphicsCaps();
    }
    void TearDown() override
    {
        // The switch is global and outlives the test, so it is put back to false whatever state
        // the test left it in.
        ShaderSetBuildVariantsAtLoad(false);
        GetGraphicsCaps() = m_SavedCaps;
        // The base teardown and the built-in cleanup run while the device and the tag registry
        // still exist; those two go last, in the reverse of the order SetUp made them.
        ShaderTest::TearDown();
        ShaderCleanupBuiltins();
        SetGfxDevice(nullptr);
        DestroyShaderTagRegistry();
    }

    // The stored bytes of a described shader.
    std::vector<uint8_t> Store(const std::string& json)
    {
        // Ignores the requested path and always succeeds, so the "program.glsl" named in the
        // description needs no file on disk.
        const ShaderFileLoader load = [](const std::string&, std::string& bytes, std::string&)
        {
            bytes = kProgramText;
            return true;
        };
        DescribedShaderAsset asset;
        std::string error;
        ShaderBlobTable table;
        // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void.
        // After a failure the remaining steps still run.
        EXPECT_TRUE(ParseShaderDescription(json, load, asset, error)) << error;
        EXPECT_TRUE(BuildShaderBlobTable(asset.programs, table));
        // This shader just carries the parsed form into the byte writer and is never awoken.
        Shader* writer = MakeShader();
        *writer->GetParsedForm() = asset.parsed;
        return WriteShaderObjectBytes(*writer, table, 0);
    }

    // A shader read from bytes; damage (when given) changes its platform blob before it is awoken.
    Shader* Load(const std::vector<uint8_t>& bytes, bool atLoad,
                 void (*damage)(dynamic_array<uint8_t>&) = nullptr)
    {
        // Has to be set before AwakeFromLoad, where variants are built or left pending. No
        // statement in between returns early, so the reset at the end is always reached.
        ShaderSetBuildVariantsAtLoad(atLoad);
        Shader* shader = MakeShader();
        // A fresh copy for each load: damage done to one shader's blob cannot reach the caller's
        // bytes or a later load.
        dynamic_array<uint8_t> stored(kMemTempAlloc);
        stored.assign(bytes.data(), bytes.data() + bytes.size());
        EXPECT_TRUE(ReadObjectFromMemory(*shader, stored, 0));
        // The blob exists once the object has been read, and the damage must land before the awake
        // reads the entries. Afterwards it would be too late, as the shader lets go of its blob
        // during the awake.
        if (damage != nullptr)
            damage(shader->GetPlatformBlob().Bytes());
        shader->AwakeFromLoad(kAwakeFromCode);
        ShaderSetBuildVariantsAtLoad(false);
        return shader;
    }

    // Checks no pointer on the way, so the shader must have loaded with a compiled form. The
    // reference points into the shader and is valid as long as the shader lives.
    static Program& StageOf(Shader& shader, int stage)
    {
        return *shader.GetCompiledForm()->subShaders[0]->passes[0]->programs.programs[stage];
    }

    // Installed by address in SetUp, so TearDown must clear the global device before the fixture
    // is destroyed.
    GfxDeviceNull device;
    GraphicsCaps m_SavedCaps;
};

TEST_F(SubProgramBlobSourceTest, VariantsBuiltWhenFirstUsedEqualThoseBuiltAtLoad)
{
    const std::vector<uint8_t> bytes = Store(Description("Tests/Lazy", 7));
    Shader* eager = Load(bytes, true);
    Shader* lazy = Load(bytes, false);
    ASSERT_TRUE(eager->IsSupported());
    ASSERT_TRUE(lazy->IsSupported());
    for (int stage : {kShaderStageVertex, kShaderStageFragment})
    {
        Program& atLoad = StageOf(*eager, stage);
        Program& late = StageOf(*lazy, stage);
        ASSERT_EQ(late.GetSubProgramCount(), atLoad.GetSubProgramCount());
        ASSERT_EQ(late.GetSubProgramCount(), 7u);
        // Of the seven variants per stage, 0, 1 and 4 are built at load, while 2, 3, 5 and 6 are
        // pending until the ensure call in this loop.
        for (size_t v = 0; v < late.GetSubProgramCount(); ++v)
        {
            SCOPED_TRACE("stage " + std::to_string(stage) + " variant " + std::to_string(v));
            EXPECT_FALSE(atLoad.GetSubProgram(v)->IsPending());
            // The first variant has its GPU program made at load; textured ones are examined at load.
            const bool expectPending = v != 0 && v % 3 != 1;
            EXPECT_EQ(late.GetSubProgram(v)->IsPending(), expectPending);
            ASSERT_TRUE(SubProgramEnsureBuilt(*late.GetSubProgram(v)));
            EXPECT_FALSE(late.GetSubProgram(v)->IsPending());
            ExpectSameVariant(*late.GetSubProgram(v), *atLoad.GetSubProgram(v));
        }
        // The variant search sees the same keywords either way.
        ShaderKeywordSet request;
        ShaderKeywordSetEnable(request, ShaderKeywordGetOrCreate("LAZY_K5"));
        // Compares addresses within each program: variant 5 is the one whose keywords hold
        // LAZY_K5, and building it late must not have moved it.
        EXPECT_EQ(late.FindBestSubProgram(request), late.GetSubProgram(5));
        EXPECT_EQ(atLoad.FindBestSubProgram(request), atLoad.GetSubProgram(5));
    }
    const ShaderConstantLayout& a = lazy->GetCompiledForm()->constantLayout;
    const ShaderConstantLayout& b = eager->GetCompiledForm()->constantLayout;
    EXPECT_EQ(std::tie(a.perMaterialCompatible, a.bufferSize, a.textureCount),
              std::tie(b.perMaterialCompatible, b.bufferSize, b.textureCount));
    EXPECT_EQ(a.textureCount, 1); // _MainTex, examined at load
}

TEST_F(SubProgramBlobSourceTest, TheBlobStaysUntilTheLastPendingVariantIsBuilt)
{
    Shader* shader = Load(Store(Description("Tests/Keep", 6)), false);
    ASSERT_TRUE(shader->IsSupported());
    EXPECT_TRUE(shader->GetPlatformBlob().IsEmpty()); // the shader itself lets go of it
    std::vector<SubProgram*> pending;
    for (int stage : {kShaderStageVertex, kShaderStageFragment})
        for (size_t v = 0; v < StageOf(*shader, stage).GetSubProgramCount(); ++v)
            if (StageOf(*shader, stage).GetSubProgram(v)->IsPending())
                pending.push_back(StageOf(*shader, stage).GetSubProgram(v));
    ASSERT_EQ(pending.size(), 6u); // variants 2, 3 and 5 of both stages
    // One source serves both stages. The raw pointer is read again after the last build, so this
    // relies on the source object outliving its pending variants while its blob is released.
    const ShaderScript::SubProgramBlobSource* source = pending[0]->BlobSource();
    ASSERT_NE(source, nullptr);
    for (size_t i = 0; i < pending.size(); ++i)
    {
        EXPECT_EQ(pending[i]->BlobSource(), source);
        // Read before this round's build: 6 at i = 0 and 1 at i = 5, so the blob must still be
        // there even for the last variant.
        EXPECT_EQ(source->PendingCount(), pending.size() - i);
        EXPECT_FALSE(source->Blob().IsEmpty());
        ASSERT_TRUE(SubProgramEnsureBuilt(*pending[i]));
        EXPECT_FALSE(pending[i]->code.empty());
    }
    EXPECT_EQ(source->PendingCount(), 0u);
    EXPECT_TRUE(source->Blob().IsEmpty());
    // A built variant asks nothing of the blob any more.
    EXPECT_TRUE(SubProgramEnsureBuilt(*pending[0]));
    // Read after the blob was released, so the name must not depend on the blob's memory.
    EXPECT_STREQ(pending[0]->name.c_str(), "Tests/Keep");
}

// Run with the leak checker: a shader destroyed before any pending variant was built frees the
// variants, their source and the blob.
TEST_F(SubProgramBlobSourceTest, DestroyingTheShaderFirstFreesThePendingVariantsAndTheBlob)
{
    // Round 0 destroys the shader with all six variants pending; round 1 builds one first and
    // destroys it with five left.
    for (int build : {0, 1})
    {
        Shader* shader = Load(Store(Description("Tests/Gone", 6)), false);
        ASSERT_TRUE(shader->IsSupported());
        SubProgram* last = StageOf(*shader, kShaderStageFragment).GetSubProgram(5);
        ASSERT_TRUE(last->IsPending());
        if (build == 1)
        {
            ASSERT_TRUE(SubProgramEnsureBuilt(*last)); // some built, some not
        }
        // The test deletes the shader itself, so it first comes off the fixture's list, which
        // would otherwise keep a dangling pointer. The erase relies on the shader being in that
        // list.
        produced.erase(std::find(produced.begin(), produced.end(), shader));
        DeleteObjectInternal(shader);
    }
}

// Damaged entries are refused at load with the reader's message, and the variant is then made from
// its stored record, exactly as when every variant is built at load.
TEST_F(SubProgramBlobSourceTest, DamagedEntriesAreReportedAtLoadEitherWay)
{
    const struct
    {
        const char* what;
        void (*damage)(dynamic_array<uint8_t>&);
    } cases[] = {
        {"an entry's keyword count past its bytes",
         [](dynamic_array<uint8_t>& blob)
         {
             uint32_t offset;
             // The blob starts with a 4-byte word followed by 8 bytes per entry, the first four
             // being the entry's offset. Entry 4 is therefore looked up at byte 4 + 32 = 36, and
             // entry 6 at 4 + 48 = 52.
             std::memcpy(&offset, blob.data() + 4 + 8 * 4, 4); // entry 4
             const uint32_t huge = 0x40000000u;
             // The keyword count follows the entry's 24-byte header. Over a billion keywords
             // cannot fit in the entry, so the reader has to refuse it.
             std::memcpy(blob.data() + offset + 24, &huge, 4);
         }},
        {"an entry older than the first version",
         [](dynamic_array<uint8_t>& blob)
         {
             uint32_t offset;
             std::memcpy(&offset, blob.data() + 4 + 8 * 6, 4); // entry 6
             const uint32_t old = 1;
             // The version is the first word of an entry, so overwriting it alone makes the reader
             // refuse the entry.
             std::memcpy(blob.data() + offset, &old, 4);
         }},
    };
    const std::vector<uint8_t> bytes = Store(Description("Tests/Damaged", 5));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Indexed by the bool atLoad: slot 1 holds the result with every variant built at load,
        // slot 0 the result with variants left pending.
        size_t counts[2];
        size_t messages[2];
        for (bool atLoad : {true, false})
        {
            // Declared inside the loop so that each load's messages are counted separately.
            LogCapture capture;
            Shader* shader = Load(bytes, atLoad, c.damage);
            ASSERT_TRUE(shader->IsSupported());
            messages[atLoad] =
                capture.Count("Failed to load GpuProgram from binary shader data in 'Tests/Damaged'.");
            counts[atLoad] = StageOf(*shader, kShaderStageVertex).GetSubProgramCount() +
                             StageOf(*shader, kShaderStageFragment).GetSubProgramCount();
        }
        // One damaged entry gives exactly one message. It is counted without building any pending
        // variant, so it must have come from the load itself.
        EXPECT_EQ(messages[0], 1u);
        EXPECT_EQ(messages[1], messages[0]);
        EXPECT_EQ(counts[0], counts[1]);
    }
}

// The texture limit is judged at load for the variants that sample textures, as when every variant
// is built at load.
TEST_F(SubProgramBlobSourceTest, TheTextureLimitMessageComesAtLoad)
{
    // Must be lowered before Load, since the limit is judged there. One unit is below the two
    // textures that variants 1 and 4 sample.
    GetGraphicsCaps().maxTexUnits = 1;
    const std::vector<uint8_t> bytes = Store(Description("Tests/Limit", 5));
    size_t messages[2];
    for (bool atLoad : {true, false})
    {
        LogCapture capture;
        Shader* shader = Load(bytes, atLoad);
        ASSERT_TRUE(shader->IsSupported());
        messages[atLoad] =
            capture.Count("Shader 'Tests/Limit' uses 2 texture parameters, more than the 1 supported "
                          "by the current graphics device.");
        // Variants 1 and 4 of each stage sample two textures: refused.
        EXPECT_EQ(StageOf(*shader, kShaderStageVertex).GetSubProgramCount(), 3u);
        EXPECT_EQ(StageOf(*shader, kShaderStageFragment).GetSubProgramCount(), 3u);
    }
    // Each load refuses four variants, two per stage, but the number of messages is not pinned:
    // there must be at least one, and the same number either way.
    EXPECT_GE(messages[1], 1u);
    EXPECT_EQ(messages[0], messages[1]);
}

// Variant selection may run on several threads: each variant asked for by four at once is built
// once, and every thread sees the one published layout.
TEST_F(SubProgramBlobSourceTest, ConcurrentFirstAsksPublishOneBuild)
{
    const std::vector<uint8_t> bytes = Store(Description("Tests/Threads", 12));
    Shader* eager = Load(bytes, true);
    Shader* lazy = Load(bytes, false);
    Program& late = StageOf(*lazy, kShaderStageFragment);
    constexpr int kThreads = 4;
    std::atomic<int> ready{0};
    // Sized before any thread starts, so the outer vector never changes while they run. Each
    // thread appends to its own inner vector and needs no lock.
    std::vector<std::vector<const ValueParameter*>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                // A start gate: every thread waits until all four have arrived, so that they reach
                // the same pending variants at nearly the same time instead of one thread building
                // them all first.
                ready.fetch_add(1);
                while (ready.load() < kThreads)
                    std::this_thread::yield();
                for (size_t v = 0; v < late.GetSubProgramCount(); ++v)
                {
                    SubProgram& variant = *late.GetSubProgram(v);
                    const bool built = SubProgramEnsureBuilt(variant);
                    // Records the address of the values, not their content: threads that saw
                    // different builds would hold different addresses. A failed build is recorded
                    // as null and caught after the join.
                    seen[size_t(t)].push_back(built ? variant.parameters.values.data() : nullptr);
                }
            });
    // The joins must come before the checks below, which read the threads' results and the
    // variants without any locking.
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 1; t < kThreads; ++t)
        EXPECT_EQ(seen[size_t(t)], seen[0]);
    for (size_t v = 0; v < late.GetSubProgramCount(); ++v)
    {
        SCOPED_TRACE(v);
        EXPECT_NE(seen[0][v], nullptr);
        EXPECT_FALSE(late.GetSubProgram(v)->IsPending());
        ExpectSameVariant(*late.GetSubProgram(v), *StageOf(*eager, kShaderStageFragment).GetSubProgram(v));
    }
    // Only the vertex stage's pending variants are left: 2, 3, 5, 6, 8, 9 and 11.
    EXPECT_EQ(late.GetSubProgram(11)->BlobSource()->PendingCount(), 7u);
}
} // namespace
