// Loading a stored shader with its GPU programs on OpenGL ES 3 (Mesa, surfaceless EGL):
// BM_ShaderLoadWithPrograms/Engine reads a 64-variant shader from memory, builds its runtime form
// (every variant's parameters, the first variant of each stage created on the GPU: one GLSL program
// compiled and linked per stage) and destroys it again. /RawGlesCompile does the same reading work
// in the plainest form (a copy of the bytes and LZ4_decompress_safe of the program chunk) and
// compiles and links the same GLSL stage sources with plain GLES calls on the same context, as
// many times as the engine creates programs, querying the uniforms the engine binds.
//
// Where the engine's time goes (perf samples of the benchmark thread, Release; 121 us engine,
// 74.9 us reference in the same run; the driver's cache and compile threads run beside both): the
// stored form read 22%; the runtime form 55%, of it the first variant of each stage made on the GPU
// (compile and link through the driver) 18.5 points and the 64 sub-programs built 31 points (every
// variant's parameters, constant buffers, keyword set and per-draw layout, each made in order at
// load because each can drop its variant and log at load: missing blob data, requirements, texture
// and random-write limits); the shader's destruction 11%; the allocator about a tenth of all
// samples. The reference reads the stored form no further than a copy and the chunk's
// decompression and builds no sub-programs, so it does less than the load must: the 64 variants
// built in order (about 37 us) are what keep the ratio above 1.3; without them it is about 1.1.
// Today (medians of 5, load average about 34): 132 us against 82.0 us, 1.61x. Of the benchmark
// thread's engine samples: the programs made 50%, of which the first variant of each stage created
// on the GPU 17 points and the 64 sub-programs built in order 33 points; the stored form read 21%;
// the rest the awakening's other steps and the destruction.
#include <benchmark/benchmark.h>

#include <lz4.h>

#include <memory>
#include <string>
#include <vector>

#include "Benchmarks/BenchGlesMaterialEngine.h"
#include "Benchmarks/BenchStoredShader.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GlslProgramText.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderRuntime.h"

namespace
{
constexpr int kVariants = 64;

const char kProgramText[] =
    "#ifdef VERTEX\n"
    "#version 300 es\n"
    "in highp vec4 _glesVertex;\n"
    "uniform highp mat4 durez_ObjectToWorld;\n"
    "uniform highp mat4 durez_MatrixVP;\n"
    "void main() { gl_Position = durez_MatrixVP * (durez_ObjectToWorld * _glesVertex); }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "#version 300 es\n"
    "uniform lowp vec4 _Color;\n"
    "out lowp vec4 fragColor;\n"
    "void main() { fragColor = _Color; }\n"
    "#endif\n";

struct Stored : BenchStoredShader
{
    bool valid = false;
    std::string vertex, fragment; // the stage sources the device compiles
    int programsPerLoad = 0;      // GPU programs the engine creates per load
};

// The variants' GPU programs created by a load (every stage of every pass).
int CountGpuPrograms(const Shader& shader)
{
    const IntShader* form = shader.GetCompiledForm();
    int count = 0;
    for (size_t s = 0; form != nullptr && s < form->subShaders.size(); ++s)
        for (const ShaderScript::Pass* pass : form->subShaders[s]->passes)
            for (const ShaderScript::Program* program : pass->programs.programs)
                for (size_t v = 0; program != nullptr && v < program->GetSubProgramCount(); ++v)
                    count += program->GetSubProgram(v)->GetGpuProgram() != nullptr ? 1 : 0;
    return count;
}

// Left to the process's exit, as the lazily made fixtures are.
std::unique_ptr<GfxDeviceGLES>& g_Device = *new std::unique_ptr<GfxDeviceGLES>();

const Stored& GetStored()
{
    static const Stored stored = []
    {
        Stored out;
        // The main thread attached to the memory manager, as the player attaches it.
        MemoryManagerAttachThread(0x100000);
        if (!StartGlesMaterialEngine(g_Device))
            return out;
        const std::string json =
            R"({ "name": "Bench/Programs", "properties": [ { "name": "_Color", "type": "color" } ],
            "subShaders": [ { "passes": [ { "name": "P", "variants": [ )" +
            DescribeBenchVariants(kVariants, "gles30") + "] } ] } ] }";
        if (!BuildBenchStoredShader(json, kProgramText, out))
            return out;
        Shader* shader = NewBenchShader();
        const GlslStageSources split = SplitGlslStages(kProgramText);
        out.vertex = split.stage[kGlslStageVertex];
        out.fragment = PatchGlslFragmentPrecision(split.stage[kGlslStageFragment],
                                                  g_Device->Api().Caps().hasHighpFloatInFragment);
        // One load as the benchmark makes it, to learn how many programs the baseline compiles.
        if (ReadObjectFromMemory(*shader, out.bytes, 0))
        {
            shader->AwakeFromLoad(kAwakeFromCode);
            out.programsPerLoad = shader->IsSupported() ? CountGpuPrograms(*shader) : 0;
        }
        DeleteObjectInternal(shader);
        out.valid = out.programsPerLoad > 0;
        return out;
    }();
    return stored;
}

void BM_ShaderLoadWithPrograms_Engine(benchmark::State& state)
{
    const Stored& stored = GetStored();
    if (!stored.valid)
    {
        state.SkipWithError("the OpenGL ES device or the benchmark shader could not be made");
        return;
    }
    for (auto _ : state)
    {
        Shader* shader = NewBenchShader();
        ReadObjectFromMemory(*shader, stored.bytes, 0);
        shader->AwakeFromLoad(kAwakeFromCode);
        benchmark::DoNotOptimize(shader->GetCompiledForm());
        DeleteObjectInternal(shader);
    }
    state.counters["programs"] = double(stored.programsPerLoad);
}

// Compiles, links and reflects one program from the two stage sources with plain GLES calls.
bool CompileAndLink(const GLEntryPoints& gl, const Stored& stored)
{
    const GLchar* sources[2] = {stored.vertex.c_str(), stored.fragment.c_str()};
    const GLint lengths[2] = {GLint(stored.vertex.size()), GLint(stored.fragment.size())};
    const GLenum types[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    GLuint shaders[2];
    GLint status = GL_TRUE;
    for (int i = 0; i < 2; ++i)
    {
        shaders[i] = gl.glCreateShader(types[i]);
        gl.glShaderSource(shaders[i], 1, &sources[i], &lengths[i]);
        gl.glCompileShader(shaders[i]);
    }
    for (int i = 0; i < 2; ++i)
    {
        GLint compiled = GL_FALSE;
        gl.glGetShaderiv(shaders[i], GL_COMPILE_STATUS, &compiled);
        status = compiled == GL_TRUE ? status : GL_FALSE;
    }
    const GLuint program = gl.glCreateProgram();
    for (GLuint shader : shaders)
        gl.glAttachShader(program, shader);
    gl.glBindAttribLocation(program, 0, "_glesVertex");
    gl.glLinkProgram(program);
    for (GLuint shader : shaders)
    {
        gl.glDetachShader(program, shader);
        gl.glDeleteShader(shader);
    }
    GLint linked = GL_FALSE;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    GLint locations = 0;
    for (const char* uniform : {"durez_ObjectToWorld", "durez_MatrixVP", "_Color"})
        locations += gl.glGetUniformLocation(program, uniform);
    benchmark::DoNotOptimize(locations);
    gl.glDeleteProgram(program);
    return status == GL_TRUE && linked == GL_TRUE;
}

void BM_ShaderLoadWithPrograms_RawGlesCompile(benchmark::State& state)
{
    const Stored& stored = GetStored();
    if (!stored.valid)
    {
        state.SkipWithError("the OpenGL ES device or the benchmark shader could not be made");
        return;
    }
    const GLEntryPoints& gl = g_Device->Api().GL();
    if (!CompileAndLink(gl, stored))
    {
        state.SkipWithError("the stage sources do not compile and link");
        return;
    }
    for (auto _ : state)
    {
        std::vector<uint8_t> copy(stored.bytes.begin(), stored.bytes.end());
        std::vector<char> blob(stored.decompressedLength);
        const int written = LZ4_decompress_safe(reinterpret_cast<const char*>(stored.chunk.data()),
                                                blob.data(), int(stored.chunk.size()), int(blob.size()));
        benchmark::DoNotOptimize(written);
        benchmark::DoNotOptimize(copy.data());
        for (int i = 0; i < stored.programsPerLoad; ++i)
            benchmark::DoNotOptimize(CompileAndLink(gl, stored));
    }
    state.counters["programs"] = double(stored.programsPerLoad);
}
} // namespace

BENCHMARK(BM_ShaderLoadWithPrograms_Engine)
    ->Name("BM_ShaderLoadWithPrograms/Engine")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShaderLoadWithPrograms_RawGlesCompile)
    ->Name("BM_ShaderLoadWithPrograms/RawGlesCompile")
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
