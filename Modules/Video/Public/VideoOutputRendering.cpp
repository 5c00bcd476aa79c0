/*
 * Places a video's picture in a target and draws it there, either as one quad or unfolded onto the
 * six faces of a cube. Both draws open a scope object that saves the device state, set a
 * projection in which the composite pass's unit square lands where the picture belongs, and leave
 * the restoring to the scope's destructor, on early returns too. The placement and layout
 * functions touch no device and only feed the draws with rectangles and cells.
 */
#include "Modules/Video/Public/VideoOutputRendering.h"

#include <cmath>

#include "Modules/Video/Public/VideoDecodeMaterial.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/SinglePassStereoSupport.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
// The device's matrices, viewport and active target, restored at the end of a draw.
class VideoDrawScope
{
public:
    // `eyes`: the eyes' stereo matrices are set by the draw, so they are saved too.
    explicit VideoDrawScope(GfxDevice& device, bool eyes = false)
        : m_Device(device), m_World(device.GetWorldMatrix()), m_View(device.GetViewMatrix()),
          m_Projection(device.GetProjectionMatrix()), m_Viewport(device.GetViewport()),
          m_Active(GetActiveRenderTexture()), m_Eyes(eyes)
    {
        // Must come before SetUnitSquare, which overwrites both eyes' matrices when m_Eyes is set.
        if (m_Eyes)
            m_Device.SaveStereoMatrices();
    }
    ~VideoDrawScope()
    {
        if (m_Eyes)
            m_Device.RestoreStereoMatrices();
        RenderTextureSetActive(m_Active);
        m_Device.SetWorldMatrix(m_World);
        m_Device.SetProjectionMatrix(m_Projection);
        m_Device.SetViewMatrix(m_View);
        // Written after the target is switched back, so the saved viewport is the last one set.
        m_Device.SetViewport(m_Viewport);
    }
    // A copy would restore the same state a second time.
    VideoDrawScope(const VideoDrawScope&) = delete;
    VideoDrawScope& operator=(const VideoDrawScope&) = delete;

    // Unit square over (left, right, bottom, top) of the projection.
    void SetUnitSquare(float left, float right, float bottom, float top)
    {
        SetVideoUnitSquareMatrices(m_Device, left, right, bottom, top, m_Eyes);
    }

private:
    GfxDevice& m_Device;
    Matrix4x4f m_World, m_View, m_Projection;
    RectInt m_Viewport;
    RenderTexture* m_Active;
    bool m_Eyes;
};

// Halfway between the 1:6 column and the 3:4 cross: (0.1667 + 0.75) / 2.
constexpr float kColumnLimit = 0.4583333f;
// Halfway between the 4:3 cross and the 6:1 row: (1.3333 + 6) / 2.
constexpr float kRowLimit = 3.6666667f;
} // namespace

void SetVideoUnitSquareMatrices(GfxDevice& device, float left, float right, float bottom, float top, bool eyes)
{
    Matrix4x4f identity, ortho;
    Matrix4x4fSetIdentity(identity);
    Matrix4x4SetOrtho(ortho, left, right, bottom, top, -1.0f, 100.0f);
    device.SetWorldMatrix(identity);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(identity);
    if (!eyes)
        return;
    for (int eye = 0; eye < 2; ++eye)
    {
        device.SetStereoMatrix(eye, kStereoMatrixTypeProjection, ortho);
        device.SetStereoMatrix(eye, kStereoMatrixTypeView, identity);
    }
}

VideoQuadRect PlaceVideoQuad(float videoWidth, float videoHeight, float targetWidth, float targetHeight,
                             int32_t aspectRatio, float shift)
{
    const float grow = 1.0f + std::fabs(shift);
    // A zero height counts as a square aspect instead of dividing by zero.
    const float videoAspect = videoHeight > 0.0f ? videoWidth / videoHeight : 1.0f;
    const float targetAspect = targetHeight > 0.0f ? targetWidth / targetHeight : 1.0f;
    float width = videoWidth, height = videoHeight;
    bool byHeight = false;
    switch (aspectRatio)
    {
        case 1: // fit vertically
            byHeight = true;
            break;
        case 2:
            break;
        case 3: // fit inside
            // A 1920x1080 video (1.78) in a 1000x1000 target is wider, so it is fitted by width:
            // 1000x562.5 at y 218.75. Equal aspects go by height.
            byHeight = !(videoAspect > targetAspect * grow);
            break;
        case 4: // fit outside
            // The same video outside the same target goes by height: about 1778x1000 at x -389,
            // the overhang being cut by the target.
            byHeight = !(videoAspect < targetAspect * grow);
            break;
        default:
            break;
    }
    bool moved = false;
    // Mode 0 keeps the video's own size; only the position depends on the target.
    if (aspectRatio == 0)
        moved = true;
    else if (aspectRatio == 5)
    {
        width = targetWidth * grow;
        height = targetHeight;
    }
    else if (byHeight)
    {
        height = targetHeight;
        width = targetHeight * videoAspect;
        moved = true;
    }
    else
    {
        width = targetWidth * grow;
        height = videoAspect > 0.0f ? width / videoAspect : targetHeight;
    }
    VideoQuadRect quad{(targetWidth - width) / 2.0f, (targetHeight - height) / 2.0f, width, height};
    // With a shift of 0.2 and a target 1000 wide the quad moves 100 pixels to the right; a
    // negative shift moves it left.
    if (moved)
        quad.x += shift / 2.0f * targetWidth;
    return quad;
}

VideoCubeLayout ChooseVideoCubeLayout(float videoWidth, float videoHeight)
{
    const float aspect = videoHeight > 0.0f ? videoWidth / videoHeight : 1.0f;
    // Both bounds are exclusive: an aspect of exactly 1 becomes a horizontal cross, one at
    // kColumnLimit a column.
    if (aspect < 1.0f && aspect > kColumnLimit)
        return {VideoCubeLayout::kVerticalCross, 3, 4, {{2, 2}, {0, 2}, {1, 3}, {1, 1}, {1, 2}, {1, 0}}};
    // Rows count from the bottom, so +X in row 5 is the topmost cell.
    if (aspect <= kColumnLimit)
        return {VideoCubeLayout::kColumn, 1, 6, {{0, 5}, {0, 4}, {0, 3}, {0, 2}, {0, 1}, {0, 0}}};
    if (aspect < kRowLimit)
        return {VideoCubeLayout::kHorizontalCross, 4, 3, {{2, 1}, {0, 1}, {1, 2}, {1, 0}, {1, 1}, {3, 1}}};
    return {VideoCubeLayout::kRow, 6, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}};
}

void VideoCubeFaceDestination(const VideoCubeLayout& layout, int32_t face, float out[4])
{
    // The exception swaps both axes against the other faces, which amounts to a half turn of that
    // cell.
    const bool unflipped = layout.kind == VideoCubeLayout::kVerticalCross && face == 5;
    out[0] = unflipped ? 1.0f : 0.0f;
    out[1] = unflipped ? 0.0f : 1.0f;
    out[2] = unflipped ? 0.0f : 1.0f;
    out[3] = unflipped ? 1.0f : 0.0f;
}

bool DrawVideoQuad(Texture& texture, RenderTexture* target, bool clear, const VideoQuadRect& quad,
                   float targetWidth, float targetHeight, float depth, float alpha, int32_t layout)
{
    if (!IsGfxDeviceCreated() || quad.width <= 0.0f || quad.height <= 0.0f || targetWidth <= 0.0f ||
        targetHeight <= 0.0f)
        return false;
    GfxDevice& device = GetGfxDevice();
    // The eyes' matrices matter only when drawing to the active target in single-pass stereo; an
    // explicit target is drawn with the plain matrices.
    VideoDrawScope scope(device, target == nullptr && device.GetSinglePassStereoMode() != 0);
    if (target != nullptr)
    {
        RenderTextureSetActive(target);
        // Activation is confirmed by reading the target back, so that a failed switch doesn't
        // clear or draw over whatever is active instead.
        if (GetActiveRenderTexture() != target)
            return false;
        device.SetViewport(RectInt{0, 0, int(targetWidth), int(targetHeight)});
    }
    if (clear)
        device.Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f),
                     1.0f, 0);
    // The unit square lands on the quad: the projection spans the target in quad units.
    scope.SetUnitSquare(-quad.x / quad.width, (targetWidth - quad.x) / quad.width, -quad.y / quad.height,
                        (targetHeight - quad.y) / quad.height);
    // For a quad 500 wide at x 250 in a target 1000 wide, the projection runs from -0.5 to 1.5,
    // which puts the unit square on pixels 250 to 750.
    return VideoCompositeDraw(texture, 0.0f, 0.0f, 1.0f, 1.0f, depth, 0.0f, 0.0f, 1.0f, 1.0f, alpha, layout);
}

bool DrawVideoCube(Texture& texture, RenderTexture& cube, float videoWidth, float videoHeight)
{
    if (!IsGfxDeviceCreated())
        return false;
    const VideoCubeLayout layout = ChooseVideoCubeLayout(videoWidth, videoHeight);
    GfxDevice& device = GetGfxDevice();
    // One scope spans all six faces, so the caller's target and viewport come back once, after the
    // loop.
    VideoDrawScope scope(device);
    scope.SetUnitSquare(0.0f, 1.0f, 0.0f, 1.0f);
    bool drawn = false;
    const int size = cube.GetDataWidth();
    for (int32_t face = 0; face < 6; ++face)
    {
        RenderTextureSetActive(&cube, 0, face, 0);
        // A face that can't be activated is skipped, and the others are still drawn.
        if (GetActiveRenderTexture() != &cube)
            continue;
        device.SetViewport(RectInt{0, 0, size, size});
        float destination[4];
        VideoCubeFaceDestination(layout, face, destination);
        // The +X cell (2, 2) of the 3x4 vertical cross is read from u 2/3 to 1 and v 0.5 to 0.75.
        const float column = float(layout.cells[face][0]);
        const float row = float(layout.cells[face][1]);
        const float columns = float(layout.columns);
        const float rows = float(layout.rows);
        // One successful face is enough for a true result.
        drawn |= VideoCompositeDraw(texture, destination[0], destination[1], destination[2], destination[3],
                                    0.0f, column / columns, row / rows, (column + 1.0f) / columns,
                                    (row + 1.0f) / rows, 1.0f, 0);
    }
    return drawn;
}

bool VideoTargetTakesFramesDirectly(int32_t renderMode, int32_t targetDimension, int32_t targetWidth,
                                    int32_t targetHeight, int32_t videoWidth, int32_t videoHeight)
{
    // The size test keeps a video of still unknown size, 0x0, from matching a target of 0x0.
    return renderMode == 2 && targetDimension == kTexDim2D && videoWidth > 0 && videoHeight > 0 &&
           targetWidth == videoWidth && targetHeight == videoHeight;
}
