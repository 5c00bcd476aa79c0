#pragma once
// The texture side of the asynchronous upload: a texture whose pixels lie in a resource file queues
// one command on the AsyncUploadManager with a description of itself (AsyncTextureUploadDesc). The
// read lands in the manager's ring; a worker job converts the data to the device size, drops a
// cubemap's top mips or unpacks crunched data (of every kind, so the device thread never does); the
// upload callback then makes the device texture on the device thread. The callbacks never touch the texture
// object: everything they need is copied into the description when the upload is started.
//
// Threads: StartPreparedUpload on the loading or main thread; the callbacks on the device thread
// and job workers; descriptions come from a pool guarded by its own mutex.

#include <atomic>
#include <cstdint>

#include "Runtime/GfxDevice/RenderServices/AsyncUploadManager.h"
#include "Runtime/Graphics/Texture.h"

enum class TextureUploadJob : int32_t
{
    kNone = 0,
    kConvert = 1,
    kDecrunch = 2,
    kDropCubeMips = 3,
};

inline constexpr uint32_t kAsyncTextureSRGB = 1u;
inline constexpr uint32_t kAsyncTextureHasSecondTexture = 2u;
inline constexpr uint32_t kAsyncTextureConvert = 4u;
inline constexpr int kAsyncTextureDescPoolSize = 32;
// Bytes after each uncompressed image set in the ring (a reader of the last pixel may overrun by one).
inline constexpr uint64_t kAsyncTextureSetPadding = 16;

struct AsyncTextureUploadDesc
{
    TextureUploadRequest request; // the texture's prepared upload (IDs, name, file, sizes, settings)
    int dimension = kTexDim2D;
    uint64_t imageSize = 0; // bytes of one image as read
    int imageCount = 1;
    uint32_t flags = 0;
    uint32_t uploadFlags = 0;
    int usageMode = 0;
    int colorSpace = 0;
    int masterTextureLimit = 0;
    int dropMips = 0;     // top levels a cubemap leaves out
    int decrunchSkip = 0; // top levels the decrunch job leaves out of two-dimensional data
    TextureUploadJob job = TextureUploadJob::kNone;
    bool jobChosen = false;

    // What the upload takes; the jobs replace these.
    const uint8_t* data = nullptr;
    uint64_t dataSize = 0;
    int width = 0;
    int height = 0;
    int mipCount = 1;
    TextureFormat format = kTexFormatRGBA32;
    void* decoded = nullptr; // unpacked crunched data, freed after the upload

    uint8_t* extra = nullptr; // the ring's space behind the read bytes, or null
    // The converted sets in the ring's extra space (kAsyncTextureConvert).
    uint8_t* scaledSet = nullptr;
    uint8_t* paddedSet = nullptr;
    uint64_t scaledImageSize = 0;
    uint64_t paddedImageSize = 0;
    TextureFormat scaledFormat = kTexFormatRGBA32;
    TextureFormat paddedFormat = kTexFormatRGBA32;
    int scaledMips = 1;
    int paddedMips = 1;
};

// The bytes a command reads and the extra bytes it needs behind them (64-bit; the manager refuses
// totals above 2^31).
void ComputeAsyncTextureUploadSizes(const AsyncTextureUploadDesc& desc, uint64_t& readSize,
                                    uint64_t& extraSize);

// Queues the texture's streamed pixels for an asynchronous upload leaving out skipLevels top mips;
// an invalid handle when the texture has no streamed path or nothing could be queued.
AsyncUploadHandle UploadTextureAsync(const Texture& texture, int skipLevels);
// As above, storing the handle in the texture; false when nothing was queued.
bool StartPreparedUpload(Texture& texture, int skipLevels);
// The prepared upload leaving out skipLevels top mips (at most the mip count; none below 1), and
// whether it is done (no command issued, or the command finished). Mip streaming changes levels
// through these.
bool StartPreparedUploadLimited(Texture& texture, int skipLevels);
bool IsPreparedUploadComplete(const Texture& texture);
// Blocks until the texture's command has finished (nothing without one).
void WaitForTextureUpload(const Texture& texture);

// The upload record of an object for the preload manager (SetAsyncUploadRecordFunction): a
// texture's command version and the version its upload waits to see changed (null and 0 without a
// command); false for an object that is not a texture.
bool GetTextureAsyncUploadRecord(Object& object, const std::atomic<uint64_t>*& record, uint64_t& value);

// Pool observations for tests: descriptions handed out and not yet given back.
int GetAsyncTextureUploadDescsInUse();
