// The sub-program blob reader: one entry per version boundary, a truncation sweep, unknown binding
// kinds, code padding, the globals buffer at top level, struct members, repeated keywords and counts
// that promise more than the entry holds.
#include "Runtime/Shaders/SubProgramBlob.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/Shaders/SerializedSubProgram.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/SubProgramBlobWriter.h"

namespace
{
int KeywordIndex(const char* keyword)
{
    if (std::strcmp(keyword, "SHADOWS_DEPTH") == 0)
        return 5;
    if (std::strcmp(keyword, "FOG_LINEAR") == 0)
        return 40;
    return -1;
}

class SubProgramBlobTest : public ::testing::Test
{
protected:
    void SetUp() override { SetShaderKeywordIndexLookup(&KeywordIndex); }
    void TearDown() override { SetShaderKeywordIndexLookup(nullptr); }
};

// An entry of the given version: keywords, code, channels, a globals buffer and a second buffer (with
// a struct from 201703280), and one binding of each kind plus an unknown kind.
std::vector<uint8_t> Entry(uint32_t version, const std::string& code = "CODE!")
{
    SubProgramBlobWriter w;
    w.Header(version, 9);
    w.Word(3).String("SHADOWS_DEPTH").String("FOG_LINEAR").String("SHADOWS_DEPTH");
    w.String(code);
    w.Word(0x100);                                               // source map
    w.Word(3).Word(0).Word(0).Word(3).Word(-1u).Word(1).Word(2); // (0,0) (3,-1) (1,2)
    w.Word(2);
    w.String("$Globals").Word(64).Word(2);
    w.Parameter("_Color", 0, 1, 4, false, 0, 0).Parameter("_Matrix", 0, 4, 4, true, 0, 16);
    if (version >= kSubProgramBlobStructsVersion)
        w.Word(0);
    w.String("PerDraw").Word(128).Word(1).Parameter("_Tint", 0, 1, 4, false, 0, 0);
    if (version >= kSubProgramBlobStructsVersion)
        w.Word(1)
            .String("Light")
            .Word(1)
            .Word(2)
            .Word(32)
            .Word(2)
            .Parameter("pos", 0, 1, 4, false, 0, 0)
            .Parameter("m", 0, 4, 4, true, 0, 16);
    w.Word(7);
    w.String("_MainTex").Word(0).Word(3).Word(0x12); // texture: extra 0x12
    if (version >= kSubProgramBlobMultisampledVersion)
        w.Word(version >= kSubProgramBlobSamplerIndexVersion ? (4u << 1) | 1u : 1u);
    w.String("PerDraw").Word(1).Word(2).Word(0);
    w.String("_Data").Word(2).Word(4).Word(0);
    w.String("_Out").Word(3).Word(1).Word(6);
    w.String("").Word(7).Word(9).Word(9); // an unknown kind: skipped
    w.String("sampler").Word(4).Word(5).Word(77);
    w.String("_Second").Word(0).Word(8).Word(2);
    if (version >= kSubProgramBlobMultisampledVersion)
        w.Word(0);
    return w.Data();
}

struct ProgramDeleter
{
    void operator()(SerializedSubProgram* p) const { DestroySerializedSubProgram(p); }
};
using ProgramPtr = std::unique_ptr<SerializedSubProgram, ProgramDeleter>;

ProgramPtr Read(const std::vector<uint8_t>& bytes, uint32_t* offset = nullptr)
{
    return ProgramPtr(SubProgramFromBlob(bytes.data(), bytes.data() + bytes.size(), offset));
}
} // namespace

TEST_F(SubProgramBlobTest, OneEntryPerVersionBoundary)
{
    const struct
    {
        uint32_t version;
        bool structs;
        bool multisampled;
        int dimension;
        int sampler;
    } cases[] = {
        {201609010u, false, false, 0x12, 0},
        {201703280u, true, false, 0x12, 0},
        {201708220u, true, true, 0x12, 0},
        {201802150u, true, true, 4, 0x12},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        uint32_t offset = 0;
        const std::vector<uint8_t> bytes = Entry(c.version);
        ProgramPtr p = Read(bytes, &offset);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->m_GpuProgramType, 9);
        EXPECT_EQ(GpuProgramTypeOfBlob(bytes.data(), bytes.data() + bytes.size()), 9u);
        // Keywords: the repeated one sets its bit once.
        EXPECT_EQ(p->m_KeywordSet.words[0], 1u << 5);
        EXPECT_EQ(p->m_KeywordSet.words[1], 1u << 8);
        EXPECT_EQ(CountKeywordBits(p->m_KeywordSet), 2);
        // Code: offset past the header (24), keyword count and three strings (4 + 20 + 16 + 20).
        EXPECT_EQ(offset, 24u + 4 + 20 + 16 + 20 + 4);
        ASSERT_EQ(p->m_ProgramData.size(), 5u);
        EXPECT_EQ(std::memcmp(p->m_ProgramData.data(), "CODE!", 5), 0);
        EXPECT_EQ(std::memcmp(bytes.data() + offset, "CODE!", 5), 0);
        // Channels: -1 binds nothing; sources join the map.
        ASSERT_EQ(p->m_Channels.m_Channels.size(), 2u);
        EXPECT_EQ(p->m_Channels.m_Channels[1].source, 1);
        EXPECT_EQ(p->m_Channels.m_Channels[1].target, 2);
        EXPECT_EQ(p->m_Channels.m_SourceMap, 0x100 | 0x1 | 0x8 | 0x2);
        // The globals buffer adds no constant buffer; its parameters are at the top level.
        ASSERT_EQ(p->m_ConstantBuffers.size(), 1u);
        EXPECT_EQ(p->m_VectorParams.size(), 1u);
        EXPECT_EQ(p->m_MatrixParams.size(), 1u);
        EXPECT_EQ(p->m_MatrixParams[0].m_RowCount, 4);
        EXPECT_EQ(p->m_MatrixParams[0].m_Index, 16);
        EXPECT_EQ(p->m_VectorParams[0].m_NameIndex, -1);
        const auto& cb = p->m_ConstantBuffers[0];
        EXPECT_EQ(cb.m_Size, 128);
        EXPECT_EQ(cb.m_VectorParams.size(), 1u);
        ASSERT_EQ(cb.m_StructParams.size(), c.structs ? 1u : 0u);
        if (c.structs)
        {
            EXPECT_EQ(cb.m_StructParams[0].m_StructSize, 32);
            ASSERT_EQ(cb.m_StructParams[0].m_VectorMembers.size(), 1u);
            EXPECT_TRUE(cb.m_StructParams[0].m_VectorMembers[0].m_Name == "pos");
            EXPECT_EQ(cb.m_StructParams[0].m_MatrixMembers.size(), 1u);
        }
        // Bindings; kind 7 skipped, the texture after it read.
        ASSERT_EQ(p->m_TextureParams.size(), 2u);
        EXPECT_EQ(p->m_TextureParams[0].m_MultiSampled, c.multisampled);
        EXPECT_EQ(p->m_TextureParams[0].m_Dim, c.dimension);
        EXPECT_EQ(p->m_TextureParams[0].m_SamplerIndex, c.sampler);
        EXPECT_EQ(p->m_TextureParams[1].m_Index, 8);
        EXPECT_EQ(p->m_ConstantBufferBindings.size(), 1u);
        EXPECT_EQ(p->m_BufferParams.size(), 1u);
        ASSERT_EQ(p->m_UAVParams.size(), 1u);
        EXPECT_EQ(p->m_UAVParams[0].m_OriginalIndex, 6);
        ASSERT_EQ(p->m_Samplers.size(), 1u);
        EXPECT_EQ(p->m_Samplers[0].sampler, 77u);
        EXPECT_EQ(p->m_Samplers[0].bindPoint, 5);
    }
}

TEST_F(SubProgramBlobTest, EveryTruncatedPrefixIsRejected)
{
    for (uint32_t version : {201609010u, 201802150u})
    {
        const std::vector<uint8_t> bytes = Entry(version);
        for (size_t length = 0; length < bytes.size(); ++length)
        {
            const std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + long(length));
            EXPECT_EQ(Read(prefix), nullptr) << version << " length " << length;
        }
        EXPECT_NE(Read(bytes), nullptr);
    }
}

TEST_F(SubProgramBlobTest, MalformedHeadersAndCounts)
{
    // Four bytes of a valid version: the type word is missing.
    SubProgramBlobWriter four;
    four.Word(kSubProgramBlobFirstVersion);
    EXPECT_EQ(Read(four.Data()), nullptr);
    EXPECT_EQ(GpuProgramTypeOfBlob(four.Data().data(), four.Data().data() + 4), 0u);
    // An older version.
    std::vector<uint8_t> old = Entry(kSubProgramBlobFirstVersion);
    const uint32_t older = kSubProgramBlobFirstVersion - 1;
    std::memcpy(old.data(), &older, 4);
    EXPECT_EQ(Read(old), nullptr);
    EXPECT_EQ(GpuProgramTypeOfBlob(old.data(), old.data() + old.size()), 0u);
    // A keyword count that promises more than the entry holds.
    SubProgramBlobWriter huge;
    huge.Header(kSubProgramBlobFirstVersion, 1).Word(0x40000000u);
    EXPECT_EQ(Read(huge.Data()), nullptr);
    // A string longer than what remains.
    SubProgramBlobWriter longString;
    longString.Header(kSubProgramBlobFirstVersion, 1).Word(1).Word(0xFFFFFFF0u);
    EXPECT_EQ(Read(longString.Data()), nullptr);
}

TEST_F(SubProgramBlobTest, CodeIsPaddedAndStringsAdvanceToTheBoundary)
{
    SubProgramBlobWriter w;
    w.Bytes("abcde", 5).Word(0x11223344u);
    const uint8_t* cursor = w.Data().data();
    core::string text;
    ASSERT_TRUE(ReadBlobString(cursor, w.Data().data() + w.Data().size(), text));
    EXPECT_TRUE(text == "abcde");
    EXPECT_EQ(cursor - w.Data().data(), 4 + 8); // a length of 5 advances by 8
    // A string whose padding would run past the end.
    const uint8_t exact[] = {5, 0, 0, 0, 'a', 'b', 'c', 'd', 'e'};
    const uint8_t* at = exact;
    EXPECT_FALSE(ReadBlobString(at, exact + sizeof(exact), text));
    EXPECT_EQ(at, exact);
}

TEST(ShaderErrors, OrderedErrorsFirstWithoutDuplicates)
{
    ShaderErrors errors;
    errors.Add("Invalid channel binding (3 to 9)", 0, true);
    errors.Add("Failed", 2, false);
    errors.Add("Failed", 1, false);
    errors.Add("Failed", 1, false); // equal: not added
    ASSERT_EQ(errors.Entries().size(), 3u);
    auto it = errors.Entries().begin();
    EXPECT_EQ(it->number, 1);
    EXPECT_FALSE(it->warning);
    EXPECT_EQ((++it)->number, 2);
    EXPECT_TRUE((++it)->warning);
    EXPECT_TRUE(errors.HasErrors());
}
