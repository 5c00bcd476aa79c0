/*
 * Keeps a CPU copy of the stereo constants and passes each live change on to the installed
 * implementation. Matrices exist twice: in the live blocks that mirror the buffers, written by
 * SetStereoMatrix, and in m_Unadjusted, written by SetStereoMatrixUnadjusted and read back by
 * GetStereoMatrix. Draw turns one draw into one or two according to the stereo mode, with
 * SwitchEye moving viewport, scissor and constants between the two. Initialize creates the buffers
 * that the later updates address by index.
 */
#include "Runtime/GfxDevice/SinglePassStereoSupport.h"

#include <cstring>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
DefaultGfxDeviceImpl g_DefaultImpl;

// Matrix slots by type (byte offset / 128); -1 for types the live setter refuses.
int SlotOfType(int type)
{
    // Type numbers are not slot numbers: camera-to-world is type 5 but slot 7, so matrices 14 and
    // 15. Inverse view and view-projection have slots 2 and 3 but are refused here, because
    // SetStereoMatrix derives them from the view and projection.
    switch (type)
    {
        case kStereoMatrixTypeProjection:
            return 0;
        case kStereoMatrixTypeView:
            return 1;
        case kStereoMatrixType16:
            return 4;
        case kStereoMatrixType17:
            return 5;
        case kStereoMatrixType4:
            return 6;
        case kStereoMatrixTypeCameraToWorld:
            return 7;
        default:
            return -1;
    }
}
constexpr int kSlotInverseView = 2;
constexpr int kSlotViewProjection = 3;

uint32_t OffsetOf(int slot, int eyeSlot)
{
    // Must agree with the index 2 * slot + eyeSlot into the block's matrices, 64 bytes each: slot
    // 3, eye 1 is matrix 7 at offset 448.
    return uint32_t(slot * 128 + eyeSlot * 64);
}

Matrix4x4f Identity()
{
    Matrix4x4f m;
    Matrix4x4fSetIdentity(m);
    return m;
}

// A buffer's name ID; -1 without the name registry (a device made before start-up).
int32_t BufferName(const char* name)
{
    return IsPropertyNameRegistryCreated() ? FastPropertyNameFromString(name)
                                           : kFastPropertyNameUninitialized;
}
} // namespace

StereoDeviceView MakeStereoDeviceView(GfxDevice& device)
{
    // eyeMask keeps its default 3 and drawsBothEyesAtOnce its default false, so in mode 1 a draw
    // with this view goes through Draw's two-pass path.
    StereoDeviceView view;
    view.stereoMode = device.GetSinglePassStereoMode();
    view.scissorEnabled = device.IsScissorEnabled();
    return view;
}

ISinglePassStereoImpl& GetDefaultGfxDeviceStereoImpl()
{
    return g_DefaultImpl;
}

// Pointing m_Impl at the shared default means it is never null, so the other methods call it
// without a test. The values set here stay in the record; nothing is uploaded before Initialize.
SinglePassStereoSupport::SinglePassStereoSupport() : m_Impl(&g_DefaultImpl)
{
    for (StereoGlobalsBlock* block : {&m_Block0, &m_Block1, &m_SavedBlock1})
    {
        for (Matrix4x4f& m : block->matrices)
            Matrix4x4fSetIdentity(m);
        block->cameraPosition[0] = block->cameraPosition[1] = Vector4f(0, 0, 0, 1);
        block->scaleOffset[0] = block->scaleOffset[1] = Vector4f(1, 1, 0, 0);
    }
    for (Matrix4x4f& m : m_Unadjusted)
        Matrix4x4fSetIdentity(m);
    m_ProjectionPassedIn[0] = m_ProjectionPassedIn[1] = Identity();
}

// The record keeps plain pointers to impl and device and does not delete them, so both must stay
// alive while it uses them.
void SinglePassStereoSupport::Initialize(ISinglePassStereoImpl* impl, GfxDevice* device)
{
    if (impl != nullptr)
        m_Impl = impl;
    if (device != nullptr)
        m_Device = device;
    // Filled before the buffers are created, since the blocks are handed over as initial contents.
    // Read as scale in xy and offset in zw, the per-eye values map x from 0..1 to 0..0.5 for eye 0
    // and to 0.5..1 for eye 1.
    m_Block0.scaleOffset[0] = m_Block0.scaleOffset[1] = Vector4f(1, 1, 0, 0);
    m_Block1.scaleOffset[0] = Vector4f(0.5f, 1, 0, 0);
    m_Block1.scaleOffset[1] = Vector4f(0.5f, 1, 0.5f, 0);
    m_Impl->CreateStereoConstantBuffer(0, BufferName("DurezStereoGlobals"), sizeof(StereoGlobalsBlock),
                                       &m_Block0);
    m_Impl->CreateStereoConstantBuffer(1, BufferName("DurezStereoGlobals_LeftRight"),
                                       sizeof(StereoGlobalsBlock), &m_Block1);
    // The eye indices: one pair for instanced drawing, else one index and a buffer per eye.
    if (m_Impl->usesInstancing)
    {
        for (int i = 0; i < 2; ++i)
            m_EyeIndices[i] = Vector4f(float(i), 0, 0, 0);
        m_Impl->CreateStereoConstantBuffer(2, BufferName("DurezStereoEyeIndices"), 32, m_EyeIndices);
        m_Impl->CreateStereoConstantBuffer(3, BufferName("DurezStereoEyeIndices_LeftRight"), 32,
                                           m_EyeIndices);
    }
    else
    {
        // Each buffer below takes 16 bytes, one Vector4f: buffers 2 and 3 start with eye 0's index
        // and buffer 4 with eye 1's.
        m_EyeIndices[0] = Vector4f(0, 0, 0, 0);
        m_EyeIndices[1] = Vector4f(1, 0, 0, 0);
        m_Impl->CreateStereoConstantBuffer(2, BufferName("DurezStereoEyeIndex"), 16, &m_EyeIndices[0]);
        m_Impl->CreateStereoConstantBuffer(3, BufferName("DurezEyeIndex_Left"), 16, &m_EyeIndices[0]);
        m_Impl->CreateStereoConstantBuffer(4, BufferName("DurezEyeIndex_Right"), 16, &m_EyeIndices[1]);
        // Drawn eye by eye, the shared index reads the drawn eye's buffer.
        if (m_Device != nullptr)
            m_Device->SetStereoConstantBuffers(BufferName("DurezEyeIndex_Left"),
                                               BufferName("DurezEyeIndex_Right"),
                                               BufferName("DurezStereoEyeIndex"), 16);
    }
    // Initializing again also drops a block kept by SaveBlock1, so a later RestoreBlock1 does
    // nothing.
    m_ActiveEye = kStereoBothEyes;
    m_Block1Saved = false;
}

Matrix4x4f SinglePassStereoSupport::AdjustedProjection(const Matrix4x4f& projection) const
{
    Matrix4x4f adjusted = projection;
    if (m_Device != nullptr)
        m_Device->CalculateDeviceProjectionMatrix(adjusted, GetGraphicsCaps().usesOpenGLDepthConvention,
                                                  m_Device->GetInvertProjectionMatrix());
    return adjusted;
}

// Writes the CPU block and the buffer together. They have to stay equal, because RestoreBlock1 and
// EndSingleEyeRendering rely on the block for what the buffer should hold. Eye 2 goes to block 0
// and buffer 0, in eye slot 0.
void SinglePassStereoSupport::StoreLive(int eye, int slot, const Matrix4x4f& matrix)
{
    const int eyeSlot = SlotOf(eye);
    LiveBlock(eye).matrices[slot * 2 + eyeSlot] = matrix;
    m_Impl->UpdateStereoMatrix(BufferOf(eye), OffsetOf(slot, eyeSlot), &matrix);
}

bool SinglePassStereoSupport::SetStereoMatrix(int eye, int type, const Matrix4x4f& matrix)
{
    const int slot = SlotOfType(type);
    if (slot < 0)
    {
        ErrorString("Invalid param to SetStereoMatrix()");
        return false;
    }
    const int eyeSlot = SlotOf(eye);
    StereoGlobalsBlock& block = LiveBlock(eye);
    switch (type)
    {
        // Leaves the view-projection slot alone. That slot is refreshed when a view is set or by
        // UpdateViewProjection, so a new projection should be followed by one of them.
        case kStereoMatrixTypeProjection:
            StoreLive(eye, slot, AdjustedProjection(matrix));
            break;
        case kStereoMatrixTypeView:
        {
            StoreLive(eye, slot, matrix);
            Matrix4x4f inverse;
            // A view that cannot be inverted gets an identity inverse, so the slot never receives
            // an undefined matrix.
            if (!Matrix4x4InvertAffine(matrix, inverse))
                Matrix4x4fSetIdentity(inverse);
            StoreLive(eye, kSlotInverseView, inverse);
            Matrix4x4f viewProjection;
            // Reads projection and view back from the block, so it has to come after the view was
            // stored above.
            Matrix4x4fMultiply(block.matrices[eyeSlot], block.matrices[2 + eyeSlot], viewProjection);
            StoreLive(eye, kSlotViewProjection, viewProjection);
            break;
        }
        case kStereoMatrixTypeCameraToWorld:
        {
            StoreLive(eye, slot, matrix);
            // The matrix's translation doubles as the eye's camera position, so both are updated
            // in one call; eye 1's vector lies at offset 1040.
            const Vector3f position = matrix.GetPosition();
            block.cameraPosition[eyeSlot] = Vector4f(position.x, position.y, position.z, 1.0f);
            m_Impl->UpdateStereoVector(BufferOf(eye), kStereoCameraPositionOffset + 16 * uint32_t(eyeSlot),
                                       &block.cameraPosition[eyeSlot]);
            break;
        }
        default:
            StoreLive(eye, slot, matrix);
            break;
    }
    return true;
}

void SinglePassStereoSupport::RecomputeViewProjection(int eye, bool unadjustedOnly)
{
    const int eyeSlot = SlotOf(eye);
    // Indices 0, 2 and 6 plus the eye are projection, view and view-projection. The live product
    // below is made from the live block's own matrices, not from these.
    Matrix4x4fMultiply(m_Unadjusted[eyeSlot], m_Unadjusted[2 + eyeSlot], m_Unadjusted[6 + eyeSlot]);
    if (unadjustedOnly)
        return;
    StereoGlobalsBlock& block = LiveBlock(eye);
    Matrix4x4f viewProjection;
    Matrix4x4fMultiply(block.matrices[eyeSlot], block.matrices[2 + eyeSlot], viewProjection);
    StoreLive(eye, kSlotViewProjection, viewProjection);
}

void SinglePassStereoSupport::SetStereoMatrixUnadjusted(int eye, int type, const Matrix4x4f& matrix)
{
    // There is only one such area, so eye 2 shares the entries of eye 0.
    const int eyeSlot = SlotOf(eye);
    const int slot = SlotOfType(type);
    if (slot < 0)
        ErrorString("Trying to set an unsupported stereo matrix.");
    else if (type == kStereoMatrixTypeProjection)
    {
        // Both forms are kept: GetStereoMatrix returns the projection exactly as passed in, while
        // m_Unadjusted holds the device-adjusted one that goes into the view-projection product.
        m_ProjectionPassedIn[eyeSlot] = matrix;
        m_Unadjusted[eyeSlot] = AdjustedProjection(matrix);
    }
    else
    {
        m_Unadjusted[slot * 2 + eyeSlot] = matrix;
        if (type == kStereoMatrixTypeView)
            RecomputeViewProjection(eye, true);
    }
    // Entries 2 and 3 are the views of eyes 0 and 1. The flag is not cleared here; it stays set
    // until SetMatricesChanged changes it.
    if (eye == kStereoBothEyes && m_MatricesChanged)
    {
        m_Unadjusted[2] = m_Unadjusted[3] = matrix;
        RecomputeViewProjection(0, false);
        RecomputeViewProjection(1, false);
    }
}

Matrix4x4f SinglePassStereoSupport::GetStereoMatrix(int eye, int type) const
{
    const int eyeSlot = SlotOf(eye);
    switch (type)
    {
        case kStereoMatrixTypeProjection:
            return m_ProjectionPassedIn[eyeSlot];
        // View-projection can be read although it cannot be set directly. Inverse view is kept
        // only in the live blocks, so asking for it ends in the default case.
        case kStereoMatrixTypeViewProjection:
            return m_Unadjusted[kSlotViewProjection * 2 + eyeSlot];
        case kStereoMatrixTypeView:
        case kStereoMatrixType4:
        case kStereoMatrixTypeCameraToWorld:
        case kStereoMatrixType16:
        case kStereoMatrixType17:
            return m_Unadjusted[SlotOfType(type) * 2 + eyeSlot];
        default:
            ErrorString("Trying to get an unsupported stereo matrix.");
            return Identity();
    }
}

void SinglePassStereoSupport::SetEyeViewport(int eye, const RectInt& rect, bool doNotApply,
                                             const StereoDeviceView& device)
{
    // Unlike the matrix setters, this ignores eye 2. A rectangle that is not applied now is still
    // stored, for SwitchEye, SetStereoMode or single-eye rendering to use.
    if (eye != 0 && eye != 1)
        return;
    m_Viewports[eye] = rect;
    if (!doNotApply && device.stereoMode == 1 && eye == m_ActiveEye)
        m_Impl->SetStereoViewportPlatform(rect);
}

void SinglePassStereoSupport::SetScissorRects(const RectInt& left, const RectInt& right)
{
    m_Impl->EnableStereoScissor();
    m_Scissors[0] = left;
    m_Scissors[1] = right;
    // With both eyes active no single rectangle applies, so the two are only stored until an eye
    // is chosen.
    if (m_ActiveEye == 0 || m_ActiveEye == 1)
        m_Impl->SetStereoScissorRect(m_Scissors[m_ActiveEye]);
}

void SinglePassStereoSupport::SwitchEye(const StereoDeviceView& device)
{
    // Changed first, because everything below is indexed by it. 0 becomes 1, and both 1 and 2
    // become 0, so the index stays within the two-element arrays.
    m_ActiveEye = m_ActiveEye == 0 ? 1 : 0;
    m_Impl->SetStereoViewportPlatform(m_Viewports[m_ActiveEye]);
    if (device.scissorEnabled)
        m_Impl->SetStereoScissorRect(m_Scissors[m_ActiveEye]);
    m_Impl->ApplyStereoConstantBuffers(m_ActiveEye, true);
}

void SinglePassStereoSupport::WriteEyeProjectionSlots(int eye, bool zero)
{
    static const Matrix4x4f kZero = [] {
        Matrix4x4f m;
        for (float& value : m.m_Data)
            value = 0.0f;
        return m;
    }();
    constexpr int kProjectionSlot = 0;
    constexpr int kViewProjectionSlot = 3;
    for (int slot : {kProjectionSlot, kViewProjectionSlot})
    {
        // For eye 1 these are matrices 1 and 7, at offsets 64 and 448. Zeroing touches only the
        // buffer; m_Block1 keeps the real values, which is how a later call with zero false can
        // put them back.
        const int index = 2 * slot + eye;
        m_Impl->UpdateStereoMatrix(1, static_cast<uint32_t>(index * 64),
                                   zero ? &kZero : &m_Block1.matrices[index]);
    }
}

void SinglePassStereoSupport::BeginSingleEyeRendering(const StereoDeviceView& device)
{
    const uint32_t mask = device.eyeMask & 3u;
    if ((device.stereoMode != 2 && device.stereoMode != 3) || (mask != 1u && mask != 2u))
        return;
    // Remembered so that EndSingleEyeRendering undoes this eye even if the device's mask has
    // changed by then.
    m_SingleEyeMask = mask;
    const int eye = mask == 1u ? 0 : 1;
    // Only the left eye alone turns instancing off; Draw passes this flag on in mode 2.
    m_DrawWithInstancing = mask != 1u;
    WriteEyeProjectionSlots(1 - eye, true);
    if (eye == 1)
    {
        m_Impl->SetStereoViewportPlatform(m_Viewports[1]);
        if (device.scissorEnabled)
            m_Impl->SetStereoScissorRect(m_Scissors[1]);
    }
    m_Impl->ApplyStereoConstantBuffers(eye, true);
}

void SinglePassStereoSupport::EndSingleEyeRendering(const StereoDeviceView& device)
{
    if (m_SingleEyeMask == 0)
        return;
    const int eye = m_SingleEyeMask == 1u ? 0 : 1;
    // Cleared so that a second End without a new Begin returns early.
    m_SingleEyeMask = 0;
    WriteEyeProjectionSlots(1 - eye, false);
    m_DrawWithInstancing = true;
    if (eye == 1)
    {
        m_Impl->SetStereoViewportPlatform(m_Viewports[0]);
        if (device.scissorEnabled)
            m_Impl->SetStereoScissorRect(m_Scissors[0]);
    }
}

void SinglePassStereoSupport::Draw(const void* drawArgs, const StereoDeviceView& device)
{
    switch (device.stereoMode)
    {
        case 2:
            m_Impl->DrawBuffersStereo(drawArgs, m_DrawWithInstancing);
            return;
        case 1:
        {
            if ((device.eyeMask & 3u) == 3u && device.drawsBothEyesAtOnce)
            {
                m_Impl->DrawBuffersStereo(drawArgs, false);
                return;
            }
            // Starts with the eye already active and ends on the other, so each draw needs one
            // switch: one draw goes 0 then 1, the next 1 then 0. This expects an active eye of 0
            // or 1, which SetStereoMode sets on entering mode 1.
            const int first = m_ActiveEye == 1 ? 1 : 0;
            if ((device.eyeMask & (1u << first)) != 0)
                m_Impl->DrawBuffersStereo(drawArgs, false);
            // Switches even when the mask leaves out the other eye. With mask 1 and eye 1 active,
            // the first pass is skipped and the draw happens here, after the switch to eye 0.
            SwitchEye(device);
            if ((device.eyeMask & (1u << m_ActiveEye)) != 0)
                m_Impl->DrawBuffersStereo(drawArgs, false);
            return;
        }
        default:
            m_Impl->DrawBuffersStereo(drawArgs, false);
            return;
    }
}

void SinglePassStereoSupport::DrawForOwningDevice(const StereoDrawArgs* drawArgs)
{
    // Without a device there is no stereo mode to ask for, so the draw is passed on once, without
    // instancing.
    if (m_Device == nullptr)
    {
        m_Impl->DrawBuffersStereo(drawArgs, false);
        return;
    }
    const StereoDeviceView view = MakeStereoDeviceView(*m_Device);
    if (view.stereoMode != 0)
        m_Impl->ApplyStereoConstantBuffers(m_ActiveEye, false);
    Draw(drawArgs, view);
}

void SinglePassStereoSupport::SaveBlock1()
{
    // There is room for one copy: a second save before a restore replaces the first.
    m_SavedBlock1 = m_Block1;
    m_Block1Saved = true;
}

void SinglePassStereoSupport::RestoreBlock1()
{
    if (!m_Block1Saved)
        return;
    m_Block1 = m_SavedBlock1;
    // The whole block is uploaded, so matrices, camera positions and scale-offsets changed since
    // the save all go back together.
    m_Impl->UpdateStereoConstantBuffer(1, &m_Block1);
    m_Block1Saved = false;
}

void SinglePassStereoSupport::SetCameraPosition(int eye, const Vector4f& position)
{
    const int eyeSlot = SlotOf(eye);
    StereoGlobalsBlock& block = LiveBlock(eye);
    block.cameraPosition[eyeSlot] = position;
    m_Impl->UpdateStereoVector(BufferOf(eye), kStereoCameraPositionOffset + 16 * uint32_t(eyeSlot),
                               &block.cameraPosition[eyeSlot]);
}

void SinglePassStereoSupport::SetScaleOffsets(const Vector4f offsets[2])
{
    for (uint32_t eye = 0; eye < 2; ++eye)
    {
        // Only the per-eye block changes; block 0 keeps the scale-offset of (1, 1, 0, 0) from
        // Initialize.
        m_Block1.scaleOffset[eye] = offsets[eye];
        m_Impl->UpdateStereoVector(1, kStereoScaleOffsetOffset + 16 * eye, &m_Block1.scaleOffset[eye]);
    }
}

void SinglePassStereoSupport::SetStereoMode(int mode, int currentMode, const RectInt& deviceViewport)
{
    // Handles only entering mode 1 and going from 1 to 0; other changes leave viewport and active
    // eye as they are. The mode itself is not stored here, and the draws take it from the
    // StereoDeviceView.
    if (mode == 0 && currentMode == 1)
    {
        m_Impl->SetStereoViewportPlatform(deviceViewport);
        m_ActiveEye = kStereoBothEyes;
    }
    else if (mode == 1)
    {
        m_Impl->SetStereoViewportPlatform(m_Viewports[0]);
        m_ActiveEye = 0;
    }
}
