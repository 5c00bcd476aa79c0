// Program creation by type and renderer, the skip pre-filter, the creation output, and the shader
// text operations over the cases of player data (unterminated blocks, keys without whitespace,
// nested arrays, indices that are not numbers or do not fit in 32 bits).
#include "Runtime/GfxDevice/GpuProgram.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderSourceText.h"
#include "Tests/LogCapture.h"

namespace
{
// A null device that reports whichever renderer the test asks for, so creation and the skip filter
// take that renderer's branch without any real graphics API.
class RendererDevice final : public GfxDeviceNull
{
public:
    explicit RendererDevice(GfxDeviceRenderer renderer) : m_Renderer(renderer) {}
    GfxDeviceRenderer GetRenderer() const override { return m_Renderer; }

private:
    GfxDeviceRenderer m_Renderer;
};

// Tells a program built through a factory from one made, or refused, before a factory was reached.
// SetUp clears it, so each test counts from zero.
int g_FactoryCalls = 0;
// The caller owns the returned program. The same function serves as the GLES and the Metal
// factory, so the count alone does not say which of the two ran.
GpuProgram* MakeProgram(int, const ShaderSource&, CreateGpuProgramOutput&)
{
    ++g_FactoryCalls;
    return new GpuProgram();
}

// Installs the counting factories before each test and puts the process-wide state back
// afterwards. Each test installs its own device, because the renderer differs from test to test.
class GpuProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_FactoryCalls = 0;
        SetGlesGpuProgramFactory(&MakeProgram);
        SetMetalGpuProgramFactory(&MakeProgram);
    }
    void TearDown() override
    {
        // The device is a local of the test body and is already destroyed when this runs, so the
        // global pointer must not keep its address.
        SetRealGfxDevice(nullptr);
        SetGlesGpuProgramFactory(nullptr);
        SetMetalGpuProgramFactory(nullptr);
        // Tests write their supported-type list into the shared record; a fresh one keeps that
        // list from reaching the next test.
        GetGraphicsCaps() = GraphicsCaps();
    }
    // Runs one creation and hands the program to the caller, who must free it. A size of 0 goes
    // with a null data pointer, and a size above 4 would reach past kData.
    GpuProgram* Create(int type, size_t size = 4)
    {
        static const uint8_t kData[4] = {1, 2, 3, 4};
        ShaderSource source;
        source.data = size != 0 ? kData : nullptr;
        source.size = size;
        CreateGpuProgramOutput output;
        // A marker in one slot: finding 33 in the finished program shows that creation copied the
        // output's slots into it.
        output.slotIndices[3] = 33;
        GpuProgram* program = CreateGpuProgram(type, source, output);
        // A refused creation leaves lastSlot3 at its earlier value, so it says something only
        // after a non-null result.
        if (program != nullptr)
            lastSlot3 = program->slotIndices[3];
        return program;
    }
    int lastSlot3 = 0;
};
} // namespace

TEST_F(GpuProgramTest, TheNullRendererSkipsNothingAndBuildsNothing)
{
    RendererDevice device(GfxDeviceRenderer::Null);
    SetRealGfxDevice(&device);
    LogCapture capture;
    // The range covers 34 codes. 11 of them are unrecognised and logged; the other 23 also give
    // null, but without that message.
    for (int type = -3; type <= 30; ++type)
    {
        EXPECT_FALSE(IsGpuProgramTypeSkipped(type)) << type;
        EXPECT_EQ(Create(type), nullptr) << type;
    }
    EXPECT_EQ(g_FactoryCalls, 0);
    // 0, 13, 14, 26..30 and the three negative codes.
    EXPECT_EQ(
        capture.Count("GpuProgram creation error: shader program type is unrecognised. You might have a "
                      "precompiled shader asset from an old Durez version."),
        11u);
}

TEST_F(GpuProgramTest, OpenGLFamilyBuildsOnlyListedTypes)
{
    RendererDevice device(GfxDeviceRenderer::OpenGLES20);
    SetRealGfxDevice(&device);
    // The wanted type 3 sits second, behind 5, so a lookup that stopped at the first entry would
    // fail here.
    GetGraphicsCaps().supportedProgramTypes[0] = 5;
    GetGraphicsCaps().supportedProgramTypes[1] = 3;
    GetGraphicsCaps().supportedProgramTypeCount = 2;
    LogCapture capture;
    GpuProgram* listed = Create(3);
    ASSERT_NE(listed, nullptr);
    EXPECT_TRUE(listed->IsSupported());
    device.DestroyGpuProgram(listed);
    // Type 4 is a known type that is not listed: it gives null with no log entry and no factory
    // call, so the count stays at the 1 from type 3.
    EXPECT_EQ(Create(4), nullptr);
    EXPECT_EQ(g_FactoryCalls, 1);
    EXPECT_EQ(capture.entries().size(), 0u);
    EXPECT_FALSE(IsGpuProgramTypeSkipped(3));
    EXPECT_FALSE(IsGpuProgramTypeSkipped(5));
    EXPECT_TRUE(IsGpuProgramTypeSkipped(4));
    EXPECT_TRUE(IsGpuProgramTypeSkipped(13));
    EXPECT_TRUE(IsGpuProgramTypeSkipped(23));
    // Not skipped does not mean creatable: 0 and 26 pass the filter although creation does not
    // recognise them, while 13 is both skipped and unrecognised.
    EXPECT_FALSE(IsGpuProgramTypeSkipped(0));
    EXPECT_FALSE(IsGpuProgramTypeSkipped(26));
    EXPECT_EQ(Create(13), nullptr);
    EXPECT_EQ(capture.Count("shader program type is unrecognised"), 1u);
    // A count past the list's capacity reads only the list.
    GetGraphicsCaps().supportedProgramTypeCount = 1000;
    EXPECT_FALSE(IsGpuProgramTypeSkipped(3));
}

TEST_F(GpuProgramTest, MetalBuildsTheDummyForEmptyType23)
{
    RendererDevice device(GfxDeviceRenderer::Metal);
    SetRealGfxDevice(&device);
    // Type 23 with no data is answered by the dummy without calling the factory, yet the dummy
    // still receives the output's slots, hence the 33 below.
    GpuProgram* dummy = Create(23, 0);
    ASSERT_NE(dummy, nullptr);
    EXPECT_NE(dynamic_cast<GpuProgramDummyMetal*>(dummy), nullptr);
    EXPECT_TRUE(dummy->IsSupported());
    EXPECT_EQ(dummy->first, -1);
    EXPECT_EQ(dummy->third, 1);
    EXPECT_EQ(lastSlot3, 33);
    EXPECT_EQ(g_FactoryCalls, 0);
    delete dummy;
    // Being empty is not enough for the dummy: type 24 without data still goes to the factory.
    GpuProgram* fromDevice = Create(24, 0);
    ASSERT_NE(fromDevice, nullptr);
    EXPECT_EQ(dynamic_cast<GpuProgramDummyMetal*>(fromDevice), nullptr);
    EXPECT_EQ(g_FactoryCalls, 1);
    delete fromDevice;
    // With data, type 23 is an ordinary program and raises the count to 2. Deleting a null result
    // would pass silently, so the count is the real check.
    delete Create(23, 4);
    EXPECT_EQ(g_FactoryCalls, 2);
    EXPECT_EQ(Create(2), nullptr);
    EXPECT_FALSE(IsGpuProgramTypeSkipped(23));
    EXPECT_FALSE(IsGpuProgramTypeSkipped(24));
    EXPECT_TRUE(IsGpuProgramTypeSkipped(2));
    EXPECT_TRUE(IsGpuProgramTypeSkipped(25));
}

TEST(CreateGpuProgramOutput, StartValuesAndExtraLayout)
{
    CreateGpuProgramOutput output;
    EXPECT_EQ(output.extraParameters, nullptr);
    EXPECT_EQ(output.slotIndices[0], -1);
    EXPECT_EQ(output.slotIndices[1], 0);
    GpuParameterLayout& extra = NewGpuParameterLayout(output);
    EXPECT_EQ(&extra, output.extraParameters);
    // Marks the first layout, so that the empty list found later proves a new one took its place.
    extra.textures.push_back(TextureParameter());
    // The reference extra dangles from here on, which is why the next check goes through the
    // output's pointer.
    NewGpuParameterLayout(output); // replaces (and frees) the first
    EXPECT_TRUE(output.extraParameters->textures.empty());
    GpuProgram program;
    for (int32_t slot : program.slotIndices)
        EXPECT_EQ(slot, -1);
}

// The block gathers the bodies of all closed VERTEX sections in order, and the rest is the source
// with those sections cut out. The whitespace after the key stays as the body's first character,
// while a newline after the closing "#endif" goes with the section: "A\n#ifdef
// VERTEX\nv();\n#endif\nB\n" gives "\nv();\n" and "A\nB\n".
TEST(ShaderSourceText, ExtractDefineBlockCases)
{
    struct Case
    {
        const char* name;
        const char* source;
        const char* block;
        const char* rest;
    };
    const Case cases[] = {
        {"no key", "void main(){}\n", "", "void main(){}\n"},
        {"one block", "A\n#ifdef VERTEX\nv();\n#endif\nB\n", "\nv();\n", "A\nB\n"},
        {"key without whitespace is ignored", "#ifdef VERTEX_LIT\nx\n#endif\n#ifdef VERTEX\ny\n#endif\n",
         "\ny\n", "#ifdef VERTEX_LIT\nx\n#endif\n"},
        {"nested blocks stay inside", "#ifdef VERTEX\na\n#ifdef X\nb\n#endif\nc\n#endif\nz",
         "\na\n#ifdef X\nb\n#endif\nc\n", "z"},
        {"ifndef and if nest too", "#ifdef VERTEX\n#ifndef A\n#if B\n#endif\n#endif\nk\n#endif\n",
         "\n#ifndef A\n#if B\n#endif\n#endif\nk\n", ""},
        {"two blocks", "p\n#ifdef VERTEX\n1\n#endif\nq\n#ifdef VERTEX\n2\n#endif\nr", "\n1\n\n2\n",
         "p\nq\nr"},
        {"unterminated block is not extracted", "a\n#ifdef VERTEX\nnever closed\n", "",
         "a\n#ifdef VERTEX\nnever closed\n"},
        {"second block unterminated", "#ifdef VERTEX\n1\n#endif\nq\n#ifdef VERTEX\n2\n", "\n1\n",
         "q\n#ifdef VERTEX\n2\n"},
        {"key at the very end", "abc #ifdef VERTEX", "", "abc #ifdef VERTEX"},
        {"endif at the very end", "#ifdef VERTEX\nv\n#endif", "\nv\n", ""},
        {"endif glued to the next key", "#ifdef VERTEX x #endif#ifdef VERTEX y #endif", " x  y ", ""},
    };
    for (const Case& c : cases)
    {
        // Old contents must be replaced, not appended to; the case without a key expects an empty
        // block.
        core::string block("stale");
        core::string rest("stale");
        ExtractDefineBlock(block, "VERTEX", core::string(c.source), &rest);
        EXPECT_EQ(std::string(block.c_str()), c.block) << c.name;
        EXPECT_EQ(std::string(rest.c_str()), c.rest) << c.name;
        core::string blockOnly;
        // The rest is optional, and passing null for it must not change the block.
        ExtractDefineBlock(blockOnly, "VERTEX", core::string(c.source), nullptr);
        EXPECT_EQ(std::string(blockOnly.c_str()), c.block) << c.name;
    }
}

TEST(ShaderSourceText, ExtractDefineBlockOnDeepNesting)
{
    // Many nested blocks closed by many "#endif" lines with no "#if" after them.
    constexpr int kDepth = 20000;
    core::string source("#ifdef FRAGMENT\n");
    for (int i = 0; i < kDepth; ++i)
        source.append("#if A\n");
    for (int i = 0; i < kDepth; ++i)
        source.append("#endif\n");
    source.append("#endif\ntail");
    core::string block, rest;
    ExtractDefineBlock(block, "FRAGMENT", source, &rest);
    // One newline after the key, 6 characters for each "#if A\n" and 7 for each "#endif\n": 1 +
    // 120000 + 140000 = 260001. The final "#endif" closes the section and is not part of it.
    EXPECT_EQ(block.size(), size_t(1 + kDepth * 6 + kDepth * 7));
    EXPECT_EQ(std::string(rest.c_str()), "tail");
}

TEST(ShaderSourceText, ArrayParameterNames)
{
    struct Case
    {
        const char* name;
        int arraySize;
        bool isArray;
        // True only for a literal "[0]" with a name before it: "x[10]" and a bare "[0]" do not
        // count. A size above 1 makes an array without this suffix, as "ab" with size 2 shows.
        bool endsWithZero;
    };
    const Case cases[] = {{"a[0]", 1, true, true},  {"ab", 1, false, false},    {"ab", 2, true, false},
                          {"[0]", 1, false, false}, {"x[10]", 1, false, false}, {"x[0]", 0, true, true}};
    for (const Case& c : cases)
    {
        // Starts as the opposite of the expected value, so a call that never writes it fails.
        bool endsWithZero = !c.endsWithZero;
        EXPECT_EQ(IsArrayParameterName(c.name, std::strlen(c.name), c.arraySize, &endsWithZero), c.isArray)
            << c.name;
        EXPECT_EQ(endsWithZero, c.endsWithZero) << c.name;
        EXPECT_EQ(IsArrayParameterName(c.name, std::strlen(c.name), c.arraySize, nullptr), c.isArray)
            << c.name;
    }
}

TEST(ShaderSourceText, StructParameterNames)
{
    struct Case
    {
        const char* name;
        // True means the name has the form of a struct member, even when it is malformed; a caller
        // has to look at the error text as well. Only names such as "color" or an empty one give
        // false.
        bool result;
        const char* structName;
        const char* member;
        int index;
        const char* error;
    };
    // On an error both names stay empty. An index that is not a plain number leaves 0, while one
    // that does not fit or a nested array leaves the index untouched. 4294967296 is 2^32, which
    // would wrap to a believable 0 in 32 bits, and 2147483648 is one past the largest int.
    const Case cases[] = {
        {"Props[0].color", true, "Props", "color", 0, ""},
        {"Props[3].color", true, "Props", "color", 3, ""},
        {"Props[2147483647].c", true, "Props", "c", 2147483647, ""},
        {"Props[x].color", true, "", "", 0,
         "array index of struct parameter 'Props[x].color' cannot be recognized"},
        {"Props[00].c", true, "", "", 0,
         "array index of struct parameter 'Props[00].c' cannot be recognized"},
        {"Props[4294967296].c", true, "", "", -5,
         "array index of struct parameter 'Props[4294967296].c' cannot be recognized"},
        {"Props[99999999999999999999].c", true, "", "", -5,
         "array index of struct parameter 'Props[99999999999999999999].c' cannot be recognized"},
        {"Props[2147483648].c", true, "", "", -5,
         "array index of struct parameter 'Props[2147483648].c' cannot be recognized"},
        {"a].b", true, "", "", 0, "array index of struct parameter 'a].b' cannot be recognized"},
        {"A[0].b[1].c", true, "", "", -5, "struct parameter 'A[0].b[1].c' has nested arrays"},
        {"PropsArray.color", true, "PropsArray", "color", 0, ""},
        {"color", false, "", "", -5, ""},
        {"", false, "", "", -5, ""},
        {"Props[1].", true, "Props", "", 1, ""},
    };
    for (const Case& c : cases)
    {
        core::string structName, member, error;
        // No valid index is negative, so a -5 afterwards shows that the call did not write the
        // index.
        int index = -5;
        EXPECT_EQ(ParseStructParameterName(c.name, structName, member, index, error), c.result) << c.name;
        EXPECT_EQ(std::string(structName.c_str()), c.structName) << c.name;
        EXPECT_EQ(std::string(member.c_str()), c.member) << c.name;
        EXPECT_EQ(index, c.index) << c.name;
        EXPECT_EQ(std::string(error.c_str()), c.error) << c.name;
    }
    core::string s, m, e;
    int index = 0;
    // A null name is answered like an empty one, with false.
    EXPECT_FALSE(ParseStructParameterName(nullptr, s, m, index, e));
}
