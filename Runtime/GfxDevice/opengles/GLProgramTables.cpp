#include "Runtime/GfxDevice/opengles/GLProgramTables.h"

GLVertexFormatInfo GetGLVertexFormat(int format, GLContextLevel level)
{
    switch (format)
    {
        case 0: return {GL_FLOAT, false, false};
        case 1: return {GLenum(level == kGLContextLevelES20 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT), false, false};
        case 2:
        case 3: return {GL_UNSIGNED_BYTE, false, true};
        case 4: return {GL_BYTE, false, true};
        case 5: return {GL_UNSIGNED_SHORT, false, true};
        case 6: return {GL_SHORT, false, true};
        case 7: return {GL_UNSIGNED_BYTE, true, false};
        case 8: return {GL_BYTE, true, false};
        case 9: return {GL_UNSIGNED_SHORT, true, false};
        case 10: return {GL_SHORT, true, false};
        case 11: return {GL_UNSIGNED_INT, true, false};
        case 12: return {GL_INT, true, false};
        default: return {GL_FLOAT, false, false};
    }
}

GLenum TranslateGLTopology(int topology)
{
    switch (topology)
    {
        case 0:
        case 2: return GL_TRIANGLES;
        case 1: return GL_TRIANGLE_STRIP;
        case 3: return GL_LINES;
        case 4: return GL_LINE_STRIP;
        case 5: return GL_POINTS;
        default: return 0;
    }
}

int GetGLSamplerTypeDimension(GLenum type)
{
    switch (type)
    {
        case GL_SAMPLER_2D:
        case GL_SAMPLER_2D_SHADOW:
        case GL_INT_SAMPLER_2D:
        case GL_UNSIGNED_INT_SAMPLER_2D:
        case GL_SAMPLER_2D_MULTISAMPLE:
        case GL_INT_SAMPLER_2D_MULTISAMPLE:
        case GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE:
        case GL_SAMPLER_EXTERNAL_OES: return 2;
        case GL_SAMPLER_3D:
        case GL_INT_SAMPLER_3D:
        case GL_UNSIGNED_INT_SAMPLER_3D: return 3;
        case GL_SAMPLER_CUBE:
        case GL_SAMPLER_CUBE_SHADOW:
        case GL_INT_SAMPLER_CUBE:
        case GL_UNSIGNED_INT_SAMPLER_CUBE: return 4;
        case GL_SAMPLER_2D_ARRAY:
        case GL_SAMPLER_2D_ARRAY_SHADOW:
        case GL_INT_SAMPLER_2D_ARRAY:
        case GL_UNSIGNED_INT_SAMPLER_2D_ARRAY:
        case GL_SAMPLER_2D_MULTISAMPLE_ARRAY:
        case GL_INT_SAMPLER_2D_MULTISAMPLE_ARRAY:
        case GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE_ARRAY: return 5;
        case GL_SAMPLER_CUBE_MAP_ARRAY:
        case GL_SAMPLER_CUBE_MAP_ARRAY_SHADOW:
        case GL_INT_SAMPLER_CUBE_MAP_ARRAY:
        case GL_UNSIGNED_INT_SAMPLER_CUBE_MAP_ARRAY: return 6;
        case GL_SAMPLER_BUFFER:
        case GL_INT_SAMPLER_BUFFER:
        case GL_UNSIGNED_INT_SAMPLER_BUFFER: return kTextureDimensionBuffer;
        default: return -1;
    }
}

bool IsGLImageType(GLenum type, bool* isBufferImage)
{
    bool buffer = false;
    bool image = true;
    switch (type)
    {
        case GL_IMAGE_2D:
        case GL_IMAGE_3D:
        case GL_IMAGE_CUBE:
        case GL_IMAGE_2D_ARRAY:
        case GL_INT_IMAGE_2D:
        case GL_INT_IMAGE_3D:
        case GL_INT_IMAGE_CUBE:
        case GL_INT_IMAGE_2D_ARRAY:
        case GL_UNSIGNED_INT_IMAGE_2D:
        case GL_UNSIGNED_INT_IMAGE_3D:
        case GL_UNSIGNED_INT_IMAGE_CUBE:
        case GL_UNSIGNED_INT_IMAGE_2D_ARRAY: break;
        case GL_IMAGE_BUFFER:
        case GL_INT_IMAGE_BUFFER:
        case GL_UNSIGNED_INT_IMAGE_BUFFER: buffer = true; break;
        default: image = false; break;
    }
    if (isBufferImage != nullptr)
        *isBufferImage = buffer;
    return image;
}
