/*
 * Owns an off-screen render target with a CPU-readable copy of it, and draws pass 0 of a material
 * there, either over a built-in quad or over a caller's triangle list. Prepare has to succeed
 * first; both kinds of draw then go through DrawStream, which binds the target, draws, reads the
 * pixels back and unbinds it. Pixels hands out that read-back copy. When Prepare stops halfway,
 * the pieces already made stay in the members and the destructor releases them.
 */
#include "Tools/FrameRun/MaterialFrame.h"

#include <algorithm>
#include <cstdio>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DPixels.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
// At this limit a frame is 4096 x 4096 x 4 = 67,108,864 bytes.
constexpr int kMaxSide = 4096;

// Five floats, 20 bytes: the texture coordinates start at offset 12, as Prepare's channel table
// says.
struct QuadVertex
{
    float x, y, z, u, v;
};

// Made through the engine's type record, so the result is released with DeleteObjectInternal and
// not with delete.
template <class T>
T* MakeObject()
{
    return static_cast<T*>(
        ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
}
} // namespace

// Maps x from 0 to width and y from 0 to height onto the clip range -1 to 1: in a frame 64 wide, x
// = 32 lands on 0.
void SetPixelMatrices(GfxDevice& device, int width, int height)
{
    Matrix4x4f projection, identity;
    Matrix4x4SetOrtho(projection, 0.0f, float(width), 0.0f, float(height), -1.0f, 1.0f);
    Matrix4x4fSetIdentity(identity);
    // Set before the view matrix, because that call takes the product; the other way round would
    // multiply with the previous projection.
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(identity); // the view-projection product is taken here
    device.SetWorldMatrix(identity);
}

// Each member is tested because Prepare may have stopped before making it. The declaration was
// obtained from the device by its layout and is not released here.
MaterialFrame::~MaterialFrame()
{
    if (m_Device != nullptr && m_Vertices != nullptr)
        m_Device->DeleteBuffer(m_Vertices);
    if (m_ReadBack != nullptr)
        DeleteObjectInternal(m_ReadBack);
    if (m_Target != nullptr)
        DeleteObjectInternal(m_Target);
}

// Meant for one call on each frame object: the members are assigned without releasing earlier
// ones.
bool MaterialFrame::Prepare(GfxDevice& device, int width, int height)
{
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
    {
        std::fprintf(stderr, "frame-run: a frame of %d x %d is not 1 to %d on a side\n", width, height, kMaxSide);
        return false;
    }
    // Stored before anything is made, so that the destructor can give the vertex buffer back to
    // the device.
    m_Device = &device;
    m_Width = width;
    m_Height = height;
    m_Target = MakeObject<RenderTexture>();
    m_ReadBack = MakeObject<Texture2D>();
    if (m_Target == nullptr || m_ReadBack == nullptr)
    {
        std::fprintf(stderr, "frame-run: the render texture or the read-back texture could not be made\n");
        return false;
    }
    RenderTextureDescriptor desc;
    desc.width = width;
    desc.height = height;
    desc.colorFormat = kRTFormatARGB32;
    desc.depthFormat = kDepthFormat24;
    m_Target->SetDescriptor(desc);
    if (!m_Target->Create())
    {
        std::fprintf(stderr, "frame-run: the %d x %d render texture could not be created\n", width, height);
        return false;
    }
    // Four bytes a pixel with the target's sides, the size that Pixels checks for.
    if (!m_ReadBack->InitTexture(width, height, kTexFormatRGBA32, 0, 1, -1))
    {
        std::fprintf(stderr, "frame-run: the %d x %d read-back texture could not be made\n", width, height);
        return false;
    }
    // Texture2D.ReadPixels needs a readable destination.
    m_ReadBack->SetIsReadable(true);

    // Two clockwise triangles over [0, width) x [0, height).
    const float w = float(width), h = float(height);
    // Texture coordinates rise with the pixel position, v = 0 at the bottom. In a frame of the
    // texture's own size each pixel centre falls on a texel centre: 0.5 / 256 for the first of
    // 256.
    const QuadVertex quad[6] = {{0, 0, 0, 0, 0}, {0, h, 0, 0, 1}, {w, h, 0, 1, 1},
                                {0, 0, 0, 0, 0}, {w, h, 0, 1, 1}, {w, 0, 0, 1, 0}};
    GfxBufferDesc buffer;
    buffer.target = kGfxBufferTargetVertex;
    buffer.size = uint32_t(sizeof(quad));
    buffer.stride = uint32_t(sizeof(QuadVertex));
    m_Vertices = device.CreateBuffer(buffer);
    if (m_Vertices != nullptr)
        device.InitializeBuffer(m_Vertices, quad, 0);
    VertexChannelsInfo layout;
    const uint8_t position[4] = {0, 0, 0, 3};  // stream 0, offset 0, float, three components
    const uint8_t texCoord[4] = {0, 12, 0, 2}; // stream 0, offset 12, float, two components
    std::copy(position, position + 4, layout.channels[0]);
    std::copy(texCoord, texCoord + 4, layout.channels[4]);
    m_Declaration = device.GetVertexDeclaration(layout);
    if (m_Vertices == nullptr || m_Declaration == nullptr)
    {
        std::fprintf(stderr, "frame-run: the quad's vertex buffer or declaration could not be made\n");
        return false;
    }
    return true;
}

bool MaterialFrame::Draw(Material& material, int subShader)
{
    const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    return DrawStream(material, subShader, m_Vertices, uint32_t(sizeof(QuadVertex)), 6, m_Declaration, clear);
}

// The vertex buffer lives for this call only. DrawStream reads the target back before it returns,
// so the buffer can be deleted straight after.
bool MaterialFrame::DrawTriangles(Material& material, int subShader, const void* vertices, uint32_t count,
                                  uint32_t stride, const VertexChannelsInfo& layout, const float clear[4])
{
    // A null device means that Prepare has not got past its size check. These cases return false
    // without a message.
    if (m_Device == nullptr || vertices == nullptr || count == 0 || stride == 0)
        return false;
    GfxBufferDesc desc;
    desc.target = kGfxBufferTargetVertex;
    desc.size = count * stride;
    desc.stride = stride;
    GfxBuffer* buffer = m_Device->CreateBuffer(desc);
    VertexDeclaration* declaration = m_Device->GetVertexDeclaration(layout);
    if (buffer == nullptr || declaration == nullptr)
    {
        std::fprintf(stderr, "frame-run: the triangles' vertex buffer or declaration could not be made\n");
        // The declaration alone may have failed, and then the new buffer still has to go.
        if (buffer != nullptr)
            m_Device->DeleteBuffer(buffer);
        return false;
    }
    m_Device->InitializeBuffer(buffer, vertices, 0);
    const bool drawn = DrawStream(material, subShader, buffer, stride, count, declaration, clear);
    m_Device->DeleteBuffer(buffer);
    return drawn;
}

// The device is used unchecked: DrawTriangles has tested it, and Draw relies on a successful
// Prepare.
bool MaterialFrame::DrawStream(Material& material, int subShader, GfxBuffer* vertices, uint32_t stride,
                               uint32_t count, VertexDeclaration* declaration, const float clear[4])
{
    GfxDevice& device = *m_Device;
    // The clear, the draw and the read-back all work on the active target, so it stays bound until
    // the pixels are read.
    RenderTextureSetActive(m_Target);
    // Without a clear both colour and depth of the previous draw remain, which lets several
    // materials build up one frame.
    if (clear != nullptr)
        device.Clear(kGfxClearColorAndDepth, ColorRGBAf(clear[0], clear[1], clear[2], clear[3]), 1.0f, 0);
    SetPixelMatrices(device, m_Width, m_Height);
    ShaderKeywordSet keywords;
    bool ok = MaterialSetPass(device, material, 0, keywords, subShader);
    if (!ok)
        std::fprintf(stderr, "frame-run: pass 0 of '%s' could not be set up\n", material.GetName());
    else
    {
        VertexStreamSource stream{vertices, stride};
        DrawBuffersRange range;
        range.vertexCount = count;
        device.DrawBuffers(nullptr, &stream, 1, &range, 1, declaration);
        ok = Texture2DReadPixels(*m_ReadBack, 0, 0, 0, m_Width, m_Height, 0, 0, false, false);
        if (!ok)
            std::fprintf(stderr, "frame-run: Texture2D.ReadPixels failed on the %d x %d render texture\n", m_Width,
                         m_Height);
    }
    // Reached after a failed pass or read-back too, so the back buffer is active again whatever
    // happened.
    RenderTextureSetActive(nullptr);
    // Once set it stays set: after a later draw fails, Pixels still gives what the texture holds.
    m_Drawn = m_Drawn || ok;
    return ok;
}

// The pointer goes straight into the read-back texture, so it is good only while this object
// lives, and the next read-back changes what it shows. The size test keeps callers from reading
// past the data: 64 x 64 needs 16,384 bytes.
const uint8_t* MaterialFrame::Pixels() const
{
    const SharedTextureData* data = m_ReadBack != nullptr ? m_ReadBack->GetSharedData() : nullptr;
    if (!m_Drawn || data == nullptr || data->imageData.size() < size_t(m_Width) * size_t(m_Height) * 4)
        return nullptr;
    return data->imageData.data();
}
