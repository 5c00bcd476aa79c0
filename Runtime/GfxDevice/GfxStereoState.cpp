/*
 * Holds matrices, camera position and scale offset for two eyes and copies one eye's whole record
 * into the published slot. The matrix setters publish the eye they touched, active or not, while
 * the position and offset setters publish only the active eye. The view-projection is not
 * refreshed when its factors change, so UpdateViewProjection has to follow the view and projection
 * setters.
 */
#include "Runtime/GfxDevice/GfxStereoState.h"

#include <initializer_list>

namespace
{
bool ValidEye(int eye)
{
    return eye == 0 || eye == 1;
}
bool ValidKind(int kind)
{
    return kind >= 0 && kind < kStereoMatrixKindCount;
}
} // namespace

GfxStereoState::GfxStereoState()
{
    for (GfxStereoEyeValues* values : {&m_Eyes[0], &m_Eyes[1], &m_Saved[0], &m_Saved[1], &m_Published})
        for (Matrix4x4f& m : values->matrices)
            Matrix4x4fSetIdentity(m);
}

void GfxStereoState::SetMatrix(int eye, int kind, const Matrix4x4f& matrix)
{
    if (!ValidEye(eye) || !ValidKind(kind))
        return;
    m_Eyes[eye].matrices[kind] = matrix;
    // The inverse is derived with the view so the two stay in step; the view must be affine.
    if (kind == kStereoMatrixView)
        Matrix4x4InvertAffine(matrix, m_Eyes[eye].matrices[kStereoMatrixInverseView]);
    Publish(eye);
}

void GfxStereoState::GetMatrix(int eye, int kind, Matrix4x4f* out) const
{
    if (out == nullptr)
        return;
    if (!ValidEye(eye) || !ValidKind(kind))
    {
        Matrix4x4fSetIdentity(*out);
        return;
    }
    *out = m_Eyes[eye].matrices[kind];
}

void GfxStereoState::UpdateViewProjection(int eye)
{
    if (!ValidEye(eye))
        return;
    GfxStereoEyeValues& e = m_Eyes[eye];
    Matrix4x4fMultiply(e.matrices[kStereoMatrixProjection], e.matrices[kStereoMatrixView],
                       e.matrices[kStereoMatrixViewProjection]);
    Publish(eye);
}

void GfxStereoState::SetWorldSpaceCameraPos(int eye, const Vector4f& position, int activeEye)
{
    if (!ValidEye(eye))
        return;
    m_Eyes[eye].worldSpaceCameraPos = position;
    // Outside single-pass mode the position is only stored, and reaches m_Published with this
    // eye's next publish.
    if (m_SinglePassMode != 0 && eye == activeEye)
        Publish(eye);
}

void GfxStereoState::SetScaleOffsets(const Vector4f offsets[2], int activeEye)
{
    m_Eyes[0].scaleOffset = offsets[0];
    m_Eyes[1].scaleOffset = offsets[1];
    if (ValidEye(activeEye))
        Publish(activeEye);
}

void GfxStereoState::Save()
{
    m_Saved[0] = m_Eyes[0];
    m_Saved[1] = m_Eyes[1];
}

void GfxStereoState::Restore(int activeEye)
{
    m_Eyes[0] = m_Saved[0];
    m_Eyes[1] = m_Saved[1];
    // An active eye outside 0 and 1 publishes eye 0, so the pre-restore values are replaced either
    // way.
    Publish(ValidEye(activeEye) ? activeEye : 0);
}

void GfxStereoState::Publish(int eye)
{
    m_Published = m_Eyes[eye];
}
