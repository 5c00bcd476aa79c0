#pragma once
// Frame delivery on the GPU: the texture caches that wrap the video output's pixel buffers as native
// textures of the running graphics API, and the blitter that points a hidden Texture2D at each one
// and draws it into the player's render texture with the video module's flip passes.
//
// A cache keeps every texture it handed out in its in-use list (appended at the back) until the GPU
// has finished with it; ReleaseTexture schedules the release of the oldest one. Releases are
// scheduled through the release queue (one producer: the main thread; one consumer: the render
// thread's completion side) and reach the render thread through the device's callback insertion.
// On OpenGL ES each release waits for a fence inserted behind the work submitted so far, polled every
// 10 ms on the main run loop (NSRunLoop::Main(), whose clock may be virtual); releases complete in
// the order they were scheduled. A cache is destroyed through its own queue, after every release
// scheduled before it (DestroyTextureCacheLater).
//
// On this host the OpenGL ES cache makes a GL texture of the buffer's BGRA picture (rows top first,
// as the flip passes expect; BGRA as it is where the context takes it, else reordered), reusing the
// names of a few released textures of the same size; the Metal cache cannot be made (there is no Metal texture cache over
// our pixel buffers), so every GetTexture of it answers 0 and its releases wait for nothing.
//
// Threads: GetTexture, ReleaseTexture and the blit on the main thread; the release callbacks on the
// render thread (here the main thread: the device runs inserted callbacks in place). listLock
// serialises the in-use list between them.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "PlatformDependent/Linux/AVFoundation/AVFoundation.h"

class RenderTexture;
class Texture2D;
class TextureCache;

using TextureCacheCallback = void (*)(TextureCache* cache);

// The single-producer, single-consumer release queue in linked blocks: the first block holds 4
// entries, each further one twice the last, at most 64 (past 64 entries in use further 64-entry
// blocks are linked rather than waiting). The consumer frees a block it has read through. Blocks are
// 64-byte aligned, under the video label.
class TextureReleaseQueue
{
public:
    struct Entry
    {
        TextureCacheCallback callback = nullptr;
        TextureCache* cache = nullptr;
        void* fence = nullptr; // OpenGL ES only
    };

    TextureReleaseQueue();
    ~TextureReleaseQueue();
    TextureReleaseQueue(const TextureReleaseQueue&) = delete;
    TextureReleaseQueue& operator=(const TextureReleaseQueue&) = delete;

    // The producer's side; the pushed entry's address stays valid until it is popped.
    Entry* Push(const Entry& entry);
    // The consumer's side: the oldest entry (null when empty), and its removal.
    Entry* Front();
    Entry Pop();
    size_t Size() const;
    // The capacity of the newest block and the number of blocks linked (the producer's view).
    uint32_t LastBlockCapacity() const;
    size_t BlockCount() const;

private:
    struct Block;
    static Block* NewBlock(uint32_t capacity);
    static void FreeBlock(Block* block);

    Block* m_Head = nullptr; // the consumer's
    Block* m_Tail = nullptr; // the producer's
    std::atomic<size_t> m_Pushed{0};
    std::atomic<size_t> m_Popped{0};
    std::atomic<size_t> m_Blocks{0};
};

// The fence operations of the OpenGL ES cache; tests replace them to hold a fence unsignalled.
struct TextureCacheFenceOps
{
    void* (*insert)() = nullptr;
    bool (*signalled)(void* fence) = nullptr;
    void (*remove)(void* fence) = nullptr;
};
// Null restores the GL ones.
void SetTextureCacheFenceOps(const TextureCacheFenceOps* ops);

class TextureCache
{
public:
    virtual ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The native texture (a GL name, or a Metal texture) of the buffer, or 0; the cache keeps the
    // buffer until the texture is released.
    virtual uintptr_t GetTexture(std::shared_ptr<AVPixelBuffer> buffer, uint32_t width, uint32_t height) = 0;
    // The caller is done with the texture it got last.
    virtual void ReleaseTexture();
    // Runs the callback once the GPU has finished the work submitted so far.
    virtual void ScheduleRelease(TextureCacheCallback callback) = 0;
    virtual bool IsMetal() const = 0;

    bool HasNativeCache() const { return m_NativeCache != nullptr; }
    size_t GetInUseCount() const;
    size_t GetPendingReleaseCount() const { return m_ReleaseQueue.Size(); }
    // The pixel buffer of the oldest texture in use (null when none); for tests.
    std::shared_ptr<AVPixelBuffer> GetOldestInUse() const;

    static void ReleaseOldest(TextureCache* cache);
    static void Destroy(TextureCache* cache);

protected:
    struct InUseEntry
    {
        uintptr_t native = 0;
        std::shared_ptr<AVPixelBuffer> buffer;
        uint32_t glTexture = 0;
        uint32_t width = 0, height = 0;
        InUseEntry* prev = nullptr;
        InUseEntry* next = nullptr;
    };

    TextureCache() = default;
    void Append(uintptr_t native, std::shared_ptr<AVPixelBuffer> buffer, uint32_t glTexture, uint32_t width,
                uint32_t height);
    // The native form's release of one texture (the GL name deleted).
    virtual void ReleaseNative(InUseEntry& entry) = 0;
    void Lock() const;
    void Unlock() const;

    void* m_NativeCache = nullptr;
    InUseEntry m_Sentinel;
    size_t m_InUse = 0;
    mutable std::atomic<int32_t> m_ListLock{0};
    TextureReleaseQueue m_ReleaseQueue;

    friend class TextureCacheGLESPoll;
};

template <bool Metal>
class TextureCacheImp;

// The Metal cache.
template <>
class TextureCacheImp<true> final : public TextureCache
{
public:
    TextureCacheImp();
    ~TextureCacheImp() override;
    uintptr_t GetTexture(std::shared_ptr<AVPixelBuffer> buffer, uint32_t width, uint32_t height) override;
    void ScheduleRelease(TextureCacheCallback callback) override;
    bool IsMetal() const override { return true; }

private:
    void ReleaseNative(InUseEntry& entry) override;
};

// The OpenGL ES cache.
template <>
class TextureCacheImp<false> final : public TextureCache
{
public:
    TextureCacheImp();
    ~TextureCacheImp() override;
    uintptr_t GetTexture(std::shared_ptr<AVPixelBuffer> buffer, uint32_t width, uint32_t height) override;
    void ScheduleRelease(TextureCacheCallback callback) override;
    bool IsMetal() const override { return false; }

    // One poll of the oldest pending release (the render thread); true when one completed.
    bool PollOldest();
    // Completes every pending release in order, fences or not (the GPU has finished); false when the
    // cache destroyed itself on the way.
    bool CompleteAll();
    bool IsPolling() const;

private:
    void ReleaseNative(InUseEntry& entry) override;
    void StartPolling();
    void StopPolling();

    std::unique_ptr<class TextureCacheGLESPoll> m_Poll;
    // The list of live caches FinishTextureCacheReleases walks.
    TextureCacheImp* m_LivePrev = nullptr;
    TextureCacheImp* m_LiveNext = nullptr;
    friend void FinishTextureCacheReleases();
};

TextureCache* CreateTextureCache(bool metal);
// Waits for the GPU to finish (when a GL device is current) and completes every pending release of
// every OpenGL ES cache in order, destroying the caches handed to their queues: the run loop that
// polls their fences may not turn again (shutdown).
void FinishTextureCacheReleases();
// Whether the current device is the Metal one (renderer 16).
bool CurrentRendererIsMetal();

// The blitter of a platform playback: its cache (owned, made for the current renderer) and the hidden
// texture through which each native texture is drawn (made at the first blit).
class PixelBufferBlitter
{
public:
    PixelBufferBlitter();
    ~PixelBufferBlitter();
    PixelBufferBlitter(const PixelBufferBlitter&) = delete;
    PixelBufferBlitter& operator=(const PixelBufferBlitter&) = delete;

    // Draws the buffer into the target ("Flip_RGBASplit_To_RGBA" with split alpha, else
    // "Flip_RGBA_To_RGBA"); false when no native texture could be made (the target keeps its picture).
    bool BlitPixelBuffer(std::shared_ptr<AVPixelBuffer> buffer, RenderTexture& target, bool splitAlpha);

    TextureCache* GetTextureCache() const { return m_TextureCache; }
    Texture2D* GetTexture() const { return m_Texture; }
    // The pass the last blit drew with (-1 before any).
    int GetLastPass() const { return m_LastPass; }

private:
    // The texture unregistered and destroyed, the cache handed to its queue to destroy itself.
    void DestroyContents();

    TextureCache* m_TextureCache = nullptr;
    Texture2D* m_Texture = nullptr;
    int m_LastPass = -1;
};
