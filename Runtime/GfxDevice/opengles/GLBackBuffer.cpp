/*
 * Holds one framebuffer, either built here with two renderbuffers or borrowed from another owner,
 * and clears it or copies its pixels out. Create and Adopt both begin by destroying what was held,
 * so a failed call leaves the object empty. A nonzero framebuffer name marks the object as usable,
 * and clearing and reading test for it before they touch GL. Both bind the framebuffer themselves
 * and leave it bound, while the whole-frame read goes through the rectangle read and then turns
 * the rows over.
 */
#include "Runtime/GfxDevice/opengles/GLBackBuffer.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"

namespace
{
// Whether [start, start + length) lies inside [0, limit), without overflow.
bool SpanInside(int start, int length, int limit)
{
    // By the last test start is known to be in 0..limit, so limit - start cannot overflow where
    // start + length could. With limit 100 and start 90, length 10 passes and 11 fails; an empty
    // span at 100 passes.
    return start >= 0 && length >= 0 && start <= limit && length <= limit - start;
}
}  // namespace

GLBackBuffer::~GLBackBuffer()
{
    Destroy();
}

bool GLBackBuffer::Create(int width, int height)
{
    Destroy();
    const GLEntryPoints& gl = m_Api.gl;
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
    {
        ErrorStringMsg("OPENGL: back buffer size %d x %d is outside 1..%d", width, height, kMaxSide);
        return false;
    }
    // Empties errors left by earlier calls; otherwise an old one would make the check below reject
    // a good buffer.
    while (gl.glGetError() != GL_NO_ERROR)
    {
    }
    gl.glGenFramebuffers(1, &m_Framebuffer);
    gl.glGenRenderbuffers(1, &m_Color);
    gl.glGenRenderbuffers(1, &m_DepthStencil);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, m_Color);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, m_DepthStencil);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_Color);
    // The packed format holds depth and stencil together, so one renderbuffer fills both
    // attachment points.
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_DepthStencil);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_DepthStencil);
    // GL keeps an error flag until it is read, so this one check covers every call since the loop
    // above, including storage that ran out of memory.
    const GLenum error = gl.glGetError();
    const GLenum status = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (error != GL_NO_ERROR || status != GL_FRAMEBUFFER_COMPLETE)
    {
        ErrorStringMsg("OPENGL: back buffer %d x %d could not be made (GL error 0x%04X, framebuffer status 0x%04X)",
                       width, height, unsigned(error), unsigned(status));
        // Works on a half-made buffer too, because each name is deleted only if it is nonzero.
        Destroy();
        return false;
    }
    m_Width = width;
    m_Height = height;
    // The viewport belongs to the context, not to the framebuffer, so binding alone would leave
    // the old size in force.
    gl.glViewport(0, 0, width, height);
    return true;
}

bool GLBackBuffer::Adopt(GLuint framebuffer, int width, int height)
{
    Destroy();
    // Name 0 is refused because IsCreated reads it as "no buffer".
    if (framebuffer == 0 || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
    {
        ErrorStringMsg("OPENGL: framebuffer %u of %d x %d cannot be the back buffer", unsigned(framebuffer), width,
                       height);
        return false;
    }
    m_Framebuffer = framebuffer;
    m_Width = width;
    m_Height = height;
    m_Adopted = true;
    Bind();
    m_Api.gl.glViewport(0, 0, width, height);
    return true;
}

void GLBackBuffer::Destroy()
{
    const GLEntryPoints& gl = m_Api.gl;
    if (m_Adopted)
    {
        // Its owner deletes it.
        m_Framebuffer = 0;
        m_Width = m_Height = 0;
        m_Adopted = false;
        return;
    }
    if (m_Framebuffer != 0)
    {
        // The framebuffer goes before its renderbuffers, so they are no longer attached to it when
        // they are deleted.
        gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.glDeleteFramebuffers(1, &m_Framebuffer);
    }
    if (m_Color != 0)
        gl.glDeleteRenderbuffers(1, &m_Color);
    if (m_DepthStencil != 0)
        gl.glDeleteRenderbuffers(1, &m_DepthStencil);
    // Zeroed names let Destroy run again, as the destructor does after an explicit call, without
    // deleting twice.
    m_Framebuffer = m_Color = m_DepthStencil = 0;
    m_Width = m_Height = 0;
}

void GLBackBuffer::Abandon()
{
    // With everything zero the destructor makes no GL calls; the same numbers could by then name
    // objects of a newer context.
    m_Adopted = false;
    m_Framebuffer = m_Color = m_DepthStencil = 0;
    m_Width = m_Height = 0;
}

void GLBackBuffer::Bind() const
{
    m_Api.gl.glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
}

void GLBackBuffer::Clear(GLbitfield glMask, const float color[4], float depth, int stencil, const int* scissor)
{
    if (!IsCreated() || glMask == 0)
        return;
    const GLEntryPoints& gl = m_Api.gl;
    Bind();
    if (scissor != nullptr)
    {
        gl.glEnable(GL_SCISSOR_TEST);
        gl.glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
    }
    if (glMask & GL_COLOR_BUFFER_BIT)
    {
        // glClear obeys the write masks, so a mask left closed by earlier drawing would keep old
        // contents. The masks stay open afterwards.
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl.glClearColor(color[0], color[1], color[2], color[3]);
    }
    if (glMask & GL_DEPTH_BUFFER_BIT)
    {
        gl.glDepthMask(GL_TRUE);
        gl.glClearDepthf(depth);
    }
    if (glMask & GL_STENCIL_BUFFER_BIT)
    {
        gl.glStencilMask(0xFF);
        gl.glClearStencil(stencil);
    }
    // Any other bit would make glClear raise an error and clear nothing, so the rest are dropped.
    gl.glClear(glMask & (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT));
    if (scissor != nullptr)
        gl.glDisable(GL_SCISSOR_TEST);
}

bool GLBackBuffer::Readback(int left, int bottom, int width, int height, uint8_t* dest, int destWidth,
                            int destHeight, int destX, int destY) const
{
    if (!IsCreated() || dest == nullptr || !SpanInside(left, width, m_Width) || !SpanInside(bottom, height, m_Height) ||
        destWidth < 0 || destHeight < 0 || !SpanInside(destX, width, destWidth) ||
        !SpanInside(destY, height, destHeight))
    {
        ErrorString(kReadbackOutOfBoundsText);
        return false;
    }
    // Tested after the bounds, so an empty rectangle outside the buffer still fails.
    if (width == 0 || height == 0)
        return true;
    const GLEntryPoints& gl = m_Api.gl;
    Bind();
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL packs the rows at the rectangle's width while dest has rows of destWidth, hence the
    // detour through this array. In a dest 8 wide with destX 2 and destY 1, the first row lands at
    // byte (1 * 8 + 2) * 4 = 40.
    dynamic_array<uint8_t> rows;
    if (!rows.resize_uninitialized(size_t(width) * size_t(height) * 4))
    {
        ErrorStringMsg("OPENGL: no memory to read back %d x %d pixels", width, height);
        return false;
    }
    gl.glReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    const size_t rowBytes = size_t(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(dest + ((size_t(destY) + size_t(y)) * size_t(destWidth) + size_t(destX)) * 4,
                    rows.data() + rowBytes * size_t(y), rowBytes);
    return true;
}

bool GLBackBuffer::ReadFrameTopFirst(dynamic_array<uint8_t>& out) const
{
    if (!IsCreated())
        return false;
    dynamic_array<uint8_t> bottomFirst;
    const size_t rowBytes = size_t(m_Width) * 4;
    // Since out is resized before the read, its contents mean something only when true is
    // returned.
    if (!bottomFirst.resize_uninitialized(rowBytes * size_t(m_Height)) ||
        !out.resize_uninitialized(rowBytes * size_t(m_Height)))
        return false;
    if (!Readback(0, 0, m_Width, m_Height, bottomFirst.data(), m_Width, m_Height, 0, 0))
        return false;
    // GL delivers the bottom row first; at height 3, output row 0 comes from row 2.
    for (int y = 0; y < m_Height; ++y)
        std::memcpy(out.data() + rowBytes * size_t(y), bottomFirst.data() + rowBytes * size_t(m_Height - 1 - y),
                    rowBytes);
    return true;
}
