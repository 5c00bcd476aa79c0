/*
 * Checks that a SerializedSubProgramList, which keeps records in stored form until they are asked
 * for, ends up with the same contents as reading the same bytes straight into an array of records.
 * MakeVariant supplies the samples, WriteRecord turns them into bytes, and the tests read those
 * bytes both ways and compare field by field through the ExpectSame helpers. Indexing the list
 * builds a record and turns its IsKept from true to false, so whatever concerns the kept state has
 * to be checked before the record is indexed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Shaders/Tests/ShaderTestSupport.h"
#include "Tests/LogCapture.h"

namespace
{
using namespace SerializedShaderTypes;

// Gives WriteRecord and ReadRecord a root with a single field. Both aliases below transfer under
// the same field name, so the two reads differ just in the type of value, and bytes written from
// one can be read into the other.
template <class T>
struct FieldHolder
{
    T value;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "value");
    }
};

// The same stored bytes read record by record into plain records.
using PlainRecords = FieldHolder<dynamic_array<SerializedSubProgram>>;
using KeptRecords = FieldHolder<SerializedProgram>;

// The where text grows as the comparison descends, so a failure names its exact place, such as
// "record 3 constant buffers[0] structs[0] vectors[0]".
template <class Param>
void ExpectSameNamed(const Param& a, const Param& b, const std::string& where)
{
    EXPECT_STREQ(a.m_Name.c_str(), b.m_Name.c_str()) << where;
    EXPECT_EQ(a.m_NameIndex, b.m_NameIndex) << where;
}

// Vector and matrix parameters: three ints, the type and a last byte field (dimension, row count).
template <class Param, int32_t Param::*Last>
void ExpectSameShaped(const Param& a, const Param& b, const std::string& where)
{
    ExpectSameNamed(a, b, where);
    EXPECT_EQ(a.m_Index, b.m_Index) << where;
    EXPECT_EQ(a.m_ArraySize, b.m_ArraySize) << where;
    EXPECT_EQ(a.m_Type, b.m_Type) << where;
    // Last is a pointer to member fixed at compile time: one body reads m_Dim from a
    // VectorParameter and m_RowCount from a MatrixParameter. The member has to be an int32_t to
    // match the template parameter.
    EXPECT_EQ(a.*Last, b.*Last) << where;
}
// Spelling out the template arguments gives an ordinary function pointer, which ExpectSameArray
// can accept as its compare argument. The bare template name could not be deduced there.
constexpr auto ExpectSameVector = &ExpectSameShaped<VectorParameter, &VectorParameter::m_Dim>;
constexpr auto ExpectSameMatrix = &ExpectSameShaped<MatrixParameter, &MatrixParameter::m_RowCount>;

// Pairs elements by position, so the same elements in a different order count as a difference. Two
// empty arrays pass without compare being called.
template <class Array, class Compare>
void ExpectSameArray(const Array& a, const Array& b, const std::string& where, Compare&& compare)
{
    // Fatal on purpose: with a shorter b, the loop would index past its end. The assertion returns
    // from this helper alone, so ExpectSameRecord still goes on to the fields that follow.
    ASSERT_EQ(a.size(), b.size()) << where;
    for (size_t i = 0; i < a.size(); ++i)
        compare(a[i], b[i], where + "[" + std::to_string(i) + "]");
}

// Every field of two records, stored or not.
void ExpectSameRecord(const SerializedSubProgram& a, const SerializedSubProgram& b, const std::string& where)
{
    EXPECT_EQ(a.m_BlobIndex, b.m_BlobIndex) << where;
    ExpectSameArray(a.m_Channels.m_Channels, b.m_Channels.m_Channels, where + " channels",
                    [](const ShaderBindChannel& x, const ShaderBindChannel& y, const std::string& w)
                    {
                        EXPECT_EQ(x.source, y.source) << w;
                        EXPECT_EQ(x.target, y.target) << w;
                    });
    EXPECT_EQ(a.m_Channels.m_SourceMap, b.m_Channels.m_SourceMap) << where;
    // Copied into std::vector so that EXPECT_EQ compares the indices by value and can print them
    // on failure.
    EXPECT_EQ(std::vector<uint16_t>(a.m_KeywordIndices.begin(), a.m_KeywordIndices.end()),
              std::vector<uint16_t>(b.m_KeywordIndices.begin(), b.m_KeywordIndices.end()))
        << where;
    EXPECT_EQ(a.m_ShaderHardwareTier, b.m_ShaderHardwareTier) << where;
    EXPECT_EQ(a.m_GpuProgramType, b.m_GpuProgramType) << where;
    ExpectSameArray(a.m_VectorParams, b.m_VectorParams, where + " vectors", ExpectSameVector);
    ExpectSameArray(a.m_MatrixParams, b.m_MatrixParams, where + " matrices", ExpectSameMatrix);
    ExpectSameArray(a.m_TextureParams, b.m_TextureParams, where + " textures",
                    [](const TextureParameter& x, const TextureParameter& y, const std::string& w)
                    {
                        ExpectSameNamed(x, y, w);
                        EXPECT_EQ(x.m_Index, y.m_Index) << w;
                        EXPECT_EQ(x.m_SamplerIndex, y.m_SamplerIndex) << w;
                        EXPECT_EQ(x.m_MultiSampled, y.m_MultiSampled) << w;
                        EXPECT_EQ(x.m_Dim, y.m_Dim) << w;
                    });
    // Named rather than written in place because the buffer parameters and the constant buffer
    // bindings are both compared with it.
    auto sameBinding = [](const BufferBinding& x, const BufferBinding& y, const std::string& w)
    {
        ExpectSameNamed(x, y, w);
        EXPECT_EQ(x.m_Index, y.m_Index) << w;
    };
    ExpectSameArray(a.m_BufferParams, b.m_BufferParams, where + " buffers", sameBinding);
    ExpectSameArray(
        a.m_ConstantBuffers, b.m_ConstantBuffers, where + " constant buffers",
        [](const ConstantBuffer& x, const ConstantBuffer& y, const std::string& w)
        {
            ExpectSameNamed(x, y, w);
            EXPECT_EQ(x.m_Size, y.m_Size) << w;
            ExpectSameArray(x.m_VectorParams, y.m_VectorParams, w + " vectors", ExpectSameVector);
            ExpectSameArray(x.m_MatrixParams, y.m_MatrixParams, w + " matrices", ExpectSameMatrix);
            // The deepest level: a struct sits inside a constant buffer and has vector and matrix
            // members of its own, so the lambda calls ExpectSameArray again with the longer label
            // ws.
            ExpectSameArray(
                x.m_StructParams, y.m_StructParams, w + " structs",
                [](const StructParameter& s, const StructParameter& t, const std::string& ws)
                {
                    ExpectSameNamed(s, t, ws);
                    EXPECT_EQ(s.m_Index, t.m_Index) << ws;
                    EXPECT_EQ(s.m_ArraySize, t.m_ArraySize) << ws;
                    EXPECT_EQ(s.m_StructSize, t.m_StructSize) << ws;
                    ExpectSameArray(s.m_VectorMembers, t.m_VectorMembers, ws + " vectors", ExpectSameVector);
                    ExpectSameArray(s.m_MatrixMembers, t.m_MatrixMembers, ws + " matrices", ExpectSameMatrix);
                });
        });
    ExpectSameArray(a.m_ConstantBufferBindings, b.m_ConstantBufferBindings, where + " bindings", sameBinding);
    ExpectSameArray(a.m_UAVParams, b.m_UAVParams, where + " random-write",
                    [](const UAVParameter& x, const UAVParameter& y, const std::string& w)
                    {
                        ExpectSameNamed(x, y, w);
                        EXPECT_EQ(x.m_Index, y.m_Index) << w;
                        EXPECT_EQ(x.m_OriginalIndex, y.m_OriginalIndex) << w;
                    });
    ExpectSameArray(a.m_Samplers, b.m_Samplers, where + " samplers",
                    [](const SamplerParameter& x, const SamplerParameter& y, const std::string& w)
                    {
                        EXPECT_EQ(x.sampler, y.sampler) << w;
                        EXPECT_EQ(x.bindPoint, y.bindPoint) << w;
                    });
    EXPECT_EQ(a.m_ShaderRequirements, b.m_ShaderRequirements) << where;
    // Compares the raw words, so two sets match when the same bits are set. A bit stands for a
    // registry index, which means that sets filled by two separate reads agree only if both reads
    // gave the keywords the same indices. The sizeof relies on words being a true array and not a
    // pointer.
    EXPECT_EQ(0, std::memcmp(a.m_KeywordSet.words, b.m_KeywordSet.words, sizeof(a.m_KeywordSet.words)))
        << where;
    EXPECT_EQ(a.m_ProgramData.size(), b.m_ProgramData.size()) << where;
}

// The fields GetHeader copies, taken from a kept record before it is built, against the record.
void ExpectHeaderOfRecord(const SerializedSubProgramList& list, size_t index, const std::string& where)
{
    SerializedSubProgram header;
    header.BindChannel(1, 1); // left from an earlier variant: replaced
    // Noted before the call because GetHeader has to leave the state as it found it. The earlier
    // value is compared, rather than true, since this helper is also handed records that are
    // already built.
    const bool kept = list.IsKept(index);
    list.GetHeader(index, header);
    EXPECT_EQ(list.IsKept(index), kept) << where;
    // Indexing builds the record, so this line has to stay below the GetHeader call and the IsKept
    // check. Placed higher, it would make the header come from a built record, and the path that
    // reads stored bytes would go unchecked.
    const SerializedSubProgram& record = list[index];
    EXPECT_EQ(header.m_BlobIndex, record.m_BlobIndex) << where;
    ExpectSameArray(header.m_Channels.m_Channels, record.m_Channels.m_Channels, where + " channels",
                    [](const ShaderBindChannel& x, const ShaderBindChannel& y, const std::string& w)
                    {
                        EXPECT_EQ(x.source, y.source) << w;
                        EXPECT_EQ(x.target, y.target) << w;
                    });
    EXPECT_EQ(header.m_Channels.m_SourceMap, record.m_Channels.m_SourceMap) << where;
    EXPECT_EQ(header.m_ShaderHardwareTier, record.m_ShaderHardwareTier) << where;
    EXPECT_EQ(header.m_GpuProgramType, record.m_GpuProgramType) << where;
    EXPECT_EQ(header.m_ShaderRequirements, record.m_ShaderRequirements) << where;
    EXPECT_EQ(0, std::memcmp(header.m_KeywordSet.words, record.m_KeywordSet.words,
                             sizeof(header.m_KeywordSet.words)))
        << where;
    // Taken again from the built record: the same.
    SerializedSubProgram again;
    // Filled into a fresh record, so the values compared below cannot be left over from the first
    // call.
    list.GetHeader(index, again);
    EXPECT_EQ(again.m_ShaderRequirements, header.m_ShaderRequirements) << where;
    EXPECT_EQ(again.m_Channels.m_Channels.size(), header.m_Channels.m_Channels.size()) << where;
}

// A variant with every kind of record the stored form has (variant picks the values), named so
// that a pass's name table numbers them.
SerializedSubProgram MakeVariant(int variant)
{
    // Several fields follow variant, so a record built from the wrong stored bytes shows up as a
    // mismatch: variant 1 has blob index 3, tier 1 and type -4, while variant 4 has blob index 9,
    // tier 1 and type -7.
    SerializedSubProgram program;
    program.m_BlobIndex = uint32_t(variant * 2 + 1);
    program.m_ShaderHardwareTier = variant % 3;
    program.m_GpuProgramType = -3 - variant; // stored as a signed byte
    program.m_ShaderRequirements = 0x40 | variant;
    // The damaged-data test computes its byte offsets from exactly three stored channels. Adding
    // or removing a BindChannel call here moves those offsets.
    program.BindChannel(0, 0);
    program.BindChannel(3, 5 + variant);
    program.BindChannel(-1, 13);
    // Adds one to three vectors: variant 0 gets one, variant 1 two, variant 2 three, and variant 3
    // one again, with dimensions 4, 3 and 2 in turn. Stored lengths therefore differ, and the
    // start of a record cannot be found by multiplying its index by a fixed size.
    for (int i = 0; i <= variant % 3; ++i)
        program.AddVectorParam(core::string("_Vector") + core::string(std::to_string(i).c_str()), i * 16, i,
                               0, 4 - i);
    program.AddMatrixParam(core::string("durez_ObjectToWorld"), 64, 0, 1, 4);
    program.AddTextureParam(core::string("_MainTex"), variant, 2, variant % 2 == 1, -2);
    program.AddBufferParam(core::string("_Buffer"), 7);
    // From here to EndConstantBuffer, vectors and matrices go into this buffer and not into the
    // record's own lists. The damaged-data test depends on that: it expects two vectors in variant
    // 1, the two from the loop above.
    program.AddConstantBuffer(core::string("PerMaterial"), 128 + variant);
    program.AddStructParam(core::string("light"), 16, 4, 32);
    // The part before the dot places the vector inside the struct added just above, and the prefix
    // is dropped: the pass test finds it as a vector member named "color".
    program.AddVectorParam(core::string("light.color"), 0, 0, 0, 4);
    program.AddMatrixParam(core::string("light.transform"), 16, 0, 0, 3);
    program.AddVectorParam(core::string("_Tint"), 96, 0, 0, 3);
    program.AddMatrixParam(core::string("_Basis"), 112, 2, 0, 4);
    program.EndConstantBuffer();
    program.AddConstantBufferBinding(core::string("PerMaterial"), variant);
    program.AddUAVParam(core::string("_Output"), 1, 3);
    // Variant 0 gets bind point -1, so a negative value goes through storage as well.
    program.AddSampler(0x12345678u + uint32_t(variant), variant - 1);
    return program;
}

// Enough to go through the cycle of one, two and three vectors and start it again, and more than
// the number of threads in the concurrency test, so that each thread can begin at a different
// record.
constexpr int kVariants = 5;

// Written from plain records, so the bytes that the tests start from do not depend on the list
// being checked. They begin with a four-byte record count, and the records follow it.
std::vector<uint8_t> StoredVariants()
{
    PlainRecords records;
    for (int i = 0; i < kVariants; ++i)
        records.value.push_back(MakeVariant(i));
    return WriteRecord(records);
}

class SerializedSubProgramListTest : public ShaderTest
{
};

TEST_F(SerializedSubProgramListTest, RecordsBuiltWhenAskedEqualThePlainRead)
{
    const std::vector<uint8_t> bytes = StoredVariants();
    PlainRecords plain;
    ReadRecord(plain, bytes);
    // Fatal, because the loops below index by kVariants and not by the size that was read.
    ASSERT_EQ(plain.value.size(), size_t(kVariants));

    KeptRecords kept;
    ReadRecord(kept, bytes);
    const SerializedSubProgramList& list = kept.value.m_SubPrograms;
    ASSERT_EQ(list.size(), size_t(kVariants));
    for (int i = 0; i < kVariants; ++i)
        EXPECT_TRUE(list.IsKept(size_t(i))) << i;
    // The header of a kept record is read without building it.
    ExpectHeaderOfRecord(list, 1, "header 1");
    // Asked out of order: each record is built alone.
    const int order[] = {3, 0, 4, 1, 2};
    // Record 1 was already built by the header check, so its turn covers asking for a built
    // record. The other four are still in stored form when their turn comes, and starting with 3
    // means that the three records before it have to be passed over without being built first.
    for (int i : order)
    {
        ExpectSameRecord(list[size_t(i)], plain.value[size_t(i)], "record " + std::to_string(i));
        EXPECT_FALSE(list.IsKept(size_t(i)));
    }
    // Asking again gives the same record.
    EXPECT_EQ(&list[2], &list[2]);
    // Written back, the records give the stored bytes.
    EXPECT_EQ(WriteRecord(kept), bytes);
}

// A pass whose variants name keywords in an order that differs from the registry's.
SerializedPass MakeKeywordPass()
{
    SerializedPass pass;
    pass.m_ProgramMask = (1u << kShaderStageVertex) | (1u << kShaderStageFragment);
    const char* keywords[][2] = {{"ZED_KEYWORD", "ALPHA_KEYWORD"},
                                 {"MIDDLE_KEYWORD", nullptr},
                                 {"ALPHA_KEYWORD", "FOG_LINEAR"},
                                 {"OMEGA_KEYWORD", "ZED_KEYWORD"}};
    // The vertex stage walks the keyword table forwards and the fragment stage walks it backwards.
    // Vertex variant 0 enables ZED_KEYWORD and ALPHA_KEYWORD, and fragment variant 0 enables
    // OMEGA_KEYWORD and ZED_KEYWORD.
    for (int stage : {kShaderStageVertex, kShaderStageFragment})
    {
        for (int i = 0; i < 4; ++i)
        {
            // Adding the stage makes the records at the same position in the two stages differ, so
            // taking a record from the wrong stage would be noticed.
            SerializedSubProgram program = MakeVariant(i + stage);
            for (const char* name : keywords[stage == kShaderStageVertex ? i : 3 - i])
                if (name != nullptr)
                    ShaderKeywordSetEnable(program.m_KeywordSet, ShaderKeywordGetOrCreate(name));
            pass.m_Programs[stage].m_SubPrograms.push_back(program);
        }
    }
    // A stage whose bit is clear keeps its records unnamed.
    pass.m_Programs[kShaderStageGeometry].m_SubPrograms.push_back(MakeVariant(0));
    return pass;
}

// The local keywords the registry holds, by index.
std::vector<std::string> RegisteredLocalKeywords()
{
    std::vector<std::string> names;
    // The built-in keywords take the lowest indices, so the walk starts just past them. Comparing
    // two of these lists compares the order of registration as well as the names.
    for (int32_t i = kBuiltinShaderKeywordCount; i < ShaderKeywordRegisteredCount(); ++i)
        names.push_back(ShaderKeywordGetName(i).c_str());
    return names;
}

TEST_F(SerializedSubProgramListTest, APassReadKeptMatchesThePlainReadAndWritesTheSameBytes)
{
    FieldHolder<SerializedPass> written;
    written.value = MakeKeywordPass();
    const std::vector<uint8_t> bytes = WriteRecord(written);

    // The plain read: every list already holds a record, so the read goes over records.
    CleanupShaderKeywords();
    // Building the sample pass registered its keywords already. With the registry reset to the
    // built-in ones, the names in it afterwards have to come from the read itself.
    ASSERT_TRUE(RegisterBuiltinShaderKeywords());
    FieldHolder<SerializedPass> plain;
    for (int stage = kShaderStageVertex; stage < kShaderStageCount; ++stage)
        plain.value.m_Programs[stage].m_SubPrograms.resize(1);
    ReadRecord(plain, bytes);
    const std::vector<std::string> plainOrder = RegisteredLocalKeywords();
    // Five different names occur in the table, but FOG_LINEAR is a built-in keyword and is not
    // listed, which leaves ZED, ALPHA, MIDDLE and OMEGA.
    ASSERT_EQ(plainOrder.size(), 4u);

    CleanupShaderKeywords();
    // The second read has to start from the same registry as the first. ExpectSameRecord compares
    // keyword sets bit by bit further down, and another starting point could give the same keyword
    // a different bit.
    ASSERT_TRUE(RegisterBuiltinShaderKeywords());
    FieldHolder<SerializedPass> kept;
    ReadRecord(kept, bytes);
    // Keywords are registered during the read, in the plain read's order.
    EXPECT_EQ(RegisteredLocalKeywords(), plainOrder);
    for (int stage = 0; stage < kShaderStageCount; ++stage)
    {
        const SerializedSubProgramList& list = kept.value.m_Programs[stage].m_SubPrograms;
        ASSERT_EQ(list.size(), plain.value.m_Programs[stage].m_SubPrograms.size()) << stage;
        for (size_t i = 0; i < list.size(); ++i)
            EXPECT_TRUE(list.IsKept(i)) << stage;
    }
    // Written without asking for a record, then after asking for one: the stored bytes both times.
    FieldHolder<SerializedPass> keptCopy;
    // Read into a holder of its own, so that this write meets records nobody has asked for and the
    // records in kept stay as they are for the checks below.
    ReadRecord(keptCopy, bytes);
    EXPECT_EQ(WriteRecord(keptCopy), bytes);
    (void)kept.value.m_Programs[kShaderStageFragment].m_SubPrograms[2];
    FieldHolder<SerializedPass> keptAsked;
    // Here one fragment record is built before writing, so the writer has to put out built and
    // kept records side by side and still arrive at the same bytes.
    ReadRecord(keptAsked, bytes);
    (void)keptAsked.value.m_Programs[kShaderStageFragment].m_SubPrograms[2];
    EXPECT_EQ(WriteRecord(keptAsked), bytes);

    for (int stage = 0; stage < kShaderStageCount; ++stage)
    {
        const SerializedSubProgramList& list = kept.value.m_Programs[stage].m_SubPrograms;
        // Fragment record 2 was asked for above, so its header comes from a built record and the
        // others come from stored bytes. The helper indexes each record before it returns, so the
        // whole list is built when the next loop starts.
        for (size_t i = 0; i < list.size(); ++i)
            ExpectHeaderOfRecord(list, i, "stage " + std::to_string(stage) + " header " + std::to_string(i));
        for (size_t i = 0; i < list.size(); ++i)
            ExpectSameRecord(list[i], plain.value.m_Programs[stage].m_SubPrograms[i],
                             "stage " + std::to_string(stage) + " record " + std::to_string(i));
    }
    // The names the table gave and the sets the keyword indices made.
    const SerializedSubProgram& fragment = kept.value.m_Programs[kShaderStageFragment].m_SubPrograms[0];
    EXPECT_STREQ(fragment.m_ConstantBuffers[0].m_StructParams[0].m_VectorMembers[0].m_Name.c_str(), "color");
    EXPECT_STREQ(fragment.m_TextureParams[0].m_Name.c_str(), "_MainTex");
    std::vector<core::string> names;
    ShaderKeywordSetToNames(fragment.m_KeywordSet, names);
    // Fragment variant 0 took the last row of the keyword table because that stage walks it
    // backwards.
    EXPECT_STREQ(ShaderKeywordNamesToString(names).c_str(), "OMEGA_KEYWORD ZED_KEYWORD");
    // MakeVariant called this vector "_Vector0". The geometry bit is clear in m_ProgramMask, so
    // the name table is not applied to this stage and the text stays empty.
    EXPECT_STREQ(
        kept.value.m_Programs[kShaderStageGeometry].m_SubPrograms[0].m_VectorParams[0].m_Name.c_str(), "");
}

// Damaged copies of stored variants: what each breaks.
struct Damage
{
    const char* what;
    size_t keep;        // bytes kept of the stored variants (0: all)
    size_t patchAt;     // where a word is overwritten (0: none)
    int32_t patchValue; // the word written there
};

TEST_F(SerializedSubProgramListTest, DamagedRecordsAreRefusedAtReadAsThePlainReadRefusesThem)
{
    const std::vector<uint8_t> bytes = StoredVariants();
    // The second record's start: the first record's stored length after the count.
    PlainRecords one;
    // The count word has the same width whatever its value, so a write with one record is exactly
    // as long as the count and first record of the full data. Its size is therefore the offset of
    // the second record.
    one.value.push_back(MakeVariant(0));
    const size_t second = WriteRecord(one).size();
    // In the second record: its channel count follows the blob index; its two vectors (16 bytes
    // each) start after the three channels, the source map, the keyword count and the tier bytes.
    const size_t vectors = second + 4 + 4 + 8 + 4 + 4 + 4 + 4;
    int32_t vectorCount = 0;
    std::memcpy(&vectorCount, bytes.data() + vectors - 4, sizeof(vectorCount));
    // Guards the arithmetic above. If the stored layout or MakeVariant changes, the test stops
    // here and does not go on to damage some other field.
    ASSERT_EQ(vectorCount, 2);
    // For the first case, 30 bytes are the whole first vector (16) and the 14 data bytes of the
    // second, which leaves out its two bytes of padding. The keyword count is patched at offset 20
    // of the record: 4 + 4 + 6 + 2 + 4.
    const Damage cases[] = {
        // The count fits the bytes left (two times 14) but the second vector's pad does not.
        {"the data ending inside the second vector's pad", vectors + 30, 0, 0},
        {"a channel count past the bytes left", 0, second + 4, 100000},
        {"a negative channel count", 0, second + 4, -2},
        {"a keyword count past the bytes left", 0, second + 4 + 4 + 3 * 2 + 2 + 4, 1 << 20},
        {"the data ending inside the second record", second + 40, 0, 0},
        {"the data ending inside the last record", bytes.size() - 6, 0, 0},
        {"a record count past the bytes left", 0, 0, 0},
    };
    for (const Damage& d : cases)
    {
        std::vector<uint8_t> damaged = bytes;
        if (d.keep != 0)
            damaged.resize(d.keep);
        if (d.patchAt != 0)
            std::memcpy(damaged.data() + d.patchAt, &d.patchValue, sizeof(int32_t));
        // Zero means "none" in both fields, so a patch at offset 0, where the record count lies,
        // cannot be written as an ordinary case. The row with both fields zero stands for it.
        if (d.keep == 0 && d.patchAt == 0)
        {
            const int32_t count = 9999;
            std::memcpy(damaged.data(), &count, sizeof(count));
        }

        std::vector<std::string> plainMessages, keptMessages;
        PlainRecords plain;
        {
            // Each read has a capture in a block of its own, so the messages of one cannot end up
            // in the list of the other.
            LogCapture capture;
            ReadRecord(plain, damaged);
            for (const CapturedLogEntry& entry : capture.entries())
                plainMessages.push_back(entry.message);
        }
        KeptRecords kept;
        {
            LogCapture capture;
            ReadRecord(kept, damaged);
            for (const CapturedLogEntry& entry : capture.entries())
                keptMessages.push_back(entry.message);
        }
        // Refused at read time, with the same messages (nothing was asked for yet).
        EXPECT_FALSE(plainMessages.empty()) << d.what;
        EXPECT_EQ(keptMessages, plainMessages) << d.what;
        // Built later, quietly, with the values the plain read gave.
        LogCapture later;
        ASSERT_EQ(kept.value.m_SubPrograms.size(), plain.value.size()) << d.what;
        // Comes before the full comparison because it needs records that are still kept. It also
        // indexes each of them, so the first build of a damaged record happens here, while the
        // later capture is running.
        for (size_t i = 0; i < plain.value.size(); ++i)
            ExpectHeaderOfRecord(kept.value.m_SubPrograms, i,
                                 std::string(d.what) + " header " + std::to_string(i));
        for (size_t i = 0; i < plain.value.size(); ++i)
            ExpectSameRecord(kept.value.m_SubPrograms[i], plain.value[i],
                             std::string(d.what) + " " + std::to_string(i));
        // The damage was reported once at read time, and building a record afterwards must not
        // report it again.
        EXPECT_TRUE(later.entries().empty()) << d.what;
    }
}

TEST_F(SerializedSubProgramListTest, ConcurrentFirstAsksBuildEachRecordOnce)
{
    const std::vector<uint8_t> bytes = StoredVariants();
    PlainRecords plain;
    ReadRecord(plain, bytes);
    KeptRecords kept;
    ReadRecord(kept, bytes);
    const SerializedSubProgramList& list = kept.value.m_SubPrograms;

    constexpr int kThreads = 4;
    // Sized before the threads start, so that each one appends to its own inner vector while the
    // outer one stays unchanged. That is why no lock is needed around seen.
    std::vector<std::vector<const SerializedSubProgram*>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&list, &seen, t]
            {
                for (int i = 0; i < kVariants; ++i)
                {
                    // Shifts the order by thread: thread 0 asks for 0, 1, 2, 3, 4 and thread 3 for
                    // 3, 4, 0, 1, 2. First asks are spread over the records, and later ones run
                    // into records that another thread has asked for.
                    const size_t index = size_t((i + t) % kVariants);
                    seen[size_t(t)].push_back(&list[index]);
                }
            });
    }
    // Joined before seen is read. The threads hold list and seen by reference, so both also have
    // to outlive them.
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
    {
        for (int i = 0; i < kVariants; ++i)
        {
            const size_t index = size_t((i + t) % kVariants);
            // An address that differs from the one given now would mean that a thread had received
            // another object for the same record.
            EXPECT_EQ(seen[size_t(t)][size_t(i)], &list[index]) << t << " " << i;
        }
    }
    for (size_t i = 0; i < list.size(); ++i)
        ExpectSameRecord(list[i], plain.value[i], "record " + std::to_string(i));
}

TEST_F(SerializedSubProgramListTest, ChangesBuildTheKeptRecordsFirst)
{
    const std::vector<uint8_t> bytes = StoredVariants();
    PlainRecords plain;
    ReadRecord(plain, bytes);

    struct Change
    {
        const char* what;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        void (*apply)(SerializedSubProgramList&);
        size_t size;
    };
    const Change changes[] = {
        {"push_back", [](SerializedSubProgramList& l) { l.push_back(MakeVariant(9)); },
         size_t(kVariants) + 1},
        {"resize", [](SerializedSubProgramList& l) { l.resize(size_t(kVariants) + 2); },
         size_t(kVariants) + 2},
        {"copy", [](SerializedSubProgramList& l) { l = SerializedSubProgramList(l); }, size_t(kVariants)},
        {"iteration",
         [](SerializedSubProgramList& l)
         {
             for (SerializedSubProgram& p : l)
                 p.m_BlobIndex += 0;
         },
         size_t(kVariants)},
    };
    for (const Change& change : changes)
    {
        // Read afresh for each change, since the previous one left its list fully built.
        KeptRecords kept;
        ReadRecord(kept, bytes);
        SerializedSubProgramList& list = kept.value.m_SubPrograms;
        change.apply(list);
        ASSERT_EQ(list.size(), change.size) << change.what;
        // Covers the added records too: a record that came from push_back or resize has no stored
        // form to be kept in.
        for (size_t i = 0; i < list.size(); ++i)
            EXPECT_FALSE(list.IsKept(i)) << change.what;
        // Runs over the five records that were read. Those added behind them, at index 5 and in
        // the resize case also 6, have no plain counterpart to compare with.
        for (size_t i = 0; i < plain.value.size(); ++i)
            ExpectSameRecord(list[i], plain.value[i], std::string(change.what) + " " + std::to_string(i));
    }
    // clear forgets the kept records.
    KeptRecords cleared;
    ReadRecord(cleared, bytes);
    cleared.value.m_SubPrograms.clear();
    EXPECT_TRUE(cleared.value.m_SubPrograms.empty());
}
} // namespace
