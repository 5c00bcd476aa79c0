// The text steps of a GLSL program build: stage splitting, the precision line, the clip-distance
// mask, the instancing define, the vertex-texture extension fix-up and the attribute names.
#include <string>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GlslProgramText.h"

TEST(GlslProgramText, SplitsStagesAndSharesTheRest)
{
    struct Case
    {
        const char* text;
        const char* vertex;
        const char* fragment;
    } cases[] = {
        {"common;\n#ifdef VERTEX\nvoid v(){}\n#endif\n#ifdef FRAGMENT\nvoid f(){}\n#endif\n", "common;\n\nvoid v(){}",
         "common;\n\nvoid f(){}"},
        // No VERTEX region: an empty vertex stage.
        {"#ifdef FRAGMENT\nvoid f(){}\n#endif\n", "", "void f(){}"},
        // Two FRAGMENT regions are joined.
        {"#ifdef FRAGMENT\nA\n#endif\n#ifdef FRAGMENT\nB\n#endif\n", "", "A\n\nB"},
        // A one- or two-byte stage gets no shared text but is trimmed.
        {"shared\n#ifdef VERTEX v#endif\n", "v", ""},
        {"shared\n#ifdef VERTEX\na#endif\n", "a", ""},
        {"shared\n#ifdef VERTEX\nab#endif\n", "shared\n\nab", ""},
        // Nested conditionals stay inside their region.
        {"#ifdef VERTEX\n#ifdef X\nx\n#endif\nvv\n#endif\n", "#ifdef X\nx\n#endif\nvv", ""},
        // A region without its #endif runs to the end of the text.
        {"#ifdef VERTEX\nvoid v(){}\n#ifdef FRAGMENT\nf\n", "void v(){}\n#ifdef FRAGMENT\nf", ""},
        {"pre\n#ifdef FRAGMENT\nf(){}", "", "pre\n\nf(){}"},
        // The key must be followed by whitespace.
        {"#ifdef VERTEXY\nq\n#endif\n", "", ""},
    };
    for (const Case& c : cases)
    {
        const GlslStageSources s = SplitGlslStages(c.text);
        EXPECT_EQ(s.stage[kGlslStageVertex], c.vertex) << c.text;
        EXPECT_EQ(s.stage[kGlslStageFragment], c.fragment) << c.text;
        EXPECT_TRUE(s.stage[kGlslStageGeometry].empty());
    }
}

TEST(GlslProgramText, PrecisionGoesAfterTheHeaderUnlessAlreadyThere)
{
    EXPECT_EQ(PatchGlslFragmentPrecision("#version 100\n// c\n/* b */\nvoid main(){}", true),
              "#version 100\n// c\n/* b */\nprecision highp float;\nvoid main(){}");
    EXPECT_EQ(PatchGlslFragmentPrecision("void main(){}", false), "precision mediump float;\nvoid main(){}");
    const std::string has = "void f(){}\n// precision mediump float here\n";
    EXPECT_EQ(PatchGlslFragmentPrecision(has, true), has);
    // A header that runs to the end of the text (unclosed comment, last line without end).
    EXPECT_EQ(PatchGlslFragmentPrecision("#define A\n/* open", true), "#define A\n/* openprecision highp float;\n");
    EXPECT_EQ(PatchGlslFragmentPrecision("", true), "precision highp float;\n");
}

TEST(GlslProgramText, ClipDistanceNumbersAreOredWithoutOverflow)
{
    EXPECT_EQ(ParseGlslClipDistanceMask("HLSLcc_ClipDistances_1 x HLSLcc_ClipDistances_4"), 5u);
    EXPECT_EQ(ParseGlslClipDistanceMask("nothing"), 0u);
    EXPECT_EQ(ParseGlslClipDistanceMask("HLSLcc_ClipDistances_"), 0u);
    // Digits past 32 bits are ignored: 4294967295 then 7 more digits.
    EXPECT_EQ(ParseGlslClipDistanceMask("HLSLcc_ClipDistances_42949672951234567"), 0xFFFFFFFFu);
    EXPECT_EQ(ParseGlslClipDistanceMask("HLSLcc_ClipDistances_42949672960"), 429496729u);
}

TEST(GlslProgramText, InstancingDefineGoesOnlyAtTheMarker)
{
    const std::string source = std::string("a\n") + kGlslInstancingMarker + "\n#endif\n";
    const int marker = FindGlslInstancingMarker(source);
    EXPECT_EQ(marker, 2);
    EXPECT_EQ(InsertGlslInstancingDefine(source, marker, 12),
              std::string("a\n#define DUREZ_RUNTIME_INSTANCING_ARRAY_SIZE 12\n") + kGlslInstancingMarker + "\n#endif\n");
    for (int bad : {-1, 0, 3, 1000})
        EXPECT_EQ(InsertGlslInstancingDefine(source, bad, 12), source) << bad;
    EXPECT_EQ(FindGlslInstancingMarker("none"), -1);
}

TEST(GlslProgramText, ExternalImageExtensionLineIsErased)
{
    EXPECT_EQ(StripGlslExternalImageExtension("#extension A : enable\n#extension GL_OES_EGL_image_external : require\nx"),
              "#extension A : enable\n\nx");
    EXPECT_EQ(StripGlslExternalImageExtension("#extension GL_OES_EGL_image_external : require"), "");
    EXPECT_EQ(StripGlslExternalImageExtension("GL_OES_EGL_image_external only"), "GL_OES_EGL_image_external only");
    EXPECT_TRUE(GlslUsesVertexTextures("tex2D(s, uv)"));
    EXPECT_FALSE(GlslUsesVertexTextures("texture(s, uv)"));
}

TEST(GlslProgramText, AttributesTakeLocationsInTableOrderEvenFromComments)
{
    GlslAttributeBinding out[kGlslAttributeNameCount];
    int count = 0;
    bool tooMany = false;
    const uint32_t mask = FindGlslAttributes(
        "attribute vec2 _glesMultiTexCoord0; // _glesNormal\nattribute vec4 _glesVertex;", 15, out, &count, &tooMany);
    EXPECT_FALSE(tooMany);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(out[0].name, "_glesVertex");
    EXPECT_STREQ(out[1].name, "_glesNormal");
    EXPECT_STREQ(out[2].name, "_glesMultiTexCoord0");
    EXPECT_EQ(out[2].location, 2);
    EXPECT_EQ(mask, (1u << 0) | (1u << 1) | (1u << 4));
    // More names than locations: binding stops, the mask stays all set.
    const uint32_t limited = FindGlslAttributes("in_POSITION0 in_NORMAL0 in_COLOR0", 2, out, &count, &tooMany);
    EXPECT_TRUE(tooMany);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(limited, ~0u);
}
