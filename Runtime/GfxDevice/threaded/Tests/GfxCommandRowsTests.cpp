// Every row of the command table, one case each (the cases are made from the table itself): a
// generated command called on a client that records a display list reaches the device, when the
// list runs, with the arguments the client was given (client objects turned into the device's own),
// as a direct call does; a hand-written row names a reason its flags fit, and its record comes back
// from the stream as written.
#include <array>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GpuSyncPool.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/threaded/GfxCommandConvert.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

namespace
{
// Logs every generated command with each argument by value: numbers and values of fixed size by
// their bytes, the records that pointers name (a pair of vectors, an update request) by theirs,
// other pointers and objects passed by reference by address. State objects are numbered handles.
class RowLogDevice : public RecordingTableDevice<RowLogDevice>
{
public:
    static constexpr bool LogsArguments(GfxCommand) { return true; }
    template <class... Args>
    void LogCall(const char* name, const Args&... args)
    {
        std::string line = std::string(name) + "(";
        ((line += Describe(args) + ";"), ...);
        lines.push_back(line + ")");
    }
    DeviceBlendState* CreateBlendState(const GfxBlendState&) override { return Handle<DeviceBlendState>(); }
    DeviceDepthState* CreateDepthState(const GfxDepthState&) override { return Handle<DeviceDepthState>(); }
    DeviceStencilState* CreateStencilState(const GfxStencilState&) override
    {
        return Handle<DeviceStencilState>();
    }
    DeviceRasterState* CreateRasterState(const GfxRasterState&) override
    {
        return Handle<DeviceRasterState>();
    }

    std::vector<std::string> lines;

private:
    template <class T>
    T* Handle()
    {
        return reinterpret_cast<T*>(uintptr_t(0x7000 + 16 * m_Handles++));
    }
    static std::string Hex(const void* data, size_t size)
    {
        std::string text;
        char byte[3];
        for (size_t i = 0; i < size; ++i)
        {
            std::snprintf(byte, sizeof(byte), "%02x", static_cast<const uint8_t*>(data)[i]);
            text += byte;
        }
        return text;
    }
    template <class T>
    static std::string Describe(const T& value)
    {
        if constexpr (std::is_same_v<T, const Vector4f*> || std::is_same_v<T, TextureUpdateParams*>)
        {
            using Pointee = std::remove_cv_t<std::remove_pointer_t<T>>;
            const size_t count = std::is_same_v<Pointee, Vector4f> ? 2 : 1; // a pair of scale offsets
            return value != nullptr ? "*" + Hex(value, sizeof(Pointee) * count) : "null";
        }
        else if constexpr (std::is_pointer_v<T> || !std::is_trivially_copyable_v<T>)
        {
            const void* address = nullptr;
            if constexpr (std::is_pointer_v<T>)
                std::memcpy(&address, &value, sizeof(address));
            else
                address = &value;
            return Hex(&address, sizeof(address));
        }
        else
            return Hex(&value, sizeof(value));
    }
    int m_Handles = 1;
};

void TestCallback(int, void*) {}
void TestEventCallback(int) {}

// A client without a thread over the logging device, and the argument values the rows are called
// with: distinct per argument, client objects made by the client.
struct RowFixture
{
    RowLogDevice device;
    std::unique_ptr<GfxDeviceClient> client;
    std::deque<std::shared_ptr<void>> owned;
    std::vector<RenderSurfaceBase*> surfaces;

    RowFixture()
    {
        client = std::make_unique<GfxDeviceClient>(kMemGfxDevice, false, 0);
        EXPECT_TRUE(client->Connect(&device));
    }
    ~RowFixture()
    {
        for (RenderSurfaceBase* surface : surfaces)
            client->DeallocRenderSurface(surface);
        client.reset();
    }

    template <class V>
    V& Own(V* value)
    {
        owned.emplace_back(value, [](void* p) { delete static_cast<V*>(p); });
        return *value;
    }
    template <class V>
    V& Pattern(int n)
    {
        V& value = Own(new V());
        static_assert(sizeof(V) % 4 == 0);
        for (size_t i = 0; i < sizeof(V) / 4; ++i)
        {
            // Whole parts, every one distinct, none a byte.
            uint8_t* at = reinterpret_cast<uint8_t*>(&value) + 4 * i;
            if constexpr (std::is_same_v<V, RectInt>)
            {
                const int32_t part = n * 64 + int32_t(i) + 300;
                std::memcpy(at, &part, 4);
            }
            else
            {
                const float part = float(n * 64 + int(i)) + 0.25f;
                std::memcpy(at, &part, 4);
            }
        }
        return value;
    }
    // The value of argument n of type V (a reference into the fixture).
    template <class V>
    V& Value(int n)
    {
        if constexpr (std::is_same_v<V, bool>)
            return Own(new bool(true));
        else if constexpr (std::is_same_v<V, float>)
            return Own(new float(float(n) + 0.5f));
        else if constexpr (std::is_integral_v<V> || std::is_enum_v<V>)
            return Own(new V(static_cast<V>(300 + n)));
        else if constexpr (std::is_same_v<V, Matrix4x4f> || std::is_same_v<V, Vector4f> ||
                           std::is_same_v<V, ColorRGBAf> || std::is_same_v<V, RectInt>)
            return Pattern<V>(n);
        else if constexpr (std::is_same_v<V, const Vector4f*>)
        {
            std::array<Vector4f, 2>& pair = Own(new std::array<Vector4f, 2>());
            pair[0] = Pattern<Vector4f>(n);
            pair[1] = Pattern<Vector4f>(n + 1);
            return Own(new V(pair.data()));
        }
        else if constexpr (std::is_same_v<V, RenderSurfaceBase*> ||
                           std::is_same_v<V, const RenderSurfaceBase*>)
        {
            surfaces.push_back(client->AllocRenderSurface(true));
            return Own(new V(surfaces.back()));
        }
        else if constexpr (std::is_same_v<V, const DeviceBlendState*>)
            return Own(new V(client->CreateBlendState(GfxBlendState{})));
        else if constexpr (std::is_same_v<V, const DeviceDepthState*>)
            return Own(new V(client->CreateDepthState(GfxDepthState{})));
        else if constexpr (std::is_same_v<V, const DeviceStencilState*>)
            return Own(new V(client->CreateStencilState(GfxStencilState{})));
        else if constexpr (std::is_same_v<V, const DeviceRasterState*>)
            return Own(new V(client->CreateRasterState(GfxRasterState{})));
        else if constexpr (std::is_same_v<V, GfxPluginDataCallback>)
            return Own(new V(&TestCallback));
        else if constexpr (std::is_same_v<V, GfxPluginEventCallback>)
            return Own(new V(&TestEventCallback));
        else if constexpr (std::is_same_v<V, TextureUpdateParams*>)
        {
            TextureUpdateParams& params = Own(new TextureUpdateParams());
            params.textureID = 300 + n;
            params.width = 17;
            return Own(new V(&params));
        }
        else if constexpr (std::is_pointer_v<V>)
            return Own(new V(reinterpret_cast<V>(uintptr_t(0x10000 + 64 * n))));
        else
            return Own(new V());
    }

    // The lines one call of operation adds to the log.
    template <class Call>
    std::vector<std::string> LinesOf(Call call)
    {
        const size_t before = device.lines.size();
        call();
        return std::vector<std::string>(device.lines.begin() + std::ptrdiff_t(before), device.lines.end());
    }

    // The client's entry for the row: the device member, or for the dynamic buffer's frame end the
    // client's own recorder (the client's buffer calls it).
    template <class... Params, class... Args>
    void CallClient(const std::string& name, void (GfxDevice::*operation)(Params...), Args&... args)
    {
        if constexpr (sizeof...(Args) == 1 && (std::is_same_v<Args, uint32_t> && ...))
            if (name == "EndDynamicVBOFrame")
                return client->RecordEndDynamicVBOFrame(args...);
        (client.get()->*operation)(args...);
    }

    template <class... Params, size_t... I>
    void CheckGenerated(const char* name, void (GfxDevice::*operation)(Params...), std::index_sequence<I...>)
    {
        std::tuple<std::remove_cvref_t<Params>&...> args{Value<std::remove_cvref_t<Params>>(int(I))...};
        // A frame's end is only recorded inside a frame.
        if (std::string(name) == "EndFrame")
            client->BeginFrame();
        const std::vector<std::string> direct = LinesOf(
            [&] { std::apply([&](auto&... arg) { (device.*operation)(GfxClientToReal(arg)...); }, args); });
        ASSERT_EQ(direct.size(), 1u);
        EXPECT_EQ(direct[0].rfind(std::string(name) + "(", 0), 0u) << direct[0];
        // Recorded by the generated recorder, read back and executed by the generated execution.
        ShaderPropertySheet sheet;
        ThreadedDisplayList* list = nullptr;
        const std::vector<std::string> replayed = LinesOf(
            [&]
            {
                ASSERT_TRUE(client->BeginRecording());
                std::apply([&](auto&... arg) { CallClient(name, operation, arg...); }, args);
                client->EndRecording(&list, sheet);
            });
        if (list != nullptr)
            list->Release();
        EXPECT_EQ(replayed, direct);
    }
};

struct Row
{
    const char* name;
    char how;
    void (*check)(RowFixture&);
};

template <class Record>
void CheckHandWritten(RowFixture&)
{
    const GfxCommandInfo* info = FindGfxCommandInfo(int32_t(Record::kCommand));
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(GfxHandReasonFits(info->reason, info->flags));
    // The record comes back from the stream as written.
    constexpr size_t size = GfxCommandWriter::RecordSize<Record>();
    Record record{};
    for (size_t i = 0; i < size; ++i)
        reinterpret_cast<uint8_t*>(&record)[i] = uint8_t(i * 7 + 1);
    ThreadedStreamBuffer stream(kMemGfxThread, ThreadedStreamBuffer::kModeGrowable, 0);
    GfxCommandWriter writer(stream);
    ASSERT_TRUE(writer.Write(record));
    writer.Publish();
    GfxCommandReader reader(stream);
    int32_t id = 0;
    ASSERT_TRUE(reader.ReadCommandId(id));
    EXPECT_EQ(id, info->id);
    Record back{};
    ASSERT_TRUE(reader.Read(back));
    EXPECT_EQ(std::memcmp(&back, &record, size), 0);
}

#define ROW(id, name, flags, fields, how) GFX_CMD_BY_KIND(ROW_, name, how)
#define ROW_GENERATED(name, how)                                                                             \
    Row{#name, how,                                                                                          \
        [](RowFixture& fixture)                                                                              \
        {                                                                                                    \
            fixture.CheckGenerated(                                                                          \
                #name, &GfxDevice::name,                                                                     \
                std::make_index_sequence<                                                                    \
                    std::tuple_size_v<typename GfxRecordLayout<GfxRecord::name>::Fields>>{});                \
        }},
#define ROW_Gen(name, parameters, arguments) ROW_GENERATED(name, 'G')
#define ROW_Mirror(name, parameters, arguments) ROW_GENERATED(name, 'M')
#define ROW_Hook(name, parameters, arguments) ROW_GENERATED(name, 'K')
#define ROW_Hand(name, reason, why) Row{#name, 'H', &CheckHandWritten<GfxRecord::name>},
const Row kRows[] = {GFX_COMMAND_TABLE(ROW, GFX_CMD_IGNORE_F, GFX_CMD_IGNORE_A, GFX_CMD_TAG_G, GFX_CMD_TAG_M,
                                       GFX_CMD_TAG_K, GFX_CMD_TAG_H)};
#undef ROW
#undef ROW_GENERATED
#undef ROW_Gen
#undef ROW_Mirror
#undef ROW_Hook
#undef ROW_Hand

class GfxCommandRow : public testing::TestWithParam<Row>
{
};
} // namespace

TEST_P(GfxCommandRow, GeneratedRowsRoundTripTheirArgumentsAndHandWrittenOnesGiveTheirReason)
{
    const Row& row = GetParam();
    size_t count = 0;
    const GfxCommandInfo* table = GetGfxCommandTable(count);
    const GfxCommandInfo* info = nullptr;
    for (size_t i = 0; i < count; ++i)
        if (std::string(table[i].name) == row.name)
            info = &table[i];
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->how, row.how);
    if (row.how != 'H')
    {
        EXPECT_EQ(info->reason, GfxHandWritten::Generated);
        EXPECT_EQ(info->flags & (kGfxCmdTail | kGfxCmdData | kGfxCmdSync), 0u);
    }
    RowFixture fixture;
    row.check(fixture);
}

INSTANTIATE_TEST_SUITE_P(Table, GfxCommandRow, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info)
                         { return std::string(info.param.name); });
