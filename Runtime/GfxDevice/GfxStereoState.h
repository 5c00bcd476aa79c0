#pragma once
// The device's stereo state: per-eye matrices of four kinds, per-eye camera positions and scale
// offsets, a saved copy, the single-pass stereo mode, and the values published for the active eye
// (what single-pass shaders read). Owned by the device; touched only by the device's owner thread.

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

enum GfxStereoMatrixKind : int
{
    kStereoMatrixView = 0,
    kStereoMatrixProjection = 1,
    kStereoMatrixViewProjection = 2,
    kStereoMatrixInverseView = 3,
    kStereoMatrixKindCount = 4,
};

struct GfxStereoEyeValues
{
    Matrix4x4f matrices[kStereoMatrixKindCount];
    Vector4f worldSpaceCameraPos;
    Vector4f scaleOffset;
};

class GfxStereoState
{
public:
    GfxStereoState();

    // Eyes outside 0 and 1 and kinds outside the list are ignored (reads give identity).
    void SetMatrix(int eye, int kind, const Matrix4x4f& matrix);
    void GetMatrix(int eye, int kind, Matrix4x4f* out) const;
    // Projection times view of the eye, stored as its view-projection and published.
    void UpdateViewProjection(int eye);
    void SetWorldSpaceCameraPos(int eye, const Vector4f& position, int activeEye);
    void SetScaleOffsets(const Vector4f offsets[2], int activeEye);
    void Save();
    void Restore(int activeEye);
    void SetSinglePassMode(int mode) { m_SinglePassMode = mode; }
    int GetSinglePassMode() const { return m_SinglePassMode; }
    // What single-pass shaders read for the active eye.
    const GfxStereoEyeValues& GetPublished() const { return m_Published; }

private:
    void Publish(int eye);

    GfxStereoEyeValues m_Eyes[2];
    GfxStereoEyeValues m_Saved[2];
    GfxStereoEyeValues m_Published;
    int m_SinglePassMode = 0;
};
