// Walks arbitrary bytes as a recorded graphics command stream, and a recorded sample stream with
// bytes flipped. The walk must stop on anything it cannot decode and never read past the bytes;
// it accepts exactly the inputs that are whole commands, and then logs one entry per command.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Runtime/GfxDevice/threaded/GfxCommandTable.h"
#include "Runtime/GfxDevice/threaded/GfxCommandWalker.h"

namespace
{
const std::vector<uint8_t>& Sample()
{
    static const std::vector<uint8_t> sample = []
    {
        ThreadedStreamBuffer stream(kMemGfxThread, ThreadedStreamBuffer::kModeGrowable, 0);
        GfxCommandWriter writer(stream);
        GfxRecord::SetWorldMatrix world{};
        world.matrix[15] = 1.0f;
        GfxRecord::Clear clear{};
        clear.depth = 1.0f;
        writer.Write(world);
        writer.Write(clear);
        writer.Write(GfxRecord::DisableScissor{});
        writer.Write(GfxRecord::SetStencilState{});
        // Tails: an array, an in-place block and a call's values, sized by their records.
        GfxTextureParam textures[2];
        writer.Write(GfxRecord::SetTextures{0, 2});
        writer.WriteArray(textures, sizeof(textures));
        const uint8_t constants[7] = {1, 2, 3, 4, 5, 6, 7};
        writer.Write(GfxRecord::UpdateConstantBuffer{1, 8, 7});
        writer.WriteBufferData(constants, sizeof(constants), false);
        // A display-list call with its values (the list pointer is never followed).
        GfxRecord::CallDisplayList call{};
        call.patchBytes = sizeof(constants);
        writer.Write(call);
        writer.WriteArray(constants, sizeof(constants));
        // A program binding with one stage's values, a chunk and its draw of one range.
        GfxRecord::SetShadersMainThread shaders{};
        shaders.stageCount = 2;
        for (int32_t& size : shaders.valueSizes)
            size = -1;
        shaders.valueSizes[0] = sizeof(constants);
        writer.Write(shaders);
        writer.WriteArray(constants, sizeof(constants));
        GfxRecord::DynamicVBOChunk chunk{};
        chunk.vertexStride = 7;
        chunk.vertexCount = 1;
        writer.Write(chunk);
        writer.WriteBufferData(constants, sizeof(constants), false);
        GfxRecord::DynamicVBODraw draw{};
        draw.count = 1;
        writer.Write(draw);
        const DynamicVBODrawRange range;
        writer.WriteArray(&range, sizeof(range));
        writer.Write(GfxRecord::EndOfStream{});
        writer.Publish();
        return std::vector<uint8_t>(stream.GetReadBuffer(), stream.GetReadBuffer() + stream.GetUsedSize());
    }();
    return sample;
}

// Counts whole commands by the table, independently of the walker, up to the first command with a
// tail (whose size the walker reads from the record); reaching one sets tailed.
bool CountCommands(const std::vector<uint8_t>& bytes, size_t& count, bool& tailed)
{
    count = 0;
    tailed = false;
    for (size_t offset = 0; offset < bytes.size(); ++count)
    {
        if (bytes.size() - offset < 4)
            return false;
        int32_t id;
        std::memcpy(&id, bytes.data() + offset, 4);
        const GfxCommandInfo* info = FindGfxCommandInfo(id);
        if (info == nullptr || info->recordSize > bytes.size() - offset - 4)
            return false;
        if ((info->flags & (kGfxCmdTail | kGfxCmdData)) != 0)
        {
            tailed = true;
            return true;
        }
        offset += 4 + info->recordSize;
    }
    return true;
}

void Check(const std::vector<uint8_t>& bytes)
{
    dynamic_array<GfxCallLogEntry> log;
    const bool whole = WalkGfxCommandBytes(bytes.data(), bytes.size(), log);
    size_t count = 0;
    bool tailed = false;
    const bool expected = CountCommands(bytes, count, tailed);
    if (tailed)
    {
        // Up to the tailed command both agree; past it only the walker knows the sizes.
        FuzzRequire(log.size() >= count);
        return;
    }
    FuzzRequire(whole == expected);
    if (whole)
        FuzzRequire(log.size() == count);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    // Heap copies, so a read past the end is caught.
    Check(std::vector<uint8_t>(data, data + size));
    std::vector<uint8_t> flipped = Sample();
    for (size_t i = 0; i + 1 < size && i < 16; i += 2)
        flipped[data[i] % flipped.size()] ^= data[i + 1];
    if (size > 0)
        flipped.resize(data[0] % (flipped.size() + 1));
    Check(flipped);
    return 0;
}
