#pragma once
// Where a player's output texture is drawn: the quad's placement in the target by the aspect-ratio
// mode (centred, cropped by the target), the cube-map unfolding of a video into the six faces, and
// the draws themselves (a quad under an orthographic projection of the unit square, near -1 and far
// 100, the device's matrices and active target saved and restored). Placement and layouts are plain
// arithmetic; the draws use the decode material's composite pass.
//
// Threads: main thread.

#include <cstdint>

class GfxDevice;
class RenderTexture;
class Texture;

// The quad in target pixels: lower-left corner and size.
struct VideoQuadRect
{
    float x, y, width, height;
};

// The quad of a video of videoWidth x videoHeight pixels in a target of targetWidth x targetHeight
// by the aspect-ratio mode (0 no scaling, 1 fit vertically, 2 fit horizontally, 3 fit inside, 4 fit
// outside, 5 stretch), centred. `shift` is a camera's projected forward point (0 for mono): fitting
// modes compare with the target aspect x (1 + |shift|), width-fitted and stretched quads grow by
// (1 + |shift|), height-placed and unscaled ones move sideways by shift / 2 of the target width.
VideoQuadRect PlaceVideoQuad(float videoWidth, float videoHeight, float targetWidth, float targetHeight,
                             int32_t aspectRatio, float shift = 0.0f);

// Whether a player's render-texture target is its output, taking the converted frames directly: render
// mode 2 (render texture), a 2D target of exactly the video's width and height. Any other target is
// drawn into from an output texture of the video's size.
bool VideoTargetTakesFramesDirectly(int32_t renderMode, int32_t targetDimension, int32_t targetWidth,
                                    int32_t targetHeight, int32_t videoWidth, int32_t videoHeight);

// Cube layouts by the video's aspect; faces in the order +X, -X, +Y, -Y, +Z, -Z; cells (column, row)
// with rows counted from the bottom.
struct VideoCubeLayout
{
    enum Kind : int32_t
    {
        kVerticalCross,
        kColumn,
        kHorizontalCross,
        kRow,
    };
    Kind kind;
    int32_t columns, rows;
    int32_t cells[6][2];
};
VideoCubeLayout ChooseVideoCubeLayout(float videoWidth, float videoHeight);
// The destination rectangle (x0, y0, x1, y1) on a face: a vertical flip, except the -Z face of the
// vertical cross.
void VideoCubeFaceDestination(const VideoCubeLayout& layout, int32_t face, float out[4]);

// The unit square over (left, right, bottom, top) of an orthographic projection (near -1, far 100)
// with an identity world and view; `eyes` (single-pass stereo on a camera target) sets each eye's
// projection and view to the same, since the stereo draw reads the eyes' matrices.
void SetVideoUnitSquareMatrices(GfxDevice& device, float left, float right, float bottom, float top, bool eyes);

// The texture over `target` (null: the active target, a camera's) at the quad rectangle inside a
// target of targetWidth x targetHeight pixels, cleared first when `clear`; depth, opacity and 3D layout
// as given. With single-pass stereo on and no target, both eyes' matrices are set and restored after.
// False when nothing could be drawn.
bool DrawVideoQuad(Texture& texture, RenderTexture* target, bool clear, const VideoQuadRect& quad,
                   float targetWidth, float targetHeight, float depth, float alpha, int32_t layout);
// The six faces of a cube render texture from the texture's cells. False when nothing was drawn.
bool DrawVideoCube(Texture& texture, RenderTexture& cube, float videoWidth, float videoHeight);
