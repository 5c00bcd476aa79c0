#pragma once
// The driver fixture the post-processing program tests share: a GLES device on the run's driver (the
// process's capability record put back afterwards), the programs, textures and framebuffers a test
// made (deleted in TearDown), and the steps every such test repeats: reading a program file,
// compiling a stage and linking with the driver's log as the failure, binding a sampler and making
// a clamped 2D texture.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace posttests
{
// The text of a program file of the post-processing shader folder (empty when it cannot be read).
inline std::string ReadProgram(const std::string& file)
{
    std::ifstream in(std::string(POST_SHADER_DATA) + "/" + file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class PostProcessingGLESFixture : public ::testing::Test
{
protected:
    // Saves the capability record and starts the device at `level`; false when it does not start.
    bool StartDevice(GLContextLevel level)
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        // The device fills the process's capability record; the other tests see the one they had.
        savedCaps = std::make_unique<GraphicsCaps>(GetGraphicsCaps());
        device.reset(new GfxDeviceGLES());
        return device->Init(level, 64, 64);
    }
    void TearDown() override
    {
        if (device)
        {
            const GLEntryPoints& gl = device->Api().GL();
            for (GLuint program : programs)
                gl.glDeleteProgram(program);
            for (GLuint texture : textures)
                gl.glDeleteTextures(1, &texture);
            for (GLuint framebuffer : framebuffers)
                gl.glDeleteFramebuffers(1, &framebuffer);
        }
        device.reset();
        if (savedCaps)
            GetGraphicsCaps() = *savedCaps;
    }
    const GLEntryPoints& GL() { return device->Api().GL(); }

    // Compiles one stage. On failure the test fails with `label` (when given), the driver's log and,
    // when `echoSource`, the stage's text; `*failed` (when given) is set.
    GLuint CompileShader(GLenum kind, const std::string& text, bool echoSource, const std::string& label = {},
                         bool* failed = nullptr)
    {
        const GLEntryPoints& gl = GL();
        const GLuint shader = gl.glCreateShader(kind);
        const char* source = text.c_str();
        gl.glShaderSource(shader, 1, &source, nullptr);
        gl.glCompileShader(shader);
        GLint compiled = 0;
        gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        if (compiled == 0)
        {
            char log[2048] = {};
            gl.glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
            if (label.empty())
                ADD_FAILURE() << log << (echoSource ? "\n" + text : std::string());
            else
                ADD_FAILURE() << label << ": " << log << (echoSource ? "\n" + text : std::string());
            if (failed != nullptr)
                *failed = true;
        }
        return shader;
    }
    // Links `shaders` into a program the fixture deletes, `position` (when not null) bound to
    // attribute 0; the shaders are deleted. A failure is reported as in CompileShader.
    GLuint LinkProgram(std::initializer_list<GLuint> shaders, const char* position, const std::string& label = {},
                       bool* failed = nullptr)
    {
        const GLEntryPoints& gl = GL();
        const GLuint program = gl.glCreateProgram();
        programs.push_back(program);
        for (GLuint shader : shaders)
            gl.glAttachShader(program, shader);
        if (position != nullptr)
            gl.glBindAttribLocation(program, 0, position);
        gl.glLinkProgram(program);
        GLint linked = 0;
        gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (linked == 0)
        {
            char log[2048] = {};
            gl.glGetProgramInfoLog(program, sizeof(log), nullptr, log);
            if (label.empty())
                ADD_FAILURE() << log;
            else
                ADD_FAILURE() << label << ": " << log;
            if (failed != nullptr)
                *failed = true;
        }
        for (GLuint shader : shaders)
            gl.glDeleteShader(shader);
        return program;
    }
    // Binds `texture` to `unit` as `kind` and points the program's sampler `name` at it (the
    // sampler must exist).
    void BindSampler(GLuint program, const char* name, int unit, GLuint texture, GLenum kind = GL_TEXTURE_2D)
    {
        const GLEntryPoints& gl = GL();
        gl.glUseProgram(program);
        gl.glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        gl.glBindTexture(kind, texture);
        const GLint at = gl.glGetUniformLocation(program, name);
        EXPECT_GE(at, 0) << name;
        gl.glUniform1i(at, unit);
    }
    // Sets the program's vec4 uniform `name` (it must exist).
    void SetVector4(GLuint program, const char* name, const float* v)
    {
        const GLEntryPoints& gl = GL();
        gl.glUseProgram(program);
        const GLint at = gl.glGetUniformLocation(program, name);
        EXPECT_GE(at, 0) << name;
        gl.glUniform4fv(at, 1, v);
    }
    // A 2D texture the fixture deletes, clamped at its edges, `filter` both ways. It is made on
    // texture unit `unit`, or on whichever unit is active when `unit` is negative.
    GLuint NewTexture2D(int width, int height, GLenum internal, GLenum format, GLenum type, const void* data,
                        GLenum filter, int unit)
    {
        const GLEntryPoints& gl = GL();
        GLuint texture = 0;
        gl.glGenTextures(1, &texture);
        textures.push_back(texture);
        if (unit >= 0)
            gl.glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        gl.glBindTexture(GL_TEXTURE_2D, texture);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), width, height, 0, format, type, data);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(filter));
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(filter));
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return texture;
    }
    // A framebuffer the fixture deletes with the 2D texture `target` as its colour, left bound; its
    // completeness status.
    GLenum BindTarget(GLuint target)
    {
        const GLEntryPoints& gl = GL();
        GLuint framebuffer = 0;
        gl.glGenFramebuffers(1, &framebuffer);
        framebuffers.push_back(framebuffer);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
        return gl.glCheckFramebufferStatus(GL_FRAMEBUFFER);
    }
    // Draws the screen triangle with `program`, its corners from client memory at attribute 0 (no
    // array buffer; the vertex array object unbound when `unbindVertexArray`, which needs ES 3).
    // The caller sets the target, viewport, blending and tests.
    void DrawScreenTriangle(GLuint program, bool unbindVertexArray)
    {
        const GLEntryPoints& gl = GL();
        gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
        if (unbindVertexArray)
            gl.glBindVertexArray(0);
        const float triangle[] = {-1, -1, 0, 1, -1, 3, 0, 1, 3, -1, 0, 1};
        gl.glUseProgram(program);
        gl.glEnableVertexAttribArray(0);
        gl.glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, triangle);
        gl.glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    // The bound framebuffer's width x height pixels as RGBA8, rows packed; the read must raise no
    // error.
    std::vector<std::uint8_t> ReadRgba8(int width, int height)
    {
        const GLEntryPoints& gl = GL();
        std::vector<std::uint8_t> pixels(std::size_t(width * height * 4));
        gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
        return pixels;
    }

    std::unique_ptr<GraphicsCaps> savedCaps;
    std::unique_ptr<GfxDeviceGLES> device;
    std::vector<GLuint> programs;
    std::vector<GLuint> textures;
    std::vector<GLuint> framebuffers;
};
}
