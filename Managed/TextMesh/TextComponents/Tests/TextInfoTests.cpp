// The layout records' container: both constructors, Clear over several materials, the line-record
// reset, the vertex copy and its reuse, and the word and link texts with the link id copy.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.UI/Tests/UITestSupport.h"
#include "Managed/TextMesh/TextComponents/Tests/TextTestSupport.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Managed/TextMesh/TextComponents/TextComponentNames.h"
#include "Managed/TextMesh/TextComponents/TextInfo.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/LogCapture.h"

namespace uitests
{
namespace
{
using RazezAraruz::Vector3;
using TextMesh::TMP_CharacterInfo;
using TextMesh::TMP_LineInfo;
using TextMesh::TMP_LinkInfo;
using TextMesh::TMP_MeshInfo;
using TextMesh::TMP_TextInfo;
using TextMesh::TMP_UIText;
using TextMesh::TMP_WordInfo;

// The narrowing to a signed count lets the tests compare lengths with plain int literals and use
// them as bounds for int32 loop counters without mixing signedness.
std::int32_t Length(const scripting::Array* array)
{
    return static_cast<std::int32_t>(scripting::ArrayLength(array));
}

// Copies by the stored length instead of stopping at a zero, so a stray zero character inside a
// built text would show up as a mismatch.
std::u16string Text(scripting::String* s)
{
    return std::u16string(scripting::StringChars(s), static_cast<std::size_t>(scripting::StringLength(s)));
}

class TextMeshTextInfoTest : public UITest
{
protected:
    TMP_UIText* NewText() { return AddScriptTo<TMP_UIText>(NewObject("Text")); }
    // A detached container with `buffers` mesh buffers of `characters` characters (no meshes), whose
    // positions carry their buffer and vertex numbers.
    static TMP_TextInfo* WithBuffers(std::int32_t buffers, std::int32_t characters)
    {
        // New() makes a container with one mesh buffer whose arrays are still null, so the buffer
        // array is replaced here before MeshBuffers() is indexed up to `buffers`.
        TMP_TextInfo* info = TMP_TextInfo::New();
        info->meshInfo = scripting::collections::NewStorage(
            scripting::collections::ElementClassOf<TMP_MeshInfo>(), static_cast<std::size_t>(buffers));
        for (std::int32_t b = 0; b < buffers; ++b)
        {
            TMP_MeshInfo& buffer = info->MeshBuffers()[b];
            // Resize has to come before Mark, which walks the vertex array. Each character takes
            // four vertices, so Resize(2) gives arrays of 8.
            buffer.Resize(characters);
            // Set by hand to a non-zero count, so that the clearing tests can tell a count that
            // was dropped from one that was never set.
            buffer.usedVertexCount = 4 * characters;
            Mark(buffer, static_cast<float>(b));
        }
        // The detached constructor leaves the material count at 0, so it is brought into line with
        // the buffer array here.
        info->materialCount = buffers;
        return info;
    }
    // Writes the buffer's tag and the vertex number into each element, so a copied value tells
    // which buffer and index it came from. The length of `vertices` bounds all three writes, so
    // the UV and colour arrays must be at least as long. The z of 1 makes a zeroed position
    // recognisable even for buffer 0, vertex 0, whose x and y are 0 anyway.
    static void Mark(TMP_MeshInfo& buffer, float tag)
    {
        for (std::int32_t v = 0; v < Length(buffer.vertices); ++v)
        {
            scripting::ArrayData<Vector3>(buffer.vertices)[v] = Vector3{tag, static_cast<float>(v), 1.0f};
            scripting::ArrayData<RazezAraruz::Vector2>(buffer.texCoords0)[v] = {static_cast<float>(v), tag};
            // The alpha holds the vertex number in 8 bits and would wrap past 255; the buffers
            // marked in these tests have at most 8 vertices.
            scripting::ArrayData<RazezAraruz::Color32>(buffer.vertexColors)[v] = {
                1, 2, 3, static_cast<std::uint8_t>(v)};
        }
    }
};

TEST_F(TextMeshTextInfoTest, BothConstructorsMakeTheirInitialRecords)
{
    TMP_UIText* text = NewText();
    ASSERT_NE(text, nullptr);
    auto* mesh = static_cast<RazezAraruz::Mesh*>(scripting::ObjectNew(RazezAraruz::Mesh::ManagedClass()));
    mesh->Construct();
    // The mesh must be on the component before the case table below is built, because New(text)
    // runs there and its first buffer is expected to hold this mesh.
    text->m_Mesh = mesh;
    struct Case
    {
        const char* name;
        TMP_TextInfo* info;
        TextMesh::TMP_TextBase* owner;
        std::int32_t words;
        std::int32_t materials;
        RazezAraruz::Mesh* mesh;
    };
    // Both containers are made while the table is initialised. They differ in owner, word capacity
    // (16 detached, 4 owned), material count and first mesh; the remaining checks are shared.
    const Case cases[] = {
        {"detached", TMP_TextInfo::New(), nullptr, 16, 0, nullptr},
        {"the component's", TMP_TextInfo::New(text), text, 4, 1, mesh},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.info, nullptr);
        EXPECT_EQ(c.info->textComponent, c.owner);
        EXPECT_EQ(c.info->materialCount, c.materials);
        for (std::int32_t count :
             {c.info->characterCount, c.info->spriteCount, c.info->spaceCount, c.info->wordCount,
              c.info->linkCount, c.info->lineCount, c.info->pageCount})
            EXPECT_EQ(count, 0);
        EXPECT_EQ(Length(c.info->characterInfo), 8);
        EXPECT_EQ(Length(c.info->wordInfo), c.words);
        // The link array starts with length 0 but is not null, so code may ask for its length
        // before the first link is stored.
        EXPECT_EQ(Length(c.info->linkInfo), 0);
        EXPECT_NE(c.info->linkInfo, nullptr);
        EXPECT_EQ(Length(c.info->lineInfo), 2);
        EXPECT_EQ(Length(c.info->pageInfo), 4);
        ASSERT_EQ(Length(c.info->meshInfo), 1);
        EXPECT_EQ(c.info->MeshBuffers()[0].mesh, c.mesh);
        EXPECT_EQ(c.info->MeshBuffers()[0].vertices, nullptr) << "no buffer arrays yet";
        EXPECT_EQ(c.info->cachedMeshInfo, nullptr);
    }
    // The mesh was made directly with ObjectNew and not through a fixture helper, so the test
    // destroys it itself.
    RazezAraruz::Object::DestroyImmediate(mesh);
}

TEST_F(TextMeshTextInfoTest, ClearDropsOnlyTheCounts)
{
    TMP_TextInfo* info = WithBuffers(3, 2);
    info->characterCount = 5;
    info->spriteCount = 1;
    info->spaceCount = 2;
    info->wordCount = 3;
    info->linkCount = 1;
    info->lineCount = 2;
    info->pageCount = 1;
    // A marked character and the array's own reference are kept to show that Clear neither wipes
    // the records nor allocates a new array for them.
    info->Characters()[3].character = u'q';
    scripting::Array* characters = info->characterInfo;
    info->Clear();
    for (std::int32_t count : {info->characterCount, info->spriteCount, info->spaceCount, info->wordCount,
                               info->linkCount, info->lineCount, info->pageCount})
        EXPECT_EQ(count, 0);
    // The material count is the one count that survives. All three buffers still have their used
    // vertex counts dropped, not just the first.
    EXPECT_EQ(info->materialCount, 3);
    EXPECT_EQ(info->characterInfo, characters);
    EXPECT_EQ(info->Characters()[3].character, u'q');
    for (std::int32_t b = 0; b < 3; ++b)
    {
        // With two characters a buffer has vertices 0 to 7. Vertex 5 got y = 5 from Mark, so
        // finding 5 again means the clear left the position data alone.
        EXPECT_EQ(info->MeshBuffers()[b].usedVertexCount, 0) << b;
        EXPECT_EQ(scripting::ArrayData<Vector3>(info->MeshBuffers()[b].vertices)[5].y, 5.0f)
            << "positions stay: " << b;
    }
}

TEST_F(TextMeshTextInfoTest, MissingArraysAreEmptyRecords)
{
    TMP_TextInfo* info = TMP_TextInfo::New();
    info->meshInfo = nullptr;
    info->characterInfo = nullptr;
    // A count of 2 over a null array: the clears have to cope with the missing array and still
    // bring the count down to 0.
    info->characterCount = 2;
    info->Clear();
    info->ClearAllMeshBuffers();
    info->ClearAllVertices();
    EXPECT_EQ(info->characterCount, 0);
    EXPECT_EQ(info->MeshBuffers(), nullptr);
    // With no mesh buffers the copy is an empty array and not null, so a caller can loop over the
    // result without a check of its own.
    scripting::Array* cached = info->CacheVertexData();
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(Length(cached), 0);
    TMP_WordInfo word{nullptr, 0, 0, 1};
    EXPECT_EQ(Text(word.BuildWordText()), u"");
}

TEST_F(TextMeshTextInfoTest, VertexClearsZeroPositionsOfEveryBuffer)
{
    TMP_TextInfo* info = WithBuffers(2, 2);
    info->ClearAllVertices();
    for (std::int32_t b = 0; b < 2; ++b)
    {
        const TMP_MeshInfo& buffer = info->MeshBuffers()[b];
        // 8 is four vertices for each of two characters. Clearing the vertices and clearing the
        // counts are separate operations, and ClearAllVertices does just the first.
        EXPECT_EQ(buffer.usedVertexCount, 8) << "kept by the vertex clear";
        // Mark wrote z = 1 into each position, so a z of 0 proves the write even where x and y
        // were 0 from the start.
        for (std::int32_t v = 0; v < 8; ++v)
            EXPECT_EQ(scripting::ArrayData<Vector3>(buffer.vertices)[v].z, 0.0f) << b << ", " << v;
        EXPECT_EQ(scripting::ArrayData<RazezAraruz::Vector2>(buffer.texCoords0)[3].x, 3.0f) << "UVs stay";
    }
    TMP_TextInfo* other = WithBuffers(2, 1);
    // Unlike the vertex clear above, this call drops the used counts as well as the positions.
    // Vertex 2 had y = 2 before it.
    other->ClearMeshBuffers(false);
    for (std::int32_t b = 0; b < 2; ++b)
    {
        EXPECT_EQ(other->MeshBuffers()[b].usedVertexCount, 0);
        EXPECT_EQ(scripting::ArrayData<Vector3>(other->MeshBuffers()[b].vertices)[2].y, 0.0f);
    }
}

TEST_F(TextMeshTextInfoTest, LineRecordsResetTheirCountsAndMetrics)
{
    TMP_TextInfo* info = TMP_TextInfo::New();
    // A missing line array is created with two records by the reset instead of being skipped.
    info->lineInfo = nullptr;
    info->ResetLineRecords();
    ASSERT_EQ(Length(info->lineInfo), 2);

    // This reference points into the line array and is read again after the second reset, so it
    // relies on the reset changing an existing array in place instead of replacing it.
    TMP_LineInfo& line = info->Lines()[1];
    line.characterCount = 4;
    line.spaceCount = 1;
    line.wordCount = 2;
    line.noBreakSpaceCount = 1;
    line.width = 30;
    line.maxAdvance = 12;
    line.ascender = 8;
    line.descender = -2;
    line.lineHeight = 11;
    line.alignment = 514;
    line.firstCharacterIndex = 3;
    info->ResetLineRecords();
    for (std::int32_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        const TMP_LineInfo& reset = info->Lines()[i];
        EXPECT_EQ(reset.characterCount, 0);
        EXPECT_EQ(reset.spaceCount, 0);
        EXPECT_EQ(reset.wordCount, 0);
        EXPECT_EQ(reset.noBreakSpaceCount, 0);
        EXPECT_EQ(reset.width, 0.0f);
        EXPECT_EQ(reset.maxAdvance, 0.0f);
        // The limits start inverted, so the first real value wins whichever way it is folded in:
        // max(-32767, 8) is 8 and min(32767, -2) is -2. Starting from 0 would lose a negative
        // maximum or a positive minimum.
        EXPECT_EQ(reset.ascender, -32767.0f);
        EXPECT_EQ(reset.descender, 32767.0f);
        EXPECT_EQ(reset.lineExtents.min.x, 32767.0f);
        EXPECT_EQ(reset.lineExtents.min.y, 32767.0f);
        EXPECT_EQ(reset.lineExtents.max.x, -32767.0f);
        EXPECT_EQ(reset.lineExtents.max.y, -32767.0f);
    }
    EXPECT_EQ(line.lineHeight, 11.0f) << "other fields keep their values";
    EXPECT_EQ(line.alignment, 514);
    EXPECT_EQ(line.firstCharacterIndex, 3);
}

TEST_F(TextMeshTextInfoTest, TheVertexCopyIsReusedUntilABufferChanges)
{
    TMP_TextInfo* info = WithBuffers(2, 2);
    scripting::Array* cached = info->CacheVertexData();
    ASSERT_EQ(cached, info->cachedMeshInfo);
    ASSERT_EQ(Length(cached), 2);
    // Looks the entry up anew on each call, so after another CacheVertexData it shows the arrays
    // the entry holds now and not those it held before.
    auto entry = [&](std::int32_t b) -> TMP_MeshInfo&
    { return scripting::ArrayData<TMP_MeshInfo>(cached)[b]; };
    for (std::int32_t b = 0; b < 2; ++b)
    {
        EXPECT_EQ(Length(entry(b).vertices), 8);
        // Entry b must carry tag b, and alpha 6 at index 6: the copy keeps both the buffer order
        // and the vertex order.
        EXPECT_EQ(scripting::ArrayData<Vector3>(entry(b).vertices)[6].x, static_cast<float>(b));
        EXPECT_EQ(scripting::ArrayData<RazezAraruz::Color32>(entry(b).vertexColors)[6].a, 6);
        EXPECT_EQ(entry(b).normals, nullptr) << "only the four copied arrays";
        EXPECT_EQ(entry(b).triangles, nullptr);
    }
    // Both references are remembered so that the later steps can tell refilled arrays from newly
    // allocated ones.
    scripting::Array* firstVertices = entry(0).vertices;
    scripting::Array* secondVertices = entry(1).vertices;

    // Fresh contents into the same arrays.
    Mark(info->MeshBuffers()[0], 7.0f);
    EXPECT_EQ(info->CacheVertexData(), cached);
    EXPECT_EQ(entry(0).vertices, firstVertices);
    // Buffer 0 had tag 0 before it was marked with 7. Reading 7 shows that reusing an array still
    // refreshes its contents.
    EXPECT_EQ(scripting::ArrayData<Vector3>(entry(0).vertices)[6].x, 7.0f);

    // A grown buffer gets new arrays; the other keeps its own.
    info->MeshBuffers()[0].Resize(3);
    // The outer array is reused even though entry 0 gets new arrays inside it: reuse is decided
    // per buffer, by size. Three characters give 3 * 4 = 12 vertices.
    EXPECT_EQ(info->CacheVertexData(), cached);
    EXPECT_NE(entry(0).vertices, firstVertices);
    EXPECT_EQ(Length(entry(0).vertices), 12);
    EXPECT_EQ(Length(entry(0).texCoords1), 12);
    EXPECT_EQ(entry(1).vertices, secondVertices);

    // Another buffer count: a new copy.
    TMP_TextInfo* three = WithBuffers(3, 1);
    // Hands a container of three buffers the two-entry copy made above, so the cached array exists
    // but has the wrong length.
    three->cachedMeshInfo = cached;
    scripting::Array* recopied = three->CacheVertexData();
    EXPECT_NE(recopied, cached);
    EXPECT_EQ(Length(recopied), 3);
}

TEST_F(TextMeshTextInfoTest, WordAndLinkTextsReadTheOwnersCharacters)
{
    TMP_UIText* text = NewText();
    ASSERT_NE(text, nullptr);
    // Word and link records hold no characters. They read them through the component's m_TextInfo,
    // so the container has to be attached before a text is built.
    text->m_TextInfo = TMP_TextInfo::New(text);
    // Exactly 8 characters, the capacity New(text) starts with, so the loop fills the array
    // without growing it. characterCount stays 0, which shows that the texts are bounded by the
    // array and not by that count.
    const std::u16string laidOut = u"Hi there";
    for (std::size_t i = 0; i < laidOut.size(); ++i)
        text->m_TextInfo->Characters()[i].character = laidOut[i];

    struct WordCase
    {
        std::int32_t first;
        std::int32_t last;
        std::u16string text;
    };
    // The last index is inclusive, so {3, 7} gives five characters. Ranges are cut to the array:
    // {6, 20} stops at index 7 and gives "re", {-2, 0} starts at 0 and gives "H". A last index
    // before the first, as in {4, 3}, gives an empty text.
    const WordCase words[] = {
        {0, 0, u"H"}, {0, 1, u"Hi"}, {3, 7, u"there"}, {6, 20, u"re"}, {-2, 0, u"H"}, {4, 3, u""},
    };
    for (const WordCase& w : words)
    {
        SCOPED_TRACE(w.first);
        TMP_WordInfo word{text, w.first, w.last, w.last - w.first + 1};
        EXPECT_EQ(Text(word.BuildWordText()), w.text);
    }
    TMP_WordInfo orphan{nullptr, 0, 1, 2};
    EXPECT_EQ(Text(orphan.BuildWordText()), u"");

    TMP_LinkInfo link{};
    link.textComponent = text;
    link.linkTextFirstCharacterIndex = 3;
    link.linkTextLength = 0;
    EXPECT_EQ(Text(link.BuildLinkText()), u"");
    // Links are stored as start and length, not first and last: 3 + 5 = 8 ends exactly at the end
    // of the array.
    link.linkTextLength = 5;
    EXPECT_EQ(Text(link.BuildLinkText()), u"there");
}

TEST_F(TextMeshTextInfoTest, TheLinkIdKeepsALongerArrayAndRefusesOutsideRanges)
{
    TMP_UIText* text = NewText();
    ASSERT_NE(text, nullptr);
    TMP_LinkInfo link{};
    link.textComponent = text;
    scripting::Array* source = texttests::CharArray(u"<link=\"home\">");
    // In the tag the id begins after the six characters of <link= and the quote, at index 7, and
    // runs for 4 characters to index 10.
    link.CopyLinkId(source, 7, 4);
    link.linkIdLength = 4;
    ASSERT_EQ(Length(link.linkId), 4);
    EXPECT_EQ(Text(link.BuildLinkIdText()), u"home");

    scripting::Array* longer = link.linkId;
    link.CopyLinkId(texttests::CharArray(u"id"), 0, 2);
    // The array keeps its length of 4 and now holds "idme", so linkIdLength alone decides that the
    // id reads "id". Code reading the array directly must respect that length.
    link.linkIdLength = 2;
    EXPECT_EQ(link.linkId, longer) << "a long enough array is kept";
    EXPECT_EQ(Length(link.linkId), 4);
    EXPECT_EQ(Text(link.BuildLinkIdText()), u"id");

    struct Refused
    {
        const char* name;
        scripting::Array* chars;
        std::int32_t start;
        std::int32_t length;
    };
    // The source has 13 characters, so start 10 with length 4 would need index 13, one past the
    // last. The other rows break one condition each.
    const Refused refused[] = {
        {"past the end", source, 10, 4},
        {"negative start", source, -1, 2},
        {"negative length", source, 0, -1},
        {"no characters", nullptr, 0, 1},
    };
    for (const Refused& r : refused)
    {
        SCOPED_TRACE(r.name);
        // A new capture for each case, so the count of one message belongs to this refusal alone.
        // The old array and the old id must survive it.
        LogCapture logs;
        link.CopyLinkId(r.chars, r.start, r.length);
        EXPECT_EQ(logs.Count(TextMesh::kLinkIdOutOfRangeMessage), 1u);
        EXPECT_EQ(link.linkId, longer);
        EXPECT_EQ(Text(link.BuildLinkIdText()), u"id");
    }
    link.linkIdLength = 9; // longer than the array: only what is there
    EXPECT_EQ(Text(link.BuildLinkIdText()), std::u16string(u"idme"));

    // The record still holds its id array at this point, yet the text comes back empty: a
    // destroyed owner counts as no owner.
    RazezAraruz::Object::DestroyImmediate(text);
    EXPECT_EQ(Text(link.BuildLinkIdText()), u"") << "the owner is gone";
}

// The records' classes and the first containers stay for the process.
class TextInfoWarmUp : public WarmUpRun<TextMeshTextInfoTest>
{
protected:
    // Goes through both kinds of container, the vertex copy, the word and id texts and a refused
    // id copy.
    void Exercise() override
    {
        TMP_UIText* text = NewText();
        TMP_TextInfo* info = TMP_TextInfo::New(text);
        text->m_TextInfo = info;
        info->CacheVertexData();
        TMP_WordInfo{text, 0, 0, 1}.BuildWordText();
        TMP_LinkInfo link{};
        link.textComponent = text;
        link.CopyLinkId(texttests::CharArray(u"ab"), 0, 2);
        link.BuildLinkIdText();
        // Declared just before the refused copy, whose error message is expected here.
        LogCapture logs;
        link.CopyLinkId(nullptr, 0, 1);
        WithBuffers(1, 1)->CacheVertexData();
        RazezAraruz::Object::DestroyImmediate(text->get_gameObject());
    }
};
void RunTextInfoWarmUp()
{
    TextInfoWarmUp warm;
    warm.Run();
}
// The initialiser runs during static initialisation and so registers the warm-up before main
// starts the tests. The variable exists to give that call a place.
const bool g_TextInfoWarmUpAdded = enginetests::AddTestWarmUp(&RunTextInfoWarmUp);
} // namespace
} // namespace uitests
