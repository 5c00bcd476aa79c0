/*
 * Keeps the clip rectangles of a GUI pass and turns each change of them into mouse coordinates
 * and, on repaint, device state. BeginOnGUI records the event's absolute mouse position; after
 * that Push, Pop and SetUserMatrix end in Apply when they succeed. Apply refreshes the
 * matrix-derived values if they are stale, rewrites the event's positions and sets up the device
 * for a repaint. Positions come from the recorded mouse rather than from the event, so repeated
 * pushes and pops do not add up errors. EndOnGUI puts the event back. The clip texture and its
 * matrix cut off drawing outside the visible rect.
 */
#include "Modules/IMGUI/GUIClip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Modules/IMGUI/GUIEvent.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
constexpr float kDegenerateW = 0.0000001f;
constexpr float kDegenerateSize = 0.00001f;

// The scroll offset of 10000 cancels the rect's origin of -10000, so local and absolute
// coordinates coincide while the stack is empty. ApplyRepaint relies on this when it reads the
// record like a pushed clip.
const GUIClipRecord kTopLevel{kGUIClipTopLevelRect, kGUIClipTopLevelRect, Vector2f(10000.0f, 10000.0f),
                              Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f)};

// The point (x, y, 0, 1) through the matrix, divided by w; (0, 0) when w is too small to divide by.
Vector2f TransformPerspective(const Matrix4x4f& m, const Vector2f& p)
{
    const float x = m[0] * p.x + m[4] * p.y + m[12];
    const float y = m[1] * p.x + m[5] * p.y + m[13];
    const float w = m[3] * p.x + m[7] * p.y + m[15];
    if (std::fabs(w) <= kDegenerateW)
        return Vector2f(0.0f, 0.0f);
    return Vector2f(x / w, y / w);
}

// The point through the matrix as an affine 2D point (no division).
Vector2f TransformAffine(const Matrix4x4f& m, const Vector2f& p)
{
    return Vector2f(m[0] * p.x + m[4] * p.y + m[12], m[1] * p.x + m[5] * p.y + m[13]);
}

// Compares exactly, so a matrix off by a rounding error merely takes the slower transform path.
// Indices 0, 5, 10 and 15, the multiples of 5, are the diagonal.
bool IsIdentity(const Matrix4x4f& m)
{
    for (int i = 0; i < 16; ++i)
        if (m[i] != ((i % 5 == 0) ? 1.0f : 0.0f))
            return false;
    return true;
}

int32_t ClipTextureMatrixIndex()
{
    // The search runs once and its result is kept, including the -1 for a name that was not found.
    static const int32_t index = []
    {
        for (int i = 0; i < kBuiltinMatrixCount; ++i)
            if (const char* name = GetBuiltinMatrixParamName(i);
                name != nullptr && std::strcmp(name, kGUIClipTextureMatrixName) == 0)
                return i;
        return -1;
    }();
    return index;
}

// The size the repaint draws into: the active render texture's, else the event's display's.
Vector2f RepaintTargetSize(int32_t displayIndex)
{
    if (const RenderTexture* target = GetActiveRenderTexture())
        return Vector2f(float(target->GetDataWidth()), float(target->GetDataHeight()));
    if (const ScreenManager* screen = GetScreenManagerPtr())
    {
        const ScreenRect rect = ScreenManagerGetDisplayRect(*screen, displayIndex);
        return Vector2f(rect.width, rect.height);
    }
    return Vector2f(0.0f, 0.0f);
}

int32_t g_ClipTexture = 0;
} // namespace

const GUIClipRecord& GetGUIClipTopLevel()
{
    return kTopLevel;
}

GUIClipState::GUIClipState() : m_Clips(kMemEditorGui)
{
    Matrix4x4fSetIdentity(m_UserMatrix);
    Matrix4x4fSetIdentity(m_InverseUserMatrix);
    Matrix4x4fSetIdentity(m_Matrix);
    Matrix4x4fSetIdentity(m_InverseMatrix);
}

const GUIClipRecord& GUIClipState::GetTopRecord() const
{
    return m_Clips.empty() ? kTopLevel : m_Clips.back();
}

void GUIClipState::Push(GUIEvent& event, const Rectf& screenRect, Vector2f scrollOffset,
                        const Vector2f& renderOffset, bool resetOffset)
{
    const bool hasParent = !m_Clips.empty();
    // Read only before the push below, which may move the stack.
    const GUIClipRecord& parent = GetTopRecord();
    float xMin = screenRect.x, yMin = screenRect.y;
    float xMax = xMin + screenRect.width, yMax = yMin + screenRect.height;
    Vector2f parentGlobal(0.0f, 0.0f), parentRender(0.0f, 0.0f);
    if (hasParent)
    {
        // The child's rect is given from the parent's local origin, which lies at the parent's
        // physical origin plus its scroll offset, the same sum that Clip subtracts.
        const float shiftX = parent.physicalRect.x + parent.scrollOffset.x;
        const float shiftY = parent.physicalRect.y + parent.scrollOffset.y;
        xMin += shiftX, xMax += shiftX, yMin += shiftY, yMax += shiftY;
        const Rectf& p = parent.physicalRect;
        // Cutting the left or top edge moves the physical origin, so the lost part goes into the
        // scroll offset to keep local coordinates in place. With an unscrolled parent at x 100 and
        // a child at x -30, 80 wide, xMin is 70: the offset gets -30, xMin becomes 100 and the
        // width 50, and local 0 still falls on 100 - 30 = 70.
        if (xMin < p.x)
        {
            scrollOffset.x += xMin - p.x;
            xMin = p.x;
        }
        if (yMin < p.y)
        {
            scrollOffset.y += yMin - p.y;
            yMin = p.y;
        }
        // The right and bottom cuts leave the origin alone and need no such correction. A child
        // wholly outside its parent can get xMax below xMin, which the clamp below turns into a
        // zero size.
        xMax = std::min(xMax, p.x + p.width);
        yMax = std::min(yMax, p.y + p.height);
        parentGlobal = parent.globalScrollOffset;
        parentRender = parent.renderOffset;
    }
    const float width = std::max(xMax - xMin, 0.0f);
    const float height = std::max(yMax - yMin, 0.0f);

    GUIClipRecord record;
    record.screenRect = screenRect;
    if (!resetOffset)
    {
        record.physicalRect = Rectf(xMin, yMin, width, height);
        record.scrollOffset = scrollOffset;
        record.renderOffset = parentRender + renderOffset;
    }
    else
    {
        // Shrinks the rect about its centre by the inverse of the matrix's scale: at scale 2, sx
        // is about 0.5 and a width of 100 becomes 50, moved in by 25. The small addend keeps a
        // zero diagonal element from causing a division by zero.
        const float sx = 1.0f / (m_UserMatrix.Get(0, 0) + 0.000001f);
        const float sy = 1.0f / (m_UserMatrix.Get(1, 1) + 0.000001f);
        record.physicalRect = Rectf(xMin + width * (1.0f - sx) * 0.5f, yMin + height * (1.0f - sy) * 0.5f,
                                    width * sx, height * sy);
        // The caller's scroll offset and the correction for the cut are dropped here in favour of
        // the matrix's scaled translation. The parent's render offset is not added either.
        record.scrollOffset = Vector2f(m_UserMatrix.Get(0, 3) * sx, m_UserMatrix.Get(1, 3) * sy);
        record.renderOffset =
            renderOffset + record.scrollOffset + Vector2f(record.physicalRect.x, record.physicalRect.y);
    }
    record.globalScrollOffset = parentGlobal + record.scrollOffset;
    m_Clips.push_back(record);
    Apply(event);
}

bool GUIClipState::Pop(GUIEvent& event)
{
    if (m_Clips.empty())
    {
        ErrorString("Invalid GUIClip stack popping");
        return false;
    }
    m_Clips.pop_back();
    Apply(event);
    return true;
}

Vector2f GUIClipState::Clip(const Vector2f& point) const
{
    // The matrix is undone first, because clip rects are stored without it; only then can the
    // clip's origin be subtracted. Without a matrix, physical x 100 and scroll offset -30 turn an
    // absolute x of 120 into 120 + 30 - 100 = 50.
    Vector2f q = m_UserMatrixIsIdentity ? point : TransformPerspective(m_InverseUserMatrix, point);
    if (!m_Clips.empty())
    {
        const GUIClipRecord& t = m_Clips.back();
        q = q - t.scrollOffset - Vector2f(t.physicalRect.x, t.physicalRect.y);
    }
    return q;
}

Vector2f GUIClipState::Unclip(const Vector2f& point) const
{
    Vector2f q = m_UserMatrixIsIdentity ? point : TransformPerspective(m_UserMatrix, point);
    if (!m_Clips.empty())
    {
        const GUIClipRecord& t = m_Clips.back();
        q = q + t.scrollOffset + Vector2f(t.physicalRect.x, t.physicalRect.y);
    }
    return q;
}

bool GUIClipState::SetUserMatrix(GUIEvent& event, const Matrix4x4f& matrix)
{
    Matrix4x4f inverse;
    // Inverts into a local, so a failure leaves the stored matrix and its inverse as a matching
    // pair.
    if (!Matrix4x4Invert(matrix, inverse))
    {
        ErrorString(
            "Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you "
            "scale by 0 on Z-axis?");
        return false;
    }
    m_UserMatrix = matrix;
    m_InverseUserMatrix = inverse;
    m_UserMatrixIsIdentity = IsIdentity(matrix);
    // Must be cleared before Apply, which would otherwise keep the old combined matrix, scale and
    // bounds.
    m_MatrixDerivedValid = false;
    Apply(event);
    return true;
}

void GUIClipState::UpdateMatrixDerived()
{
    m_Matrix = m_UserMatrix;
    m_InverseMatrix = m_InverseUserMatrix;
    const Vector3f axisX = m_Matrix.GetAxisX(), axisY = m_Matrix.GetAxisY();
    // The mean length of the X and Y axes: scaling by 2 across and 4 down gives 3, and rotation
    // does not change it.
    m_MatrixScale = 0.5f * (std::sqrt(axisX.x * axisX.x + axisX.y * axisX.y + axisX.z * axisX.z) +
                            std::sqrt(axisY.x * axisY.x + axisY.y * axisY.y + axisY.z * axisY.z));
    // The top-level rectangle seen through the inverse matrix.
    const Rectf& top = kGUIClipTopLevelRect;
    // All four corners are needed, since under a rotation any of them can be the extreme. At a
    // plain scale of 2 the bounds run from -5000 to 15000 on both axes.
    const Vector2f corners[4] = {
        TransformAffine(m_InverseMatrix, Vector2f(top.x, top.y)),
        TransformAffine(m_InverseMatrix, Vector2f(top.x + top.width, top.y)),
        TransformAffine(m_InverseMatrix, Vector2f(top.x, top.y + top.height)),
        TransformAffine(m_InverseMatrix, Vector2f(top.x + top.width, top.y + top.height))};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vector2f& c : corners)
    {
        minX = std::min(minX, c.x), maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y), maxY = std::max(maxY, c.y);
    }
    m_TopLevelBounds[0] = minX, m_TopLevelBounds[1] = minY, m_TopLevelBounds[2] = maxX,
    m_TopLevelBounds[3] = maxY;
    m_MatrixDerivedValid = true;
}

void GUIClipState::Apply(GUIEvent& event)
{
    // Without a parent transform the combined matrix is the user matrix, whose inverse was made
    // when it was stored (only invertible ones are).
    if (!m_MatrixDerivedValid)
        UpdateMatrixDerived();
    // Must come before the event positions, which may ask for the visible rect, and after the
    // update above, which supplies the bounds it is built from.
    m_VisibleRectValid = false;
    ApplyEventPositions(event);
    if (event.type == kGUIEventRepaint)
        ApplyRepaint(event);
}

const Rectf& GUIClipState::GetVisibleRect() const
{
    if (!m_VisibleRectValid)
        UpdateVisibleRect();
    return m_VisibleRect;
}

void GUIClipState::UpdateVisibleRect() const
{
    const float minX = m_TopLevelBounds[0], minY = m_TopLevelBounds[1];
    const float maxX = m_TopLevelBounds[2], maxY = m_TopLevelBounds[3];
    if (m_Clips.empty())
        m_VisibleRect = Rectf(minX, minY, maxX - minX, maxY - minY);
    else
    {
        const GUIClipRecord& t = m_Clips.back();
        // The clip in its own coordinates: a part cut off on the left shows as a start above zero,
        // so a scroll offset of -30 gives x 30.
        const Rectf local(-t.scrollOffset.x, -t.scrollOffset.y, t.physicalRect.width, t.physicalRect.height);
        if (t.physicalRect.width <= kDegenerateSize || t.physicalRect.height <= kDegenerateSize ||
            maxX - minX <= kDegenerateSize || maxY - minY <= kDegenerateSize)
            m_VisibleRect = Rectf();
        else
        {
            const float dx = t.physicalRect.x + t.scrollOffset.x, dy = t.physicalRect.y + t.scrollOffset.y;
            const float bx0 = minX - dx, by0 = minY - dy, bx1 = maxX - dx, by1 = maxY - dy;
            const float x = std::max(local.x, bx0), y = std::max(local.y, by0);
            // Not clamped: disjoint rectangles give a negative size.
            m_VisibleRect = Rectf(x, y, std::min(local.x + local.width, bx1) - x,
                                  std::min(local.y + local.height, by1) - y);
        }
    }
    m_VisibleRectValid = true;
}

void GUIClipState::ApplyEventPositions(GUIEvent& event)
{
    // The top clip's offset, taken once for both positions (as Clip takes it).
    const GUIClipRecord* top = m_Clips.empty() ? nullptr : &m_Clips.back();
    const Vector2f offset = top != nullptr
                                ? top->scrollOffset + Vector2f(top->physicalRect.x, top->physicalRect.y)
                                : Vector2f(0, 0);
    // The inside test compares with physical rects, which are absolute, so this position keeps the
    // clip offset that the event's position has taken out.
    const Vector2f p = m_UserMatrixIsIdentity
                           ? m_AbsoluteMousePosition
                           : TransformPerspective(m_InverseMatrix, m_AbsoluteMousePosition);
    const Vector2f mouse =
        (m_UserMatrixIsIdentity ? m_AbsoluteMousePosition
                                : TransformPerspective(m_InverseUserMatrix, m_AbsoluteMousePosition)) -
        offset;
    event.mousePosition = mouse;
    if (top != nullptr)
    {
        const Rectf& t = top->physicalRect;
        m_MouseInside = t.x <= p.x && p.x < t.x + t.width && t.y <= p.y && p.y < t.y + t.height;
    }
    else
    {
        const Rectf& v = GetVisibleRect();
        const Rectf& top = kGUIClipTopLevelRect;
        // With no clip, the test uses the rect enclosing both the visible and the top-level rect
        // when they touch, else the visible rect alone. At a matrix scale of 2 the visible rect
        // runs from -5000 to 15000 and the enclosing one from -10000 to 30000.
        const bool overlap = v.x + v.width >= top.x && top.x + top.width >= v.x && v.y + v.height >= top.y &&
                             top.y + top.height >= v.y;
        if (overlap)
        {
            const float x0 = std::min(v.x, top.x), y0 = std::min(v.y, top.y);
            const float x1 = std::max(v.x + v.width, top.x + top.width);
            const float y1 = std::max(v.y + v.height, top.y + top.height);
            m_MouseInside = x0 <= p.x && p.x < x1 && y0 <= p.y && p.y < y1;
        }
        else
            m_MouseInside = v.x <= p.x && p.x < v.x + v.width && v.y <= p.y && p.y < v.y + v.height;
    }
    // A scroll-wheel event's delta is the scroll amount, not a movement.
    if (event.type != kGUIEventScrollWheel)
    {
        const Vector2f last = m_UserMatrixIsIdentity
                                  ? m_AbsoluteLastMousePosition
                                  : TransformPerspective(m_InverseUserMatrix, m_AbsoluteLastMousePosition);
        // The offset cancels out, so a push or pop alone does not alter the delta, while the
        // matrix does: at scale 2 a movement of 10 becomes 5.
        event.delta = mouse - (last - offset);
    }
}

void GUIClipState::ApplyRepaint(const GUIEvent& event)
{
    const GUIClipRecord& t = GetTopRecord();
    const Vector2f size = RepaintTargetSize(event.displayIndex);
    // Without a target there is nothing to map onto (and nothing to divide by): snapping stays off
    // and the device is left as it is.
    if (!(size.x > 0.0f && size.y > 0.0f))
    {
        SetGUITargetSize(Vector2f(0.0f, 0.0f));
        return;
    }
    // Set ahead of SetGUIClipTextureMatrix below, which snaps its rect to the target's pixels.
    SetGUITargetSize(size);
    // The clip's share of the target scales both the matrix and the ortho edges, so the clip's
    // size drops out of the result. Without a user matrix, a clip 200 wide on an 800-pixel target
    // at 2 pixels per point gives 0.25 and an ortho range of 100, so the viewport spans 100 / 0.25
    // = 400 points.
    const Vector3f s(std::max(t.physicalRect.width, 0.0f) / size.x,
                     std::max(t.physicalRect.height, 0.0f) / size.y, 1.0f);
    const Vector2f p = TransformPerspective(
        m_Matrix, Vector2f(t.physicalRect.x - t.renderOffset.x, t.physicalRect.y - t.renderOffset.y));
    Matrix4x4f local;
    Matrix4x4fSetTRS(local, Vector3f(p.x * s.x, p.y * s.y, 0.0f), Quaternionf::identity(), s);

    GfxDevice& device = GetGfxDevice();
    RectInt viewport;
    viewport.width = int32_t(std::lround(size.x));
    viewport.height = int32_t(std::lround(size.y));
    device.SetViewport(viewport);

    // Gives the left and top edges of the ortho range. For an unmatrixed clip at 100 with scroll
    // offset -30 and no render offset, local -70, which is absolute 0, lands on the target's left
    // edge.
    const Vector2f q = TransformPerspective(m_Matrix, Vector2f(-t.scrollOffset.x, -t.scrollOffset.y));
    Matrix4x4f combined;
    Matrix4x4fMultiply(local, m_Matrix, combined);
    const float left = q.x * s.x, right = left + t.physicalRect.width / m_PixelsPerPoint;
    const float topEdge = q.y * s.y, bottom = topEdge + t.physicalRect.height / m_PixelsPerPoint;
    Matrix4x4f ortho, projection, inverse, identity;
    Matrix4x4SetOrtho(ortho, left, right, bottom, topEdge, -1.0f, 100.0f);
    Matrix4x4fMultiply(ortho, combined, projection);
    Matrix4x4Invert(projection, inverse);
    SetGUIProjection(projection, inverse);
    device.SetProjectionMatrix(projection);
    // The user matrix is already part of the projection, so any view other than identity would
    // move the drawing a second time.
    Matrix4x4fSetIdentity(identity);
    device.SetViewMatrix(identity);

    SetGUIClipTextureMatrix(GetVisibleRect());
}

void GUIClipState::BeginOnGUI(GUIEvent& event)
{
    // Taken before Apply overwrites the event with local coordinates. The difference of the two is
    // the original delta, so EndOnGUI can restore a scroll-wheel amount as well.
    m_AbsoluteMousePosition = event.mousePosition;
    m_AbsoluteLastMousePosition = event.mousePosition - event.delta;
    Matrix4x4fSetIdentity(m_UserMatrix);
    Matrix4x4fSetIdentity(m_InverseUserMatrix);
    Matrix4x4fSetIdentity(m_Matrix);
    Matrix4x4fSetIdentity(m_InverseMatrix);
    m_UserMatrixIsIdentity = true;
    m_MatrixDerivedValid = false;
    m_Clips.resize(0);
    Apply(event);
}

void GUIClipState::EndOnGUI(GUIEvent& event)
{
    // An ignored or used event may leave clips behind without an error; the next BeginOnGUI
    // empties the stack.
    if (event.type != kGUIEventIgnore && event.type != kGUIEventUsed && !m_Clips.empty())
    {
        ErrorString(
            "GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)");
        m_Clips.clear();
    }
    m_MatrixScale = 1.0f;
    // The scale above is the one outside OnGUI; the next change recomputes it.
    m_MatrixDerivedValid = false;
    event.delta = m_AbsoluteMousePosition - m_AbsoluteLastMousePosition;
    event.mousePosition = m_AbsoluteMousePosition;
    SetGUITargetSize(Vector2f(0.0f, 0.0f));
}

void SetGUIClipTextureMatrix(const Rectf& visible)
{
    // The visible rect onto the inner 14 of the clip texture's 16 texels: everything outside it
    // samples the transparent border.
    const Rectf r = SnapGUIRectToPixels(visible).gui;
    Matrix4x4f clip;
    Matrix4x4fSetIdentity(clip);
    const float infinity = std::numeric_limits<float>::infinity();
    // 0.875 is 14 / 16 and 0.0625 is 1 / 16, the border texel. A rect from 100 to 300 gets the
    // scale 0.004375 and the offset -0.375, so 100 maps to 0.0625 and 300 to 0.9375. A negative
    // size, which the visible rect can have, takes the infinity branch, as dividing by it would
    // mirror the mapping.
    clip.Get(0, 0) = r.width > 0.0f ? 0.875f / r.width : infinity;
    clip.Get(1, 1) = r.height > 0.0f ? 0.875f / r.height : infinity;
    clip.Get(0, 3) = 0.0625f - r.x * clip.Get(0, 0);
    clip.Get(1, 3) = 0.0625f - r.y * clip.Get(1, 1);
    clip.Get(2, 2) = 0.0f;
    clip.Get(2, 3) = 1.0f;
    if (const int32_t index = ClipTextureMatrixIndex(); index >= 0)
    {
        BuiltinShaderParamValues& builtins = GetGfxDevice().GetBuiltinParamValues();
        builtins.matrices[index] = clip;
        builtins.dirty = 1;
    }
}

// ---- The clip texture ----

Texture2D* GetGUIClipTexture()
{
    // Looked up by instance ID on each call rather than through a kept pointer, so a texture
    // destroyed in the meantime is noticed and made anew. The type check covers an ID that belongs
    // to another kind of object.
    if (Object* cached = InstanceIDMapFind(g_ClipTexture); cached != nullptr && cached->Is<Texture2D>())
        return static_cast<Texture2D*>(cached);
    g_ClipTexture = 0;
    Object* object = ProduceObjectFromType(nullptr, Texture2D::GetClassRuntimeType(), 0, kMemTexture,
                                           kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    Texture2D* texture = static_cast<Texture2D*>(object);
    texture->SetName(kGUIClipTextureName);
    texture->SetHideFlags(61);
    if (!texture->InitTexture(16, 16, kTexFormatAlpha8, 0, 1, -1) || texture->GetSharedData() == nullptr)
    {
        // The half-made texture is deleted and the stored ID stays 0, so the next call tries
        // again.
        DeleteObjectInternal(texture);
        return nullptr;
    }
    uint8_t* texels = texture->GetSharedData()->imageData.data();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            texels[y * 16 + x] = (x == 0 || y == 0 || x == 15 || y == 15) ? 0 : 255;
    // Point sampling keeps the edge hard, where filtering would blend the border into the inside.
    // Clamping makes coordinates beyond the texture read the zero border; repeating would show the
    // inside again.
    texture->GetSettings().m_FilterMode = kTexFilterPoint;
    texture->GetSettings().m_WrapU = texture->GetSettings().m_WrapV = kTexWrapClamp;
    texture->ApplyWithoutMips();
    g_ClipTexture = texture->GetInstanceID();
    GetGlobalShaderProperties().SetTextureObject(FastPropertyNameFromString(kGUIClipTextureProperty),
                                                 texture);
    return texture;
}

// The next GetGUIClipTexture makes a new texture even if the old one still exists.
void ForgetGUIClipTexture()
{
    g_ClipTexture = 0;
}
