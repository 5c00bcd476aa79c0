// Instancing: the capability flags per renderer, the draw-key mode bits, and layouts built from stage
// programs (members recorded once, built-ins, dropped types, run-time sizing and its limit, contiguous
// groups, ignored buffers, plain usages) and which property blocks can be instanced.
#include "Runtime/GfxDevice/RenderServices/InstancingLayout.h"

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GpuParameterLayout.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Tests/LogCapture.h"

namespace
{
// A null device that reports whatever renderer number it is given, so InitInstancingCapabilities
// can be run once per renderer without a real device behind it.
class RendererProbe final : public GfxDeviceNull
{
public:
    explicit RendererProbe(int renderer) : m_Renderer(renderer) {}
    GfxDeviceRenderer GetRenderer() const override { return GfxDeviceRenderer(m_Renderer); }

private:
    int m_Renderer;
};

// Each test starts with instancing supported and a 16,384-byte buffer limit, but without run-time
// array sizing; a test that needs the latter sets both flags itself. The capabilities are global
// state, so TearDown zeroes them to keep one test from deciding the next.
class InstancingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The registry is shared by the process. The fixture creates it only when absent and
        // remembers having done so, so that TearDown never destroys a registry that was there
        // before.
        if (!IsPropertyNameRegistryCreated())
        {
            ASSERT_TRUE(CreatePropertyNameRegistry());
            createdRegistry = true;
        }
        SetInstancingCapabilitiesForTests(kInstancingSupported, 16384);
    }
    void TearDown() override
    {
        SetInstancingCapabilitiesForTests(0, 0);
        if (createdRegistry)
            DestroyPropertyNameRegistry();
    }
    static int32_t Id(const char* name) { return FastPropertyNameFromString(name); }

    // The defaults describe a four-component row of type 0. The tests below also use type 1,
    // recorded as Int32, type 2, a bool that the layout drops, and type 3, recorded as Float16.
    static StructMember Member(const char* name, int offset, int type = 0, int rows = 1, int columns = 4)
    {
        StructMember m;
        m.nameId = Id(name);
        m.offset = offset;
        m.type = type;
        m.rowCount = uint8_t(rows);
        m.columnCount = uint8_t(columns);
        return m;
    }
    // The base offset is added to each member's own offset when the layout is built. A stride of 0
    // means the struct declares none, and the layout then derives one from the member's shape.
    static StructParameter Struct(const char* name, int arraySize, int stride,
                                  std::initializer_list<StructMember> members, int baseOffset = 0)
    {
        StructParameter s;
        s.nameId = Id(name);
        s.arraySize = arraySize;
        s.stride = stride;
        s.baseOffset = baseOffset;
        for (const StructMember& m : members)
            s.members.push_back(m);
        return s;
    }
    static ConstantBufferLayout Buffer(const char* name, int size,
                                       std::initializer_list<StructParameter> structs,
                                       int kind = kConstantBufferInstancing)
    {
        ConstantBufferLayout cb;
        cb.nameId = Id(name);
        cb.size = size;
        cb.kind = kind;
        for (const StructParameter& s : structs)
            cb.structs.push_back(s);
        return cb;
    }
    // Null programs are passed on and counted, because a stage without a program leaves a gap in
    // the list. The list has six slots, so a call may name at most six programs. The fixture's
    // layout is reused, so a second Build in one test also checks that nothing of the first result
    // survives.
    void Build(std::initializer_list<const GpuParameterLayout*> programs)
    {
        const GpuParameterLayout* list[6] = {};
        int n = 0;
        for (const GpuParameterLayout* p : programs)
            list[n++] = p;
        BuildInstancingLayout(layout, list, n);
    }

    bool createdRegistry = false;
    InstancingLayout layout;
};
} // namespace

TEST_F(InstancingTest, CapabilityFlagsByRenderer)
{
    struct Case
    {
        int renderer;
        uint32_t flags;
    };
    // Bit 0 is set in every row. Bit 2 appears only for renderers 11 and 17, the same two for
    // which the loop expects array sizes to be rounded.
    const Case cases[] = {{16, 0xB}, {11, 0x7}, {17, 0x7}, {8, 0x1},
                          {2, 0x3},  {21, 0xB}, {23, 0x3}, {4, 0x1}};
    // GetGraphicsCaps returns the global caps by reference and the test writes through it, so a
    // copy is taken here and put back at the end.
    GraphicsCaps saved = GetGraphicsCaps();
    GetGraphicsCaps().hasInstancing = true;
    GetGraphicsCaps().maxConstantBufferSize = 1u << 20;
    for (const Case& c : cases)
    {
        // The probe lives on the stack, so it is the current device only while the capabilities
        // are read. The checks after it is detached therefore see stored results and not a query
        // to the device.
        RendererProbe device(c.renderer);
        SetGfxDevice(&device);
        InitInstancingCapabilities();
        SetGfxDevice(nullptr);
        EXPECT_EQ(GetInstancingFlags(), c.flags) << c.renderer;
        // The caps offer 1,048,576 bytes, yet the limit stops at 65,536. The next block shows that
        // a smaller value, 16,384, is taken as it is.
        EXPECT_EQ(GetMaxInstancingBufferSize(), 65536u);
        EXPECT_EQ(IsInstancingArraySizeRounded(), c.renderer == 11 || c.renderer == 17) << c.renderer;
    }
    GetGraphicsCaps().maxConstantBufferSize = 16384;
    RendererProbe gles(11);
    SetGfxDevice(&gles);
    InitInstancingCapabilities();
    EXPECT_EQ(GetMaxInstancingBufferSize(), 16384u);
    // Renderer 11 got 0x7 in the table with a nonzero limit, so the drop to bit 0 alone comes from
    // the zero limit and not from the renderer.
    GetGraphicsCaps().maxConstantBufferSize = 0;
    InitInstancingCapabilities();
    EXPECT_EQ(GetInstancingFlags(), 0x1u); // supported, but nothing is sized at run time
    GetGraphicsCaps().hasInstancing = false;
    InitInstancingCapabilities();
    EXPECT_FALSE(IsInstancingSupported());
    SetGfxDevice(nullptr);
    GetGraphicsCaps() = saved;
}

TEST_F(InstancingTest, CapabilitiesFollowTheCapsCallback)
{
    GraphicsCaps saved = GetGraphicsCaps();
    GetGraphicsCaps().hasInstancing = true;
    GetGraphicsCaps().maxConstantBufferSize = 4096;
    // SetUp has already marked instancing as supported. Clearing that first means the checks below
    // can pass only if the callback did the work.
    SetInstancingCapabilitiesForTests(0, 0);
    RegisterInstancingCapabilitiesCallback();
    GlobalCallbacksGet()[kGlobalCallbackGraphicsCapsInitialized].InvokeAll();
    EXPECT_TRUE(IsInstancingSupported());
    EXPECT_EQ(GetMaxInstancingBufferSize(), 4096u);
    UnregisterInstancingCapabilitiesCallback();
    SetInstancingCapabilitiesForTests(0, 0);
    // The caps still say that instancing is available, so a callback left registered would switch
    // support back on and fail the next check.
    GlobalCallbacksGet()[kGlobalCallbackGraphicsCapsInitialized].InvokeAll();
    EXPECT_FALSE(IsInstancingSupported());
    GetGraphicsCaps() = saved;
}

// The mode sits in bits 25 and 26, and all other bits of the key start as ones so that losing one
// would show. Instanced sets bit 25 (0xF9 becomes 0xFB) and Procedural sets bit 26 (0xFD). Going
// from one to the other must clear the field first, since a plain OR would give 0xFF.
TEST(InstancingDrawKey, ModeBitsKeepTheRest)
{
    uint32_t key = 0xF9FFFFFFu;
    SetDrawInstancingMode(key, DrawInstancingMode::Instanced);
    EXPECT_EQ(key, 0xFBFFFFFFu);
    SetDrawInstancingMode(key, DrawInstancingMode::Procedural);
    EXPECT_EQ(key, 0xFDFFFFFFu);
    SetDrawInstancingMode(key, DrawInstancingMode::None);
    EXPECT_EQ(key, 0xF9FFFFFFu);
}

TEST_F(InstancingTest, SameBufferInTwoStagesRecordsEachMemberOnce)
{
    GpuParameterLayout vs, fs;
    // One instance takes 64 bytes, so 125 of them fill the 8,000 bytes exactly. The built-in is
    // declared with an Array suffix, and the layout records it under the name without it,
    // durez_SHAr.
    const ConstantBufferLayout cb = Buffer("DurezInstancing_Props", 8000,
                                           {Struct("PropsArray", 125, 64,
                                                   {Member("_Color", 0), Member("durez_SHArArray", 16),
                                                    Member("_Flag", 32, 2), Member("_Half", 48, 3, 1, 3)})});
    vs.constantBuffers.push_back(cb);
    fs.constantBuffers.push_back(cb);
    // The null in the middle must be skipped without ending the walk, and the second stage repeats
    // the whole buffer. Without merging, the three usable members would be recorded six times.
    Build({&vs, nullptr, &fs});
    ASSERT_EQ(layout.properties.size(), 3u); // the bool member is dropped
    EXPECT_EQ(layout.buffers.size(), 1u);
    EXPECT_EQ(layout.maxInstanceCount, 125u);
    EXPECT_TRUE(layout.IsInstanced());
    const InstancedProperty& color = layout.properties[0];
    EXPECT_EQ(color.nameId, Id("_Color"));
    EXPECT_EQ(color.builtinIndex, kNotBuiltinInstanced);
    EXPECT_EQ(color.Shape(), InstancedShape::Vector);
    EXPECT_EQ(color.stride, 64);
    const InstancedProperty& sh = layout.properties[1];
    EXPECT_EQ(sh.nameId, Id("durez_SHAr"));
    EXPECT_EQ(sh.builtinIndex, 3);
    // The mask has one bit per built-in, at the position given by its builtinIndex.
    EXPECT_EQ(layout.builtinMask, 1u << 3);
    const InstancedProperty& half = layout.properties[2];
    EXPECT_EQ(half.Kind(), InstancedDataKind::Float16);
    EXPECT_EQ(half.ElementSize(), 2u);
    EXPECT_EQ(half.componentCount, 3);
    EXPECT_EQ(half.offset, 48);
    const InstancedPropertyUsage* usage = FindPropertyUsage(layout, Id("_Color"));
    ASSERT_NE(usage, nullptr);
    EXPECT_EQ(usage->usage, InstancedUsage::Vector);
    EXPECT_EQ(FindPropertyUsage(layout, Id("durez_SHAr")), nullptr); // built-ins are not usages
    EXPECT_EQ(layout.propertyUsage.size(), 2u);                      // _Color and _Half, once each
}

TEST_F(InstancingTest, MembersSortByBufferAndOffsetWithStrideFromTheShape)
{
    GpuParameterLayout vs;
    // _M is declared before _S although it lies 16 bytes further in, so declaration order and
    // offset order differ and the sort has something to do. The stride of 0 makes each member fall
    // back to its own size: 4 bytes for the scalar, 16 x 4 = 64 for the matrix.
    vs.constantBuffers.push_back(
        Buffer("DurezInstancing_A", 4096,
               {Struct("A", 32, 0, {Member("_M", 16, 0, 4, 4), Member("_S", 0, 1, 1, 1)}, 0)}));
    vs.constantBuffers.push_back(
        Buffer("DurezInstancing_B", 4096, {Struct("B", 16, 16, {Member("_V", 0)}, 128)}));
    Build({&vs});
    ASSERT_EQ(layout.properties.size(), 3u);
    EXPECT_EQ(layout.properties[0].nameId, Id("_S"));
    EXPECT_EQ(layout.properties[0].Kind(), InstancedDataKind::Int32);
    EXPECT_EQ(layout.properties[0].Shape(), InstancedShape::Scalar);
    EXPECT_EQ(layout.properties[0].stride, 4); // element size x components when the struct gives none
    EXPECT_EQ(layout.properties[1].Shape(), InstancedShape::Matrix);
    EXPECT_EQ(layout.properties[1].componentCount, 16);
    EXPECT_EQ(layout.properties[1].stride, 64);
    EXPECT_EQ(layout.properties[2].bufferIndex, 1);
    // Buffer order comes before offset order. The offset of _V is the struct's base of 128 plus
    // the member's 0.
    EXPECT_EQ(layout.properties[2].offset, 128);
    EXPECT_EQ(layout.maxInstanceCount, 16u); // the smallest declared size
    // There is one entry per buffer, holding the index of its last property in the sorted list: _S
    // and _M are 0 and 1 in the first buffer, _V is 2 in the second.
    ASSERT_EQ(layout.lastPropertyIndex.size(), 2u);
    EXPECT_EQ(layout.lastPropertyIndex[0], 1);
    EXPECT_EQ(layout.lastPropertyIndex[1], 2);
}

TEST_F(InstancingTest, RunTimeSizingFromTheBufferLimit)
{
    // The fixture leaves run-time sizing off, so it is switched on here. Sizing then also depends
    // on the declaration: one struct in the buffer, with a declared array size of 2.
    SetInstancingCapabilitiesForTests(kInstancingSupported | kInstancingRuntimeArraySize, 16384);
    GpuParameterLayout vs;
    vs.constantBuffers.push_back(
        Buffer("DurezInstancing_Props", 128,
               {Struct("Props", 2, 80, {Member("_Color", 0), Member("_Size", 64, 0, 1, 1)})}));
    Build({&vs});
    EXPECT_TRUE(layout.runtimeArraySize);
    // Only the start of the last property has to repeat within the limit, so its offset of 64 is
    // taken off first: 16,320 / 80 = 204 instances. The last one puts _Size at 203 x 80 + 64 =
    // 16,304, still inside the 16,384 bytes.
    EXPECT_EQ(layout.maxInstanceCount, (16384u - 64u) / 80u);
    // A second struct in the buffer switches back to the declared size.
    GpuParameterLayout two;
    two.constantBuffers.push_back(
        Buffer("DurezInstancing_Two", 256,
               {Struct("P", 2, 16, {Member("_A", 0)}), Struct("Q", 2, 16, {Member("_B", 0)}, 32)}));
    Build({&two});
    EXPECT_FALSE(layout.runtimeArraySize);
    EXPECT_EQ(layout.maxInstanceCount, 2u);
    // So does a declared size other than 2.
    GpuParameterLayout eight;
    eight.constantBuffers.push_back(
        Buffer("DurezInstancing_Eight", 256, {Struct("P", 8, 16, {Member("_A", 0)})}));
    Build({&eight});
    EXPECT_FALSE(layout.runtimeArraySize);
    EXPECT_EQ(layout.maxInstanceCount, 8u);
}

TEST_F(InstancingTest, ALastPropertyAtTheLimitIsNotInstancedInsteadOfWrapping)
{
    SetInstancingCapabilitiesForTests(kInstancingSupported | kInstancingRuntimeArraySize, 16384);
    GpuParameterLayout vs;
    // The property starts exactly at the 16,384-byte limit, which leaves 0 bytes to divide by the
    // stride. With unsigned arithmetic an offset beyond the limit would wrap to a huge count, so
    // this edge has to end at 0 instances.
    vs.constantBuffers.push_back(
        Buffer("DurezInstancing_Far", 40000, {Struct("Far", 2, 16, {Member("_Color", 0)}, 16384)}));
    LogCapture capture;
    Build({&vs});
    EXPECT_EQ(layout.maxInstanceCount, 0u);
    EXPECT_FALSE(layout.IsInstanced());
    EXPECT_EQ(capture.Count("CB 'DurezInstancing_Far' has no room for one instance"), 1u);
    // An offset the record cannot hold is dropped with a warning, never truncated.
    GpuParameterLayout huge;
    // Record offsets are 16 bits wide and end at 65,535. Cut to that width, 70,000 would become
    // 4,464, a plausible offset that points at the wrong data.
    huge.constantBuffers.push_back(
        Buffer("DurezInstancing_Huge", 90000, {Struct("Huge", 2, 16, {Member("_Color", 0)}, 70000)}));
    Build({&huge});
    EXPECT_TRUE(layout.properties.empty());
    EXPECT_FALSE(layout.IsInstanced());
    EXPECT_EQ(capture.Count("offset or stride does not fit"), 1u);
}

TEST_F(InstancingTest, ContiguousBuiltinGroups)
{
    struct Case
    {
        int offsets[3];
        bool contiguous;
    };
    // Each vector is 16 bytes, so the group is contiguous only when every offset is 16 past the
    // one before. The second case has its gap before the last member, the third before the middle
    // one, so checking a single neighbouring pair is not enough.
    const Case cases[] = {{{0, 16, 32}, true}, {{0, 16, 48}, false}, {{0, 32, 48}, false}};
    for (const Case& c : cases)
    {
        GpuParameterLayout vs;
        vs.constantBuffers.push_back(
            Buffer("DurezInstancing_Probes", 8192,
                   {Struct("Probes", 64, 64,
                           {Member("durez_SHArArray", c.offsets[0]), Member("durez_SHAgArray", c.offsets[1]),
                            Member("durez_SHAbArray", c.offsets[2])})}));
        Build({&vs});
        // The three built-ins have indices 3, 4 and 5, which makes 0x38. They are recorded in all
        // cases; a gap costs only the group bit, which for this group is bit 3, the index of
        // durez_SHAr.
        EXPECT_EQ(layout.builtinMask, 0x38u);
        EXPECT_EQ((layout.contiguousGroupMask & (1u << 3)) != 0, c.contiguous)
            << c.offsets[1] << " " << c.offsets[2];
    }
    // The matrix pair: 64 bytes each, back to back.
    GpuParameterLayout vs;
    vs.constantBuffers.push_back(Buffer("DurezInstancing_M", 8192,
                                        {Struct("M", 32, 128,
                                                {Member("durez_ObjectToWorldArray", 0, 0, 4, 4),
                                                 Member("durez_WorldToObjectArray", 64, 0, 4, 4)})}));
    Build({&vs});
    // Comparing the whole mask also shows that no group other than the matrix pair is marked, and
    // that the probe bit from the builds above is gone.
    EXPECT_EQ(layout.contiguousGroupMask, 1u << 13);
}

TEST_F(InstancingTest, IgnoredBuffersAndStructsWarn)
{
    GpuParameterLayout vs;
    // The struct in this buffer is a valid instanced array on its own. The one loose value added
    // below is enough to have the whole buffer ignored, so _A must not be recorded.
    ConstantBufferLayout plain =
        Buffer("DurezInstancing_Plain", 256, {Struct("P", 4, 16, {Member("_A", 0)})});
    ValueParameter value;
    value.nameId = Id("_Loose");
    plain.values.push_back(value);
    vs.constantBuffers.push_back(plain);
    // An array size of 0 marks a struct that is not an array and so has no per-instance elements.
    vs.constantBuffers.push_back(
        Buffer("DurezInstancing_Single", 256, {Struct("NotArray", 0, 16, {Member("_B", 0)})}));
    LogCapture capture;
    Build({&vs});
    EXPECT_EQ(capture.Count("Instancing: CB 'DurezInstancing_Plain' has non-struct arrays. Ignoring."), 1u);
    EXPECT_EQ(
        capture.Count(
            "Instancing: Ignore non-array property 'NotArray' declared in CB 'DurezInstancing_Single'."),
        1u);
    EXPECT_TRUE(layout.properties.empty());
    // With no usable buffer the count is a marker value, unlike the 0 of a buffer that has no room
    // for one instance. IsInstanced must be false for both.
    EXPECT_EQ(layout.maxInstanceCount, kNoInstancingBuffer);
    EXPECT_FALSE(layout.IsInstanced());
}

TEST_F(InstancingTest, PlainUsagesAndInstanceableBlocks)
{
    GpuParameterLayout vs;
    vs.constantBuffers.push_back(
        Buffer("DurezInstancing_Props", 4096,
               {Struct("Props", 64, 32, {Member("_Color", 0), Member("_Size", 16, 0, 1, 1)})}));
    ValueParameter tint;
    tint.nameId = Id("_Tint");
    vs.values.push_back(tint);
    // An ordinary buffer contributes its loose values as plain usages, while the members of its
    // structs are left out.
    ConstantBufferLayout ordinary =
        Buffer("Globals", 64, {Struct("S", 4, 16, {Member("_StructOnly", 0)})}, kConstantBufferOrdinary);
    ValueParameter glossy;
    glossy.nameId = Id("_Gloss");
    ordinary.values.push_back(glossy);
    vs.constantBuffers.push_back(ordinary);
    Build({&vs});
    ASSERT_NE(FindPropertyUsage(layout, Id("_Tint")), nullptr);
    EXPECT_EQ(FindPropertyUsage(layout, Id("_Tint"))->usage, InstancedUsage::Plain);
    EXPECT_EQ(FindPropertyUsage(layout, Id("_Gloss"))->usage, InstancedUsage::Plain);
    EXPECT_EQ(FindPropertyUsage(layout, Id("_StructOnly")), nullptr);
    // The comparison is strict, so it checks that the list is sorted by name id and also that no
    // name appears twice.
    for (size_t i = 1; i < layout.propertyUsage.size(); ++i)
        EXPECT_LT(layout.propertyUsage[i - 1].nameId, layout.propertyUsage[i].nameId);

    struct Case
    {
        const char* what;
        bool instanceable;
        void (*fill)(ShaderPropertySheet&);
    };
    // The sheets differ from the good one in a single respect each. A float under an unknown name
    // does no harm, while a texture under the same name rules the block out. _Tint is known but
    // not per instance, _Size is per instance but set as an array, and _Color expects a vector and
    // gets a float.
    static const Case cases[] = {
        {"per-instance values of the right shape", true,
         [](ShaderPropertySheet& s)
         {
             s.SetVector(FastPropertyNameFromString("_Color"), 1, 0, 0, 1);
             s.SetFloat(FastPropertyNameFromString("_Size"), 2);
         }},
        {"names the pass does not know", true,
         [](ShaderPropertySheet& s) { s.SetFloat(FastPropertyNameFromString("_Other"), 1); }},
        {"a texture", false,
         [](ShaderPropertySheet& s) { s.SetTexture(FastPropertyNameFromString("_Other"), 12, 2); }},
        {"an array", false,
         [](ShaderPropertySheet& s)
         {
             const float v[2] = {1, 2};
             s.SetFloats(FastPropertyNameFromString("_Size"), v, 2);
         }},
        {"a plain value", false,
         [](ShaderPropertySheet& s) { s.SetFloat(FastPropertyNameFromString("_Tint"), 1); }},
        {"the wrong shape", false,
         [](ShaderPropertySheet& s) { s.SetFloat(FastPropertyNameFromString("_Color"), 1); }},
    };
    for (const Case& c : cases)
    {
        ShaderPropertySheet sheet;
        c.fill(sheet);
        EXPECT_EQ(IsPropertyBlockInstanceable(layout, sheet), c.instanceable) << c.what;
    }
}
