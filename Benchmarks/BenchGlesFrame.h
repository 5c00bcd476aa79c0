#pragma once
// What the lit cube scene's frame benchmarks (bench_forward, bench_deferred) share: the OpenGL ES
// 3.0 device on llvmpipe with the engine's classes and built-in values set up, a text file read
// whole, a translation matrix, a program of plain GL calls from a sample shader's text and the lit
// cube's buffers for those programs.
//
// Threads: the benchmark's main thread.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Benchmarks/BenchLitCubeScene.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GlslProgramText.h"
#include "Runtime/GfxDevice/ShaderTimeValues.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Utilities/RuntimeStatic.h"

// Makes the engine's device of side x side pixels at OpenGL ES 3.0 (llvmpipe on two threads) the
// current one, with the engine classes, the built-in parameter names, a fixed shader time and the
// built-in textures. Null, with the reason on stderr under `program`'s name, when it cannot.
inline std::unique_ptr<GfxDeviceGLES> BenchStartGlesDevice(const char* program, int side)
{
    setenv("LP_NUM_THREADS", "2", 0);
    setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
    InitializeRuntimeStatics();
    if (!InitializeEngineClassList())
    {
        std::fprintf(stderr, "%s: the engine classes could not be registered\n", program);
        return nullptr;
    }
    BuildBuiltinParamNameMaps();
    std::unique_ptr<GfxDeviceGLES> device(new GfxDeviceGLES());
    if (!device->Init(kGLContextLevelES30, side, side))
    {
        std::fprintf(stderr, "%s: no OpenGL ES 3.0 context\n", program);
        return nullptr;
    }
    SetGfxDevice(device.get());
    SetRealGfxDevice(device.get());
    SetShaderTimeSource([] { return ShaderTimeInputs{1.0, 1.0f / 60.0f, 1.0f / 60.0f, 1.0}; });
    InitializeBuiltinTextures();
    return device;
}

inline std::string BenchReadText(const std::string& path)
{
    std::string text;
    if (FILE* file = std::fopen(path.c_str(), "rb"))
    {
        char buffer[4096];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
            text.append(buffer, got);
        std::fclose(file);
    }
    return text;
}

inline Matrix4x4f BenchTranslation(const Vector3f& at)
{
    Matrix4x4f m;
    Matrix4x4fSetIdentity(m);
    m.Get(0, 3) = at.x;
    m.Get(1, 3) = at.y;
    m.Get(2, 3) = at.z;
    return m;
}

// A linked program from a text of both stages with `keywords` defined, the sample shaders'
// attributes at 0 (position), 1 (normal) and 2 (texture coordinate 0); 0 when it does not link.
inline GLuint BenchCompileGlslProgram(const GLEntryPoints& gl, const std::string& text,
                                      const std::vector<std::string>& keywords)
{
    const GlslStageSources stages = SplitGlslStages(InsertGlslKeywordDefines(text, keywords));
    const GLenum kinds[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    const std::string* sources[2] = {&stages.stage[kGlslStageVertex], &stages.stage[kGlslStageFragment]};
    const GLuint program = gl.glCreateProgram();
    for (int i = 0; i < 2; ++i)
    {
        const GLuint stage = gl.glCreateShader(kinds[i]);
        const char* source = sources[i]->c_str();
        gl.glShaderSource(stage, 1, &source, nullptr);
        gl.glCompileShader(stage);
        gl.glAttachShader(program, stage);
        gl.glDeleteShader(stage);
    }
    gl.glBindAttribLocation(program, 0, "in_POSITION0");
    gl.glBindAttribLocation(program, 1, "in_NORMAL0");
    gl.glBindAttribLocation(program, 2, "in_TEXCOORD0");
    gl.glLinkProgram(program);
    GLint linked = GL_FALSE;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == GL_TRUE)
        return program;
    gl.glDeleteProgram(program);
    return 0;
}

// The lit cube's interleaved positions and normals (24 bytes a vertex) and its 16-bit triangles in
// two new buffers, left bound.
inline void BenchMakeLitCubeBuffers(const GLEntryPoints& gl, GLuint& vertices, GLuint& indices)
{
    float interleaved[24 * 6];
    for (int v = 0; v < 24; ++v)
    {
        std::memcpy(&interleaved[v * 6], &kBenchLitCubeCorners[v], 12);
        std::memcpy(&interleaved[v * 6 + 3], &kBenchLitCubeNormals[v], 12);
    }
    gl.glGenBuffers(1, &vertices);
    gl.glBindBuffer(GL_ARRAY_BUFFER, vertices);
    gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sizeof(interleaved)), interleaved, GL_STATIC_DRAW);
    gl.glGenBuffers(1, &indices);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
    gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(sizeof(kBenchLitCubeIndices)), kBenchLitCubeIndices,
                    GL_STATIC_DRAW);
}
