#pragma once
// The system framebuffer of a context without a window: a framebuffer object with an RGBA8 colour
// and a DEPTH24_STENCIL8 renderbuffer at the virtual screen's size, which the device targets as
// its back buffer. Clears (whole or scissored), the bounds-checked read-back of a rectangle, and
// the whole frame read with rows top first for the frame sink. Calls go through the given entry
// points on the thread whose context is current.

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/opengles/GLEntryPoints.h"
#include "Runtime/Utilities/DynamicArray.h"

inline constexpr char kReadbackOutOfBoundsText[] =
    "Reading pixels out of bounds of the current active render texture";

class GLBackBuffer
{
public:
    // The largest side made (sizes are the caller's, from the screen).
    static constexpr int kMaxSide = 16384;

    explicit GLBackBuffer(const GLEntryPointSet& api) : m_Api(api) {}
    ~GLBackBuffer();
    GLBackBuffer(const GLBackBuffer&) = delete;
    GLBackBuffer& operator=(const GLBackBuffer&) = delete;

    // Makes the storage (replacing any) and binds the framebuffer. False, logged, for a size
    // outside 1..kMaxSide, a GL error while allocating or an incomplete framebuffer; nothing is
    // kept then.
    bool Create(int width, int height);
    // Takes a framebuffer another owner made and keeps (a display surface's) as the back buffer, in
    // place of storage of its own (which goes); Destroy then forgets its name without deleting it.
    // False, logged, for name 0 or a size outside 1..kMaxSide; the buffer is then empty.
    bool Adopt(GLuint framebuffer, int width, int height);
    bool IsAdopted() const { return m_Adopted; }
    void Destroy();
    // Forgets the names without deleting them (their context is gone).
    void Abandon();
    bool IsCreated() const { return m_Framebuffer != 0; }
    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    GLuint Framebuffer() const { return m_Framebuffer; }
    void Bind() const;

    // Clears the colour, depth and stencil named in `glMask` (GL_COLOR_BUFFER_BIT and the rest),
    // inside `scissor` (x, y from the bottom left, width, height) when given.
    void Clear(GLbitfield glMask, const float color[4], float depth, int stencil, const int* scissor = nullptr);

    // Copies the rectangle (left, bottom, width, height) of the back buffer into the RGBA8 image
    // `dest` (destWidth x destHeight, rows bottom first) at (destX, destY). False, with
    // kReadbackOutOfBoundsText logged, when the rectangle leaves the back buffer or the image.
    bool Readback(int left, int bottom, int width, int height, uint8_t* dest, int destWidth, int destHeight,
                  int destX, int destY) const;
    // The whole frame, rows top first (width * height * 4 bytes). False when there is none.
    bool ReadFrameTopFirst(dynamic_array<uint8_t>& out) const;

private:
    const GLEntryPointSet& m_Api;
    GLuint m_Framebuffer = 0;
    GLuint m_Color = 0;
    GLuint m_DepthStencil = 0;
    int m_Width = 0;
    int m_Height = 0;
    bool m_Adopted = false;
};
