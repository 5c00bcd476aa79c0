#pragma once
// Single-pass stereo: the per-eye matrices, viewports and scissor rectangles that single-pass
// shaders read from constant buffers, kept by one record per device, and the draws a stereo mode
// turns one draw into. The record does no device work itself; it talks to an
// ISinglePassStereoImpl that a device installs (the OpenGL ES and Metal devices have their own).
// Until one is installed it uses the static DefaultGfxDeviceImpl, whose operations do nothing, so a
// device without stereo support can call everything safely.
//
// The two 1088-byte blocks ("DurezStereoGlobals" for both eyes as one, "DurezStereoGlobals_
// LeftRight" per eye) hold eight matrix slots of two eyes each (projection, view, inverse view,
// view-projection, then matrix types 16, 17, 4 and 5), the camera position and the scale-offset of
// each eye. Eye 2 means block 0 (eye slot 0); eyes 0 and 1 block 1.
//
// Threads: the owning device's thread.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

class GfxDevice;

class ISinglePassStereoImpl
{
public:
    ISinglePassStereoImpl() = default;
    virtual ~ISinglePassStereoImpl() = default;

    virtual void SetStereoViewportPlatform(const RectInt& rect) = 0;
    virtual void EnableStereoScissor() = 0;
    virtual void SetStereoScissorRect(const RectInt& rect) = 0;
    virtual void ApplyStereoConstantBuffers(int eye, bool flag) = 0;
    virtual void CreateStereoConstantBuffer(int index, int32_t nameID, uint32_t size, const void* data) = 0;
    virtual void UpdateStereoConstantBuffer(int index, const void* data) = 0;
    virtual void UpdateStereoMatrix(int index, uint32_t offset, const void* data) = 0;
    virtual void UpdateStereoVector(int index, uint32_t offset, const void* data) = 0;
    virtual void DrawBuffersStereo(const void* drawArgs, bool instancing) = 0;

    bool usesInstancing = false;
};

// Does nothing at all.
class DefaultGfxDeviceImpl final : public ISinglePassStereoImpl
{
public:
    void SetStereoViewportPlatform(const RectInt&) override {}
    void EnableStereoScissor() override {}
    void SetStereoScissorRect(const RectInt&) override {}
    void ApplyStereoConstantBuffers(int, bool) override {}
    void CreateStereoConstantBuffer(int, int32_t, uint32_t, const void*) override {}
    void UpdateStereoConstantBuffer(int, const void*) override {}
    void UpdateStereoMatrix(int, uint32_t, const void*) override {}
    void UpdateStereoVector(int, uint32_t, const void*) override {}
    void DrawBuffersStereo(const void*, bool) override {}
};
ISinglePassStereoImpl& GetDefaultGfxDeviceStereoImpl();

// The matrix types the stereo setters take.
enum StereoMatrixType : int
{
    kStereoMatrixTypeProjection = 0,
    kStereoMatrixTypeView = 1,
    kStereoMatrixTypeInverseView = 2,
    kStereoMatrixTypeViewProjection = 3,
    kStereoMatrixType4 = 4,
    kStereoMatrixTypeCameraToWorld = 5,
    kStereoMatrixType16 = 16,
    kStereoMatrixType17 = 17,
};

struct StereoGlobalsBlock
{
    Matrix4x4f matrices[16]; // slot s, eye e at 2s + e (byte offset 128 s + 64 e)
    Vector4f cameraPosition[2];
    Vector4f scaleOffset[2];
};
static_assert(sizeof(StereoGlobalsBlock) == 1088);

inline constexpr uint32_t kStereoCameraPositionOffset = 1024;
inline constexpr uint32_t kStereoScaleOffsetOffset = 1056;
inline constexpr int kStereoBothEyes = 2;

// What the record needs to know of its device at a call.
struct StereoDeviceView
{
    int stereoMode = 0;   // 0 off, 1 multi-pass of one draw, 2 instanced, 3 multiview
    uint32_t eyeMask = 3; // bit 0 left, bit 1 right
    bool scissorEnabled = false;
    bool drawsBothEyesAtOnce = false; // the rendering extension for both eyes in one draw
};

// One draw of a device as its stereo implementation receives it (Draw's drawArgs).
struct StereoDrawArgs
{
    GfxBuffer* indexBuffer = nullptr;
    const VertexStreamSource* streams = nullptr;
    int streamCount = 0;
    const DrawBuffersRange* ranges = nullptr;
    int rangeCount = 0;
    VertexDeclaration* declaration = nullptr;
};

// The device's stereo mode and scissor for a call (both eyes in the mask).
StereoDeviceView MakeStereoDeviceView(GfxDevice& device);

class SinglePassStereoSupport
{
public:
    SinglePassStereoSupport();

    // Installs impl (null keeps the one there), fills the scale-offsets and registers the buffers.
    // `device` (null keeps the one there) is the owning device, whose projection conversion makes
    // the device-adjusted projections.
    void Initialize(ISinglePassStereoImpl* impl, GfxDevice* device);
    ISinglePassStereoImpl& GetImpl() const { return *m_Impl; }
    // The device the projections are converted for (set by the device when it is made).
    void SetOwningDevice(GfxDevice* device) { m_Device = device; }
    GfxDevice* GetOwningDevice() const { return m_Device; }
    // The projection as the owning device's shaders need it: the device's projection conversion
    // with the graphics caps' clip-space flag and the device's flip flag (unchanged without a device).
    Matrix4x4f AdjustedProjection(const Matrix4x4f& projection) const;

    // The live blocks (uploaded as they change); unsupported types log, change nothing and answer
    // false.
    bool SetStereoMatrix(int eye, int type, const Matrix4x4f& matrix);
    // The unadjusted area the device's matrix state writes; after it, eye 2 with the matrices-
    // changed flag makes the matrix the view of both eyes.
    void SetStereoMatrixUnadjusted(int eye, int type, const Matrix4x4f& matrix);
    // From the unadjusted area; identity (logged) for unsupported types.
    Matrix4x4f GetStereoMatrix(int eye, int type) const;

    void SetEyeViewport(int eye, const RectInt& rect, bool doNotApply, const StereoDeviceView& device);
    const RectInt& GetEyeViewport(int eye) const { return m_Viewports[eye == 1 ? 1 : 0]; }
    void SetScissorRects(const RectInt& left, const RectInt& right);
    void SwitchEye(const StereoDeviceView& device);
    // Rendering one eye only (stereo modes 2 and 3 with one eye in the device's mask): the other
    // eye's projection and view-projection in the per-eye buffer read as zero, so its instances
    // draw nothing; the right eye alone takes eye 1's viewport and scissor. End puts back what the
    // per-eye block holds and eye 0's viewport and scissor. Either does nothing with both or no
    // eyes in the mask.
    void BeginSingleEyeRendering(const StereoDeviceView& device);
    void EndSingleEyeRendering(const StereoDeviceView& device);
    void Draw(const void* drawArgs, const StereoDeviceView& device);
    // A draw of the owning device (a StereoDrawArgs its implementation reads): with a stereo mode
    // on, the active eye's constants are applied first, then Draw by the device's mode.
    void DrawForOwningDevice(const StereoDrawArgs* drawArgs);

    void SaveBlock1();
    void RestoreBlock1();
    // Projection times view of the eye, in the unadjusted area and the live block (uploaded).
    void UpdateViewProjection(int eye) { RecomputeViewProjection(eye, false); }
    // An eye's camera position and both eyes' scale-offsets of the per-eye block, uploaded.
    void SetCameraPosition(int eye, const Vector4f& position);
    void SetScaleOffsets(const Vector4f offsets[2]);
    // The stereo mode changes from the device's current one: leaving mode 1 hands the implementation
    // the device's viewport and makes both eyes active; entering it, eye 0's viewport and eye 0.
    void SetStereoMode(int mode, int currentMode, const RectInt& deviceViewport);

    bool GetMatricesChanged() const { return m_MatricesChanged; }
    void SetMatricesChanged(bool changed) { m_MatricesChanged = changed; }
    int GetActiveEye() const { return m_ActiveEye; }
    void SetActiveEye(int eye) { m_ActiveEye = eye; }
    const StereoGlobalsBlock& GetBlock(int index) const { return index == 0 ? m_Block0 : m_Block1; }

private:
    void RecomputeViewProjection(int eye, bool unadjustedOnly);
    StereoGlobalsBlock& LiveBlock(int eye) { return eye == kStereoBothEyes ? m_Block0 : m_Block1; }
    static int BufferOf(int eye) { return eye == kStereoBothEyes ? 0 : 1; }
    static int SlotOf(int eye) { return eye == 1 ? 1 : 0; }
    void StoreLive(int eye, int slot, const Matrix4x4f& matrix);
    // The per-eye buffer's projection and view-projection slots of `eye`: zeroed or from block 1.
    void WriteEyeProjectionSlots(int eye, bool zero);

    StereoGlobalsBlock m_Block0;
    StereoGlobalsBlock m_Block1;
    StereoGlobalsBlock m_SavedBlock1;
    RectInt m_Viewports[2];
    RectInt m_Scissors[2];
    Matrix4x4f m_Unadjusted[16];
    Matrix4x4f m_ProjectionPassedIn[2];
    Vector4f m_EyeIndices[2];
    int m_ActiveEye = kStereoBothEyes;
    ISinglePassStereoImpl* m_Impl;
    GfxDevice* m_Device = nullptr;
    bool m_MatricesChanged = false;
    bool m_Block1Saved = false;
    bool m_DrawWithInstancing = true;
    uint32_t m_SingleEyeMask = 0; // the eye Begin rendered alone (bit 0 left, bit 1 right), else 0
};
