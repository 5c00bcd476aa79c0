#pragma once
// The GLSL ES program texts a data build stores, checked with the reference GLSL compiler
// "glslangValidator" (Debian's glslang-tools, which tools/install-deps.sh installs) before anything
// is written, so a program that cannot build fails the build rather than the player.
//
// A text is checked the way the OpenGL ES device builds it: cut into its stages by their
// "#ifdef VERTEX" (FRAGMENT, GEOMETRY, HULL, DOMAIN) regions (SplitGlslStages), the fragment stage
// given its precision line, each stage compiled alone under the GLSL ES version it declares (none
// is GLSL ES 1.00). A program needs a vertex and a fragment stage. An OpenGL ES 2 program must be
// GLSL ES 1.00; an OpenGL ES 3 program may be any GLSL ES version; a desktop GLSL version is refused.
// A compute kernel is its whole text, compiled as a compute stage.
//
// The validator runs as a child process from an argument vector (no shell), on files in a private
// temporary folder (mode 0700) that is removed afterwards; its output is read up to a bound. When it
// cannot be run, the check fails and says so (it is never skipped). Any thread; blocking.
//
// Answers are kept: a stage the validator passed is not compiled again in the same process, nor, when
// the environment variable VANTOREL_GLSL_CHECK_CACHE names an absolute folder, in any process that
// uses that folder. Each kept answer is keyed by a SHA-256 of the validator (as named, the file it
// resolves to, that file's size and modification time), the program's level, the stage and the
// stage's text; on disk it is a file named by that hash, written under a temporary name and renamed,
// so many processes may share the folder. Only passes are kept; a file that does not hold the
// expected answer is ignored and the stage compiled again. A validator that cannot be found uses no
// kept answer. Stages not yet answered are compiled many to a validator run; a run that does not
// pass them all is followed by a run per stage, so every error is the one a lone check gives.

#include <string>
#include <vector>

inline constexpr char kGlslValidatorProgram[] = "glslangValidator";
// The folder of answers shared between processes (unset or empty: answers are kept in-process only).
inline constexpr char kGlslCheckCacheVariable[] = "VANTOREL_GLSL_CHECK_CACHE";

enum class GlslProgramLevel
{
    kES2, // a "gles20" program: GLSL ES 1.00
    kES3, // a "gles30" program: GLSL ES 1.00, 3.00, 3.10 or 3.20
};

// True when every stage compiles. Otherwise false with "<stage> stage, line N: <message>" (N the
// line of `text`, found from the stage's own line; "stage line N" when the line is not in the text),
// "no <stage> stage ("#ifdef <NAME>" region)", or why the validator could not be run. `validator`
// is the program looked up on PATH (or a path).
bool CheckGlslProgramText(const std::string& text, GlslProgramLevel level, std::string& error,
                          const char* validator = kGlslValidatorProgram);

// The same for an OpenGL ES compute kernel: the whole text is one compute stage ("compute stage,
// line N: ..."), GLSL ES 3.10 or later.
bool CheckGlslComputeText(const std::string& text, std::string& error,
                          const char* validator = kGlslValidatorProgram);

// A program text and its level, for CheckGlslProgramTexts.
struct GlslProgramToCheck
{
    std::string text;
    GlslProgramLevel level = GlslProgramLevel::kES3;
};

// Checks many programs at once, as CheckGlslProgramText checks each: -1 when all pass, else the index
// of the first that fails (in the list's order), with that program's error in `error`.
int CheckGlslProgramTexts(const std::vector<GlslProgramToCheck>& programs, std::string& error,
                          const char* validator = kGlslValidatorProgram);

// The SHA-256 of `bytes` as 64 lowercase hexadecimal digits (the kept answers' key).
// ("" should the digest not be made: the stage is then checked without a kept answer).
std::string GlslCheckSha256(const std::string& bytes);
