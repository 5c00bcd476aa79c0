/*
 * Checks how shader records are laid out in stored bytes and what reading makes of them, including
 * damaged and older data. Small holder structs give a value a field to live in, so the support
 * functions can write it to bytes or read it from bytes built by hand. Passes also carry a name
 * table: a step before writing numbers the names of parameters and keywords, and a step after
 * reading turns the numbers back into names and keyword bits. The last test reads an older state
 * layout through the type tree that describes it. The channel binding tests at the start work on
 * sub-programs in memory and need no fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Shaders/SerializedSubProgram.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"
#include "Tests/LogCapture.h"

namespace
{
using SerializedShaderTypes::TextureParameter;
using SerializedShaderTypes::VectorParameter;

// The smallest record with a string in it, so the size of the written record is the size of the
// stored string.
struct StringHolder
{
    core::string text;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(text, "text");
    }
};

// Makes a record out of a single value, which lets one template serve sub-programs, passes,
// parameters and maps alike.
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

// Adds nothing to the base fixture; it gives these tests their own suite name on top of the shared
// shader set-up.
class SerializedShaderLayout : public ShaderTest
{
};

TEST(SubProgramChannelBinder, ValidationRefusesAnInvalidPairWithItsMessage)
{
    struct Case
    {
        int32_t source, target;
        bool valid;
    };
    // Validity depends on the pair, not on either number alone: 4 to 4 is accepted and 3 to 4
    // refused. Target -1 is accepted with source 5, while a source of -1 is refused.
    const Case cases[] = {
        {0, 0, true},  {5, -1, true},  {0, 13, true},  {9, 28, true}, {1, 1, true},  {2, 2, true},
        {3, 3, true},  {4, 4, true},   {11, 12, true}, {5, 3, false}, {0, 1, false}, {1, 2, false},
        {3, 9, false}, {12, 5, false}, {4, 29, false}, {3, 4, false}, {-1, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.source) + " to " + std::to_string(c.target));
        EXPECT_EQ(SerializedSubProgram::IsValidChannelBinding(c.source, c.target), c.valid);
        // Both objects are new for the pair, so an empty list or a single entry speaks for this
        // pair alone.
        SerializedSubProgram program;
        ShaderErrors errors;
        EXPECT_EQ(program.BindChannel(c.source, c.target, true, errors), c.valid);
        if (c.valid)
        {
            EXPECT_TRUE(errors.Entries().empty());
            continue;
        }
        // A refused pair leaves exactly one entry, an error and not a warning, whose text holds
        // both numbers, as in "Invalid channel binding (5 to 3)". The size is asserted because the
        // lines below read the first entry.
        ASSERT_EQ(errors.Entries().size(), 1u);
        const std::string expected =
            "Invalid channel binding (" + std::to_string(c.source) + " to " + std::to_string(c.target) + ")";
        EXPECT_EQ(std::string(errors.Entries().begin()->message.c_str()), expected);
        EXPECT_FALSE(errors.Entries().begin()->warning);
        // Refused: nothing bound, no source bit.
        EXPECT_TRUE(program.m_Channels.m_Channels.empty());
        EXPECT_EQ(program.m_Channels.m_SourceMap, 0);
    }
}

TEST(SubProgramChannelBinder, WithoutValidationAPairIsStoredAndATargetKeepsTheLastSource)
{
    SerializedSubProgram program;
    ShaderErrors errors;
    // The third argument turns validation on. The table above has 5 to 3 as refused, yet it is
    // stored here and no error is recorded.
    EXPECT_TRUE(program.BindChannel(5, 3, false, errors)); // invalid, but not checked
    EXPECT_TRUE(program.BindChannel(6, 14, true, errors));
    EXPECT_TRUE(program.BindChannel(7, 14, true, errors)); // the same target: the source is replaced
    EXPECT_TRUE(program.BindChannel(8, -1, true, errors)); // binds nothing, sets the source bit
    EXPECT_TRUE(errors.Entries().empty());
    // Four calls leave two channels: 5 to 3, and 7 to 14 in the slot that 6 to 14 had taken.
    // Target -1 adds none.
    ASSERT_EQ(program.m_Channels.m_Channels.size(), 2u);
    EXPECT_EQ(program.m_Channels.m_Channels[0].source, 5);
    EXPECT_EQ(program.m_Channels.m_Channels[0].target, 3);
    EXPECT_EQ(program.m_Channels.m_Channels[1].source, 7);
    EXPECT_EQ(program.m_Channels.m_Channels[1].target, 14);
    // Source bits accumulate: bit 6 stays set although source 7 has taken over its target, and bit
    // 8 is set although no channel was added. The sum is 32 + 64 + 128 + 256 = 480.
    EXPECT_EQ(program.m_Channels.m_SourceMap, (1 << 5) | (1 << 6) | (1 << 7) | (1 << 8));
}

TEST_F(SerializedShaderLayout, RecordsTakeTheirStoredSizes)
{
    const struct
    {
        const char* text;
        size_t size;
    } strings[] = {{"", 4}, {"abc", 8}, {"abcd", 8}, {"abcde", 12}};
    // A string is a 4-byte length and its letters, padded to a multiple of four: "abc" takes 4 + 3
    // + 1 = 8, "abcd" 4 + 4 with no pad, and "abcde" 4 + 5 + 3 = 12.
    for (const auto& c : strings)
    {
        StringHolder holder{core::string(c.text)};
        EXPECT_EQ(WriteRecord(holder).size(), c.size) << '"' << c.text << '"';
    }

    // One channel binding: count, two bytes and a pad, then the source map.
    FieldHolder<ParserBindChannels> channels;
    channels.value.m_Channels.push_back(ShaderBindChannel{3, 5});
    // Bit 3, for the source of the one channel. The list is filled directly here, so the map has
    // to be set by hand.
    channels.value.m_SourceMap = 8;
    EXPECT_EQ(WriteRecord(channels), (StoredBytes().Int(1).Bytes({3, 5, 0, 0}).Int(8).bytes));

    // Three keyword indices: count, six bytes, a pad.
    FieldHolder<SerializedSubProgram> program;
    program.value.m_KeywordIndices.push_back(1);
    program.value.m_KeywordIndices.push_back(2);
    program.value.m_KeywordIndices.push_back(3);
    const std::vector<uint8_t> programBytes = WriteRecord(program);
    const std::vector<uint8_t> expectedStart =
        StoredBytes().Int(-1).Int(0).Int(0).Int(3).Bytes({1, 0, 2, 0, 3, 0, 0, 0}).Bytes({3, 0, 0, 0}).bytes;
    // Must stop the test if the record is too short, since the comparison below builds a range of
    // that many bytes from its beginning.
    ASSERT_GE(programBytes.size(), expectedStart.size());
    EXPECT_EQ(std::vector<uint8_t>(programBytes.begin(), programBytes.begin() + ptrdiff_t(expectedStart.size())),
              expectedStart);
    // Then eight empty arrays and the requirements.
    EXPECT_EQ(programBytes.size(), expectedStart.size() + 8 * 4 + 4);

    FieldHolder<VectorParameter> vector;
    // Three words and then two single bytes with two bytes of padding: 12 + 4 = 16.
    EXPECT_EQ(WriteRecord(vector).size(), 16u);
    FieldHolder<TextureParameter> texture;
    EXPECT_EQ(WriteRecord(texture).size(), 16u);
}

// The fewest bytes each program record declares must never pass what an empty record takes,
// or stored data would be refused.
template <class Record>
void ExpectMinimumWithinStoredSize(const char* name)
{
    // A default-constructed value stands for the empty record, with its arrays and strings taking
    // just their count words.
    FieldHolder<Record> holder;
    EXPECT_GE(WriteRecord(holder).size(), SerializeTraits<Record>::kMinStoredBytes) << name;
    // A declared minimum of one byte would let a count pass that claims one record for each byte
    // left, which is a much weaker check than the real size allows.
    EXPECT_GT(SerializeTraits<Record>::kMinStoredBytes, 1u) << name;
}

TEST_F(SerializedShaderLayout, ArrayCountsAreCheckedAgainstTheRecordsStoredSize)
{
    ExpectMinimumWithinStoredSize<ShaderBindChannel>("ShaderBindChannel");
    ExpectMinimumWithinStoredSize<VectorParameter>("VectorParameter");
    ExpectMinimumWithinStoredSize<SerializedShaderTypes::MatrixParameter>("MatrixParameter");
    ExpectMinimumWithinStoredSize<TextureParameter>("TextureParameter");
    ExpectMinimumWithinStoredSize<SerializedShaderTypes::BufferBinding>("BufferBinding");
    ExpectMinimumWithinStoredSize<SerializedShaderTypes::StructParameter>("StructParameter");
    ExpectMinimumWithinStoredSize<SerializedShaderTypes::ConstantBuffer>("ConstantBuffer");
    ExpectMinimumWithinStoredSize<SerializedShaderTypes::UAVParameter>("UAVParameter");
    ExpectMinimumWithinStoredSize<SerializedShaderTypes::SamplerParameter>("SamplerParameter");
    ExpectMinimumWithinStoredSize<SerializedSubProgram>("SerializedSubProgram");

    // A count of sub-programs the bytes left cannot hold is refused before any is made.
    FieldHolder<SerializedProgram> program;
    // Has to exist before the read, or the message logged during it would be missed.
    LogCapture capture;
    StoredBytes crafted;
    // The count word is followed by 4000 zero bytes. An empty sub-program takes 56 bytes, the 64
    // of the layout test less its 8 bytes of keyword indices, so 1000 of them are far from
    // fitting.
    crafted.Int(1000).bytes.resize(4 + 4000, 0); // four bytes per claimed record
    ReadRecord(program, crafted.bytes);
    EXPECT_TRUE(program.value.m_SubPrograms.empty());
    EXPECT_TRUE(capture.Contains("Serialized array count 1000 does not fit"));

    // Empty records that fit are read.
    FieldHolder<SerializedProgram> two;
    // The other side of the check: two empty records fill the data exactly, so a declared minimum
    // above the real size would refuse them.
    two.value.m_SubPrograms.resize(2);
    const std::vector<uint8_t> stored = WriteRecord(two);
    FieldHolder<SerializedProgram> back;
    ReadRecord(back, stored);
    EXPECT_EQ(back.value.m_SubPrograms.size(), 2u);
}

TEST_F(SerializedShaderLayout, DefaultPassLayoutAndTheInstancingBytesSharingOnePad)
{
    FieldHolder<SerializedPass> pass;
    // Both flags are set so that each shows up as a 1 in the bytes compared below.
    pass.value.m_HasInstancingVariant = true;
    pass.value.m_HasProceduralInstancingVariant = true;
    pass.value.m_UseName = "X";
    const std::vector<uint8_t> bytes = WriteRecord(pass);
    // Name table, type, state (712), mask, five empty programs, then the two bytes.
    constexpr size_t kFlags = 4 + 4 + 712 + 4 + 5 * 4;
    // After the flags and their pad come the 8 bytes of the name "X" and three more words, 768
    // bytes in all.
    ASSERT_EQ(bytes.size(), kFlags + 4 + 8 + 4 + 4 + 4);
    // The first four bytes are the two flags and their shared pad; the next four are the length of
    // "X", which is 1. If each flag were padded by itself, the length would start four bytes
    // later.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + kFlags, bytes.begin() + kFlags + 8),
              (std::vector<uint8_t>{1, 1, 0, 0, 1, 0, 0, 0}));
}

TEST_F(SerializedShaderLayout, StateHoldsEightNumberedBlendRecords)
{
    SerializedShaderState state;
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    // The state is built as the root itself, not inside a holder, so its fields are the direct
    // children walked below.
    builder.Transfer(state, "Base");
    std::vector<std::string> blends;
    // Picks the children by type and collects their names, which checks the count, the numbering
    // and the order in one comparison.
    for (TypeTreeIterator child = TypeTreeRoot(tree).FirstChild(); !child.IsNull(); child = child.Next())
        if (std::string(child.Type()) == "SerializedShaderRTBlendState")
            blends.push_back(child.Name());
    EXPECT_EQ(blends, (std::vector<std::string>{"rtBlend0", "rtBlend1", "rtBlend2", "rtBlend3", "rtBlend4",
                                                "rtBlend5", "rtBlend6", "rtBlend7"}));
    // The version stored with the tree is what sets this layout apart from the version 1 state
    // read in the last test.
    EXPECT_EQ(TypeTreeRoot(tree).GetNode().m_Version, 2);
    // In-memory defaults of a blend record.
    EXPECT_EQ(state.rtBlend[7].srcBlend.val, 1.0f);
    EXPECT_EQ(state.rtBlend[7].colMask.val, 15.0f);
    EXPECT_EQ(state.fogMode, -1);
    EXPECT_EQ(state.gpuProgramID, -1);
}

TEST_F(SerializedShaderLayout, MapWithARepeatedKeyKeepsTheFirstEntry)
{
    FieldHolder<SerializedTagMap> tags;
    // Three entries are stored under two different keys. The second "Queue" has to be read in
    // full, or "RenderType" after it would come out wrong, but its value "Overlay" is dropped.
    ReadRecord(tags, StoredBytes().Int(3).String("Queue").String("Geometry").String("Queue").String("Overlay")
                         .String("RenderType").String("Opaque").bytes);
    ASSERT_EQ(tags.value.tags.size(), 2u);
    EXPECT_STREQ(tags.value.tags[core::string("Queue")].c_str(), "Geometry");
    EXPECT_STREQ(tags.value.tags[core::string("RenderType")].c_str(), "Opaque");
}

TEST_F(SerializedShaderLayout, StoredBytesSignExtend)
{
    FieldHolder<VectorParameter> vector;
    // The two bytes are signed: 0xFF becomes -1, and 0x84, which is 132 unsigned, becomes 132 -
    // 256 = -124.
    ReadRecord(vector, StoredBytes().Int(2).Int(7).Int(0).Bytes({0xFF, 0x84, 0, 0}).bytes);
    EXPECT_EQ(vector.value.m_NameIndex, 2);
    EXPECT_EQ(vector.value.m_Index, 7);
    EXPECT_EQ(vector.value.m_Type, -1);
    EXPECT_EQ(vector.value.m_Dim, -124);

    FieldHolder<SerializedSubProgram> program;
    // A negative type must survive being stored in a narrow field and come back as -1, not as 255.
    program.value.m_GpuProgramType = -1;
    program.value.m_ShaderHardwareTier = 1;
    FieldHolder<SerializedSubProgram> read;
    ReadRecord(read, WriteRecord(program));
    EXPECT_EQ(read.value.m_GpuProgramType, -1);
    EXPECT_EQ(read.value.m_ShaderHardwareTier, 1);
    // Not set by this test: the default, with all bits set, goes through the write and the read
    // unchanged.
    EXPECT_EQ(read.value.m_BlobIndex, 0xFFFFFFFFu);
}

// A state number with the word after it, to see where the read of its name stopped.
struct FloatValueThenWord
{
    SerializedShaderFloatValue value;
    // Starts at zero, so a test can store 77 and tell a word that was read from one that was left
    // alone or read past the end of the data.
    int32_t after = 0;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "value");
        transfer.Transfer(after, "after");
    }
};

TEST_F(SerializedShaderLayout, StateNumberNamesReadAtEveryLength)
{
    // Lengths on both sides of the reader's buffer limit and one well beyond it. 127 letters also
    // need one byte of padding, while 128 and 300 need none.
    const std::string longest(127, 'a'), past(128, 'b'), far(300, 'c');
    const struct
    {
        const char* label;
        // A std::string, since one row holds a zero byte in the middle. That row passes its length
        // of 6 explicitly, because construction from the plain literal would stop after "_Ab".
        std::string stored;
        std::string expected; // the name the value gets
    } cases[] = {
        {"empty", "", ""},
        {"short", "_Cutoff", "_Cutoff"},
        {"a whole word, no pad", "_ZWrite1", "_ZWrite1"},
        {"longest in the buffer", longest, longest},
        {"one past the buffer", past, past},
        {"long", far, far},
        {"a zero byte ends the name", std::string("_Ab\0cd", 6), "_Ab"},
    };
    for (const auto& c : cases)
    {
        FloatValueThenWord read;
        // Starts from another name, so a read that leaves the name untouched is noticed, above all
        // in the row that expects the empty name.
        read.value.name.index = FastPropertyNameFromString("_Before");
        ReadRecord(read, StoredBytes().Float(2.5f).String(c.stored).Int(77).bytes);
        EXPECT_EQ(read.value.val, 2.5f) << c.label;
        EXPECT_EQ(read.value.name.index, FastPropertyNameFromString(c.expected.c_str())) << c.label;
        // The word is right only if the read consumed the length, the letters and the padding
        // exactly, including the letters behind a zero byte.
        EXPECT_EQ(read.after, 77) << c.label;

        // The written form reads back to the same name.
        FloatValueThenWord back;
        // In the row with the zero byte the written name is the shortened "_Ab", so this second
        // round works on different bytes from the first.
        ReadRecord(back, WriteRecord(read));
        EXPECT_EQ(back.value.name.index, read.value.name.index) << c.label;
        EXPECT_EQ(back.after, 77) << c.label;
    }

    // A length the bytes left cannot hold is refused: the name stays, the rest reads as zeros.
    LogCapture capture;
    FloatValueThenWord damaged;
    damaged.value.name.index = FastPropertyNameFromString("_Before");
    // The length claims 1000 bytes where 4 are left. Those 4 hold the 77, yet the word after the
    // name comes back as 0, so reading does not resume there.
    ReadRecord(damaged, StoredBytes().Float(1.0f).Int(1000).Int(77).bytes);
    EXPECT_EQ(damaged.value.name.index, FastPropertyNameFromString("_Before"));
    EXPECT_EQ(damaged.after, 0);
    EXPECT_TRUE(capture.Contains("Serialized array count 1000 does not fit"));

    // Data ending inside the length word reads the word as zeros: an empty name.
    FloatValueThenWord shortWord;
    shortWord.value.name.index = FastPropertyNameFromString("_Before");
    // Two of the length word's four bytes are present. Their value 5 is not used: the word counts
    // as 0, which is a valid empty name and so replaces "_Before".
    ReadRecord(shortWord, StoredBytes().Float(1.0f).Bytes({5, 0}).bytes);
    EXPECT_EQ(shortWord.value.val, 1.0f);
    EXPECT_EQ(shortWord.value.name.index, FastPropertyNameFromString(""));
    EXPECT_EQ(shortWord.after, 0);

    // Data ending inside the name is refused the same way; a value that held no name gets "".
    FloatValueThenWord cut;
    std::vector<uint8_t> bytes = StoredBytes().Float(1.0f).String("_Truncated").bytes;
    // "_Truncated" has 10 letters, stored as 4 + 12 bytes behind the 4-byte number. Cutting 8 from
    // those 20 leaves the length word saying 10 with 4 bytes of text behind it.
    bytes.resize(bytes.size() - 8);
    ReadRecord(cut, bytes);
    EXPECT_EQ(cut.value.name.index, FastPropertyNameFromString(""));
}

// A pass with two stages' variants naming parameters and keywords.
SerializedPass MakePass()
{
    SerializedPass pass;
    // The mask selects the stages that take part in name numbering. The geometry stage gets a
    // sub-program below but no bit here.
    pass.m_ProgramMask = (1u << kShaderStageVertex) | (1u << kShaderStageFragment);
    SerializedSubProgram vertex;
    vertex.AddVectorParam(core::string("_Color"), 0, 0, 0, 4);
    vertex.AddMatrixParam(core::string("durez_ObjectToWorld"), 16, 0, 0, 4);
    ShaderKeywordSetEnable(vertex.m_KeywordSet, ShaderKeywordGetOrCreate("FOG_LINEAR"));
    // Uses the name of a vector parameter for a keyword too, so the tests can see both share one
    // entry in the name table.
    ShaderKeywordSetEnable(vertex.m_KeywordSet, ShaderKeywordGetOrCreate("_Color"));
    pass.m_Programs[kShaderStageVertex].m_SubPrograms.push_back(vertex);
    SerializedSubProgram fragment;
    fragment.AddTextureParam(core::string("_MainTex"), 0, 0, false, 2);
    // The vertex sub-program has this parameter name as well, which tests sharing between stages.
    fragment.AddVectorParam(core::string("_Color"), 1, 0, 0, 4);
    ShaderKeywordSetEnable(fragment.m_KeywordSet, ShaderKeywordGetOrCreate("MY_LOCAL_KEYWORD"));
    pass.m_Programs[kShaderStageFragment].m_SubPrograms.push_back(fragment);
    // A stage whose bit is clear is not visited.
    SerializedSubProgram hidden;
    hidden.AddVectorParam(core::string("_Hidden"), 0, 0, 0, 4);
    pass.m_Programs[kShaderStageGeometry].m_SubPrograms.push_back(hidden);
    return pass;
}

TEST_F(SerializedShaderLayout, PreWriteNumbersNamesInFirstSeenOrder)
{
    SerializedPass pass = MakePass();
    // Parameters are numbered before keywords within a sub-program, and vertex comes before
    // fragment. So _Color gets 0, durez_ObjectToWorld 1, FOG_LINEAR 2, _MainTex 3 and
    // MY_LOCAL_KEYWORD 4; the later uses of _Color find its 0 again.
    SerializedPassPreWrite(pass);
    std::vector<std::pair<std::string, int32_t>> table;
    for (const auto& entry : pass.m_NameIndices)
        table.emplace_back(entry.first.c_str(), entry.second);
    // The table is walked in name order, capitals before the underscore and that before small
    // letters, which is why the numbers do not rise here.
    EXPECT_EQ(table, (std::vector<std::pair<std::string, int32_t>>{{"FOG_LINEAR", 2},
                                                                   {"MY_LOCAL_KEYWORD", 4},
                                                                   {"_Color", 0},
                                                                   {"_MainTex", 3},
                                                                   {"durez_ObjectToWorld", 1}}));
    const SerializedSubProgram& vertex = pass.m_Programs[kShaderStageVertex].m_SubPrograms[0];
    const SerializedSubProgram& fragment = pass.m_Programs[kShaderStageFragment].m_SubPrograms[0];
    EXPECT_EQ(vertex.m_VectorParams[0].m_NameIndex, 0);
    EXPECT_EQ(fragment.m_VectorParams[0].m_NameIndex, 0); // shared across variants
    EXPECT_EQ(fragment.m_TextureParams[0].m_NameIndex, 3);
    // The keyword that is also a parameter name shares its index; built-ins come first by index.
    EXPECT_EQ(std::vector<uint16_t>(vertex.m_KeywordIndices.begin(), vertex.m_KeywordIndices.end()),
              (std::vector<uint16_t>{2, 0}));
    // The stage was not visited, so its parameter still has the unset index -1, and "_Hidden" is
    // missing from the table above.
    EXPECT_EQ(pass.m_Programs[kShaderStageGeometry].m_SubPrograms[0].m_VectorParams[0].m_NameIndex, -1);
}

TEST_F(SerializedShaderLayout, KeywordSetsSurviveARegistryWithOtherIndices)
{
    FieldHolder<SerializedPass> written;
    written.value = MakePass();
    // The test calls neither the numbering nor the resolving step itself, so the names can come
    // back just if writing and reading a pass run them.
    const std::vector<uint8_t> bytes = WriteRecord(written);

    // Another process: the local keywords registered in another order.
    CleanupShaderKeywords();
    // The clean-up removed the built-in keywords too. They are registered again before the local
    // ones, as the stored FOG_LINEAR must be found by name.
    ASSERT_TRUE(RegisterBuiltinShaderKeywords());
    for (const char* name : {"OTHER_A", "OTHER_B", "MY_LOCAL_KEYWORD", "OTHER_C", "_Color"})
        ShaderKeywordGetOrCreate(name);
    FieldHolder<SerializedPass> read;
    ReadRecord(read, bytes);
    const SerializedSubProgram& vertex = read.value.m_Programs[kShaderStageVertex].m_SubPrograms[0];
    const SerializedSubProgram& fragment = read.value.m_Programs[kShaderStageFragment].m_SubPrograms[0];
    std::vector<core::string> names;
    ShaderKeywordSetToNames(vertex.m_KeywordSet, names);
    EXPECT_STREQ(ShaderKeywordNamesToString(names).c_str(), "FOG_LINEAR _Color");
    ShaderKeywordSetToNames(fragment.m_KeywordSet, names);
    EXPECT_STREQ(ShaderKeywordNamesToString(names).c_str(), "MY_LOCAL_KEYWORD");
    // MY_LOCAL_KEYWORD was the second local keyword when the pass was made, after _Color, and is
    // the third now. The set must hold its index in the present registry, not the one it had when
    // written.
    EXPECT_TRUE(ShaderKeywordSetIsEnabled(fragment.m_KeywordSet, 35));
    EXPECT_STREQ(vertex.m_MatrixParams[0].m_Name.c_str(), "durez_ObjectToWorld");
    EXPECT_STREQ(fragment.m_TextureParams[0].m_Name.c_str(), "_MainTex");
    EXPECT_STREQ(fragment.m_VectorParams[0].m_Name.c_str(), "_Color");
}

TEST_F(SerializedShaderLayout, PostReadLeavesUnknownIndicesAlone)
{
    SerializedPass pass = MakePass();
    // The pass has not been prepared for writing, so this is the table's one entry, and index 9
    // used below has no name.
    pass.m_NameIndices.emplace(core::string("_Color"), 0);
    SerializedSubProgram& vertex = pass.m_Programs[kShaderStageVertex].m_SubPrograms[0];
    vertex.m_VectorParams[0].m_NameIndex = 0;
    vertex.m_MatrixParams[0].m_NameIndex = 9; // not in the table
    vertex.m_KeywordIndices.push_back(9);
    vertex.m_KeywordIndices.push_back(0);
    SerializedPassPostRead(pass);
    EXPECT_STREQ(vertex.m_VectorParams[0].m_Name.c_str(), "_Color");
    // The name given by MakePass stays, because index 9 finds nothing to replace it with.
    EXPECT_STREQ(vertex.m_MatrixParams[0].m_Name.c_str(), "durez_ObjectToWorld");
    // MakePass had enabled two keywords. One bit remains, so the set is rebuilt from the stored
    // indices: 0 gives _Color, 9 is skipped, and FOG_LINEAR, which is not listed, is gone.
    EXPECT_EQ(CountKeywordBits(vertex.m_KeywordSet), 1);
}

// A version-1 state: one blend state at the state's level.
struct StateVersion1
{
    core::string m_Name{"old"};
    // Differs from the value expected after the read, so the test can tell whether the old flag is
    // carried over.
    bool rtSeparateBlend = true;
    // The values checked later, such as 5 for srcBlend and 7 for colMask, differ from the defaults
    // 1 and 15 of a blend record, so a copied value cannot be mistaken for an untouched one.
    SerializedShaderFloatValue srcBlend{5.0f}, destBlend{6.0f}, srcBlendAlpha{1.0f}, destBlendAlpha{0.0f},
        blendOp{2.0f}, blendOpAlpha{0.0f}, colMask{7.0f};
    SerializedShaderFloatValue zWrite{0.0f};

    // The same type name as the current state, so the two layouts are told apart by the version
    // and the fields.
    static const char* GetTypeString() { return "SerializedShaderState"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(rtSeparateBlend, "rtSeparateBlend");
        // The flag takes a single byte, so the numbers that follow need the padding to start on a
        // word.
        transfer.Align();
        transfer.Transfer(srcBlend, "srcBlend");
        transfer.Transfer(destBlend, "destBlend");
        transfer.Transfer(srcBlendAlpha, "srcBlendAlpha");
        transfer.Transfer(destBlendAlpha, "destBlendAlpha");
        transfer.Transfer(blendOp, "blendOp");
        transfer.Transfer(blendOpAlpha, "blendOpAlpha");
        transfer.Transfer(colMask, "colMask");
        transfer.Transfer(zWrite, "zWrite");
    }
};

TEST_F(SerializedShaderLayout, CheckedReadOfAVersion1StateFillsRenderTargetZero)
{
    StateVersion1 old;
    TypeTree tree;
    {
        TypeTreeBuilder builder(tree, 0);
        builder.Transfer(old, "Base");
    }
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // Written from the same object and by the same Transfer as the tree, so the tree describes
    // these bytes exactly.
    ASSERT_TRUE(WriteValueToMemory(old, bytes));
    SerializedShaderState state;
    MemoryCacheReader backend(bytes);
    TypeTreeReader reader;
    reader.Init(TypeTreeRoot(tree), &backend, 0, int64_t(bytes.size()), 0, kMemTempAlloc);
    // The current state is read from the old bytes with the old tree as the guide, which is what
    // makes the older version visible to it.
    reader.Transfer(state, "Base");
    EXPECT_STREQ(state.m_Name.c_str(), "old");
    // True was stored, yet the state ends up with false: the single old blend state goes to target
    // 0 and the flag does not come along.
    EXPECT_FALSE(state.rtSeparateBlend);
    EXPECT_EQ(state.rtBlend[0].srcBlend.val, 5.0f);
    EXPECT_EQ(state.rtBlend[0].destBlend.val, 6.0f);
    EXPECT_EQ(state.rtBlend[0].blendOp.val, 2.0f);
    EXPECT_EQ(state.rtBlend[0].colMask.val, 7.0f);
    // The remaining targets keep the defaults of a blend record, 15 and 1; the old values 7 and 5
    // must not be spread over them.
    for (int i = 1; i < kShaderRenderTargetCount; ++i)
    {
        EXPECT_EQ(state.rtBlend[i].colMask.val, 15.0f) << i;
        EXPECT_EQ(state.rtBlend[i].srcBlend.val, 1.0f) << i;
    }
    // Fields the old data lacks keep their defaults.
    EXPECT_EQ(state.fogMode, -1);
}
} // namespace
