#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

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

// A folder of its own under the temporary folder, removed with what it holds.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/glsl-check-test-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr)
            m_Path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        if (!m_Path.empty())
            std::filesystem::remove_all(m_Path, ignored);
    }
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
};

// The validator behind a script that notes each run in a file: a new script (so a new validator,
// whose answers nothing has kept yet) per instance.
class CountedValidator
{
public:
    explicit CountedValidator(const std::string& folder) : m_Script(folder + "/validator"), m_Runs(folder + "/runs")
    {
        std::ofstream out(m_Script);
        out << "#!/bin/sh\necho \"$#\" >> '" << m_Runs << "'\nexec " << kGlslValidatorProgram << " \"$@\"\n";
        out.close();
        std::filesystem::permissions(m_Script, std::filesystem::perms::owner_all);
    }
    const char* Path() const { return m_Script.c_str(); }
    size_t Runs() const
    {
        std::ifstream in(m_Runs);
        size_t lines = 0;
        for (std::string line; std::getline(in, line);)
            ++lines;
        return lines;
    }

private:
    std::string m_Script;
    std::string m_Runs;
};

// Sets an environment variable for the scope, putting back what it was.
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const std::string& value) : m_Name(name)
    {
        const char* before = std::getenv(name);
        m_Had = before != nullptr;
        if (m_Had)
            m_Before = before;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable()
    {
        if (m_Had)
            setenv(m_Name, m_Before.c_str(), 1);
        else
            unsetenv(m_Name);
    }

private:
    const char* m_Name;
    bool m_Had = false;
    std::string m_Before;
};

// A good OpenGL ES 2 program of its own text for each number.
std::string NumberedProgram(int n)
{
    return "#ifdef VERTEX\nattribute vec4 p;\nvoid main() { gl_Position = p * " + std::to_string(n) +
           ".0; }\n#endif\n#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(" + std::to_string(n) +
           ".0); }\n#endif\n";
}

const char kBadVertex[] = "#ifdef VERTEX\nattribute vec4 p;\nvoid main() { gl_Position = p * nope; }\n#endif\n"
                          "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n";
const char kBadFragment[] = "#ifdef VERTEX\nattribute vec4 p;\nvoid main() { gl_Position = p; }\n#endif\n"
                            "#ifdef FRAGMENT\n\nvoid main() { gl_FragColor = vec4(1.0) +; }\n#endif\n";

// A list of programs answers with its first failing program (in the list's order) and that
// program's error exactly as a check of it alone gives it, whatever fails after it.
TEST(GlslProgramCheck, AListAnswersWithItsFirstFailureAsALoneCheckWouldGiveIt)
{
    const std::string sampleEs3 = ReadTestFile(std::string(SHADER_TEST_DATA) + "/sample-es3.glsl");
    ASSERT_FALSE(sampleEs3.empty());
    const std::string noFragment = "#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n";
    using L = GlslProgramLevel;
    const struct
    {
        const char* what;
        std::vector<GlslProgramToCheck> programs;
        int failing; // -1: all pass
    } cases[] = {
        {"none", {}, -1},
        {"all good", {{NumberedProgram(1), L::kES2}, {sampleEs3, L::kES3}, {NumberedProgram(1), L::kES3}}, -1},
        {"a bad vertex stage second",
         {{NumberedProgram(2), L::kES2}, {kBadVertex, L::kES2}, {kBadFragment, L::kES2}}, 1},
        {"a bad fragment stage first", {{kBadFragment, L::kES2}, {kBadVertex, L::kES2}}, 0},
        {"a missing stage before a bad one",
         {{NumberedProgram(3), L::kES2}, {noFragment, L::kES2}, {kBadVertex, L::kES2}}, 1},
        {"a version above the level before a bad one",
         {{NumberedProgram(4), L::kES2}, {sampleEs3, L::kES2}, {kBadVertex, L::kES2}}, 1},
        {"a bad program after good ones", {{NumberedProgram(5), L::kES2}, {kBadFragment, L::kES3}}, 1},
    };
    for (const auto& c : cases)
    {
        std::string error;
        const int failed = CheckGlslProgramTexts(c.programs, error);
        EXPECT_EQ(failed, c.failing) << c.what << ": " << error;
        if (c.failing < 0 || failed != c.failing)
            continue;
        std::string alone;
        const GlslProgramToCheck& program = c.programs[size_t(c.failing)];
        EXPECT_FALSE(CheckGlslProgramText(program.text, program.level, alone)) << c.what;
        EXPECT_EQ(error, alone) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

// Many good programs take a few validator runs (many stages a run), not one per stage; checked again
// in the same process they take none; a bad program among many is still found with its own error.
TEST(GlslProgramCheck, ManyProgramsTakeFewValidatorRunsAndPassesAreNotCheckedTwice)
{
    ScratchFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    CountedValidator validator(folder.Path());
    std::vector<GlslProgramToCheck> programs;
    for (int n = 0; n < 70; ++n)
        programs.push_back({NumberedProgram(100 + n), GlslProgramLevel::kES2});
    std::string error;
    EXPECT_EQ(CheckGlslProgramTexts(programs, error, validator.Path()), -1) << error;
    const size_t runs = validator.Runs();
    EXPECT_GE(runs, 1u);
    EXPECT_LE(runs, 3u) << "140 stages";

    EXPECT_EQ(CheckGlslProgramTexts(programs, error, validator.Path()), -1) << error;
    EXPECT_TRUE(CheckGlslProgramText(programs[7].text, GlslProgramLevel::kES2, error, validator.Path())) << error;
    EXPECT_EQ(validator.Runs(), runs);

    std::vector<GlslProgramToCheck> withBad;
    for (int n = 0; n < 70; ++n)
        withBad.push_back({NumberedProgram(200 + n), GlslProgramLevel::kES2});
    withBad.push_back({kBadVertex, GlslProgramLevel::kES2});
    withBad.push_back({kBadFragment, GlslProgramLevel::kES2});
    EXPECT_EQ(CheckGlslProgramTexts(withBad, error, validator.Path()), 70);
    EXPECT_TRUE(Has(error, "vertex stage, line 3: 'nope' : undeclared identifier")) << error;
}

// Runs a check in a child process (whose kept answers die with it): true when it passed.
bool PassesInAChildProcess(const std::string& text, const char* validator)
{
    const pid_t child = fork();
    if (child == 0)
    {
        std::string error;
        _exit(CheckGlslProgramText(text, GlslProgramLevel::kES2, error, validator) ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::set<std::string> Entries(const std::string& folder)
{
    std::set<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        names.insert(entry.path().filename().string());
    return names;
}

// With the shared folder set, a pass found by one process is used by another without a validator
// run; the folder holds one entry per stage, named by its hash, and nothing half-written; a damaged
// entry is ignored, the stage compiled again and the entry mended; a failure is never kept.
TEST(GlslProgramCheck, ThePassesOfOneProcessServeAnotherThroughTheSharedFolder)
{
    ScratchFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    CountedValidator validator(folder.Path());
    const std::string cache = folder.Path() + "/kept/answers";
    ScopedVariable variable(kGlslCheckCacheVariable, cache);
    std::string error;

    const std::string first = NumberedProgram(300);
    ASSERT_TRUE(PassesInAChildProcess(first, validator.Path()));
    const size_t runs = validator.Runs();
    EXPECT_GE(runs, 1u);
    const std::set<std::string> kept = Entries(cache);
    EXPECT_EQ(kept.size(), 2u) << "a vertex and a fragment stage";
    for (const std::string& name : kept)
    {
        EXPECT_EQ(name.size(), 64u) << name;
        EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), std::string::npos) << name;
    }
    EXPECT_TRUE(CheckGlslProgramText(first, GlslProgramLevel::kES2, error, validator.Path())) << error;
    EXPECT_EQ(validator.Runs(), runs) << "answered from the folder";

    // Damaged entries: the same bytes cut short, or another answer's text.
    const std::string second = NumberedProgram(301);
    ASSERT_TRUE(PassesInAChildProcess(second, validator.Path()));
    std::set<std::string> added;
    for (const std::string& name : Entries(cache))
        if (kept.count(name) == 0)
            added.insert(name);
    ASSERT_EQ(added.size(), 2u);
    std::vector<std::string> whole;
    int damage = 0;
    for (const std::string& name : added)
    {
        whole.push_back(ReadTestFile(cache + "/" + name));
        std::ofstream out(cache + "/" + name, std::ios::trunc);
        out << (damage++ == 0 ? whole.back().substr(0, whole.back().size() - 2) : "glsl-check pass 0\n");
    }
    const size_t beforeDamaged = validator.Runs();
    EXPECT_TRUE(CheckGlslProgramText(second, GlslProgramLevel::kES2, error, validator.Path())) << error;
    EXPECT_GT(validator.Runs(), beforeDamaged) << "a damaged entry is not an answer";
    size_t at = 0;
    for (const std::string& name : added)
        EXPECT_EQ(ReadTestFile(cache + "/" + name), whole[at++]) << name;

    // A failure: answered, never kept, so asked again each time.
    const std::set<std::string> beforeFailure = Entries(cache);
    for (int time = 0; time < 2; ++time)
    {
        const size_t before = validator.Runs();
        EXPECT_FALSE(CheckGlslProgramText(kBadFragment, GlslProgramLevel::kES2, error, validator.Path()));
        EXPECT_TRUE(Has(error, "fragment stage, line 7: ")) << error;
        EXPECT_GT(validator.Runs(), before);
    }
    std::set<std::string> afterFailure = Entries(cache);
    // The good vertex stage of the failing program passed and may be kept; the fragment stage not.
    EXPECT_LE(afterFailure.size(), beforeFailure.size() + 1);
    EXPECT_FALSE(PassesInAChildProcess(kBadFragment, validator.Path()));
}

// A shared folder that is not an absolute path is not used (and said so): nothing is made for it.
TEST(GlslProgramCheck, ARelativeSharedFolderIsNotUsed)
{
    ScratchFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string before = std::filesystem::current_path().string();
    std::filesystem::current_path(folder.Path());
    {
        ScopedVariable variable(kGlslCheckCacheVariable, "relative-answers");
        std::string error;
        EXPECT_TRUE(CheckGlslProgramText(NumberedProgram(400), GlslProgramLevel::kES2, error)) << error;
    }
    EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/relative-answers"));
    std::filesystem::current_path(before);
}

// The answers' key: the SHA-256 of the standard test messages and of lengths around a block's end.
TEST(GlslProgramCheck, TheKeyIsTheSha256OfItsBytes)
{
    const struct
    {
        std::string bytes;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(65, 'a'), "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
        {std::string(1000, 'a'), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GlslCheckSha256(c.bytes), c.digest) << c.bytes.size() << " bytes";
}

} // namespace
