#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "Tools/ShaderWriter/GlslProgramCheck.h"

namespace
{
std::string ReadTestFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A case's answer: passed when `expected` is empty, else failed with an error holding `expected`.
void ExpectAnswer(const char* what, bool passed, const std::string& error, const char* expected)
{
    if (expected[0] == '\0')
    {
        EXPECT_TRUE(passed) << what << ": " << error;
        return;
    }
    EXPECT_FALSE(passed) << what;
    EXPECT_TRUE(Has(error, expected)) << what << ": " << error;
}

// Good programs of both levels pass; broken ones fail naming the stage and the line of the text
// (counted in the whole text, regions and all), or the stage that is missing.
TEST(GlslProgramCheck, NamesTheStageAndTheLineOfTheFirstError)
{
    const std::string sampleEs2 = ReadTestFile(std::string(SHADER_TEST_DATA) + "/sample-es2.glsl");
    const std::string sampleEs3 = ReadTestFile(std::string(SHADER_TEST_DATA) + "/sample-es3.glsl");
    ASSERT_FALSE(sampleEs2.empty());
    ASSERT_FALSE(sampleEs3.empty());
    const struct
    {
        const char* what;
        std::string text;
        GlslProgramLevel level;
        const char* error; // empty: passes
    } cases[] = {
        {"ES 1.00 sample", sampleEs2, GlslProgramLevel::kES2, ""},
        {"ES 3.00 sample", sampleEs3, GlslProgramLevel::kES3, ""},
        {"ES 1.00 text as an ES 3 program", sampleEs2, GlslProgramLevel::kES3, ""},
        {"cut to 10 bytes", sampleEs2.substr(0, 10), GlslProgramLevel::kES2,
         "no vertex stage (\"#ifdef VERTEX\" region)"},
        {"no fragment region", "#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n",
         GlslProgramLevel::kES2, "no fragment stage (\"#ifdef FRAGMENT\" region)"},
        {"undeclared name in the vertex stage",
         "#ifdef VERTEX\nattribute vec4 p;\nvoid main() { gl_Position = p * nope; }\n#endif\n"
         "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n",
         GlslProgramLevel::kES2, "vertex stage, line 3: 'nope' : undeclared identifier"},
        {"syntax error in the fragment stage",
         "#ifdef VERTEX\nattribute vec4 p;\nvoid main() { gl_Position = p; }\n#endif\n"
         "#ifdef FRAGMENT\n\nvoid main() { gl_FragColor = vec4(1.0) +; }\n#endif\n",
         GlslProgramLevel::kES2, "fragment stage, line 7: "},
        {"ES 3.00 text as an ES 2 program", sampleEs3, GlslProgramLevel::kES2,
         "vertex stage, line 2: declares \"#version 300 es\"; an OpenGL ES 2 program is GLSL ES 1.00"},
        {"a desktop version",
         "#ifdef VERTEX\n#version 330\nvoid main() {}\n#endif\n#ifdef FRAGMENT\nvoid main() {}\n#endif\n",
         GlslProgramLevel::kES3, "vertex stage, line 2: declares \"#version 330\", not a GLSL ES version"},
        {"ES 3.00 only name in an ES 1.00 program",
         "#ifdef VERTEX\nin vec4 p;\nvoid main() { gl_Position = p; }\n#endif\n"
         "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n",
         GlslProgramLevel::kES2, "vertex stage, line 2: "},
    };
    for (const auto& c : cases)
    {
        std::string error;
        ExpectAnswer(c.what, CheckGlslProgramText(c.text, c.level, error), error, c.error);
    }
}

// A compute kernel is its whole text: a good GLSL ES 3.10 kernel passes; an error names the
// compute stage and the kernel's own line; a kernel without "#version 310 es" is ES 1.00, which
// has no compute stage.
TEST(GlslProgramCheck, AComputeKernelIsCheckedAsOneComputeStage)
{
    const struct
    {
        const char* what;
        const char* text;
        const char* error; // empty: passes
    } cases[] = {
        {"fill kernel",
         "#version 310 es\nlayout(local_size_x = 4) in;\nlayout(std430, binding = 0) buffer Data { uint "
         "values[]; };\n"
         "uniform uint _Add;\nvoid main() { values[gl_GlobalInvocationID.x] += _Add; }\n",
         ""},
        {"undeclared name", "#version 310 es\nlayout(local_size_x = 1) in;\n\nvoid main() { nope = 1; }\n",
         "compute stage, line 4: 'nope' : undeclared identifier"},
        {"no version", "layout(local_size_x = 1) in;\nvoid main() {}\n", "compute stage"},
    };
    for (const auto& c : cases)
    {
        std::string error;
        ExpectAnswer(c.what, CheckGlslComputeText(c.text, error), error, c.error);
    }
}

// A validator that cannot be run fails the check and says what to install; it is never skipped.
TEST(GlslProgramCheck, AnAbsentValidatorFailsTheCheck)
{
    const std::string sample = ReadTestFile(std::string(SHADER_TEST_DATA) + "/sample-es2.glsl");
    std::string error;
    EXPECT_FALSE(
        CheckGlslProgramText(sample, GlslProgramLevel::kES2, error, "/nonexistent/glslangValidator"));
    EXPECT_TRUE(Has(error, "the GLSL validator '/nonexistent/glslangValidator' cannot be run")) << error;
    EXPECT_TRUE(Has(error, "glslang-tools")) << error;
}

} // namespace
