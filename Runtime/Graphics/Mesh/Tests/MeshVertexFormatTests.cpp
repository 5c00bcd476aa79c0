/*
 * Checks how a requested set of vertex channels is matched to the channels a mesh has, from layout
 * tables up to the buffers bound for a draw. The MeshVertexFormat tests build small layouts with
 * Channels, run them through BuildChannels, the class functions, the format manager or the static
 * layouts, and compare bytes with SameChannels. The MeshBuffersTest tests upload real triangle
 * meshes and read what the fixture's device recorded, which they clear before counting. Tests that
 * use the manager or static layouts create the object tables first, then the runtime statics, and
 * tear them down in reverse order.
 */
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "Runtime/Graphics/Mesh/Tests/MeshTestSupport.h"

namespace
{
constexpr uint32_t Bit(VertexChannel channel)
{
    return VertexChannelBit(channel);
}
constexpr uint32_t kPosition = Bit(VertexChannel::kPosition);
constexpr uint32_t kNormal = Bit(VertexChannel::kNormal);
constexpr uint32_t kColor = Bit(VertexChannel::kColor);
constexpr uint32_t kUV0 = Bit(VertexChannel::kTexCoord0);
constexpr uint32_t kUV1 = Bit(VertexChannel::kTexCoord1);
constexpr uint32_t kUV2 = Bit(VertexChannel::kTexCoord2);
constexpr uint32_t kUV3 = Bit(VertexChannel::kTexCoord3);
constexpr uint32_t kUV4 = Bit(VertexChannel::kTexCoord4);
constexpr uint32_t kUV6 = Bit(VertexChannel::kTexCoord6);
constexpr uint32_t kSkin = Bit(VertexChannel::kBlendWeight) | Bit(VertexChannel::kBlendIndices);

// One channel of a layout. The fields stand in the order of the four bytes stored per channel, so
// {kNormal, 0, 12, kFloatCode, 3} reads as stream 0, offset 12, float, three components.
struct Entry
{
    VertexChannel channel;
    uint8_t stream, offset, format, dimension;
};

// Turns a short list into a full channel table. Channels that are not listed keep what the default
// constructor gave them, and if a channel is listed twice the later entry wins.
VertexChannelsInfo Channels(std::initializer_list<Entry> entries)
{
    VertexChannelsInfo info;
    for (const Entry& e : entries)
    {
        uint8_t* c = info.channels[size_t(e.channel)];
        c[0] = e.stream;
        c[1] = e.offset;
        c[2] = e.format;
        c[3] = e.dimension;
    }
    return info;
}

// Compares the whole table, so a channel that should be absent but was filled in fails the test
// just as a wrong offset does.
bool SameChannels(const VertexChannelsInfo& a, const VertexChannelsInfo& b)
{
    return std::memcmp(a.channels, b.channels, sizeof(a.channels)) == 0;
}

// Text for failure messages, one item per channel as index:stream/offset/format x dimension.
// Channel 1 on stream 0 at offset 12 with format 0 and three components prints "1:0/12/0x3 ",
// where 0x3 is format 0 times 3 and not a hex number.
std::string Describe(const VertexChannelsInfo& info)
{
    std::string out;
    for (size_t i = 0; i < kVertexChannelCount; ++i)
    {
        // Only the low three bits decide whether a channel is present, while the whole byte is
        // printed. A difference confined to a channel skipped here fails SameChannels without
        // showing in the text.
        if ((info.channels[i][3] & 7) == 0)
            continue;
        out += std::to_string(i) + ":" + std::to_string(info.channels[i][0]) + "/" +
               std::to_string(info.channels[i][1]) + "/" + std::to_string(info.channels[i][2]) + "x" +
               std::to_string(info.channels[i][3]) + " ";
    }
    return out;
}

// The stream a default-stream channel is read from is the first free one: colour bytes x 4.
constexpr uint8_t kColorBytes = 2;
constexpr uint8_t kFloatCode = 0;

// A missing coordinate takes the nearest lower one present; a higher one is no substitute. In the
// first case the mesh has only kTexCoord1, so kTexCoord0 comes from the default stream, at offset
// 12 after normal at 0, tangent at 4 and colour at 8. In the third case streams 0 and 1 are taken,
// so the default stream is number 2, while kTexCoord6 goes all the way down to kTexCoord0.
TEST(MeshVertexFormat, MissingChannelsAreAliasedOrReadFromTheDefaultStream)
{
    struct Case
    {
        const char* what;
        VertexChannelsInfo mesh;
        uint32_t requested;
        VertexChannelsInfo expected;
        bool defaultStream;
    };
    const Case cases[] = {
        {"normal and the lowest coordinate from the default stream",
         Channels({{VertexChannel::kPosition, 0, 0, kFloatCode, 3},
                   {VertexChannel::kTexCoord1, 0, 12, kFloatCode, 2}}),
         kPosition | kNormal | kUV0,
         Channels({{VertexChannel::kPosition, 0, 0, kFloatCode, 3},
                   {VertexChannel::kNormal, 1, 0, kColorBytes, 4},
                   {VertexChannel::kTexCoord0, 1, 12, kColorBytes, 4}}),
         true},
        {"coordinates aliased to the nearest lower present one",
         Channels({{VertexChannel::kPosition, 0, 0, kFloatCode, 3},
                   {VertexChannel::kTexCoord0, 0, 12, kFloatCode, 2},
                   {VertexChannel::kTexCoord2, 1, 0, kFloatCode, 2}}),
         kUV1 | kUV3,
         Channels({{VertexChannel::kTexCoord1, 0, 12, kFloatCode, 2},
                   {VertexChannel::kTexCoord3, 1, 0, kFloatCode, 2}}),
         false},
        {"tangent and colour at their default offsets after a two-stream mesh",
         Channels({{VertexChannel::kPosition, 0, 0, kFloatCode, 3},
                   {VertexChannel::kTexCoord0, 1, 0, kFloatCode, 2}}),
         kPosition | Bit(VertexChannel::kTangent) | kColor | kUV6,
         Channels({{VertexChannel::kPosition, 0, 0, kFloatCode, 3},
                   {VertexChannel::kTangent, 2, 4, kColorBytes, 4},
                   {VertexChannel::kColor, 2, 8, kColorBytes, 4},
                   {VertexChannel::kTexCoord6, 1, 0, kFloatCode, 2}}),
         true},
        {"nothing missing", Channels({{VertexChannel::kPosition, 0, 0, kFloatCode, 3}}), kPosition,
         Channels({{VertexChannel::kPosition, 0, 0, kFloatCode, 3}}), false},
    };
    for (const Case& c : cases)
    {
        const MeshVertexFormat format(c.mesh);
        const VertexChannelsInfo built = format.BuildChannels(c.requested, nullptr);
        EXPECT_TRUE(SameChannels(built, c.expected)) << c.what << ": " << Describe(built);
        // NeedsDefaultStream sees only the two masks, so this checks that it agrees with the
        // layout BuildChannels has just produced.
        EXPECT_EQ(NeedsDefaultStream(c.requested, format.GetAvailableChannels()), c.defaultStream) << c.what;
    }
}

// A class groups requests that can share one declaration, and its mask covers more than the single
// request. kUV2 and kUV3 over a mesh with kUV0 both give class 4 and mask kPosition | 0xF0. The
// parts add up: kNormal gives 1, coordinates give 2, 4 or 6 depending on the highest one asked
// for, and skinning gives 8. Skin channels that the mesh has but nobody requests leave the class
// at 0.
TEST(MeshVertexFormat, ChannelClassesAndWhenTheDefaultStreamIsNeeded)
{
    struct Case
    {
        uint32_t requested;
        uint32_t available;
        uint32_t channelClass;
        // Position is part of the mask even when it was not requested. The mask can also depend on
        // what is available: kUV0 over a mesh with kUV2 keeps class 2 but adds kUV2 to it.
        uint32_t classMask;
        bool defaultStream;
    };
    const Case cases[] = {
        {kPosition, kPosition, 0, kPosition, false},
        {kPosition | kNormal, kPosition, 1, kPosition | 0xE, true},
        {kUV0, kPosition, 2, kPosition | 0x30, true},
        {kUV1, kPosition | kUV0, 2, kPosition | 0x30, false},
        {kUV2, kPosition | kUV0, 4, kPosition | 0xF0, false},
        {kUV3, kPosition | kUV0, 4, kPosition | 0xF0, false},
        {kUV4, kPosition | kUV0, 6, kPosition | 0xFF0, false},
        {kUV0, kPosition | kUV2, 2, kPosition | 0x30 | kUV2, true},
        {kUV3, kPosition | kUV2, 4, kPosition | 0xF0, false},
        {kPosition | kSkin, kPosition | kSkin, 8, kPosition | kSkin, false},
        {kPosition, kPosition | kSkin, 0, kPosition, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetVertexChannelClass(c.requested, c.available), c.channelClass) << std::hex << c.requested;
        EXPECT_EQ(GetVertexChannelClassMask(c.channelClass, c.available), c.classMask)
            << std::hex << c.requested;
        EXPECT_EQ(NeedsDefaultStream(c.requested, c.available), c.defaultStream) << std::hex << c.requested;
    }
}

// The mesh uses streams 0 to 2, so the extra format's stream 0 becomes 3 and its stream 1 would
// become 4. Colour therefore fits, while kTexCoord1 falls back to the mesh's own kTexCoord0 on
// stream 2.
TEST(MeshVertexFormat, ExtraFormatStreamsFollowAndThoseAfterStreamThreeAreDropped)
{
    const MeshVertexFormat mesh(Channels({{VertexChannel::kPosition, 0, 0, kFloatCode, 3},
                                          {VertexChannel::kNormal, 1, 0, kFloatCode, 3},
                                          {VertexChannel::kTexCoord0, 2, 0, kFloatCode, 2}}));
    const MeshVertexFormat extra(Channels(
        {{VertexChannel::kColor, 0, 0, kColorBytes, 4}, {VertexChannel::kTexCoord1, 1, 0, kFloatCode, 2}}));
    const VertexChannelsInfo built = mesh.BuildChannels(kPosition | kNormal | kUV0 | kColor | kUV1, &extra);
    const VertexChannelsInfo expected = Channels({{VertexChannel::kPosition, 0, 0, kFloatCode, 3},
                                                  {VertexChannel::kNormal, 1, 0, kFloatCode, 3},
                                                  {VertexChannel::kTexCoord0, 2, 0, kFloatCode, 2},
                                                  {VertexChannel::kColor, 3, 0, kColorBytes, 4},
                                                  // stream 4 does not exist: aliased to TexCoord0
                                                  {VertexChannel::kTexCoord1, 2, 0, kFloatCode, 2}});
    EXPECT_TRUE(SameChannels(built, expected)) << Describe(built);
    // The extra format wins over the mesh's own channel; a narrower request moves it down.
    const VertexChannelsInfo onlyPosition = mesh.BuildChannels(kPosition | kColor, &extra);
    // The request touches only stream 0 of the mesh, so the extra colour lands on stream 1,
    // although the mesh format itself has three streams.
    EXPECT_TRUE(SameChannels(onlyPosition, Channels({{VertexChannel::kPosition, 0, 0, kFloatCode, 3},
                                                     {VertexChannel::kColor, 1, 0, kColorBytes, 4}})))
        << Describe(onlyPosition);
}

TEST(MeshVertexFormat, TheManagerKeepsOneFormatPerLayout)
{
    ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
    InitializeRuntimeStatics();
    MeshVertexFormatManager* manager = GetMeshVertexFormatManager();
    ASSERT_NE(manager, nullptr);
    // The count is taken relative to this value because the manager may already hold formats once
    // the statics are initialised.
    const size_t before = manager->GetFormatCount();
    const VertexChannelsInfo a = Channels({{VertexChannel::kPosition, 0, 0, kFloatCode, 3}});
    const VertexChannelsInfo b = Channels(
        {{VertexChannel::kPosition, 0, 0, kFloatCode, 3}, {VertexChannel::kNormal, 0, 12, kFloatCode, 3}});
    MeshVertexFormat* first = manager->GetVertexFormat(a);
    EXPECT_EQ(manager->GetVertexFormat(b)->GetAvailableChannels(), kPosition | kNormal);
    // Asked again after another layout was added, so it also shows that the first format stays at
    // its address when the manager grows.
    EXPECT_EQ(manager->GetVertexFormat(a), first);
    // Three lookups, of a, b and a again, add two formats.
    EXPECT_EQ(manager->GetFormatCount(), before + 2);
    EXPECT_EQ(first->GetAvailableChannels(), kPosition);
    EXPECT_EQ(first->GetStreamCount(), 1);
    ReleaseRuntimeStatics();
    DestroyObjectTablesAndTypeRegistry();
}

TEST(MeshVertexFormat, StaticLayoutsGetTheirFormatsAtStartUp)
{
    ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
    InitializeRuntimeStatics();
    // Registration keeps hold of the layout itself: InitStaticVertexLayouts takes no argument yet
    // fills in this object's format later. Static storage keeps it alive beyond the test body.
    static MeshStaticVertexLayout layout;
    layout.format = reinterpret_cast<MeshVertexFormat*>(&layout); // cleared by the registration
    ASSERT_TRUE(RegisterMeshStaticVertexLayout(layout, kPosition | kColor | kUV0));
    EXPECT_EQ(layout.format, nullptr);
    EXPECT_EQ(layout.explicitChannels, 0);
    EXPECT_EQ(layout.channelMask, kPosition | kColor | kUV0);
    InitStaticVertexLayouts();
    ASSERT_NE(layout.format, nullptr);
    // Offsets follow from packing the mask's channels in order: three floats take 12 bytes, so
    // colour starts at 12, and its four bytes put the coordinate at 16.
    EXPECT_TRUE(SameChannels(layout.format->GetChannels(),
                             Channels({{VertexChannel::kPosition, 0, 0, kFloatCode, 3},
                                       {VertexChannel::kColor, 0, 12, kColorBytes, 4},
                                       {VertexChannel::kTexCoord0, 0, 16, kFloatCode, 2}})))
        << Describe(layout.format->GetChannels());
    // Held by reference, so the check after ClearStaticVertexLayouts sees the same object being
    // reset. This layout carries a three-float position in the kTexCoord4 slot, leaving kPosition
    // free for the current frame.
    const MeshStaticVertexLayout& previous = GetPreviousPositionVertexLayout();
    ASSERT_NE(previous.format, nullptr);
    EXPECT_EQ(previous.format->GetAvailableChannels(), kUV4);
    EXPECT_TRUE(SameChannels(previous.format->GetChannels(),
                             Channels({{VertexChannel::kTexCoord4, 0, 0, kFloatCode, 3}})));
    // Done before the statics are released, so that both layouts have dropped their format
    // pointers by then.
    ClearStaticVertexLayouts();
    EXPECT_EQ(layout.format, nullptr);
    EXPECT_EQ(previous.format, nullptr);
    ReleaseRuntimeStatics();
    DestroyObjectTablesAndTypeRegistry();
}

class MeshBuffersTest : public MeshTest
{
protected:
    // A mesh of three vertices with the channels of mask (positions and one triangle), uploaded.
    Mesh* MakeUploaded(uint32_t mask)
    {
        Mesh* mesh = MakeTriangleMesh(3, {0, 1, 2});
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and does
        // not compile in a function that returns a pointer. The channels must be added before
        // MeshCreateMesh for the upload to include them.
        EXPECT_TRUE(MeshAddChannels(*mesh, mask));
        MeshCreateMesh(*mesh);
        return mesh;
    }
};

// Relies on the classes tested above: kUV2 and kUV3 fall in class 4 and share a declaration, while
// kUV4 falls in class 6 and needs its own.
TEST_F(MeshBuffersTest, TwoRequestsOfOneClassShareTheCachedDeclaration)
{
    Mesh* mesh = MakeUploaded(kUV0);
    MeshVertexFormat* format = mesh->GetRenderingData().vertexFormat;
    ASSERT_NE(format, nullptr);
    device.declarations.clear();
    VertexDeclaration* first = format->GetVertexDeclaration(device, kPosition | kUV2, nullptr);
    VertexDeclaration* second = format->GetVertexDeclaration(device, kPosition | kUV3, nullptr);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    ASSERT_EQ(device.declarations.size(), 1u);
    EXPECT_NE(format->GetVertexDeclaration(device, kPosition | kUV4, nullptr), first);
    EXPECT_EQ(device.declarations.size(), 2u);
    // With an extra format nothing is cached.
    format->GetVertexDeclaration(device, kPosition, format);
    format->GetVertexDeclaration(device, kPosition, format);
    // Both calls above had identical arguments and each still created a declaration, taking the
    // count from 2 to 4.
    EXPECT_EQ(device.declarations.size(), 4u);
}

TEST_F(MeshBuffersTest, BuffersFromTheMeshAnAdditionalMeshAndThePreviousFrame)
{
    Mesh* mesh = MakeUploaded(kNormal);
    Mesh* extra = MakeUploaded(kColor);
    GfxBuffer* previous = reinterpret_cast<GfxBuffer*>(&device);
    const SharedMeshRenderingData& gpu = mesh->GetRenderingData();
    const SharedMeshRenderingData& extraGpu = extra->GetRenderingData();
    struct Case
    {
        const char* what;
        const Mesh* additional;
        GfxBuffer* previousFrame;
        uint32_t requested;
        // The expected buffers in binding order, starting with the mesh's own stream 0.
        std::vector<GfxBuffer*> streams;
        int defaultStreams;
    };
    const Case cases[] = {
        {"own streams", nullptr, nullptr, kPosition | kNormal, {gpu.vertexBuffers[0]}, 0},
        {"with the default stream",
         nullptr,
         nullptr,
         kPosition | kColor,
         {gpu.vertexBuffers[0], device.defaultStream},
         1},
        {"with additional streams",
         extra,
         nullptr,
         kPosition | kColor,
         {gpu.vertexBuffers[0], extraGpu.vertexBuffers[0]},
         0},
        {"with the previous frame", extra, previous, kPosition, {gpu.vertexBuffers[0], previous}, 0},
    };
    for (const Case& c : cases)
    {
        // The device keeps collecting across cases, so both lists are emptied to make the counts
        // below belong to this case alone.
        device.defaultStreamRequests.clear();
        device.declarations.clear();
        MeshBuffers buffers;
        ASSERT_TRUE(FillMeshBuffers(buffers, mesh->GetSharedData(),
                                    c.additional != nullptr ? &c.additional->GetSharedData() : nullptr, gpu,
                                    c.additional != nullptr ? &c.additional->GetRenderingData() : nullptr,
                                    c.requested, c.previousFrame, MeshBuffersMode::kFull))
            << c.what;
        EXPECT_EQ(buffers.indexBuffer, gpu.indexBuffer) << c.what;
        // Fatal on purpose, since the loop below indexes the streams by the expected count.
        ASSERT_EQ(buffers.streamCount, int(c.streams.size())) << c.what;
        for (size_t s = 0; s < c.streams.size(); ++s)
            EXPECT_EQ(buffers.streams[s].buffer, c.streams[s]) << c.what << " stream " << s;
        // Position and normal are three floats each, 12 + 12 bytes, interleaved in one stream.
        EXPECT_EQ(buffers.streams[0].stride, 24u) << c.what;
        ASSERT_EQ(int(device.defaultStreamRequests.size()), c.defaultStreams) << c.what;
        if (c.defaultStreams != 0)
        {
            EXPECT_EQ(device.defaultStreamRequests[0].first, 0) << c.what;
            EXPECT_EQ(device.defaultStreamRequests[0].second, 3u) << c.what;
        }
        EXPECT_NE(buffers.vertexDeclaration, nullptr) << c.what;
        // The previous frame's buffer follows the mesh's stream and is read as a three-float
        // kTexCoord4, with the same stride as stream 0. The additional mesh is passed in this case
        // too, but none of its buffers is bound.
        if (c.previousFrame != nullptr)
        {
            EXPECT_EQ(buffers.streams[1].stride, 24u) << c.what;
            ASSERT_EQ(device.declarations.size(), 1u) << c.what;
            const uint8_t* uv4 = device.declarations[0].channels[size_t(VertexChannel::kTexCoord4)];
            EXPECT_EQ(uv4[0], 1);
            EXPECT_EQ(uv4[2], kFloatCode);
            EXPECT_EQ(uv4[3], 3);
        }
    }
}

// The two meshes fail for different reasons: the first goes through MeshCreateMesh with no
// vertices, the second has vertices but never went through it.
TEST_F(MeshBuffersTest, AMeshWithoutVerticesOrFormatGivesEmptyBuffers)
{
    Mesh* empty = MakeMesh();
    MeshCreateMesh(*empty);
    Mesh* notUploaded = MakeTriangleMesh(3, {0, 1, 2});
    for (Mesh* mesh : {empty, notUploaded})
    {
        MeshBuffers buffers;
        // Filled with leftovers first, so the checks show that a failed call resets its output and
        // does not merely leave it alone.
        buffers.streamCount = 3;
        buffers.indexBuffer = reinterpret_cast<GfxBuffer*>(&device);
        EXPECT_FALSE(FillMeshBuffers(buffers, mesh->GetSharedData(), nullptr, mesh->GetRenderingData(),
                                     nullptr, kPosition, nullptr, MeshBuffersMode::kFull));
        EXPECT_EQ(buffers.indexBuffer, nullptr);
        EXPECT_EQ(buffers.streamCount, 0);
        EXPECT_EQ(buffers.vertexDeclaration, nullptr);
    }
}

// A record keeps the snapshot it was made from while the mesh is edited and re-uploaded.
TEST_F(MeshBuffersTest, ADrawRecordHoldsItsSnapshotUntilReleased)
{
    Mesh* mesh = MakeUploaded(0);
    MeshSetSubMeshCount(*mesh, 2, false);
    // The mesh has three vertices, so the fourth corner repeats the first.
    const uint32_t quad[] = {0, 1, 2, 0};
    ASSERT_TRUE(MeshSetTriangles(*mesh, quad, 4, 1, MeshTopology::kQuads, 0, 0));
    MeshCreateMesh(*mesh);
    MeshDrawRecord record;
    MeshDrawRecordInit(record, *mesh, nullptr, this, nullptr, nullptr);
    // One reference belongs to the mesh and one to the record.
    EXPECT_EQ(record.data->refCount.load(), 2);
    EXPECT_EQ(record.rendering->refCount.load(), 2);
    GfxBuffer* heldIndex = record.rendering->indexBuffer;
    // Four vertices instead of three, so an edit that leaked into the record's snapshot would show
    // in its vertex count.
    const Vector3f moved[] = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}};
    MeshSetVertices(*mesh, moved, 4);
    MeshCreateMesh(*mesh);
    EXPECT_EQ(record.data->vertexData.GetVertexCount(), 3u);
    EXPECT_EQ(record.rendering->indexBuffer, heldIndex);
    // The edit gave the mesh a new data block because the record still shared the old one.
    EXPECT_NE(&mesh->GetSharedData(), record.data);

    struct Case
    {
        uint32_t subMesh;
        bool stripsConverted;
        MeshTopology topology;
        uint32_t indexCount;
    };
    // The quad of submesh 1 has 4 indices. With the flag false it is drawn as two triangles, 6
    // indices; with it true it stays a quad. Submesh 9 does not exist and gives the same range as
    // submesh 1, the last one.
    for (const Case& c :
         {Case{0, false, MeshTopology::kTriangles, 3}, Case{1, false, MeshTopology::kTriangles, 6},
          Case{1, true, MeshTopology::kQuads, 4}, Case{9, false, MeshTopology::kTriangles, 6}})
    {
        MeshBuffers buffers;
        MeshDrawRange range;
        ASSERT_TRUE(FillMeshBuffersAndRange(buffers, range, record, kPosition, c.subMesh,
                                            MeshBuffersMode::kFull, c.stripsConverted));
        EXPECT_EQ(range.topology, c.topology) << c.subMesh;
        EXPECT_EQ(range.indexCount, c.indexCount) << c.subMesh;
        EXPECT_EQ(buffers.indexBuffer, heldIndex);
    }
    GfxBuffer* skinned = reinterpret_cast<GfxBuffer*>(&record);
    // A replacement set on the record takes the place of the mesh's own first vertex buffer in the
    // next fill.
    record.stream0Replacement = skinned;
    MeshBuffers buffers;
    ASSERT_TRUE(FillMeshBuffersFromRecord(buffers, record, kPosition, MeshBuffersMode::kFull, false));
    EXPECT_EQ(buffers.streams[0].buffer, skinned);
    MeshDrawRecordRelease(record);
    EXPECT_EQ(record.data, nullptr);
    // Since the edit this is a block the record never held, so the one reference counted here is
    // the mesh's own.
    EXPECT_EQ(mesh->GetSharedData().refCount.load(), 1);
    EXPECT_EQ(mesh->GetRenderingData().refCount.load(), 1);
}
} // namespace
