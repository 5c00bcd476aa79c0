/*
 * Feeds small JSON shader descriptions and the built-in shader builders through the parser, then
 * checks what comes out: the parsed form that a shader object stores, the program blobs held per
 * platform, and the error text of a refused description. Program text reaches the parser through a
 * loader function, either one that reads from a folder on disk or a lambda that answers from
 * memory. A sub-program in the parsed form points at its blob by index, and several tests follow
 * that index to the bytes. Passing true as the parser's last argument also compiles the GLSL, so
 * the tests that do so need a working validator. The fixture's global name and keyword registries
 * must be up before anything is parsed or looked up.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tools/ShaderWriter/ShaderBlobEntry.h"
#include "Tools/ShaderWriter/ShaderDescription.h"

namespace
{
// Holds the process-wide registries open for one test at a time, so the indices handed out for
// names and keywords in one test do not carry over into the next. The tests resolve names through
// the same registries as the parser, which is why comparing indices works.
class ShaderDescription : public ::testing::Test
{
protected:
    // A failed ASSERT here is a fatal failure in SetUp, and googletest then skips the test body,
    // so no test runs against a registry that did not start.
    void SetUp() override
    {
        // The property names come up before the keywords, and TearDown undoes the two in the
        // opposite order. Keep the pairs mirrored when adding another registry.
        ASSERT_TRUE(CreatePropertyNameRegistry());
        ASSERT_TRUE(RegisterBuiltinShaderKeywords());
    }
    void TearDown() override
    {
        // The keywords go first because they were registered last, while the name registry still
        // exists.
        CleanupShaderKeywords();
        DestroyPropertyNameRegistry();
    }

    // Reads one file of the test data folder. The loader takes its folder from the path it is
    // given, so the last part of that path only has to be there; the file opened is `name`. The
    // check is an EXPECT because ASSERT cannot be used in a function that returns a value, so
    // after a failed read the caller goes on with whatever `bytes` holds.
    static std::string ReadData(const char* name)
    {
        std::string bytes, error;
        EXPECT_TRUE(ShaderFileLoaderBeside(std::string(SHADER_TEST_DATA) + "/x")(name, bytes, error)) << error;
        return bytes;
    }
    // Reads four bytes at a byte offset as a number in the machine's own byte order. The copy
    // avoids reading through a pointer that may not be aligned for a 32-bit value. Nothing checks
    // the range: the caller must keep `at` + 4 within the size of `bytes`.
    static uint32_t Word(const ShaderBlobBytes& bytes, size_t at)
    {
        uint32_t word = 0;
        std::memcpy(&word, bytes.data() + at, 4);
        return word;
    }
};

// Follows one description from its JSON down to the bytes of single entries. Sub-programs are
// numbered variant by variant and, within a variant, platform by platform, and the index
// arithmetic below rests on that order.
TEST_F(ShaderDescription, SampleBecomesParsedFormAndOneBlobPerPlatform)
{
    DescribedShaderAsset asset;
    std::string error;
    ASSERT_TRUE(ParseShaderDescription(ReadData("sample.json"),
                                       ShaderFileLoaderBeside(std::string(SHADER_TEST_DATA) + "/sample.json"), asset,
                                       error))
        << error;
    const SerializedShader& parsed = asset.parsed;
    EXPECT_STREQ(parsed.m_Name.c_str(), "Tests/Sample");
    // The size checks are ASSERTs because the lines after them index into the list, and a short
    // list would otherwise be read past its end.
    ASSERT_EQ(parsed.m_PropInfo.m_Props.size(), 3u);
    EXPECT_EQ(parsed.m_PropInfo.m_Props[0].m_Type, kSerializedPropertyColor);
    // 0.25 and 1.0 have exact float values, so plain equality is enough here; a default such as
    // 0.1 would need care over float against double.
    EXPECT_EQ(parsed.m_PropInfo.m_Props[0].m_DefValue[2], 0.25f);
    EXPECT_EQ(parsed.m_PropInfo.m_Props[1].m_DefValue[2], 1.0f); // range max
    EXPECT_STREQ(parsed.m_PropInfo.m_Props[2].m_DefTexture.m_DefaultName.c_str(), "white");
    ASSERT_EQ(parsed.m_SubShaders.size(), 1u);
    EXPECT_EQ(parsed.m_SubShaders[0].m_LOD, 100);
    ASSERT_EQ(parsed.m_SubShaders[0].m_Passes.size(), 1u);
    const SerializedPass& pass = parsed.m_SubShaders[0].m_Passes[0];
    // The mask has one bit per stage, placed at the stage's number, so the equality also proves
    // that no further stage was marked as having a program.
    EXPECT_EQ(pass.m_ProgramMask, (1u << kShaderStageVertex) | (1u << kShaderStageFragment));
    EXPECT_EQ(pass.m_State.zWrite.val, 1.0f);
    // `at` throws when the tag is absent, which googletest reports as a failure of this test, so
    // no separate check for presence is needed.
    EXPECT_STREQ(pass.m_Tags.tags.at(core::string("LightMode")).c_str(), "ForwardBase");

    // Two variants on three platforms: six variants per stage, each with its own blob index.
    const auto& vertex = pass.m_Programs[kShaderStageVertex].m_SubPrograms;
    const auto& fragment = pass.m_Programs[kShaderStageFragment].m_SubPrograms;
    ASSERT_EQ(vertex.size(), 6u);
    ASSERT_EQ(fragment.size(), 6u);
    // Within a variant the order is OpenGL ES 2 (5), OpenGL ES 3 (4), then Metal (23), and the
    // second variant repeats it. The two OpenGL types are the same for both stages, while Metal
    // has a type per stage, so the fragment list expects 24 where the vertex list has 23.
    const std::vector<int32_t> types = {5, 4, 23, 5, 4, 23};
    for (size_t i = 0; i < vertex.size(); ++i)
    {
        EXPECT_EQ(vertex[i].m_GpuProgramType, types[i]) << i;
        EXPECT_EQ(fragment[i].m_GpuProgramType, types[i] == 23 ? 24 : types[i]) << i;
        // Vertex and fragment blobs alternate, so sub-program i owns entries 2i and 2i + 1. For i
        // = 2, the first variant's Metal program, these are 4 and 5, and entry 5 is the one opened
        // at the end of this test.
        EXPECT_EQ(vertex[i].m_BlobIndex, 2 * i) << i;
        EXPECT_EQ(fragment[i].m_BlobIndex, 2 * i + 1) << i;
    }
    // Sub-program 3 is the first platform of the second variant, since each variant takes three
    // places, and that variant is the one keyed with the fog keyword.
    EXPECT_TRUE(ShaderKeywordSetIsEnabled(vertex[3].m_KeywordSet, ShaderKeywordGetOrCreate("FOG_LINEAR")));
    // The source map sets one bit for each vertex source the channels read: sources 0 and 3 give 1
    // + 8 = 9.
    EXPECT_EQ(vertex[0].m_Channels.m_SourceMap, (1 << 0) | (1 << 3));
    // The Metal variant binds the same channels to Metal attribute targets.
    ASSERT_EQ(vertex[0].m_Channels.m_Channels.size(), vertex[2].m_Channels.m_Channels.size());
    // Sub-programs 0 and 2 are the OpenGL ES 2 and Metal forms of the same variant, so their
    // channel lists can be compared item by item once the sizes are known to match.
    for (size_t c = 0; c < vertex[0].m_Channels.m_Channels.size(); ++c)
    {
        const ShaderBindChannel& gles = vertex[0].m_Channels.m_Channels[c];
        const ShaderBindChannel& metal = vertex[2].m_Channels.m_Channels[c];
        EXPECT_EQ(metal.source, gles.source) << c;
        // A negative target is carried over unchanged. The others are shifted by a constant, so
        // OpenGL target 0 becomes the first Metal vertex attribute and target 1 the one after it.
        EXPECT_EQ(metal.target, gles.target < 0 ? gles.target : gles.target + kShaderMetalFirstVertexAttribute) << c;
    }

    ASSERT_EQ(asset.programs.size(), 3u);
    // The order of the platform lists matches the order of the sub-programs within a variant,
    // which the ownership test in the loop below depends on.
    const uint32_t platforms[] = {kShaderCompPlatformGLES20, kShaderCompPlatformGLES3Plus, kShaderCompPlatformMetal};
    const std::string es2 = ReadData("sample-es2.glsl");
    for (size_t p = 0; p < 3; ++p)
    {
        EXPECT_EQ(asset.programs[p].platform, platforms[p]);
        // Two variants, three platforms and two stages make 12. Each platform's list has the full
        // length although it fills only a third of it, so one blob index means the same program
        // whichever platform's list it is looked up in.
        ASSERT_EQ(asset.programs[p].entries.size(), 12u);
        for (size_t entry = 0; entry < 12; ++entry)
        {
            // Each platform's blob holds its own variants' entries; the others are empty.
            const bool own = (entry / 2) % 3 == p;
            // Half the entry number gives the sub-program, and the remainder by three gives its
            // platform. Entry 9 belongs to sub-program 4, and 4 % 3 = 1, so it is filled in the
            // OpenGL ES 3 list and empty in the other two.
            EXPECT_EQ(asset.programs[p].entries[entry].empty(), !own) << p << ' ' << entry;
        }
    }
    // An OpenGL ES 2 entry: version, type, four reserved words, no keywords, the text.
    const ShaderBlobBytes& entry = asset.programs[0].entries[0];
    // By byte offset: the version is at 0, the type at 4, the reserved words fill 8 to 23, the
    // keyword count is at 24 and the text length at 28. The last offset holds only because this
    // variant has no keywords; names listed after the count would push the length and the text
    // further on.
    EXPECT_EQ(Word(entry, 0), kShaderBlobEntryVersion);
    EXPECT_EQ(Word(entry, 4), 5u);
    EXPECT_EQ(Word(entry, 24), 0u);
    EXPECT_EQ(Word(entry, 28), es2.size());
    // The text begins at 32, straight after its length word, and must equal the file byte for
    // byte, which shows that nothing was inserted into it.
    EXPECT_EQ(std::string(entry.begin() + 32, entry.begin() + 32 + ptrdiff_t(es2.size())), es2);
    // A Metal entry starts with the program header and its entry point.
    const ShaderBlobBytes& metal = asset.programs[2].entries[5];
    // Six leading words and the keyword count take 28 bytes, so `code` is the offset of the length
    // word and the program itself begins at 32. The program header takes 36 bytes, its magic word
    // included, which puts the entry point's name at 68.
    const size_t code = 4 * 6 + 4;
    EXPECT_EQ(Word(metal, code + 4), 0xF00DCAFEu);
    // Building the string from a pointer reads up to the first zero byte, so the name must be
    // stored with its terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(metal.data() + code + 4 + 36)), "fragmentMain");
}

// The text package's two shaders carry a Metal program for every variant: one vertex entry, and the
// distance-field shader's fragment entry chosen by its keywords.
TEST_F(ShaderDescription, TextShadersHaveAMetalProgramForEveryVariant)
{
    // The number of names is also the number of variants expected of the file, because the vertex
    // list is built from it further down.
    struct Case
    {
        const char* file;
        std::vector<std::string> fragmentEntries; // in variant order
    };
    const Case cases[] = {
        {"text-sdf.json", {"fragmentMain", "fragmentUnderlay", "fragmentSoft", "fragmentUnderlaySoft"}},
        {"text-sprite.json", {"fragmentMain"}},
    };
    for (const Case& c : cases)
    {
        // The description is read by the same kind of loader as its programs, since it lies in the
        // same folder as they do.
        const std::string path = std::string(TEXT_MESH_DATA) + "/" + c.file;
        std::string text, error;
        ASSERT_TRUE(ShaderFileLoaderBeside(path)(c.file, text, error)) << error;
        DescribedShaderAsset asset;
        ASSERT_TRUE(ParseShaderDescription(text, ShaderFileLoaderBeside(path), asset, error))
            << c.file << ": " << error;
        // Points into `asset.programs`, so it stays good only while that list is left unchanged,
        // as it is for the rest of the loop body.
        const ShaderPlatformPrograms* metal = nullptr;
        for (const ShaderPlatformPrograms& program : asset.programs)
            if (program.platform == kShaderCompPlatformMetal)
                metal = &program;
        ASSERT_NE(metal, nullptr) << c.file;
        // The Metal program header (its magic word, then 32 bytes) comes after the entry's keywords;
        // the entry point's name follows it.
        auto entryName = [&](int32_t blobIndex)
        {
            // `at` turns a blob index beyond the list into an exception, and so into a failed
            // test, where plain indexing would read foreign memory.
            const ShaderBlobBytes& bytes = metal->entries.at(size_t(blobIndex));
            // The header's place shifts with the length of the keyword list, so it is searched for
            // in steps of four bytes. The bound keeps the magic word, the 32 bytes after it and at
            // least the first bytes of the name inside the entry; an entry of 40 bytes or fewer is
            // not searched at all.
            for (size_t at = 0; at + 40 < bytes.size(); at += 4)
                if (Word(bytes, at) == 0xF00DCAFEu)
                    return std::string(reinterpret_cast<const char*>(bytes.data() + at + 36));
            // An entry without the header yields an empty name, which then shows up in the list
            // comparison below as a difference at that variant's place.
            return std::string();
        };
        ASSERT_EQ(asset.parsed.m_SubShaders.size(), 1u) << c.file;
        for (const SerializedPass& pass : asset.parsed.m_SubShaders[0].m_Passes)
        {
            // The lists are started afresh for each pass, so every pass of the sub-shader must
            // have the full set of entry points by itself.
            std::vector<std::string> vertexEntries, fragmentEntries;
            for (const SerializedSubProgram& sub : pass.m_Programs[kShaderStageVertex].m_SubPrograms)
                if (sub.m_GpuProgramType == 23) // Metal vertex
                    vertexEntries.push_back(entryName(sub.m_BlobIndex));
            for (const SerializedSubProgram& sub : pass.m_Programs[kShaderStageFragment].m_SubPrograms)
                if (sub.m_GpuProgramType == 24) // Metal fragment
                    fragmentEntries.push_back(entryName(sub.m_BlobIndex));
            // Comparing whole lists checks order and count as well as names. For text-sdf.json, a
            // variant without a Metal program would leave three names against four.
            EXPECT_EQ(fragmentEntries, c.fragmentEntries) << c.file;
            // All variants share one vertex function, so the expected list is the same name
            // repeated once for each fragment entry, four times for text-sdf.json.
            EXPECT_EQ(vertexEntries, std::vector<std::string>(c.fragmentEntries.size(), "vertexMain"))
                << c.file;
        }
    }
}

// Each refused description must say where the fault is, as a path through the JSON, and what is
// wrong there. A case that adds a rule to the parser belongs in this table together with its
// message.
TEST_F(ShaderDescription, BadDescriptionsAreRefusedWithWhereAndWhat)
{
    const std::map<std::string, std::string> files = {{"a.glsl", "void main() {}"}};
    // Answers from the map alone, so the unreadable file is a matter of the name and not of the
    // disk. The text it puts in `error` must come back to the user behind the path of the key that
    // named the file.
    const ShaderFileLoader load = [&files](const std::string& name, std::string& bytes, std::string& error) {
        const auto found = files.find(name);
        if (found == files.end())
        {
            error = "\"" + name + "\" cannot be read";
            return false;
        }
        bytes = found->second;
        return true;
    };
    // A well-formed variant for the case whose fault lies in the pass state, so that the variant
    // cannot be what is refused.
    const std::string variant = R"("variants": [ { "gles20": "a.glsl" } ])";
    // The cases sit just outside a limit where there is one: a source of 14 when 13 is the
    // highest, five numbers where four fit, 1.5 where a whole number is needed. For the lone
    // opening brace, the offset reported is 1, the end of the text, because the brace itself was
    // read.
    const struct
    {
        std::string json;
        const char* error;
    } cases[] = {
        {"{", "offset 1"},
        {R"({"name": "A", "colour": 1})", "shader: unknown key \"colour\""},
        {R"({"subShaders": []})", "shader.name: a non-empty string is required"},
        {R"({"name": ""})", "shader.name: a non-empty string is required"},
        {R"({"name": "A", "properties": [ { "name": "_C", "type": "colour" } ]})",
         "shader.properties[0].type: must be color, vector, float, range or texture"},
        {R"({"name": "A", "properties": [ { "name": "_C", "type": "color", "value": [1, 2, 3, 4, 5] } ]})",
         "shader.properties[0].value: must be a number or up to four numbers"},
        {R"({"name": "A", "subShaders": [ { "passes": [ { "variants": [ {} ] } ] } ]})",
         "shader.subShaders[0].passes[0].variants[0]: names no program file"},
        {R"({"name": "A", "subShaders": [ { "passes": [ { "variants": [ { "gles20": "b.glsl" } ] } ] } ]})",
         "shader.subShaders[0].passes[0].variants[0].gles20: \"b.glsl\" cannot be read"},
        {R"({"name": "A", "subShaders": [ { "passes": [ { "variants": [ { "channels": [[14, 0]], "gles20": "a.glsl" } ] } ] } ]})",
         "variants[0].channels[0]: must be [source 0-13, target -1-127]"},
        {R"({"name": "A", "subShaders": [ { "passes": [ { "state": { "zWrite": true }, )" + variant + "} ] } ]}",
         "passes[0].state.zWrite: must be a number or a property name"},
        {R"({"name": "A", "subShaders": [ { "lod": 1.5 } ]})", "shader.subShaders[0].lod: must be a whole number"},
    };
    for (const auto& c : cases)
    {
        DescribedShaderAsset asset;
        std::string error;
        EXPECT_FALSE(ParseShaderDescription(c.json, load, asset, error)) << c.json;
        // The expected text may stand anywhere in the message, so a case can give just the last
        // part of a long path.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.json << "\n  gave: " << error;
        // A refused description must not leave sub-shaders in the asset, even when the fault comes
        // late, such as in a variant of an otherwise complete pass.
        EXPECT_TRUE(asset.parsed.m_SubShaders.empty());
    }
}

// Alpha blends with the colour's factors and operation unless the state gives its own.
TEST_F(ShaderDescription, AlphaBlendFollowsTheColourUnlessGiven)
{
    // Gives the same text for any name, because only the state is examined here and the GLSL check
    // is off.
    const ShaderFileLoader load = [](const std::string&, std::string& bytes, std::string&) {
        bytes = "void main() {}";
        return true;
    };
    // The first case gives colour factors 5 and 10 with operation 2, and alpha takes all three.
    // The second gives alpha its own 1, 0 and 4, which win. The third names a property for the
    // source, so alpha must take the name too, with 1 as the stored number. The last gives no
    // blending at all and gets 1, 0 and 0.
    const struct
    {
        const char* state;
        float srcAlpha, destAlpha, opAlpha;
        bool srcAlphaNamed; // taken from a property, as the colour factor is
    } kCases[] = {
        {R"("srcBlend": 5, "destBlend": 10, "blendOp": 2)", 5, 10, 2, false},
        {R"("srcBlend": 5, "destBlend": 10, "srcBlendAlpha": 1, "destBlendAlpha": 0, "blendOpAlpha": 4)", 1, 0, 4,
         false},
        {R"("srcBlend": "_SrcBlend", "destBlend": 10)", 1, 10, 0, true},
        {R"("zWrite": 0)", 1, 0, 0, false},
    };
    for (const auto& c : kCases)
    {
        // Adds the case's state to any failure message below, so the checks need not repeat it.
        SCOPED_TRACE(c.state);
        const std::string json = std::string(R"({"name": "A", "subShaders": [ { "passes": [ { "state": { )") +
                                 c.state + R"( }, "variants": [ { "gles20": "a.glsl" } ] } ] } ]})";
        DescribedShaderAsset asset;
        std::string error;
        ASSERT_TRUE(ParseShaderDescription(json, load, asset, error)) << error;
        const SerializedShaderRTBlendState& blend = asset.parsed.m_SubShaders[0].m_Passes[0].m_State.rtBlend[0];
        EXPECT_EQ(blend.srcBlendAlpha.val, c.srcAlpha);
        EXPECT_EQ(blend.destBlendAlpha.val, c.destAlpha);
        EXPECT_EQ(blend.blendOpAlpha.val, c.opAlpha);
        // An index of -1 marks a plain number. For a named value the index must be the one the
        // registry gives for the same string, so that the alpha factor follows the material's
        // property just as the colour factor does.
        EXPECT_EQ(blend.srcBlendAlpha.name.index, c.srcAlphaNamed ? FastPropertyNameFromString("_SrcBlend") : -1);
    }
}

// A description may name only files in its own folder. A step up to the parent, an absolute path,
// a name with a backslash and an empty name are refused in the same way as a plain name that has
// no file, each with some error text.
TEST_F(ShaderDescription, FilesOutsideTheDescriptionsFolderAreRefused)
{
    // The loader keeps the folder of this path, and the names below are then judged against it
    // without any description being parsed.
    const ShaderFileLoader load = ShaderFileLoaderBeside(std::string(SHADER_TEST_DATA) + "/sample.json");
    for (const char* name : {"../ShaderDescriptionTests.cpp", "/etc/passwd", "", "a\\b", "missing.glsl"})
    {
        std::string bytes, error;
        EXPECT_FALSE(load(name, bytes, error)) << name;
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(ShaderDescription, BuiltInShadersBuild)
{
    // The list's type is deduced from its elements, so both builders must have the same signature;
    // one with an extra parameter needs a call of its own.
    for (auto build : {&BuildInternalErrorShader, &BuildInternalClearShader})
    {
        DescribedShaderAsset asset;
        std::string error;
        ASSERT_TRUE(build(asset, error)) << error;
        ASSERT_EQ(asset.parsed.m_SubShaders.size(), 1u);
        // One keyword set on three platforms gives three vertex sub-programs, and each platform
        // has its own program list, hence the same number on the next line.
        EXPECT_EQ(asset.parsed.m_SubShaders[0].m_Passes[0].m_Programs[kShaderStageVertex].m_SubPrograms.size(), 3u);
        EXPECT_EQ(asset.programs.size(), 3u);
        ShaderBlobTable table;
        // The parsed form can look right while the programs do not fit together, so the table is
        // built as well, as it is when a shader is stored.
        EXPECT_TRUE(BuildShaderBlobTable(asset.programs, table));
    }
}

// The programs of a description are checked together once it is read, yet its first fault is the
// one reported: a program that does not compile before a fault of the description itself is named,
// and a fault after programs that all compile is the description's own.
TEST_F(ShaderDescription, WithTheGlslCheckTheFirstFaultInTheDescriptionIsReported)
{
    // It has no version line, so it counts as GLSL ES 1.00, and it is used below under both the
    // "gles20" and the "gles30" key.
    const std::string good = "#ifdef VERTEX\nattribute vec4 p;\nvoid main() { gl_Position = p; }\n#endif\n"
                             "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n";
    // "other.glsl" is the good program with a comment added, so the check sees a second, different
    // text that must also pass. "bad.glsl" uses an undeclared name on its second line, which is
    // the line the expected errors give.
    const std::map<std::string, std::string> files = {
        {"good.glsl", good},
        {"other.glsl", good + "// another text\n"},
        {"bad.glsl", "#ifdef VERTEX\nvoid main() { gl_Position = nope; }\n#endif\n"
                     "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n"}};
    const ShaderFileLoader load = [&files](const std::string& name, std::string& bytes, std::string& error) {
        const auto found = files.find(name);
        if (found == files.end())
        {
            error = "\"" + name + "\" cannot be read";
            return false;
        }
        bytes = found->second;
        return true;
    };
    // A fault of the description itself, as 14 is above the highest source. Its program is good,
    // so an error for this variant can only be about the channel.
    const std::string badChannel = R"({ "channels": [[14, 0]], "gles20": "good.glsl" })";
    // The cases put the two kinds of fault in both orders. With a bad program in variant 1 and the
    // bad channel in variant 2, variant 1 must be reported although the channel fault is met while
    // reading, before the programs are compiled. With the bad channel in variant 0, the bad
    // program after it must not be mentioned.
    const struct
    {
        std::string variants;
        const char* error; // empty: passes
    } cases[] = {
        {R"({ "gles20": "good.glsl" }, { "gles20": "other.glsl" }, { "gles30": "good.glsl" })", ""},
        {R"({ "gles20": "good.glsl" }, { "gles20": "bad.glsl" }, { "gles20": "other.glsl" })",
         "shader.subShaders[0].passes[0].variants[1].gles20: bad.glsl: vertex stage, line 2: 'nope' : "
         "undeclared identifier"},
        {R"({ "gles20": "good.glsl" }, { "gles30": "bad.glsl" }, )" + badChannel,
         "shader.subShaders[0].passes[0].variants[1].gles30: bad.glsl: vertex stage, line 2: 'nope'"},
        {R"({ "gles20": "good.glsl" }, { "gles20": "other.glsl" }, )" + badChannel,
         "shader.subShaders[0].passes[0].variants[2].channels[0]: must be [source 0-13, target -1-127]"},
        {badChannel + R"(, { "gles20": "bad.glsl" })",
         "shader.subShaders[0].passes[0].variants[0].channels[0]: must be [source 0-13, target -1-127]"},
        {R"({ "gles20": "good.glsl" }, { "gles20": "missing.glsl" }, { "gles20": "bad.glsl" })",
         "shader.subShaders[0].passes[0].variants[1].gles20: \"missing.glsl\" cannot be read"},
    };
    for (const auto& c : cases)
    {
        const std::string json =
            R"({"name": "A", "subShaders": [ { "passes": [ { "variants": [ )" + c.variants + R"( ] } ] } ]})";
        DescribedShaderAsset asset;
        std::string error;
        // The final true switches the GLSL check on; without it the bad program would be stored as
        // it is.
        const bool passed = ParseShaderDescription(json, load, asset, error, true);
        if (c.error[0] == '\0')
        {
            EXPECT_TRUE(passed) << c.variants << ": " << error;
            continue;
        }
        EXPECT_FALSE(passed) << c.variants;
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the message begins with the expected text. A later fault placed ahead of it
        // would fail the test.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.variants << ": " << error;
        // Programs are gathered before the check runs, so a failed check has to clear them again
        // or the caller would be left with half an asset.
        EXPECT_TRUE(asset.programs.empty()) << c.variants;
    }
}

// With checkGlsl a description whose program does not compile fails naming the platform key, the
// file, the stage and the line; without it the text is stored as given.
TEST_F(ShaderDescription, WithTheGlslCheckABrokenProgramFailsNamingTheFile)
{
    const std::string json = ReadData("broken.json");
    const ShaderFileLoader load = ShaderFileLoaderBeside(std::string(SHADER_TEST_DATA) + "/broken.json");
    DescribedShaderAsset asset;
    std::string error;
    // The same JSON and loader are used for both calls, so the last argument alone makes the
    // difference between the two answers.
    EXPECT_TRUE(ParseShaderDescription(json, load, asset, error)) << error;
    error.clear();
    EXPECT_FALSE(ParseShaderDescription(json, load, asset, error, true));
    // The message runs from the platform key to the file, the stage and the line, and the line is
    // counted in the whole file and not within the stage's region.
    EXPECT_NE(error.find(".gles20: broken.glsl: vertex stage, line 3: 'undeclaredMatrix' : undeclared identifier"),
              std::string::npos)
        << error;

    const std::string good = ReadData("sample.json");
    error.clear();
    // A description with good programs must still pass with the check on, which shows that the
    // refusal above came from the program and not from the check itself.
    EXPECT_TRUE(ParseShaderDescription(
        good, ShaderFileLoaderBeside(std::string(SHADER_TEST_DATA) + "/sample.json"), asset, error, true))
        << error;
}

// The screen-space shadow mask's shader: pass 0 without a filter tag, then the three filter passes
// by their tag values, each with its split-spheres variant, for both OpenGL ES levels.
TEST_F(ShaderDescription, TheScreenSpaceShadowShaderHasItsFilterPasses)
{
    DescribedShaderAsset asset;
    std::string error;
    ASSERT_TRUE(BuildInternalScreenSpaceShadowsShader(asset, error)) << error;
    EXPECT_EQ(asset.parsed.m_Name, "Hidden/Internal-ScreenSpaceShadows");
    ASSERT_EQ(asset.parsed.m_SubShaders.size(), 1u);
    const auto& passes = asset.parsed.m_SubShaders[0].m_Passes;
    // A null entry means that the pass must not have the tag at all, which is different from
    // having it with an empty value.
    const char* const filters[] = {nullptr, "PCF_SOFT", "PCF_SOFT_FORCE_INV_PROJECTION_IN_PS",
                                   "HardShadow_FORCE_INV_PROJECTION_IN_PS"};
    // Besides the count itself, this guards `filters[i]` in the loop: a fifth pass would otherwise
    // read past the four names.
    ASSERT_EQ(passes.size(), 4u);
    for (size_t i = 0; i < passes.size(); ++i)
    {
        const auto& tags = passes[i].m_Tags.tags;
        // `find` is used because absence is a valid answer for the first pass; the iterator may be
        // followed only after the comparison with the end.
        const auto found = tags.find("ShadowmapFilter");
        if (filters[i] == nullptr)
            EXPECT_EQ(found, tags.end()) << i;
        else
        {
            ASSERT_NE(found, tags.end()) << i;
            EXPECT_EQ(found->second, filters[i]) << i;
        }
        // Four keyword sets (split spheres and packed depth, each on or off) times two levels.
        EXPECT_EQ(passes[i].m_Programs[kShaderStageFragment].m_SubPrograms.size(), 8u) << i;
    }
    ShaderBlobTable table;
    EXPECT_TRUE(BuildShaderBlobTable(asset.programs, table));
}

// The motion-vector shader: the object pass first (tagged for the pass kind), then the two camera
// passes; the second writes depth; every program compiles.
TEST_F(ShaderDescription, TheMotionVectorShaderHasObjectAndCameraPasses)
{
    DescribedShaderAsset asset;
    std::string error;
    // The last argument asks this builder to compile its programs as well, so a GLSL error in any
    // of them fails the test here with its message.
    ASSERT_TRUE(BuildInternalMotionVectorsShader(asset, error, true)) << error;
    EXPECT_EQ(asset.parsed.m_Name, "Hidden/Internal-MotionVectors");
    ASSERT_EQ(asset.parsed.m_SubShaders.size(), 1u);
    const auto& passes = asset.parsed.m_SubShaders[0].m_Passes;
    ASSERT_EQ(passes.size(), 3u);
    // One row for each pass in order. The row count and the number of passes must stay equal,
    // which the ASSERT above secures before the loop indexes this table.
    const struct
    {
        const char* lightMode;
        int zWrite;
    } expected[] = {{"MotionVectors", 0}, {nullptr, 0}, {nullptr, 1}};
    for (size_t i = 0; i < passes.size(); ++i)
    {
        const auto& tags = passes[i].m_Tags.tags;
        const auto found = tags.find("LIGHTMODE");
        if (expected[i].lightMode == nullptr)
            EXPECT_EQ(found, tags.end()) << i;
        else
        {
            ASSERT_NE(found, tags.end()) << i;
            EXPECT_EQ(found->second, expected[i].lightMode) << i;
        }
        // State values are kept as floats, even for switches, so the table's 0 or 1 is converted
        // before the exact comparison.
        EXPECT_EQ(passes[i].m_State.zWrite.val, float(expected[i].zWrite)) << i;
        // OpenGL ES 2 and 3.
        EXPECT_EQ(passes[i].m_Programs[kShaderStageFragment].m_SubPrograms.size(), 2u) << i;
    }
    ShaderBlobTable table;
    EXPECT_TRUE(BuildShaderBlobTable(asset.programs, table));
}

// The VR mirror's distortion shader: "_MainTex" (white by default) read over everything, one pass
// with no depth test or write and nothing culled, for OpenGL ES 2 and 3.
TEST_F(ShaderDescription, TheVRDistortionShaderReadsItsTextureOverEverything)
{
    DescribedShaderAsset asset;
    std::string error;
    ASSERT_TRUE(BuildInternalVRDistortionShader(asset, error)) << error;
    EXPECT_EQ(asset.parsed.m_Name, "Hidden/VR/Internal-VRDistortion");
    ASSERT_EQ(asset.parsed.m_PropInfo.m_Props.size(), 1u);
    EXPECT_EQ(asset.parsed.m_PropInfo.m_Props[0].m_Name, "_MainTex");
    EXPECT_EQ(asset.parsed.m_PropInfo.m_Props[0].m_DefTexture.m_DefaultName, "white");
    ASSERT_EQ(asset.parsed.m_SubShaders.size(), 1u);
    ASSERT_EQ(asset.parsed.m_SubShaders[0].m_Passes.size(), 1u);
    const auto& pass = asset.parsed.m_SubShaders[0].m_Passes[0];
    // 8 is the compare value for always, so a fragment passes whatever depth is there; the zeros
    // that follow turn depth writes and culling off.
    EXPECT_EQ(pass.m_State.zTest.val, 8.0f);
    EXPECT_EQ(pass.m_State.zWrite.val, 0.0f);
    EXPECT_EQ(pass.m_State.culling.val, 0.0f);
    // One keyword set at two OpenGL ES levels gives two; a Metal program or a new keyword would
    // change this number.
    EXPECT_EQ(pass.m_Programs[kShaderStageVertex].m_SubPrograms.size(), 2u);
    EXPECT_EQ(pass.m_Programs[kShaderStageFragment].m_SubPrograms.size(), 2u);
    ShaderBlobTable table;
    EXPECT_TRUE(BuildShaderBlobTable(asset.programs, table));
}

// The programs every data folder carries compile.
TEST_F(ShaderDescription, TheBuiltInProgramsPassTheGlslCheck)
{
    std::string error;
    // A single call covers the whole set and `error` tells which program failed, so there is no
    // loop here to extend when a built-in is added.
    EXPECT_TRUE(CheckBuiltinShaderPrograms(error)) << error;
}
// A variant's keywords become defines after each "#version" line, or ahead of a text without one.
TEST_F(ShaderDescription, KeywordDefinesFollowEachVersionLine)
{
    const std::vector<std::string> two = {"POINT", "VERTEXLIGHT_ON"};
    // The defines keep the order of the keyword list, each with the value 1, and each ends its own
    // line.
    const std::string defines = "#define POINT 1\n#define VERTEXLIGHT_ON 1\n";
    // GLSL wants its version directive ahead of any define, so a block put at the top of a
    // versioned text would break it. A text with two stage regions carries the directive in each,
    // and both get the block, since each stage is compiled apart. The text that ends right after
    // the directive gains a line break first, or the define would run on into the version line.
    const struct
    {
        std::string text;
        std::vector<std::string> keywords;
        std::string expected;
    } cases[] = {
        {"void main() {}\n", {}, "void main() {}\n"},
        {"#ifdef VERTEX\nvoid main() {}\n#endif\n", two, defines + "#ifdef VERTEX\nvoid main() {}\n#endif\n"},
        {"#ifdef VERTEX\n#version 300 es\nA\n#endif\n#ifdef FRAGMENT\n#version 300 es\nB\n#endif\n", two,
         "#ifdef VERTEX\n#version 300 es\n" + defines + "A\n#endif\n#ifdef FRAGMENT\n#version 300 es\n" +
             defines + "B\n#endif\n"},
        {"#version 300 es", {"SPOT"}, "#version 300 es\n#define SPOT 1\n"},
        // Only a line that starts with the directive counts.
        {"// #version 300 es\nA\n", {"SPOT"}, "#define SPOT 1\n// #version 300 es\nA\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InsertGlslKeywordDefines(c.text, c.keywords), c.expected) << c.text;
}

// A pass with a variant keyed "INSTANCING_ON" is marked as having an instancing variant, one keyed
// "PROCEDURAL_INSTANCING_ON" as having a procedural one; other keywords mark nothing.
TEST_F(ShaderDescription, InstancingKeywordsMarkTheirPass)
{
    // The instancing marks depend on the keywords alone, so one program that ignores them serves
    // all the variants.
    const ShaderFileLoader load = [](const std::string&, std::string& bytes, std::string&)
    {
        bytes = "#ifdef VERTEX\nattribute vec4 _glesVertex;\nvoid main() { gl_Position = _glesVertex; }\n#endif\n"
                "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n";
        return true;
    };
    // The near misses matter most: "INSTANCING_ONE" starts with the instancing keyword and
    // "PROCEDURAL_INSTANCING_ON" ends with it, yet neither may set the plain mark, so a keyword
    // must match as a whole.
    const struct
    {
        const char* keywords;
        bool instancing;
        bool procedural;
    } cases[] = {
        {R"([])", false, false},
        {R"(["FOG_LINEAR"])", false, false},
        {R"(["INSTANCING_ON"])", true, false},
        {R"(["FOG_LINEAR", "INSTANCING_ON"])", true, false},
        {R"(["PROCEDURAL_INSTANCING_ON"])", false, true},
        {R"(["INSTANCING_ONE"])", false, false},
    };
    for (const auto& c : cases)
    {
        // The first variant has no keywords and the second has those of the case, so one keyed
        // variant among others is enough to mark the pass.
        const std::string json = std::string(R"({"name": "A", "subShaders": [ { "passes": [ { "variants": [
            { "gles20": "a.glsl" }, { "keywords": )") +
                                 c.keywords + R"(, "gles20": "a.glsl" } ] } ] } ]})";
        DescribedShaderAsset asset;
        std::string error;
        ASSERT_TRUE(ParseShaderDescription(json, load, asset, error)) << c.keywords << error;
        const SerializedPass& pass = asset.parsed.m_SubShaders[0].m_Passes[0];
        EXPECT_EQ(pass.m_HasInstancingVariant, c.instancing) << c.keywords;
        EXPECT_EQ(pass.m_HasProceduralInstancingVariant, c.procedural) << c.keywords;
    }
    // The particle mesh shader: its pass has the instancing variant, whose GLSL ES 3.10 program
    // (the instance records from a storage buffer) passes the check as the plain ones do.
    const std::string path = std::string(SHADER_TEST_DATA) + "/../../../Shaders/sample-particle-mesh.json";
    DescribedShaderAsset asset;
    std::string error;
    std::string json, readError;
    ASSERT_TRUE(ShaderFileLoaderBeside(path)("sample-particle-mesh.json", json, readError)) << readError;
    // The check is on here, so the particle shader's GLSL programs, the GLSL ES 3.10 one included,
    // must compile for the parse to succeed.
    ASSERT_TRUE(ParseShaderDescription(json, ShaderFileLoaderBeside(path), asset, error, true))
        << error;
    const SerializedPass& pass = asset.parsed.m_SubShaders[0].m_Passes[0];
    EXPECT_TRUE(pass.m_HasInstancingVariant);
    EXPECT_FALSE(pass.m_HasProceduralInstancingVariant);
    // The instanced variant has an OpenGL ES 3 program and a Metal one.
    const int32_t instancing = ShaderKeywordGetOrCreate("INSTANCING_ON");
    // Collected in sub-program order, so the positions tested below show the platform order too.
    // An OpenGL ES 2 program for this variant would make the list three long.
    std::vector<int32_t> instancedTypes;
    for (const SerializedSubProgram& program : pass.m_Programs[kShaderStageVertex].m_SubPrograms)
        if (ShaderKeywordSetIsEnabled(program.m_KeywordSet, instancing))
            instancedTypes.push_back(program.m_GpuProgramType);
    ASSERT_EQ(instancedTypes.size(), 2u);
    EXPECT_EQ(instancedTypes[0], 4) << "the OpenGL ES 3 program";
    EXPECT_EQ(instancedTypes[1], kGpuProgramTypeMetalVertex) << "the Metal program";
    // The Metal functions of the instanced variant read the instance records at buffer slot 1; the
    // GLSL program and the plain variant list no buffer.
    for (int32_t stage : {kShaderStageVertex, kShaderStageFragment})
        for (const SerializedSubProgram& program : pass.m_Programs[stage].m_SubPrograms)
        {
            const bool instanced = ShaderKeywordSetIsEnabled(program.m_KeywordSet, instancing);
            const bool metal = program.m_GpuProgramType == kGpuProgramTypeMetalVertex ||
                               program.m_GpuProgramType == kGpuProgramTypeMetalFragment;
            // Only a sub-program that is both instanced and Metal may list a buffer; the other
            // three combinations must have an empty list, and are finished here before the size
            // check below.
            if (!instanced || !metal)
            {
                EXPECT_TRUE(program.m_BufferParams.empty()) << program.m_GpuProgramType;
                continue;
            }
            ASSERT_EQ(program.m_BufferParams.size(), 1u) << program.m_GpuProgramType;
            EXPECT_STREQ(program.m_BufferParams[0].m_Name.c_str(), "durez_ParticleInstanceData");
            EXPECT_EQ(program.m_BufferParams[0].m_Index, 1);
        }
}

// A Metal function reads its variant's values from "Globals" at slot 0, each at its index as a byte
// offset: the Metal sub-programs hold them in that constant buffer (sized to the last value,
// rounded to 16 bytes), the GLSL ones keep them as values of their own.
TEST_F(ShaderDescription, MetalProgramsReadTheirValuesFromTheGlobalsBuffer)
{
    const std::string path = std::string(SHADER_TEST_DATA) + "/../../../Shaders/sample-particle-mesh.json";
    std::string json, readError;
    ASSERT_TRUE(ShaderFileLoaderBeside(path)("sample-particle-mesh.json", json, readError)) << readError;
    DescribedShaderAsset asset;
    std::string error;
    ASSERT_TRUE(ParseShaderDescription(json, ShaderFileLoaderBeside(path), asset, error)) << error;
    const SerializedPass& pass = asset.parsed.m_SubShaders[0].m_Passes[0];
    const int32_t instancing = ShaderKeywordGetOrCreate("INSTANCING_ON");
    // Counts the Metal sub-programs seen, since the checks on them sit behind a condition and
    // would pass unnoticed if there were none.
    size_t metalPrograms = 0;
    for (int32_t stage : {kShaderStageVertex, kShaderStageFragment})
        for (const SerializedSubProgram& program : pass.m_Programs[stage].m_SubPrograms)
        {
            const bool instanced = ShaderKeywordSetIsEnabled(program.m_KeywordSet, instancing);
            const bool metal = program.m_GpuProgramType == kGpuProgramTypeMetalVertex ||
                               program.m_GpuProgramType == kGpuProgramTypeMetalFragment;
            if (!metal)
            {
                // The two forms exclude each other: a GLSL sub-program has loose values and no
                // constant buffer, a Metal one has a constant buffer and no loose values.
                EXPECT_TRUE(program.m_ConstantBuffers.empty()) << program.m_GpuProgramType;
                EXPECT_FALSE(program.m_VectorParams.empty()) << program.m_GpuProgramType;
                continue;
            }
            ++metalPrograms;
            EXPECT_TRUE(program.m_VectorParams.empty());
            EXPECT_TRUE(program.m_MatrixParams.empty());
            ASSERT_EQ(program.m_ConstantBuffers.size(), 1u);
            // In the plain variant two matrices of 64 bytes bring the tint to 128, and its 16
            // bytes end at 144, already a multiple of 16. In the instanced one the last float ends
            // at 164 + 4 = 168, which is rounded up to 176.
            const SerializedSubProgram::ConstantBuffer& globals = program.m_ConstantBuffers[0];
            EXPECT_STREQ(globals.m_Name.c_str(), "Globals");
            // The buffer's contents and its slot are kept in separate lists, so both must carry
            // the same name for the slot to be matched to the layout.
            ASSERT_EQ(program.m_ConstantBufferBindings.size(), 1u);
            EXPECT_STREQ(program.m_ConstantBufferBindings[0].m_Name.c_str(), "Globals");
            EXPECT_EQ(program.m_ConstantBufferBindings[0].m_Index, 0);
            // The plain variant: two matrices at 0 and 64, the tint at 128 (144 bytes); the
            // instanced one: the matrix at 64, four values up to the float at 164 (176 bytes).
            EXPECT_EQ(globals.m_Size, instanced ? 176 : 144) << instanced;
            EXPECT_EQ(globals.m_VectorParams.size(), instanced ? 4u : 1u) << instanced;
            EXPECT_EQ(globals.m_MatrixParams.size(), instanced ? 1u : 2u) << instanced;
        }
    EXPECT_EQ(metalPrograms, 4u) << "a vertex and a fragment program for each variant";
}

// "metalBuffers" binds buffers for the Metal sub-programs of a variant only, each slot 1 to 30 (0
// holds the values) and each name once; what cannot be bound fails where it stands.
TEST_F(ShaderDescription, MetalBuffersBindTheMetalProgramsAtTheirSlots)
{
    // "a.metal" gets this GLSL text as well. That does no harm here, because the parse runs
    // without the check and only the buffer lists are examined.
    const ShaderFileLoader load = [](const std::string&, std::string& bytes, std::string&)
    {
        bytes = "#ifdef VERTEX\nattribute vec4 _glesVertex;\nvoid main() { gl_Position = _glesVertex; }\n#endif\n"
                "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n";
        return true;
    };
    // Wraps a buffer list and the program keys of a case in a complete description with a single
    // variant, so the faults below are found at variants[0].
    const auto json = [](const std::string& buffers, const std::string& programs)
    {
        return R"({"name": "A", "subShaders": [ { "passes": [ { "variants": [ { "metalBuffers": )" + buffers +
               ", " + programs + " } ] } ] } ]}";
    };
    const std::string both = R"("gles30": "a.glsl", "metal": "a.metal")";
    {
        // Its own scope keeps this asset and error apart from those of the refused cases. Slots 1
        // and 30 are the two ends of the allowed range.
        DescribedShaderAsset asset;
        std::string error;
        ASSERT_TRUE(ParseShaderDescription(
            json(R"([ { "name": "records", "index": 1 }, { "name": "lights", "index": 30 } ])", both), load,
            asset, error))
            << error;
        const SerializedPass& pass = asset.parsed.m_SubShaders[0].m_Passes[0];
        for (int32_t stage : {kShaderStageVertex, kShaderStageFragment})
        {
            // One sub-program for each of the two program keys. The two buffers must reach the
            // Metal one in both stages, not just in the vertex stage.
            ASSERT_EQ(pass.m_Programs[stage].m_SubPrograms.size(), 2u) << stage;
            for (const SerializedSubProgram& program : pass.m_Programs[stage].m_SubPrograms)
            {
                if (program.m_GpuProgramType == kGpuProgramTypeGLES3)
                {
                    EXPECT_TRUE(program.m_BufferParams.empty()) << stage;
                    continue;
                }
                ASSERT_EQ(program.m_BufferParams.size(), 2u) << stage;
                EXPECT_STREQ(program.m_BufferParams[0].m_Name.c_str(), "records");
                EXPECT_EQ(program.m_BufferParams[0].m_Index, 1);
                EXPECT_STREQ(program.m_BufferParams[1].m_Name.c_str(), "lights");
                EXPECT_EQ(program.m_BufferParams[1].m_Index, 30);
            }
        }
    }
    // An absent index gives the same message as 0, -1 and 31. A clash is reported at the second
    // buffer, which is the one to change, and a repeated slot also names the buffer that holds it.
    // A buffer list on a variant with only a GLSL program is refused, since nothing could use it.
    const struct
    {
        const char* buffers;
        const char* programs;
        const char* error;
    } cases[] = {
        {R"({ "name": "a" })", R"("metal": "a.metal")", "variants[0].metalBuffers: must be an array"},
        {R"([ 3 ])", R"("metal": "a.metal")", "metalBuffers[0]: must be an object"},
        {R"([ { "name": "a", "index": 31 } ])", R"("metal": "a.metal")", "metalBuffers[0].index: must be 1 to 30"},
        {R"([ { "name": "a", "index": 0 } ])", R"("metal": "a.metal")", "metalBuffers[0].index: must be 1 to 30"},
        {R"([ { "name": "a", "index": -1 } ])", R"("metal": "a.metal")", "metalBuffers[0].index: must be 1 to 30"},
        {R"([ { "name": "a" } ])", R"("metal": "a.metal")", "metalBuffers[0].index: must be 1 to 30"},
        {R"([ { "index": 2 } ])", R"("metal": "a.metal")", "metalBuffers[0].name: must not be empty"},
        {R"([ { "name": "a", "index": 2, "slot": 3 } ])", R"("metal": "a.metal")", "metalBuffers[0]"},
        {R"([ { "name": "a", "index": 2 }, { "name": "b", "index": 2 } ])", R"("metal": "a.metal")",
         "metalBuffers[1].index: 2 is taken by a"},
        {R"([ { "name": "a", "index": 2 }, { "name": "a", "index": 3 } ])", R"("metal": "a.metal")",
         "metalBuffers[1].name: a is named twice"},
        {R"([ { "name": "a", "index": 2 } ])", R"("gles30": "a.glsl")",
         "variants[0].metalBuffers: the variant has no metal program"},
    };
    for (const auto& c : cases)
    {
        DescribedShaderAsset asset;
        std::string error;
        EXPECT_FALSE(ParseShaderDescription(json(c.buffers, c.programs), load, asset, error)) << c.buffers;
        // An unknown key such as "slot" is expected only by its place, so the wording after the
        // path is left open for that case.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.buffers << "\n  gave: " << error;
    }
}

// With "defineKeywords" a program that needs its variant's keyword defined passes the GLSL check;
// without it the same program fails, and the key takes only true or false.
TEST_F(ShaderDescription, DefinedKeywordsReachTheCheckedProgram)
{
    const ShaderFileLoader load = [](const std::string&, std::string& bytes, std::string&)
    {
        // The program stops the compiler with its own #error unless SPOT is defined. Listing SPOT
        // under "keywords" selects the variant but does not define it for the program, and that is
        // the difference the cases show.
        bytes =
            "#ifndef SPOT\n#error SPOT is not defined\n#endif\n#ifdef VERTEX\nattribute vec4 _glesVertex;\n"
            "void main() { gl_Position = _glesVertex; }\n#endif\n#ifdef FRAGMENT\n"
            "void main() { gl_FragColor = vec4(1.0); }\n#endif\n";
        return true;
    };
    // `define` brings its own trailing comma, so a case can leave the key out and the JSON stays
    // well formed.
    const auto json = [](const std::string& define)
    {
        return R"({"name": "A", "subShaders": [ { "passes": [ { "variants": [ { "keywords": ["SPOT"], )" +
               define + R"("gles20": "a.glsl" } ] } ] } ]})";
    };
    const struct
    {
        std::string define;
        bool parsed;
        const char* error;
    } cases[] = {
        {R"("defineKeywords": true, )", true, ""},
        {"", false, "SPOT is not defined"},
        {R"("defineKeywords": false, )", false, "SPOT is not defined"},
        {R"("defineKeywords": 1, )", false, "variants[0].defineKeywords: must be true or false"},
    };
    for (const auto& c : cases)
    {
        DescribedShaderAsset asset;
        std::string error;
        // The check is on for all the cases. The number 1 is refused for its type while the
        // description is read, so that case gets a message about the key and not one from the
        // compiler.
        EXPECT_EQ(ParseShaderDescription(json(c.define), load, asset, error, true), c.parsed)
            << c.define << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.define << "\n  gave: " << error;
    }
}

// "keywordSets" stands for the product of its lists, in order with the last list fastest, each
// variant with its chosen keywords after "keywords" and their #defines; with the GLSL check every
// combination is compiled, and one that fails names itself. Bad lists are refused.
TEST_F(ShaderDescription, KeywordSetsExpandIntoTheirProduct)
{
    // Compiles only when exactly one of BLUR_LOW and BLUR_HIGH is defined.
    const ShaderFileLoader load = [](const std::string&, std::string& bytes, std::string&) {
        // The two guards make the program itself the test: it fails for no blur keyword and for
        // both, so it also proves that the chosen keywords arrive as defines. "defineKeywords" is
        // not given here, so the sets bring their defines by themselves.
        bytes = "#if !defined(BLUR_LOW) && !defined(BLUR_HIGH)\n#error no blur\n#endif\n"
                "#if defined(BLUR_LOW) && defined(BLUR_HIGH)\n#error two blurs\n#endif\n"
                "#ifdef VERTEX\nattribute vec4 _glesVertex;\nvoid main() { gl_Position = _glesVertex; }\n#endif\n"
                "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n";
        return true;
    };
    const auto json = [](const std::string& sets) {
        return R"({"name": "A", "subShaders": [ { "passes": [ { "variants": [ { "keywords": ["BASE"], )"
               R"("keywordSets": )" + sets + R"(, "gles20": "a.glsl" } ] } ] } ]})";
    };
    DescribedShaderAsset asset;
    std::string error;
    // With the check on, success means that all four combinations compiled. A combination that
    // lost its blur keyword would stop at the first guard.
    ASSERT_TRUE(ParseShaderDescription(json(R"([["", "GRAIN"], ["BLUR_LOW", "BLUR_HIGH"]])"), load, asset, error,
                                       true))
        << error;
    const auto& fragment = asset.parsed.m_SubShaders[0].m_Passes[0].m_Programs[kShaderStageFragment].m_SubPrograms;
    ASSERT_EQ(fragment.size(), 4u);
    // With two lists of two, variant i takes item i / 2 of the first list and i % 2 of the second.
    // Variant 1 has no grain and the high blur; variant 2 has grain and the low blur.
    const struct
    {
        bool grain, low, high;
    } expected[] = {{false, true, false}, {false, false, true}, {true, true, false}, {true, false, true}};
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const auto enabled = [&](const char* name) {
            return ShaderKeywordSetIsEnabled(fragment[i].m_KeywordSet, ShaderKeywordGetOrCreate(name));
        };
        // The fixed "keywords" entry must be on in all of the combinations, whatever the lists
        // choose.
        EXPECT_TRUE(enabled("BASE"));
        EXPECT_EQ(enabled("GRAIN"), expected[i].grain);
        EXPECT_EQ(enabled("BLUR_LOW"), expected[i].low);
        EXPECT_EQ(enabled("BLUR_HIGH"), expected[i].high);
    }

    // The first two rows are well formed and fail in the compiler, so their message holds the
    // chosen keywords in brackets. In the first, the low blur alone compiles and the second
    // combination, with both blurs, is the one named. The remaining rows are refused for the shape
    // of the lists.
    const struct
    {
        std::string sets;
        const char* error;
    } refused[] = {
        {R"([["BLUR_LOW"], ["", "BLUR_HIGH"]])", "keywordSets(BLUR_LOW BLUR_HIGH).gles20: a.glsl"},
        {R"([["", "BLUR_LOW"]])", "keywordSets().gles20: a.glsl"},
        {R"([[]])", "keywordSets[0]: must be a list of one or more keywords"},
        {R"([["BLUR_LOW", 3]])", "keywordSets[0]: must hold strings"},
        {R"("BLUR_LOW")", "keywordSets"},
    };
    for (const auto& c : refused)
    {
        DescribedShaderAsset bad;
        std::string why;
        EXPECT_FALSE(ParseShaderDescription(json(c.sets), load, bad, why, true)) << c.sets;
        EXPECT_NE(why.find(c.error), std::string::npos) << c.sets << "\n  gave: " << why;
    }
}
} // namespace

// Text drawn on a canvas is depth-tested as the canvas says, like the interface's images: an overlay
// canvas sets the global GUI mode to always, so its texts are not hidden behind the depth the
// scene's meshes left (the level's lit blocks hid the labels of a panel drawn over them).
TEST_F(ShaderDescription, TextShadersTakeTheCanvasDepthTestMode)
{
    // Both text shaders are held to the same state, because a text drawn with one and its sprites
    // with the other must react alike to the canvas.
    for (const char* file : {"text-sdf.json", "text-sprite.json"})
    {
        const std::string path = std::string(TEXT_MESH_DATA) + "/" + file;
        std::string text, error;
        ASSERT_TRUE(ShaderFileLoaderBeside(path)(file, text, error)) << error;
        DescribedShaderAsset asset;
        ASSERT_TRUE(ParseShaderDescription(text, ShaderFileLoaderBeside(path), asset, error))
            << file << ": " << error;
        ASSERT_FALSE(asset.parsed.m_SubShaders.empty()) << file;
        for (const SerializedPass& pass : asset.parsed.m_SubShaders[0].m_Passes)
        {
            // The depth test is bound to a property and not to a number, so the compare mode can
            // be changed from outside without another variant or pass.
            EXPECT_STREQ(FastPropertyNameGetName(pass.m_State.zTest.name), "durez_GUIZTestMode") << file;
            EXPECT_EQ(pass.m_State.zWrite.val, 0.0f) << file;
        }
    }
}

// The default interface shaders: one pass depth-tested by the global GUI mode, its stencil test
// and colour mask read from the material's stencil properties, a variant for each combination of
// the clip and alpha-clip keywords at each OpenGL ES level; the ETC1 one also reads "_AlphaTex".
TEST_F(ShaderDescription, TheDefaultInterfaceShadersHaveTheirClipVariants)
{
    // `textures` says how many texture properties come first in the property list; the positions
    // of the other properties are counted from there.
    struct Case
    {
        bool (*build)(DescribedShaderAsset&, std::string&);
        const char* name;
        size_t textures;
    };
    const Case cases[] = {{BuildInternalUIDefaultShader, "UI/Default", 1},
                          {BuildInternalUIDefaultETC1Shader, "UI/DefaultETC1", 2}};
    for (const Case& c : cases)
    {
        DescribedShaderAsset asset;
        std::string error;
        ASSERT_TRUE(c.build(asset, error)) << error;
        EXPECT_EQ(asset.parsed.m_Name, c.name);
        ASSERT_EQ(asset.parsed.m_SubShaders.size(), 1u);
        ASSERT_EQ(asset.parsed.m_SubShaders[0].m_Passes.size(), 1u);
        const SerializedPass& pass = asset.parsed.m_SubShaders[0].m_Passes[0];
        EXPECT_STREQ(FastPropertyNameGetName(pass.m_State.zTest.name), "durez_GUIZTestMode");
        EXPECT_EQ(pass.m_State.zWrite.val, 0.0f);
        // The rows hold references into `pass`, so they are valid only while this round's `asset`
        // is alive. Adding a bound state value takes one more row.
        const struct
        {
            const SerializedShaderFloatValue& value;
            const char* property;
        } bound[] = {{pass.m_State.stencilRef, "_StencilRef"},
                     {pass.m_State.stencilReadMask, "_StencilReadMask"},
                     {pass.m_State.stencilWriteMask, "_StencilWriteMask"},
                     {pass.m_State.stencilOp.comp, "_StencilCompare"},
                     {pass.m_State.stencilOp.pass, "_StencilOp"},
                     {pass.m_State.rtBlend[0].colMask, "_ColorWriteMask"}};
        for (const auto& b : bound)
            EXPECT_STREQ(FastPropertyNameGetName(b.value.name), b.property) << c.name;
        // The two failure operations are not bound to properties; they stay at 0, keep, so only a
        // passing fragment can change the stencil.
        EXPECT_EQ(pass.m_State.stencilOp.fail.val, 0.0f);
        EXPECT_EQ(pass.m_State.stencilOp.zFail.val, 0.0f);
        const auto& fragment = pass.m_Programs[kShaderStageFragment].m_SubPrograms;
        // Two keywords, each on or off, make four combinations, and two OpenGL ES levels make
        // eight.
        ASSERT_EQ(fragment.size(), 8u) << c.name;
        const int32_t clip = ShaderKeywordGetOrCreate("DUREZ_UI_CLIP_RECT");
        const int32_t alphaClip = ShaderKeywordGetOrCreate("DUREZ_UI_ALPHACLIP");
        size_t clipped = 0, alphaClipped = 0, both = 0;
        for (const auto& variant : fragment)
        {
            const bool c1 = ShaderKeywordSetIsEnabled(variant.m_KeywordSet, clip);
            const bool c2 = ShaderKeywordSetIsEnabled(variant.m_KeywordSet, alphaClip);
            clipped += c1 ? 1 : 0;
            alphaClipped += c2 ? 1 : 0;
            both += c1 && c2 ? 1 : 0;
        }
        // Each keyword must be on in half of the eight and both together in a quarter. So 4 + 4 -
        // 2 = 6 variants have at least one keyword, which leaves two with neither, the share a
        // full product gives.
        EXPECT_EQ(clipped, 4u) << c.name;
        EXPECT_EQ(alphaClipped, 4u) << c.name;
        EXPECT_EQ(both, 2u) << c.name;
        // Sources 0, 3 and 4 give 1 + 8 + 16 = 25; a vertex source added to the shader has to be
        // added to this mask.
        EXPECT_EQ(pass.m_Programs[kShaderStageVertex].m_SubPrograms[0].m_Channels.m_SourceMap,
                  (1 << 0) | (1 << 3) | (1 << 4));
        // The textures, then the six stencil values and the alpha clip with their pass-through defaults.
        const auto& props = asset.parsed.m_PropInfo.m_Props;
        // Seven properties follow the textures, which makes 8 for "UI/Default" and 9 for the ETC1
        // shader.
        ASSERT_EQ(props.size(), c.textures + 7) << c.name;
        const struct
        {
            const char* name;
            float value;
        } defaults[] = {{"_StencilCompare", 8},     {"_StencilRef", 0},        {"_StencilOp", 0},
                        {"_StencilWriteMask", 255}, {"_StencilReadMask", 255}, {"_ColorWriteMask", 15},
                        {"_UIAlphaClip", 0}};
        for (size_t i = 0; i < std::size(defaults); ++i)
        {
            // Properties are checked by position here, so their order in the shader is part of
            // what is tested. In the ETC1 shader the first stencil property is at index 2.
            EXPECT_EQ(props[c.textures + i].m_Name, defaults[i].name) << c.name;
            EXPECT_EQ(props[c.textures + i].m_DefValue[0], defaults[i].value) << defaults[i].name;
        }
    }
}

// The deferred loop's shaders: their names, pass counts (the loop indexes passes 0 and 1) and a
// program per keyword set and level; each builds a blob table.
TEST_F(ShaderDescription, TheDeferredShadersHaveTheirPasses)
{
    using Build = bool (*)(DescribedShaderAsset&, std::string&);
    struct Case
    {
        Build build;
        const char* name;
        size_t passes;
        size_t firstPassPrograms;
    };
    // The last number is keyword sets times OpenGL ES levels: 18 sets make 36 programs for the
    // shading pass and 9 sets make 18 for the pre-pass lighting. A keyword added to either shader
    // changes its count.
    const Case cases[] = {
        {&BuildInternalDeferredShadingShader, "Hidden/Internal-DeferredShading", 2, 18 * 2},
        {&BuildInternalDeferredReflectionsShader, "Hidden/Internal-DeferredReflections", 2, 2},
        {&BuildInternalStencilWriteShader, "Hidden/Internal-StencilWrite", 1, 2},
        {&BuildInternalCombineDepthNormalsShader, "Hidden/Internal-CombineDepthNormals", 1, 2},
        {&BuildInternalPrePassLightingShader, "Hidden/Internal-PrePassLighting", 2, 9 * 2},
    };
    for (const Case& c : cases)
    {
        DescribedShaderAsset asset;
        std::string error;
        ASSERT_TRUE(c.build(asset, error)) << c.name << ": " << error;
        EXPECT_EQ(asset.parsed.m_Name, c.name);
        ASSERT_EQ(asset.parsed.m_SubShaders.size(), 1u) << c.name;
        const auto& passes = asset.parsed.m_SubShaders[0].m_Passes;
        // An ASSERT because the next line takes the first pass, which an empty list does not have.
        ASSERT_EQ(passes.size(), c.passes) << c.name;
        EXPECT_EQ(passes[0].m_Programs[kShaderStageFragment].m_SubPrograms.size(), c.firstPassPrograms)
            << c.name;
        ShaderBlobTable table;
        EXPECT_TRUE(BuildShaderBlobTable(asset.programs, table)) << c.name;
    }
    std::string error;
    EXPECT_TRUE(CheckDeferredShaderPrograms(error)) << error;
}

// The text shader: one pass that blends the vertex colour, its alpha times the texture's, over what
// is there, with no depth test or write, reading positions, colours and the first texture coordinates.
TEST_F(ShaderDescription, TheTextShaderBlendsTheVertexColourByTheTexturesAlpha)
{
    DescribedShaderAsset asset;
    std::string error;
    ASSERT_TRUE(BuildInternalTextShader(asset, error)) << error;
    EXPECT_EQ(asset.parsed.m_Name, "Vantorel/Text");
    ASSERT_EQ(asset.parsed.m_SubShaders.size(), 1u);
    ASSERT_EQ(asset.parsed.m_SubShaders[0].m_Passes.size(), 1u);
    const SerializedPass& pass = asset.parsed.m_SubShaders[0].m_Passes[0];
    EXPECT_EQ(pass.m_State.zWrite.val, 0.0f);
    EXPECT_EQ(pass.m_State.zTest.val, 8.0f);
    // The numbers are compared as floats because a state value is stored as a float beside an
    // optional property name; here the factors are fixed.
    EXPECT_EQ(pass.m_State.rtBlend[0].srcBlend.val, 5.0f);
    EXPECT_EQ(pass.m_State.rtBlend[0].destBlend.val, 10.0f);
    // One program for each OpenGL ES level.
    EXPECT_EQ(pass.m_Programs[kShaderStageFragment].m_SubPrograms.size(), 2u);
    EXPECT_EQ(pass.m_Programs[kShaderStageVertex].m_SubPrograms[0].m_Channels.m_SourceMap,
              (1 << 0) | (1 << 3) | (1 << 4));
    // With a single property, this shader cannot declare the six stencil and mask properties that
    // the interface shaders take from their material.
    EXPECT_EQ(asset.parsed.m_PropInfo.m_Props.size(), 1u);
}

// The text package's shaders take their stencil test and colour mask from the material's stencil
// properties, as the default interface shader does, so masks reach texts: the properties exist with
// their pass-through defaults (always, reference 0, keep, full masks).
TEST_F(ShaderDescription, TheTextShadersTakeTheirStencilStateFromTheMaterial)
{
    const std::string folder = std::string(SHADER_TEST_DATA) + "/../../../TextMesh/";
    for (const char* file : {"text-sdf.json", "text-sprite.json"})
    {
        const ShaderFileLoader load = ShaderFileLoaderBeside(folder + file);
        std::string bytes, error;
        ASSERT_TRUE(load(file, bytes, error)) << error;
        DescribedShaderAsset asset;
        ASSERT_TRUE(ParseShaderDescription(bytes, load, asset, error)) << file << ": " << error;
        ASSERT_EQ(asset.parsed.m_SubShaders.size(), 1u) << file;
        ASSERT_EQ(asset.parsed.m_SubShaders[0].m_Passes.size(), 1u) << file;
        const SerializedPass& pass = asset.parsed.m_SubShaders[0].m_Passes[0];
        // Each row gives the state value, the property it must be bound to and that property's
        // default. With compare 8, always, and all mask bits set (255 for stencil, 15 for colour),
        // a material that sets none of them draws as if there were no stencil test.
        const struct
        {
            const SerializedShaderFloatValue& value;
            const char* property;
            float fallback;
        } bound[] = {{pass.m_State.stencilRef, "_StencilRef", 0},
                     {pass.m_State.stencilReadMask, "_StencilReadMask", 255},
                     {pass.m_State.stencilWriteMask, "_StencilWriteMask", 255},
                     {pass.m_State.stencilOp.comp, "_StencilCompare", 8},
                     {pass.m_State.stencilOp.pass, "_StencilOp", 0},
                     {pass.m_State.rtBlend[0].colMask, "_ColorWriteMask", 15}};
        for (const auto& b : bound)
        {
            EXPECT_STREQ(FastPropertyNameGetName(b.value.name), b.property) << file;
            // The properties are looked up by name because their position in the list does not
            // matter here. The flag is needed since the loop checks nothing when the name is not
            // found, and a state bound to an undeclared property would then go unnoticed.
            bool declared = false;
            for (const auto& property : asset.parsed.m_PropInfo.m_Props)
                if (property.m_Name == b.property)
                {
                    declared = true;
                    EXPECT_EQ(property.m_DefValue[0], b.fallback) << file << " " << b.property;
                }
            EXPECT_TRUE(declared) << file << " " << b.property;
        }
    }
}
