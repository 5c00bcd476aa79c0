// The engine's ETC1/ETC2 (all modes, punch-through alpha) and the ETC2 RGBA alpha decoding against
// the OpenGL ES driver's: random blocks (every mode occurs among them) are uploaded to an ES 3
// context on the surfaceless platform, drawn with texelFetch into an RGBA8 target, read back and
// compared byte for byte with DecompressTextureBlocks.
#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "PlatformDependent/Linux/EAGL/EAGLContext.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
// Only an override beginning with '2' rules ES 3 out; an unset one leaves the driver's own
// version.
bool Es3Available()
{
    const char* override = std::getenv("MESA_GLES_VERSION_OVERRIDE");
    return override == nullptr || override[0] != '2';
}

// Answers 0 when compilation fails, a name GL gives to no shader, so the caller can test the
// result.
GLuint Compile(GLenum kind, const char* text)
{
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    return ok ? shader : 0;
}

// Decodes `blocks` (a width x 4 level) through the driver into RGBA8.
std::vector<uint8_t> DriverDecode(GLenum internalFormat, const std::vector<uint8_t>& blocks, int width)
{
    // One row of 4x4 blocks, so a width of 256 holds 64 blocks.
    const int height = 4;
    GLuint texture = 0, target = 0, framebuffer = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The default minifying filter reads mipmaps. With only level 0 uploaded the texture would
    // then be incomplete and could not be read properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The byte count must match the format exactly or GL refuses the upload: 64 blocks take 512
    // bytes at 8 bytes each and 1024 at 16.
    glCompressedTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, GLsizei(blocks.size()), blocks.data());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // The context has no surface, so an own renderbuffer serves as the target; RGBA8 stores the
    // decoded bytes without loss.
    glGenRenderbuffers(1, &target);
    glBindRenderbuffer(GL_RENDERBUFFER, target);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    // Builds one triangle from the vertex number alone, without buffers: ids 0, 1 and 2 give
    // (-1,-1), (3,-1) and (-1,3), which covers the whole viewport.
    const GLuint vs = Compile(GL_VERTEX_SHADER, "#version 300 es\n"
                                                "void main() {\n"
                                                "  vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));\n"
                                                "  gl_Position = vec4(p, 0.0, 1.0);\n"
                                                "}\n");
    // Fragment centres lie at half positions, so truncation gives the texel index: 5.5 becomes 5.
    // Texel row 0 lands in target row 0 and is read back first, so no vertical flip is needed in
    // the comparison.
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, "#version 300 es\n"
                                                  "uniform highp sampler2D t;\n"
                                                  "out highp vec4 o;\n"
                                                  "void main() { o = texelFetch(t, ivec2(gl_FragCoord.xy), 0); }\n");
    EXPECT_NE(vs, 0u);
    EXPECT_NE(fs, 0u);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "t"), 0);
    glViewport(0, 0, width, height);
    // With blending on, the decoded alpha could change the stored colour.
    glDisable(GL_BLEND);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // Four bytes per pixel: 256 x 4 pixels make 4096 bytes. Rows of 1024 bytes already meet the
    // default pack alignment of 4, so no padding appears between them.
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4, 0);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glDeleteProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &target);
    glDeleteTextures(1, &texture);
    return pixels;
}

// A linear congruential generator whose arithmetic wraps modulo 2^32. The same seed gives the same
// blocks, so a reported failure can be repeated.
std::vector<uint8_t> RandomBlocks(size_t bytes, uint32_t seed)
{
    std::vector<uint8_t> out(bytes);
    for (uint8_t& b : out)
    {
        seed = seed * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after very short
        // periods.
        b = uint8_t(seed >> 24);
    }
    return out;
}

struct ContextDeleter
{
    void operator()(EAGLContext* c) const { delete c; }
};
}  // namespace

TEST(EtcDecodeAgainstDriver, RandomBlocksDecodeAsTheDriverDoes)
{
    if (!Es3Available())
        GTEST_SKIP() << "ETC2 needs an OpenGL ES 3 context";
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    ASSERT_TRUE(EAGLDisplayAvailable());
    std::unique_ptr<EAGLContext, ContextDeleter> context(EAGLContext::Create(EAGLRenderingAPI::OpenGLES3));
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(EAGLContext::SetCurrentContext(context.get()));
    struct Case
    {
        GLenum internalFormat;
        TextureFormat format;
        // The RGBA format puts an 8-byte alpha block beside the 8-byte colour block, hence 16.
        size_t blockBytes;
    };
    const Case cases[] = {
        {GL_COMPRESSED_RGB8_ETC2, kTexFormatETC2_RGB, 8},
        {GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, kTexFormatETC2Punchthrough_RGBA, 8},
        {GL_COMPRESSED_RGBA8_ETC2_EAC, kTexFormatETC2_RGBA, 16},
    };
    const int width = 256;  // 64 blocks per run
    // Eight seeds of 64 blocks give 512 random blocks for each format.
    for (const Case& c : cases)
        for (uint32_t seed = 1; seed <= 8; ++seed)
        {
            // Adding the format to the spaced seed gives each format its own blocks.
            const std::vector<uint8_t> blocks = RandomBlocks(size_t(width / 4) * c.blockBytes, seed * 7919u + c.format);
            const std::vector<uint8_t> expected = DriverDecode(c.internalFormat, blocks, width);
            // The fill makes a byte the decoder fails to write show up as a mismatch, unless the
            // driver's value happens to be 0xCD too.
            std::vector<uint8_t> ours(expected.size(), 0xCD);
            ASSERT_TRUE(DecompressTextureBlocks(c.format, kTexFormatRGBA32, width, 4, blocks.data(), width, 4,
                                                ours.data()));
            // The message turns the byte index back into a place: at i = 2090 the pixel number is
            // 522, so x is 10, y is 2, the block is 2 and the channel is 2. The casts to int print
            // numbers instead of characters.
            for (size_t i = 0; i < ours.size(); ++i)
                ASSERT_EQ(int(ours[i]), int(expected[i]))
                    << "format " << c.format << " seed " << seed << " block " << (i / 4 % size_t(width)) / 4
                    << " pixel (" << (i / 4) % size_t(width) << ", " << i / 4 / size_t(width) << ") channel " << i % 4;
        }
    EXPECT_TRUE(EAGLContext::SetCurrentContext(nullptr));
}
