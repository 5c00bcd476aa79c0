// The shared driver fixture of the program tests checked on its own: a stage that does not compile
// and a program that does not link fail the test with the label and the driver's log and set the
// caller's flag; textures are made on the unit asked for (or the active one) without disturbing
// the others; and a constant-colour program drawn over the screen triangle into a small target
// reads back as that colour everywhere.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Managed/PostProcessing/Utilities/Tests/PostProcessingGLESFixture.h"

namespace posttests
{
namespace
{
constexpr const char* kVertex = "attribute vec4 position;\nvoid main() { gl_Position = position; }\n";
constexpr const char* kFragment =
    "precision mediump float;\nuniform vec4 _Colour;\nvoid main() { gl_FragColor = _Colour; }\n";

class PostProcessingGLESFixtureOnDriver : public PostProcessingGLESFixture
{
protected:
    void SetUp() override { ASSERT_TRUE(StartDevice(DriverLevel())); }
    GLint Integer(GLenum name)
    {
        GLint value = -1;
        GL().glGetIntegerv(name, &value);
        return value;
    }
};

TEST_F(PostProcessingGLESFixtureOnDriver, AStageThatDoesNotCompileFailsTheTestWithItsLabelAndSetsTheFlag)
{
    bool failed = false;
    EXPECT_NONFATAL_FAILURE(CompileShader(GL_FRAGMENT_SHADER, "void main() { undeclared = 1; }", true,
                                          "broken-stage.glsl", &failed),
                            "broken-stage.glsl: ");
    EXPECT_TRUE(failed);
    // With the source echoed, the failure holds the stage's text after the log.
    EXPECT_NONFATAL_FAILURE(CompileShader(GL_FRAGMENT_SHADER, "void main() { undeclared = 1; }", true),
                            "\nvoid main() { undeclared = 1; }");

    bool clean = false;
    const GLuint shader = CompileShader(GL_VERTEX_SHADER, kVertex, true, "fine.glsl", &clean);
    EXPECT_FALSE(clean);
    GLint compiled = 0;
    GL().glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    EXPECT_NE(compiled, 0);
    GL().glDeleteShader(shader);
}

TEST_F(PostProcessingGLESFixtureOnDriver, AProgramThatDoesNotLinkFailsTheTestWithItsLabelAndSetsTheFlag)
{
    // A vertex stage alone does not make a program on ES.
    bool failed = false;
    const GLuint vertex = CompileShader(GL_VERTEX_SHADER, kVertex, true);
    EXPECT_NONFATAL_FAILURE(LinkProgram({vertex}, "position", "lonely.glsl", &failed), "lonely.glsl: ");
    EXPECT_TRUE(failed);
    ASSERT_EQ(programs.size(), 1u);

    bool clean = false;
    const GLuint program = LinkProgram({CompileShader(GL_VERTEX_SHADER, kVertex, true),
                                        CompileShader(GL_FRAGMENT_SHADER, kFragment, true)},
                                       "position", "fine.glsl", &clean);
    EXPECT_FALSE(clean);
    ASSERT_EQ(programs.size(), 2u);
    EXPECT_EQ(programs.back(), program);
    GLint linked = 0;
    GL().glGetProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_NE(linked, 0);
    EXPECT_EQ(GL().glGetAttribLocation(program, "position"), 0);
}

TEST_F(PostProcessingGLESFixtureOnDriver, ATextureIsMadeOnTheUnitAskedForOrTheActiveOne)
{
    const std::vector<std::uint8_t> texel = {1, 2, 3, 4};
    const GLuint first = NewTexture2D(1, 1, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, texel.data(), GL_NEAREST, 2);
    EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GLint(GL_TEXTURE2));
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), GLint(first));

    // On the active unit: unit 2 now holds the new texture.
    const GLuint second = NewTexture2D(1, 1, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, texel.data(), GL_LINEAR, -1);
    EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GLint(GL_TEXTURE2));
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), GLint(second));

    // On a spare unit: the unit a draw would read keeps its texture.
    GL().glActiveTexture(GL_TEXTURE0);
    GL().glBindTexture(GL_TEXTURE_2D, first);
    const GLuint third = NewTexture2D(1, 1, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, texel.data(), GL_NEAREST, 7);
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), GLint(third));
    GL().glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), GLint(first));
    EXPECT_EQ(textures, (std::vector<GLuint>{first, second, third}));
    EXPECT_EQ(GL().glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(PostProcessingGLESFixtureOnDriver, AConstantColourDrawnOverTheScreenReadsBackEverywhere)
{
    const GLuint program = LinkProgram({CompileShader(GL_VERTEX_SHADER, kVertex, true),
                                        CompileShader(GL_FRAGMENT_SHADER, kFragment, true)},
                                       "position");
    ASSERT_FALSE(HasFailure());
    constexpr int kWide = 5, kHigh = 3;
    const GLuint target = NewTexture2D(kWide, kHigh, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, GL_NEAREST, 7);
    ASSERT_EQ(BindTarget(target), GLenum(GL_FRAMEBUFFER_COMPLETE));
    ASSERT_EQ(framebuffers.size(), 1u);
    GL().glViewport(0, 0, kWide, kHigh);
    GL().glClearColor(0, 0, 0, 0);
    GL().glClear(GL_COLOR_BUFFER_BIT);
    const float colour[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    SetVector4(program, "_Colour", colour);
    DrawScreenTriangle(program, device->Api().Level() >= kGLContextLevelES30);
    const std::vector<std::uint8_t> pixels = ReadRgba8(kWide, kHigh);
    ASSERT_EQ(pixels.size(), std::size_t(kWide * kHigh * 4));
    for (std::size_t i = 0; i < pixels.size(); ++i)
    {
        const int want = int(colour[i % 4] * 255.0f + 0.5f);
        EXPECT_LE(std::abs(int(pixels[i]) - want), 1) << "pixel " << i / 4 << " channel " << i % 4;
    }
}
}
}
