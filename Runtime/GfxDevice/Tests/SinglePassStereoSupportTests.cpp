/*
 * Checks how stereo state turns into calls on a platform implementation. A recorder stands behind
 * the ISinglePassStereoImpl interface; a test sets matrices, viewports or scissors and compares
 * the recorded text with the exact expected order. The state has two sides: live blocks, whose
 * changed slots are uploaded, and an unadjusted area that returns matrices as they were passed in.
 * Some tests drive SinglePassStereoSupport directly, others go through a GfxDeviceNull that owns
 * one. Recorded calls are cleared between setup and the step under test, because registrations and
 * viewport changes are recorded too.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/SinglePassStereoSupport.h"
#include "Tests/LogCapture.h"

namespace
{
// Records every call as text.
class RecordingStereoImpl : public ISinglePassStereoImpl
{
public:
    // Only the x of a rectangle goes into the text, so tests tell the eyes apart by giving their
    // rectangles different x values: {20, 0, 5, 5} becomes "viewport 20".
    void SetStereoViewportPlatform(const RectInt& rect) override
    {
        Add("viewport " + std::to_string(rect.x));
    }
    void EnableStereoScissor() override { Add("begin scissor"); }
    void SetStereoScissorRect(const RectInt& rect) override { Add("scissor " + std::to_string(rect.x)); }
    void ApplyStereoConstantBuffers(int eye, bool) override { Add("eye " + std::to_string(eye)); }
    void CreateStereoConstantBuffer(int index, int32_t, uint32_t size, const void*) override
    {
        Add("register " + std::to_string(index) + " " + std::to_string(size));
    }
    void UpdateStereoConstantBuffer(int index, const void*) override
    {
        Add("upload " + std::to_string(index));
    }
    void UpdateStereoMatrix(int index, uint32_t offset, const void* data) override
    {
        // The index names the buffer and the offset is a byte position in it. A 4x4 float matrix
        // takes 64 bytes, so slot n of a block's matrices lies at n * 64: "matrix 1@192" is slot 3
        // of block 1.
        Add("matrix " + std::to_string(index) + "@" + std::to_string(offset));
        // The contents are copied because data points at memory of the caller, which may change or
        // go away after the call.
        Matrix4x4f written;
        std::memcpy(written.m_Data, data, sizeof(written.m_Data));
        matrices.push_back(written);
    }
    void UpdateStereoVector(int index, uint32_t offset, const void*) override
    {
        Add("vector " + std::to_string(index) + "@" + std::to_string(offset));
    }
    void DrawBuffersStereo(const void*, bool instancing) override
    {
        Add(instancing ? "draw instanced" : "draw");
    }
    void Add(std::string call) { calls.push_back(std::move(call)); }
    std::vector<std::string> calls;
    std::vector<Matrix4x4f> matrices; // the data of each UpdateStereoMatrix, in order
};

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    Matrix4x4SetTranslate(m, Vector3f(x, y, z));
    return m;
}

// A device whose projection conversion doubles x (so the adjusted projection is told apart).
class DoublingDevice : public GfxDeviceNull
{
public:
    // Element 0 is the x scale. An identity projection that went through here has 2 there, one
    // that did not still has 1, and one converted twice would have 4.
    void CalculateDeviceProjectionMatrix(Matrix4x4f& matrix, bool, bool) override
    {
        matrix.m_Data[0] *= 2.0f;
    }
};

class SinglePassStereo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The registry is global and has to exist before Initialize, whose setup works with
        // property names such as the eye index ones checked in PerEyeIndicesAreLinkedOnTheDevice.
        if (!IsPropertyNameRegistryCreated())
        {
            ASSERT_TRUE(CreatePropertyNameRegistry());
        }
        stereo.Initialize(&impl, &device);
        // Initialize has already recorded its buffer registrations; dropping them lets a test
        // compare its calls from an empty list.
        impl.calls.clear();
    }
    void TearDown() override { DestroyPropertyNameRegistry(); }
    // stereo is handed pointers to impl and device, so it is declared after both: members are
    // destroyed in reverse order, and the two outlive it.
    RecordingStereoImpl impl;
    DoublingDevice device;
    SinglePassStereoSupport stereo;
};

TEST_F(SinglePassStereo, InitializeRegistersTheBlocksAndScaleOffsets)
{
    RecordingStereoImpl fresh;
    fresh.usesInstancing = true;
    SinglePassStereoSupport other;
    other.Initialize(&fresh, nullptr);
    // 1088 bytes are 16 matrices of 64 bytes and 4 vectors of 16. The vectors start at 1024: two
    // camera positions (1024, 1040), then two scale offsets (1056, 1072).
    EXPECT_EQ(fresh.calls, (std::vector<std::string>{"register 0 1088", "register 1 1088", "register 2 32",
                                                     "register 3 32"}));
    // A scale offset holds the scale in x and y and the offset in z and w. Here x becomes 0.5 * x
    // + 0.5, so 0..1 lands on 0.5..1, the right half of a shared target. Block 0 keeps the full
    // range.
    EXPECT_EQ(other.GetBlock(1).scaleOffset[1], Vector4f(0.5f, 1, 0.5f, 0));
    EXPECT_EQ(other.GetBlock(0).scaleOffset[0], Vector4f(1, 1, 0, 0));
    EXPECT_EQ(other.GetActiveEye(), kStereoBothEyes);
    EXPECT_EQ(other.GetOwningDevice(), nullptr);
}

// The live projection is the device's own conversion of the one passed in: kept on a device with
// the OpenGL clip-space convention (depth -w..w), depth moved to 0..w on one without it, and y
// flipped there too while the device inverts its projection. The getter answers what was passed.
TEST_F(SinglePassStereo, TheLiveProjectionIsConvertedForTheDevice)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // The caps are global and the cases change two of their flags, so a copy is put back at the
    // end. A failed EXPECT does not leave the test, which means the restore still runs after one.
    const GraphicsCaps saved = caps;
    Matrix4x4f projection;
    Matrix4x4fSetIdentity(projection);
    projection.m_Data[5] = 3.0f;   // y scale
    projection.m_Data[10] = -2.0f; // z from z
    projection.m_Data[14] = -4.0f; // z from w
    projection.m_Data[11] = -1.0f; // w from z
    projection.m_Data[15] = 0.0f;
    const struct
    {
        const char* name;
        bool openGLConvention;
        bool invert;
        float y, zz, zw, wz;
    } cases[] = {
        {"GLESLike", true, false, 3.0f, -2.0f, -4.0f, -1.0f},
        {"GLESLikeInverted", true, true, 3.0f, -2.0f, -4.0f, -1.0f}, // the convention keeps y
        {"MetalLike", false, false, 3.0f, -1.5f, -2.0f, -1.0f},      // z = 0.5 z + 0.5 w
        {"MetalLikeInverted", false, true, -3.0f, -1.5f, -2.0f, -1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        caps.usesOpenGLDepthConvention = c.openGLConvention;
        caps.usesReverseZ = false;
        GfxDeviceNull owner;
        owner.SetInvertProjectionMatrix(c.invert);
        owner.SetStereoMatrix(1, kStereoMatrixTypeProjection, projection);
        const Matrix4x4f& live = owner.GetStereoSupport().GetBlock(1).matrices[1]; // eye 1's projection
        // For the MetalLike row, z from z is 0.5 * -2 + 0.5 * -1 = -1.5 and z from w is 0.5 * -4 +
        // 0.5 * 0 = -2. The w row stays as it was, and inversion turns the y scale 3 into -3.
        EXPECT_FLOAT_EQ(live.m_Data[5], c.y);
        EXPECT_FLOAT_EQ(live.m_Data[10], c.zz);
        EXPECT_FLOAT_EQ(live.m_Data[14], c.zw);
        EXPECT_FLOAT_EQ(live.m_Data[11], c.wz);
        EXPECT_FLOAT_EQ(live.m_Data[0], 1.0f);
        Matrix4x4f got;
        owner.GetStereoMatrix(1, kStereoMatrixTypeProjection, &got);
        EXPECT_EQ(std::memcmp(got.m_Data, projection.m_Data, sizeof(got.m_Data)), 0);
        // The view-projection of the live block is made from the converted projection.
        owner.SetStereoMatrix(1, kStereoMatrixTypeView, Translation(0, 0, 1));
        // Slots 6 and 7 hold the view-projections of eyes 0 and 1. The view moves z by 1, so
        // element 14 is zw + 1 * zz: -4 - 2 = -6 with the OpenGL convention, -2 - 1.5 = -3.5
        // without it. The projection must be set before the view for this product to contain it.
        const Matrix4x4f& viewProjection = owner.GetStereoSupport().GetBlock(1).matrices[7];
        EXPECT_FLOAT_EQ(viewProjection.m_Data[14], c.zw + c.zz);
    }
    caps = saved;
}

TEST_F(SinglePassStereo, TheViewOfEyeOneUpdatesItsThreeSlots)
{
    // Slots come in pairs, eye 0 then eye 1. Eye 1's view is slot 3 (192), and setting it also
    // refreshes what derives from it: the inverse in slot 5 (320) and the view-projection in slot
    // 7 (448).
    stereo.SetStereoMatrix(1, kStereoMatrixTypeView, Translation(1, 2, 3));
    EXPECT_EQ(impl.calls, (std::vector<std::string>{"matrix 1@192", "matrix 1@320", "matrix 1@448"}));
    const StereoGlobalsBlock& block = stereo.GetBlock(1);
    EXPECT_FLOAT_EQ(block.matrices[3].m_Data[12], 1.0f);  // view, eye 1
    EXPECT_FLOAT_EQ(block.matrices[5].m_Data[13], -2.0f); // its inverse
    EXPECT_FLOAT_EQ(block.matrices[2].m_Data[12], 0.0f);  // eye 0 untouched

    impl.calls.clear();
    // For both eyes, camera-to-world goes to block 0 instead: slot 14 (14 * 64 = 896), with its
    // translation written as the camera position at 1024. A projection uploads only its own slot
    // and, unlike a view, no view-projection after it. Type 16 for eye 1 is slot 9 (576).
    stereo.SetStereoMatrix(kStereoBothEyes, kStereoMatrixTypeCameraToWorld, Translation(4, 5, 6));
    stereo.SetStereoMatrix(0, kStereoMatrixTypeProjection, Translation(0, 0, 0));
    stereo.SetStereoMatrix(1, kStereoMatrixType16, Translation(0, 0, 0));
    EXPECT_EQ(impl.calls,
              (std::vector<std::string>{"matrix 0@896", "vector 0@1024", "matrix 1@0", "matrix 1@576"}));
    EXPECT_EQ(stereo.GetBlock(0).cameraPosition[0], Vector4f(4, 5, 6, 1));
    EXPECT_FLOAT_EQ(stereo.GetBlock(1).matrices[0].m_Data[0], 2.0f); // the device-adjusted projection
}

TEST_F(SinglePassStereo, UnsupportedTypesAreLoggedAndChangeNothing)
{
    LogCapture log;
    stereo.SetStereoMatrix(0, kStereoMatrixTypeInverseView, Translation(1, 0, 0));
    stereo.SetStereoMatrixUnadjusted(0, 7, Translation(1, 0, 0));
    // A refused type still gives a usable result: the getter answers the identity, with 1 in
    // element 0 and no translation. The three refusals have different messages, so each is counted
    // by itself.
    const Matrix4x4f got = stereo.GetStereoMatrix(0, kStereoMatrixTypeInverseView);
    EXPECT_EQ(log.Count("Invalid param to SetStereoMatrix()"), 1u);
    EXPECT_EQ(log.Count("Trying to set an unsupported stereo matrix."), 1u);
    EXPECT_EQ(log.Count("Trying to get an unsupported stereo matrix."), 1u);
    EXPECT_TRUE(impl.calls.empty());
    EXPECT_FLOAT_EQ(got.m_Data[12], 0.0f);
    EXPECT_FLOAT_EQ(got.m_Data[0], 1.0f);
}

TEST_F(SinglePassStereo, TheUnadjustedAreaKeepsWhatWasPassedIn)
{
    stereo.SetStereoMatrixUnadjusted(1, kStereoMatrixTypeProjection, Translation(0, 0, 0));
    stereo.SetStereoMatrixUnadjusted(1, kStereoMatrixTypeView, Translation(0, 7, 0));
    EXPECT_FLOAT_EQ(stereo.GetStereoMatrix(1, kStereoMatrixTypeProjection).m_Data[0], 1.0f); // as given
    // The view-projection is worked out from the two stored matrices: an identity projection times
    // a move of 7 in y leaves 7 in element 13.
    EXPECT_FLOAT_EQ(stereo.GetStereoMatrix(1, kStereoMatrixTypeViewProjection).m_Data[13], 7.0f);
    EXPECT_TRUE(impl.calls.empty()); // nothing uploaded

    // Both eyes with the changed flag: the matrix becomes the view of each eye, uploaded.
    stereo.SetMatricesChanged(true);
    stereo.SetStereoMatrixUnadjusted(kStereoBothEyes, kStereoMatrixType4, Translation(0, 0, 9));
    EXPECT_FLOAT_EQ(stereo.GetStereoMatrix(0, kStereoMatrixTypeView).m_Data[14], 9.0f);
    EXPECT_FLOAT_EQ(stereo.GetStereoMatrix(1, kStereoMatrixTypeView).m_Data[14], 9.0f);
    // The uploads are slots 6 and 7 (6 * 64 and 7 * 64), the view-projections of the two eyes.
    EXPECT_EQ(impl.calls, (std::vector<std::string>{"matrix 1@384", "matrix 1@448"}));
}

TEST_F(SinglePassStereo, DrawsByStereoMode)
{
    // With the third argument true a rectangle is only stored; Draw takes it up later, when it
    // moves to that eye.
    stereo.SetEyeViewport(0, {10, 0, 5, 5}, true, {});
    stereo.SetEyeViewport(1, {20, 0, 5, 5}, true, {});
    // The device view lists the mode, the eye mask (bit 0 left, bit 1 right, so 3 is both), the
    // scissor flag, and a flag that lets mode 1 cover both eyes with one draw.
    const struct
    {
        const char* name;
        StereoDeviceView device;
        std::vector<std::string> calls;
    } cases[] = {
        {"Off", {0, 3, false, false}, {"draw"}},
        {"Instanced", {2, 3, false, false}, {"draw instanced"}},
        {"BothEyesInOne", {1, 3, false, true}, {"draw"}},
        {"EyeByEye", {1, 3, true, false}, {"draw", "viewport 20", "scissor 0", "eye 1", "draw"}},
        {"RightEyeOnly", {1, 2, false, false}, {"viewport 20", "eye 1", "draw"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        impl.calls.clear();
        // Drawing in mode 1 can move to the other eye, so each case starts again from eye 0; this
        // call records nothing. EyeByEye draws eye 0 with the state already in place, then sends
        // eye 1's viewport, scissor and constants before the second draw. RightEyeOnly moves to
        // eye 1 before its single draw and sends no scissor, as its flag is off.
        stereo.SetActiveEye(0);
        stereo.Draw(nullptr, c.device);
        EXPECT_EQ(impl.calls, c.calls);
    }
}

TEST_F(SinglePassStereo, ViewportsApplyOnlyForTheActiveEyeInModeOne)
{
    stereo.SetActiveEye(1);
    // A viewport reaches the platform only when its eye is the active one, the mode is 1 and the
    // third argument is false. The four calls fail on the eye, pass, fail on the argument and fail
    // on the mode, so only x = 2 is sent. The rectangle is stored regardless, which is why the
    // getter answers 4.
    stereo.SetEyeViewport(0, {1, 0, 1, 1}, false, {1, 3, false, false});
    stereo.SetEyeViewport(1, {2, 0, 1, 1}, false, {1, 3, false, false});
    stereo.SetEyeViewport(1, {3, 0, 1, 1}, true, {1, 3, false, false});
    stereo.SetEyeViewport(1, {4, 0, 1, 1}, false, {0, 3, false, false});
    EXPECT_EQ(impl.calls, std::vector<std::string>{"viewport 2"});
    EXPECT_EQ(stereo.GetEyeViewport(1).x, 4);
    impl.calls.clear();
    // Both rectangles are handed over at once, but only the active eye's is sent, after the
    // scissor is switched on.
    stereo.SetScissorRects({5, 0, 1, 1}, {6, 0, 1, 1});
    EXPECT_EQ(impl.calls, (std::vector<std::string>{"begin scissor", "scissor 6"}));
    // Saving copies block 1 and restoring brings the copy back, then uploads the block in one call
    // instead of slot by slot. Type 17 for eye 0 lands in slot 10, so its x translation of 1 is
    // gone after the restore.
    stereo.SaveBlock1();
    stereo.SetStereoMatrix(0, kStereoMatrixType17, Translation(1, 1, 1));
    stereo.RestoreBlock1();
    EXPECT_FLOAT_EQ(stereo.GetBlock(1).matrices[10].m_Data[12], 0.0f);
    EXPECT_EQ(impl.calls.back(), "upload 1");
}

TEST(SinglePassStereoDefault, EveryOperationIsAcceptedAndDoesNothing)
{
    // This test does not use the fixture, so it creates and destroys the registry itself.
    ASSERT_TRUE(CreatePropertyNameRegistry());
    SinglePassStereoSupport stereo;
    // The default implementation is in place before Initialize, and a null one leaves it there, so
    // GetImpl can return a reference at any of these points.
    EXPECT_EQ(&stereo.GetImpl(), &GetDefaultGfxDeviceStereoImpl());
    stereo.Initialize(nullptr, nullptr);
    EXPECT_EQ(&stereo.GetImpl(), &GetDefaultGfxDeviceStereoImpl());
    const StereoDeviceView device{1, 3, true, false};
    stereo.SetStereoMatrix(1, kStereoMatrixTypeView, Translation(1, 0, 0));
    stereo.SetEyeViewport(0, {1, 2, 3, 4}, false, device);
    stereo.SetScissorRects({}, {});
    stereo.SwitchEye(device);
    stereo.Draw(nullptr, device);
    stereo.SaveBlock1();
    stereo.RestoreBlock1();
    // The implementation does nothing, but the record still keeps the state it was given.
    EXPECT_EQ(stereo.GetEyeViewport(0).width, 3);
    DestroyPropertyNameRegistry();
}
// The device keeps its stereo state in the record: its stereo operations reach the implementation it
// installed, its view and projection reach the unadjusted area while a stereo mode is on, and a
// device that installs nothing still takes every call.
TEST_F(SinglePassStereo, TheDevicesStereoOperationsGoThroughItsRecord)
{
    // Nothing is installed on this device, yet the view set on it can be read back.
    GfxDeviceNull bare;
    bare.SetStereoMatrix(1, kStereoMatrixTypeView, Translation(1, 0, 0));
    Matrix4x4f got;
    bare.GetStereoMatrix(1, kStereoMatrixTypeView, &got);
    EXPECT_EQ(got.GetPosition(), Vector3f(1, 0, 0));

    GfxDeviceNull device;
    RecordingStereoImpl installed;
    device.InstallSinglePassStereoImpl(&installed);
    EXPECT_EQ(&device.GetStereoSupport().GetImpl(), &installed);
    installed.calls.clear();
    // Eye 0's view fills slots 2, 4 and 6: view, inverse and view-projection, each one slot before
    // eye 1's.
    device.SetStereoMatrix(0, kStereoMatrixTypeView, Translation(0, 2, 0));
    EXPECT_EQ(installed.calls, (std::vector<std::string>{"matrix 1@128", "matrix 1@256", "matrix 1@384"}));
    device.GetStereoMatrix(0, kStereoMatrixTypeView, &got);
    EXPECT_EQ(got.GetPosition(), Vector3f(0, 2, 0));
    {
        LogCapture log;
        device.SetStereoMatrix(0, kStereoMatrixTypeViewProjection, Translation(0, 0, 0));
        EXPECT_EQ(log.Count("Invalid param to SetStereoMatrix()"), 1u);
        EXPECT_EQ(log.Count("unsupported stereo matrix"), 0u); // refused once, not twice
    }
    installed.calls.clear();
    const Vector4f offsets[2] = {Vector4f(0.5f, 1, 0, 0), Vector4f(0.5f, 1, 0.5f, 0)};
    device.SetStereoScaleOffsets(offsets);
    device.SetStereoWorldSpaceCameraPos(1, Vector4f(3, 4, 5, 1));
    // Saving records no call. Of the calls before it, the scale offsets go to 1056 and 1072 and
    // eye 1's camera position to 1024 + 16 = 1040. The position was set before the save, so it
    // survives the restore.
    device.SaveStereoMatrices();
    device.RestoreStereoMatrices();
    EXPECT_EQ(installed.calls,
              (std::vector<std::string>{"vector 1@1056", "vector 1@1072", "vector 1@1040", "upload 1"}));
    EXPECT_EQ(device.GetStereoSupport().GetBlock(1).cameraPosition[1], Vector4f(3, 4, 5, 1));

    // Entering mode 1 hands over eye 0's viewport and makes eye 0 active; the device's view is then
    // both eyes' view in the unadjusted area.
    installed.calls.clear();
    device.SetSinglePassStereo(1);
    EXPECT_EQ(device.GetStereoSupport().GetActiveEye(), 0);
    EXPECT_EQ(installed.calls, (std::vector<std::string>{"viewport 0"}));
    device.SetViewMatrix(Translation(0, 0, 9));
    device.GetStereoMatrix(1, kStereoMatrixTypeView, &got);
    EXPECT_EQ(got.GetPosition(), Vector3f(0, 0, 9));
    device.SetSinglePassStereo(0);
    EXPECT_EQ(device.GetStereoSupport().GetActiveEye(), kStereoBothEyes);
}
// A device's draw goes through its record: with a stereo mode on, the active eye's constants are
// applied first, then the mode's draws; without one, one plain draw.
TEST_F(SinglePassStereo, TheOwningDevicesDrawAppliesTheActiveEyeFirst)
{
    GfxDeviceNull owner;
    RecordingStereoImpl installed;
    owner.InstallSinglePassStereoImpl(&installed);
    const struct
    {
        const char* name;
        int mode;
        std::vector<std::string> calls;
    } cases[] = {
        {"Off", 0, {"draw"}},
        {"Instanced", 2, {"eye 2", "draw instanced"}},
        {"EyeByEye", 1, {"eye 0", "draw", "viewport 0", "eye 1", "draw"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        owner.SetSinglePassStereo(c.mode);
        // Entering a mode can itself record a viewport, so the list is cleared after the mode is
        // set and not before.
        installed.calls.clear();
        owner.GetStereoSupport().DrawForOwningDevice(nullptr);
        EXPECT_EQ(installed.calls, c.calls);
        // Back to no stereo, so the next case enters its mode from the same state.
        owner.SetSinglePassStereo(0);
    }
}

// Without instancing the record registers one eye index and a buffer per eye, and asks its device to
// link the two to the shared one; with instancing there is nothing to link.
TEST_F(SinglePassStereo, PerEyeIndicesAreLinkedOnTheDevice)
{
    class LinkingDevice : public GfxDeviceNull
    {
    public:
        // The names arrive as ints, so a link is kept as a plain row of ints. Comparing the whole
        // list also proves that one install links exactly once.
        void SetStereoConstantBuffers(int left, int right, int target, int size) override
        {
            links.push_back({left, right, target, size});
        }
        std::vector<std::vector<int>> links;
    };
    for (bool instancing : {false, true})
    {
        SCOPED_TRACE(instancing);
        LinkingDevice owner;
        RecordingStereoImpl installed;
        // The flag has to be set before the install, since that is when the buffers are registered
        // and linked.
        installed.usesInstancing = instancing;
        owner.InstallSinglePassStereoImpl(&installed);
        if (instancing)
            EXPECT_TRUE(owner.links.empty());
        else
            EXPECT_EQ(owner.links, (std::vector<std::vector<int>>{
                                       {FastPropertyNameFromString("DurezEyeIndex_Left"),
                                        FastPropertyNameFromString("DurezEyeIndex_Right"),
                                        FastPropertyNameFromString("DurezStereoEyeIndex"), 16}}));
    }
}
} // namespace

TEST_F(SinglePassStereo, OneEyeAloneHidesTheOtherEyesProjectionsUntilTheEnd)
{
    // The translations are non-zero so that a restored projection differs from a zeroed one in
    // element 12.
    stereo.SetStereoMatrix(0, kStereoMatrixTypeProjection, Translation(1, 0, 0));
    stereo.SetStereoMatrix(1, kStereoMatrixTypeProjection, Translation(2, 0, 0));
    stereo.SetEyeViewport(0, RectInt{10, 0, 5, 5}, true, StereoDeviceView{});
    stereo.SetEyeViewport(1, RectInt{20, 0, 5, 5}, true, StereoDeviceView{});
    stereo.SetScissorRects(RectInt{30, 0, 5, 5}, RectInt{40, 0, 5, 5});
    const struct
    {
        int mode;
        uint32_t mask;
        bool scissor;
        std::vector<std::string> begin;
        std::vector<std::string> end;
    } cases[] = {
        // Left alone: eye 1's projection (64) and view-projection (448) read zero; no instancing.
        {2, 1u, true, {"matrix 1@64", "matrix 1@448", "eye 0"}, {"matrix 1@64", "matrix 1@448"}},
        // Right alone takes eye 1's viewport and scissor and gives eye 0's back.
        {3, 2u, true, {"matrix 1@0", "matrix 1@384", "viewport 20", "scissor 40", "eye 1"},
         {"matrix 1@0", "matrix 1@384", "viewport 10", "scissor 30"}},
        {2, 2u, false, {"matrix 1@0", "matrix 1@384", "viewport 20", "eye 1"},
         {"matrix 1@0", "matrix 1@384", "viewport 10"}},
        // Both eyes, no eye, or a mode without single-eye rendering: nothing.
        {2, 3u, true, {}, {}},
        {2, 0u, true, {}, {}},
        {1, 1u, true, {}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " mask " << c.mask);
        StereoDeviceView view;
        view.stereoMode = c.mode;
        view.eyeMask = c.mask;
        view.scissorEnabled = c.scissor;
        impl.calls.clear();
        impl.matrices.clear();
        // The zeros go only to the platform's buffer. Block 1 keeps the hidden eye's matrices in
        // memory, and EndSingleEyeRendering sends them again from there.
        stereo.BeginSingleEyeRendering(view);
        EXPECT_EQ(impl.calls, c.begin);
        for (const Matrix4x4f& written : impl.matrices)
            for (float value : written.m_Data)
                EXPECT_EQ(value, 0.0f);
        if (!c.begin.empty())
        {
            // Mode 2 draws one eye instanced only when that eye is the right one (mode 3 never).
            impl.calls.clear();
            stereo.Draw(nullptr, view);
            EXPECT_EQ(impl.calls.back(), c.mode == 2 && c.mask == 2u ? "draw instanced" : "draw");
        }
        impl.calls.clear();
        impl.matrices.clear();
        stereo.EndSingleEyeRendering(view);
        EXPECT_EQ(impl.calls, c.end);
        if (!c.end.empty())
        {
            // The hidden eye's projection comes back from the per-eye block.
            const int hidden = c.mask == 1u ? 1 : 0;
            // The projection is written first and the view-projection second, so index 0 below is
            // the projection. The size check stops the test before it reads a missing entry.
            ASSERT_EQ(impl.matrices.size(), 2u);
            EXPECT_EQ(std::memcmp(impl.matrices[0].m_Data, stereo.GetBlock(1).matrices[hidden].m_Data,
                                  sizeof(impl.matrices[0].m_Data)),
                      0);
            EXPECT_NE(impl.matrices[0].m_Data[12], 0.0f);
        }
        impl.calls.clear();
        // After the end the mask no longer decides how mode 2 draws: with mask 1 the draw was
        // plain in between and is instanced again here. Only the last call is compared, because
        // eye changes may be recorded before it.
        stereo.Draw(nullptr, view);
        EXPECT_EQ(impl.calls.back(), c.mode == 2 ? "draw instanced" : "draw");
    }
}
