/*
 * Checks how a shader object survives being written to bytes and read back, and that registering
 * its class repeatedly adds no further graphics hook. Most tests build the same small shader,
 * write it either through its own transfer or with the blob writer, which adds compiled programs,
 * and read the bytes into a second shader made by the fixture. The reads go through the streamed
 * transfer, and in the last test through a type tree. Log output is captured around several of
 * these steps, because an unexpected message counts as a failure where the data is good.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Shaders/Tests/ShaderTestSupport.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Tests/LogCapture.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Tools/ShaderWriter/ShaderBlobWriter.h"

namespace
{
// The class's graphics-initialised hook is held once however often the class is registered: each
// fixture makes a new type registry and registers the class again without running its cleanups.
TEST_F(ShaderTest, RegisteringTheClassAgainKeepsOneGraphicsInitialisedHook)
{
    // Held by reference, so each Count() below sees the array as it is after the latest
    // registration.
    const CallbackArray& initialized = GlobalCallbacksGet()[kGlobalCallbackEngineGraphicsInitialized];
    const size_t hooks = initialized.Count();
    for (int round = 0; round < 3; ++round)
    {
        // The fixture steps are run by hand. The last SetUp of the loop leaves a complete fixture
        // behind for the framework's own TearDown to take apart.
        TearDown();
        SetUp();
        EXPECT_EQ(initialized.Count(), hooks) << "round " << round;
    }
}

class ShaderTransfer : public ShaderTest
{
protected:
    // A shader with one property, one sub-shader of one pass with a vertex and a fragment variant.
    Shader* MakeSample(const char* name = "Tests/Sample")
    {
        Shader* shader = MakeShader(name);
        SerializedShader& parsed = *shader->GetParsedForm();
        parsed.m_Name = name;
        parsed.m_FallbackName = "Tests/Fallback";
        SerializedProperty color;
        color.m_Name = "_Color";
        color.m_Description = "Main Color";
        color.m_Type = kSerializedPropertyColor;
        // Only the first component is set; the read-back test compares this one.
        color.m_DefValue[0] = 0.5f;
        parsed.m_PropInfo.m_Props.push_back(color);
        SerializedSubShader subShader;
        subShader.m_LOD = 100;
        subShader.m_Tags.tags.emplace(core::string("RenderType"), core::string("Opaque"));
        SerializedPass pass;
        pass.m_Name = "FORWARD";
        pass.m_ProgramMask = (1u << kShaderStageVertex) | (1u << kShaderStageFragment);
        pass.m_State.zWrite.val = 1.0f;
        // Culling is bound to a property name here, so the transfer has to carry the name as well
        // as plain numbers such as zWrite.
        FastPropertyNameInit(&pass.m_State.culling.name, "_Cull");
        SerializedSubProgram vertex;
        // The blob indices match the order of entries in SampleTable: 0 is the vertex text "vs", 1
        // the fragment text "fs2".
        vertex.m_BlobIndex = 0;
        vertex.m_GpuProgramType = 5;
        vertex.AddMatrixParam(core::string("durez_MatrixVP"), 0, 0, 0, 4);
        pass.m_Programs[kShaderStageVertex].m_SubPrograms.push_back(vertex);
        SerializedSubProgram fragment;
        fragment.m_BlobIndex = 1;
        fragment.m_GpuProgramType = 5;
        fragment.AddVectorParam(core::string("_Color"), 0, 0, 0, 4);
        pass.m_Programs[kShaderStageFragment].m_SubPrograms.push_back(fragment);
        subShader.m_Passes.push_back(pass);
        parsed.m_SubShaders.push_back(subShader);
        return shader;
    }

    static ShaderBlobTable SampleTable()
    {
        // The order of platforms matters: without a device the read takes the first chunk, so
        // GLES20 with its two entries has to come before Metal. The entries have different
        // lengths, which shows up a wrong offset or size.
        ShaderBlobTable table;
        EXPECT_TRUE(BuildShaderBlobTable(
            {{kShaderCompPlatformGLES20, {ShaderBlobBytes{'v', 's'}, ShaderBlobBytes{'f', 's', '2'}}},
             {kShaderCompPlatformMetal, {ShaderBlobBytes{'m'}}}},
            table));
        return table;
    }

    static std::string Entry(const Shader* shader, uint32_t index)
    {
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        // A refused index becomes a text that no sample entry holds, so tests can compare found
        // and missing entries in the same way. The pointer and length are used only after success.
        if (!ShaderGetSubProgramBlob(shader, index, &data, &length))
            return "<none>";
        // The blob bytes carry no terminator, so the length decides where the text ends.
        return std::string(reinterpret_cast<const char*>(data), length);
    }

    // Reads over an existing shader, so a test can see which of its earlier values, such as its
    // name, are replaced.
    static void Read(Shader& shader, const std::vector<uint8_t>& bytes)
    {
        dynamic_array<uint8_t> stored(kMemTempAlloc);
        stored.assign(bytes.data(), bytes.data() + bytes.size());
        ReadObjectFromMemory(shader, stored, 0);
    }
};

TEST_F(ShaderTransfer, WriteThenReadKeepsTheParsedFormAndNoPrograms)
{
    Shader* source = MakeSample();
    // Set to the opposite of what the copy must hold, so that the check after the read cannot pass
    // by merely copying the source.
    source->SetShaderIsBaked(false);
    source->GetDependencies().push_back(PPtr<Shader>(source));
    // Opened before the write, so messages from both writing and reading are caught.
    LogCapture capture;
    const std::vector<uint8_t> bytes = WriteObjectBytes(*source, 0);
    Shader* copy = MakeShader("copy");
    Read(*copy, bytes);
    EXPECT_TRUE(capture.entries().empty());

    EXPECT_TRUE(copy->GetShaderIsBaked()); // written as true whatever the source held
    // The object's own write stores no compiled programs, so the copy has its parsed form but an
    // empty platform blob.
    EXPECT_TRUE(copy->GetPlatformBlob().IsEmpty());
    EXPECT_EQ(copy->GetDependencies().size(), 1u);
    const SerializedShader* parsed = copy->GetParsedForm();
    ASSERT_NE(parsed, nullptr);
    EXPECT_STREQ(copy->GetName(), "Tests/Sample");
    EXPECT_STREQ(parsed->m_FallbackName.c_str(), "Tests/Fallback");
    ASSERT_EQ(parsed->m_PropInfo.m_Props.size(), 1u);
    EXPECT_STREQ(parsed->m_PropInfo.m_Props[0].m_Description.c_str(), "Main Color");
    EXPECT_EQ(parsed->m_PropInfo.m_Props[0].m_DefValue[0], 0.5f);
    ASSERT_EQ(parsed->m_SubShaders.size(), 1u);
    EXPECT_EQ(parsed->m_SubShaders[0].m_LOD, 100);
    const SerializedPass& pass = parsed->m_SubShaders[0].m_Passes[0];
    EXPECT_STREQ(pass.m_Name.c_str(), "FORWARD");
    EXPECT_EQ(pass.m_State.zWrite.val, 1.0f);
    EXPECT_STREQ(FastPropertyNameGetName(pass.m_State.culling.name), "_Cull");
    EXPECT_STREQ(pass.m_Programs[kShaderStageFragment].m_SubPrograms[0].m_VectorParams[0].m_Name.c_str(),
                 "_Color");
    EXPECT_EQ(pass.m_Programs[kShaderStageFragment].m_SubPrograms[0].m_BlobIndex, 1u);

    // The five blob arrays are written empty: a second write gives the same bytes.
    EXPECT_EQ(WriteObjectBytes(*copy, 0), bytes);
}

TEST_F(ShaderTransfer, WritingWithoutAParsedFormLogsTheCloneError)
{
    Shader* source = MakeSample("Tests/Dropped");
    source->SetParsedForm(nullptr);
    LogCapture capture;
    const std::vector<uint8_t> bytes = WriteObjectBytes(*source, 0);
    // The entries are taken before the read, so the count of one covers the write alone.
    const auto entries = capture.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message,
              "Trying to clone shader (Tests/Dropped) at runtime.\nAs we unload shader source data "
              "after loading it, we cannot create a copy, so error shader will be used instead.");
    Shader* copy = MakeShader("copy");
    Read(*copy, bytes);
    // The write still yields readable bytes: the copy gets a parsed form, but one without
    // sub-shaders.
    ASSERT_NE(copy->GetParsedForm(), nullptr);
    EXPECT_TRUE(copy->GetParsedForm()->m_SubShaders.empty());
}

TEST_F(ShaderTransfer, ReadKeepsTheCurrentPlatformsProgramsFromTheWritersBlobTable)
{
    Shader* source = MakeSample();
    // Unlike the object's own write, this one fills the blob arrays from the given table.
    const std::vector<uint8_t> bytes = WriteShaderObjectBytes(*source, SampleTable(), 0);
    ASSERT_FALSE(bytes.empty());
    Shader* copy = MakeShader("copy");
    LogCapture capture;
    Read(*copy, bytes); // no device: the null renderer takes the first chunk
    EXPECT_TRUE(capture.entries().empty());
    EXPECT_EQ(Entry(copy, 0), "vs");
    EXPECT_EQ(Entry(copy, 1), "fs2");
    // The chosen chunk has two entries, so index 2 is refused; the Metal entry does not follow on
    // as a third.
    EXPECT_EQ(Entry(copy, 2), "<none>");
    EXPECT_EQ(Entry(nullptr, 0), "<none>");
    ASSERT_NE(copy->GetParsedForm(), nullptr);
    EXPECT_EQ(copy->GetParsedForm()->m_SubShaders.size(), 1u);
}

TEST_F(ShaderTransfer, TruncatedAndFlippedDataNeverReadsPastItsBytes)
{
    Shader* source = MakeSample();
    const std::vector<uint8_t> bytes = WriteShaderObjectBytes(*source, SampleTable(), 0);
    LogCapture capture; // refusals are logged; only their absence of damage is checked
    // Tries every shorter length, from no bytes at all to one byte less than the whole.
    for (size_t size = 0; size < bytes.size(); ++size)
    {
        Shader* shader = MakeShader("truncated");
        Read(*shader, std::vector<uint8_t>(bytes.begin(), bytes.begin() + ptrdiff_t(size)));
        EXPECT_NE(shader->GetParsedForm(), nullptr);
        // Entry copies the whole blob into a string, so a pointer or length left wrong by the cut
        // data would be used here and not stay unnoticed.
        Entry(shader, 0);
        Entry(shader, 1);
        DeleteObjectInternal(shader);
        // MakeShader put this shader last in the list, and TearDown deletes whatever the list
        // holds. The entry has to go with the object, or it would be deleted a second time.
        produced.pop_back();
    }
    for (size_t at = 0; at < bytes.size(); ++at)
    {
        std::vector<uint8_t> flipped = bytes;
        // Changes four bits of a single byte, for example 0x01 to 0xA4. Counts, lengths and
        // padding are all hit in turn, since each position gets its own read.
        flipped[at] ^= 0xA5;
        Shader* shader = MakeShader("flipped");
        Read(*shader, flipped);
        Entry(shader, 0);
        Entry(shader, 1);
        DeleteObjectInternal(shader);
        produced.pop_back();
    }
}

TEST_F(ShaderTransfer, CheckedReadOverItsOwnTreeMatchesTheStreamedRead)
{
    Shader* source = MakeSample();
    const std::vector<uint8_t> bytes = WriteShaderObjectBytes(*source, SampleTable(), 0);
    TypeTree tree;
    // The tree describes the layout of this same object, so the checked read should find each
    // field where the streamed write put it.
    BuildObjectTypeTree(*source, tree, 0);
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    stored.assign(bytes.data(), bytes.data() + bytes.size());
    Shader* copy = MakeShader("checked");
    // The reader works through the backend, which works on the stored bytes, so both are declared
    // before it and outlive the transfer.
    MemoryCacheReader backend(stored);
    TypeTreeReader reader;
    reader.Init(TypeTreeRoot(tree), &backend, 0, int64_t(stored.size()), 0, kMemTempAlloc);
    TypeTreeReaderTransferObject(reader, *copy);
    EXPECT_EQ(Entry(copy, 1), "fs2");
    ASSERT_NE(copy->GetParsedForm(), nullptr);
    ASSERT_EQ(copy->GetParsedForm()->m_SubShaders.size(), 1u);
    EXPECT_STREQ(copy->GetParsedForm()
                     ->m_SubShaders[0]
                     .m_Passes[0]
                     .m_Programs[kShaderStageVertex]
                     .m_SubPrograms[0]
                     .m_MatrixParams[0]
                     .m_Name.c_str(),
                 "durez_MatrixVP");
    EXPECT_TRUE(copy->GetShaderIsBaked());
}
} // namespace
