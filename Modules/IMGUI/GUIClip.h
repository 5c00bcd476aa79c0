#pragma once
// GUIClipState: the clip stack of one immediate-mode GUI context. GUI groups, scroll views and
// windows push clip rectangles while an OnGUI pass runs; each is given in its parent's coordinates
// and kept as an absolute ("physical") rectangle cut to its parent's. Beside the stack it keeps the
// user matrix scripts assign to GUI.matrix, the combined matrix and its inverse, the rectangle of
// the innermost clip that can be seen, and the current event's mouse position in the innermost
// clip's coordinates. During a repaint every change also sets the device up: the GUI projection that
// maps the innermost clip's coordinates onto the target, the viewport, and the clip-texture matrix
// the GUI shaders cut drawing off with.
//
// Coordinates are GUI points, origin top left, y down. With an empty stack the top-level clip, a
// rectangle of (-10000, -10000, 40000, 40000), stands for the innermost one.
//
// Main thread only.

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/DynamicArray.h"

struct GUIEvent;
class Texture2D;

struct GUIClipRecord
{
    // Absolute and unmatrixed, cut to the parent's; never a negative size.
    Rectf physicalRect;
    // As pushed (parent-relative, not cut).
    Rectf screenRect;
    // Corrected for the part cut away on the left and top.
    Vector2f scrollOffset;
    Vector2f globalScrollOffset;
    Vector2f renderOffset;
};

inline constexpr Rectf kGUIClipTopLevelRect{-10000.0f, -10000.0f, 40000.0f, 40000.0f};
// The record that stands for the stack's top while the stack is empty.
const GUIClipRecord& GetGUIClipTopLevel();

inline constexpr char kGUIClipTextureName[] = "DurezGUIClip";
inline constexpr char kGUIClipTextureProperty[] = "_GUIClipTexture";
inline constexpr char kGUIClipTextureMatrixName[] = "durez_GUIClipTextureMatrix";
// The clip texture: 16 x 16 alpha, 255 inside and 0 on its one-texel border, point-sampled and
// clamped, made once on the first request and installed as the global "_GUIClipTexture". Null when
// it cannot be made. ForgetGUIClipTexture drops the reference (the texture is not destroyed).
Texture2D* GetGUIClipTexture();
// The device's clip-texture matrix for a rect in the current GUI projection's coordinates: the rect
// snapped to pixels maps onto the texture's inner 14 texels, so drawing outside it is cut off.
void SetGUIClipTextureMatrix(const Rectf& visible);
void ForgetGUIClipTexture();

class GUIClipState
{
public:
    GUIClipState();

    // Pushes a clip (given in the parent's coordinates) and applies. The caller's scroll offset is
    // taken by value. With resetOffset the clip cancels the user matrix's scale and translation.
    void Push(GUIEvent& event, const Rectf& screenRect, Vector2f scrollOffset, const Vector2f& renderOffset,
              bool resetOffset);
    // Removes the innermost clip and applies; an empty stack logs "Invalid GUIClip stack popping"
    // and changes nothing (false).
    bool Pop(GUIEvent& event);
    // Innermost-clip coordinates to absolute GUI coordinates, and back.
    Vector2f Unclip(const Vector2f& point) const;
    Vector2f Clip(const Vector2f& point) const;
    const Matrix4x4f& GetUserMatrix() const { return m_UserMatrix; }
    // Stores an invertible matrix and applies; a singular one logs "Ignoring invalid matrix assinged
    // to GUI.matrix - the matrix needs to be invertible. Did you scale by 0 on Z-axis?" and changes
    // nothing (false).
    bool SetUserMatrix(GUIEvent& event, const Matrix4x4f& matrix);
    // Around every behaviour's pass: Begin resets the matrices and empties the stack (storage kept);
    // End reports and frees clips left pushed (not for ignored or used events) and puts the event back
    // into screen coordinates.
    void BeginOnGUI(GUIEvent& event);
    void EndOnGUI(GUIEvent& event);
    // Empties the stack, keeping its storage (a pass that ended in an exception).
    void ClearStack() { m_Clips.resize(0); }

    // Worked out when first asked for after a change.
    const Rectf& GetVisibleRect() const;
    float GetMatrixScale() const { return m_MatrixScale; }
    bool IsMouseInside() const { return m_MouseInside; }
    const Matrix4x4f& GetMatrix() const { return m_Matrix; }
    const Matrix4x4f& GetInverseMatrix() const { return m_InverseMatrix; }
    size_t GetClipCount() const { return m_Clips.size(); }
    size_t GetClipCapacity() const { return m_Clips.capacity(); }
    // The innermost record, the top-level one with an empty stack.
    const GUIClipRecord& GetTopRecord() const;
    const Vector2f& GetAbsoluteMousePosition() const { return m_AbsoluteMousePosition; }
    // The context's pixels per point, which the repaint projection divides the clip's size by.
    void SetPixelsPerPoint(float pixelsPerPoint) { m_PixelsPerPoint = pixelsPerPoint; }

    // Recomputes the matrices, the visible rect and the event's positions (and, for a repaint, the
    // device set-up) after a change of the stack or the matrix.
    void Apply(GUIEvent& event);

private:
    // What depends on the matrix alone: the combined matrix, its scale and the top-level rect's
    // bounds through its inverse; recomputed only after the matrix changed.
    void UpdateMatrixDerived();
    void UpdateVisibleRect() const;
    void ApplyEventPositions(GUIEvent& event);
    void ApplyRepaint(const GUIEvent& event);

    dynamic_array<GUIClipRecord> m_Clips;
    Matrix4x4f m_UserMatrix;
    Matrix4x4f m_InverseUserMatrix;
    Matrix4x4f m_Matrix;
    Matrix4x4f m_InverseMatrix;
    Vector2f m_AbsoluteMousePosition{0.0f, 0.0f};
    Vector2f m_AbsoluteLastMousePosition{0.0f, 0.0f};
    mutable Rectf m_VisibleRect;
    mutable bool m_VisibleRectValid = false;
    float m_MatrixScale = 1.0f;
    bool m_MouseInside = false;
    float m_PixelsPerPoint = 1.0f;
    float m_TopLevelBounds[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool m_MatrixDerivedValid = false;
    // Points go through the user matrix unchanged (the common case), so no transform is needed.
    bool m_UserMatrixIsIdentity = true;
};
