/*
 * Uploads decoded BGRA pixel buffers as textures, draws them into a render texture and holds each
 * one until the GPU work queued before its release is done. PixelBufferBlitter gets a native
 * texture from a TextureCache, draws it and schedules its release. The cache lists textures in use
 * oldest first, and releases travel through a single-producer, single-consumer queue. On OpenGL ES
 * each queued entry receives a fence that a main-loop poll checks; the Metal form refuses buffers
 * and completes releases in a device callback. Releases match textures by order alone, so each
 * successful GetTexture needs one ReleaseTexture, and Destroy must be the last callback scheduled.
 */
#include "PlatformDependent/Linux/AVFoundation/MediaLoader/TextureCache.h"

#include <algorithm>
#include <new>
#include <thread>
#include <vector>

#include "Modules/Video/Public/VideoDecodeMaterial.h"
#include "PlatformDependent/Linux/Foundation/NSRunLoop.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/DestroyObject.h"

namespace
{
constexpr uint32_t kFirstBlockEntries = 4;
constexpr uint32_t kMaxBlockEntries = 64;
constexpr int32_t kListLockTaken = -15;
constexpr int64_t kPollIntervalNs = 10'000'000;
// Hidden, not saved, not unloaded.
constexpr uint32_t kBlitTextureHideFlags = 61;
constexpr int kBlitTextureFormat = 5;
constexpr uint32_t kBlitTextureFlags = 16;

// The entry points of the current device when it is an OpenGL ES one, else null.
const GLEntryPoints* CurrentGL()
{
    GfxDevice* device = RealGfxDevicePtr();
    if (device == nullptr || !IsGfxDeviceCreated())
        return nullptr;
    // The renderer has to be checked before the cast below, which is valid only for the two OpenGL
    // ES kinds.
    const GfxDeviceRenderer renderer = device->GetRenderer();
    if (renderer != GfxDeviceRenderer::OpenGLES20 && renderer != GfxDeviceRenderer::OpenGLES3)
        return nullptr;
    return &static_cast<GfxDeviceGLES*>(device)->Api().GL();
}

// The cast of the device is reached only when CurrentGL found an OpenGL ES device. The capability
// alone is not enough: insert, wait and delete must all be loaded, as a fence goes through each of
// them.
bool CurrentHasFences()
{
    GfxDevice* device = RealGfxDevicePtr();
    const GLEntryPoints* gl = CurrentGL();
    return gl != nullptr && static_cast<GfxDeviceGLES*>(device)->Api().Caps().hasFenceSync &&
           gl->glFenceSync != nullptr && gl->glClientWaitSync != nullptr && gl->glDeleteSync != nullptr;
}

// A level without fences finishes the GPU's work instead: the fence is then a mark that is
// signalled at once.
char g_FinishedMark;

// Returns a non-null mark on every path, because PollOldest reads a null fence as "the device has
// not reached this entry yet" and would keep waiting for it.
void* GLInsertFence()
{
    const GLEntryPoints* gl = CurrentGL();
    if (gl == nullptr)
        return &g_FinishedMark;
    if (!CurrentHasFences())
    {
        // Blocks until the GPU is idle, which is what allows the mark to count as signalled
        // straight away.
        gl->glFinish();
        return &g_FinishedMark;
    }
    GLsync sync = gl->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // The later check waits with a zero timeout and no flush flag, so the fence has to be
    // submitted here; left in an unflushed command buffer it might not become signalled.
    gl->glFlush();
    return sync != nullptr ? static_cast<void*>(sync) : &g_FinishedMark;
}

bool GLFenceSignalled(void* fence)
{
    if (fence == &g_FinishedMark)
        return true;
    const GLEntryPoints* gl = CurrentGL();
    if (gl == nullptr || gl->glClientWaitSync == nullptr)
        return true; // the context went with the device: nothing waits any longer
    // A zero timeout makes this a query that does not block; GL_TIMEOUT_EXPIRED is the "not yet"
    // answer. A failed wait counts as signalled, since otherwise the entry would stay at the front
    // and hold up every release behind it.
    const GLenum status = gl->glClientWaitSync(static_cast<GLsync>(fence), 0, 0);
    return status == GL_ALREADY_SIGNALED || status == GL_CONDITION_SATISFIED || status == GL_WAIT_FAILED;
}

void GLRemoveFence(void* fence)
{
    // The mark is the address of a char, not a GLsync, so it must not reach glDeleteSync.
    if (fence == &g_FinishedMark || fence == nullptr)
        return;
    if (const GLEntryPoints* gl = CurrentGL(); gl != nullptr && gl->glDeleteSync != nullptr)
        gl->glDeleteSync(static_cast<GLsync>(fence));
}

const TextureCacheFenceOps kGLFenceOps{&GLInsertFence, &GLFenceSignalled, &GLRemoveFence};

// The first of the OpenGL ES caches alive (linked through the caches, the main thread's).
TextureCacheImp<false>* g_FirstLiveGLESCache = nullptr;
const TextureCacheFenceOps* g_FenceOps = &kGLFenceOps;

// The GL form of the native cache: the entry table of the context it belongs to, whether that
// context takes BGRA pixels as they are, and the names of released textures kept for reuse (a frame's
// texture is usually the size of the one before, so its storage is filled again rather than made).
constexpr size_t kRecycledTextures = 4;
struct GLNativeCache
{
    // Also serves as the context's identity: GL names are used or deleted only while CurrentGL
    // returns this same pointer.
    const GLEntryPoints* gl = nullptr;
    bool bgra = false;
    struct Recycled
    {
        GLuint name;
        uint32_t width, height;
    };
    std::vector<Recycled> recycled;
};

const GLEntryPointSet* CurrentGLSet()
{
    return CurrentGL() != nullptr ? &static_cast<GfxDeviceGLES*>(RealGfxDevicePtr())->Api().Entry() : nullptr;
}
} // namespace

// Null restores the GL table. The pointer is kept, so the table must outlive its use. A pending
// fence is checked and removed by whichever table is set at that time, so switch only while no
// release is pending.
void SetTextureCacheFenceOps(const TextureCacheFenceOps* ops)
{
    g_FenceOps = ops != nullptr ? ops : &kGLFenceOps;
}

// ---- The release queue ----

struct alignas(64) TextureReleaseQueue::Block
{
    // The producer advances write and the consumer advances read. Slots from read up to write hold
    // entries waiting to be popped; read equal to capacity means the block is used up.
    std::atomic<uint32_t> write{0};
    uint32_t read = 0;
    uint32_t capacity = 0;
    std::atomic<Block*> next{nullptr};
    // The entries follow the header in the same allocation. The header's size is a multiple of 64
    // through its alignment, so the first entry starts on a 64-byte boundary.
    Entry* Entries() { return reinterpret_cast<Entry*>(this + 1); }
};

TextureReleaseQueue::Block* TextureReleaseQueue::NewBlock(uint32_t capacity)
{
    void* memory = MALLOC_ALIGNED(kMemVideo, sizeof(Block) + sizeof(Entry) * capacity, 64);
    auto* block = new (memory) Block();
    block->capacity = capacity;
    for (uint32_t i = 0; i < capacity; ++i)
        new (block->Entries() + i) Entry();
    return block;
}

void TextureReleaseQueue::FreeBlock(Block* block)
{
    block->~Block();
    FREE_WITH_LABEL(kMemVideo, block);
}

TextureReleaseQueue::TextureReleaseQueue()
{
    m_Head = m_Tail = NewBlock(kFirstBlockEntries);
    m_Blocks.store(1);
}

// Frees the remaining blocks without running the callbacks still queued in them. Neither side may
// be using the queue by now.
TextureReleaseQueue::~TextureReleaseQueue()
{
    for (Block* block = m_Head; block != nullptr;)
    {
        Block* next = block->next.load(std::memory_order_acquire);
        FreeBlock(block);
        block = next;
    }
}

// Producer side only. Returns the slot itself, whose address stays fixed because blocks are never
// moved or grown; ScheduleRelease relies on this to have the fence filled in later.
TextureReleaseQueue::Entry* TextureReleaseQueue::Push(const Entry& entry)
{
    uint32_t write = m_Tail->write.load(std::memory_order_relaxed);
    if (write == m_Tail->capacity)
    {
        // Capacities run 4, 8, 16, 32, 64 and then stay at 64: the 5th push links a block of 8,
        // the 13th one of 16, and the 125th a second block of 64.
        Block* block = NewBlock(std::min(m_Tail->capacity * 2, kMaxBlockEntries));
        m_Blocks.fetch_add(1, std::memory_order_relaxed);
        // Once next is set the consumer may free the old block as soon as it has read it through,
        // so the producer does not touch that block after this store.
        m_Tail->next.store(block, std::memory_order_seq_cst);
        m_Tail = block;
        write = 0;
    }
    Entry* slot = m_Tail->Entries() + write;
    *slot = entry;
    // Counted before the slot is published, so the consumer cannot count the pop of an entry ahead
    // of its push.
    m_Pushed.fetch_add(1, std::memory_order_seq_cst);
    // Publishes the slot. The entry must be fully written by now, because Front may hand it out as
    // soon as it sees the new index.
    m_Tail->write.store(write + 1, std::memory_order_seq_cst);
    return slot;
}

// Consumer side only, and not a pure query: it may free blocks that are read through. The returned
// slot stays in the queue until Pop.
TextureReleaseQueue::Entry* TextureReleaseQueue::Front()
{
    for (;;)
    {
        if (m_Head->read < m_Head->write.load(std::memory_order_seq_cst))
            return m_Head->Entries() + m_Head->read;
        Block* next = m_Head->next.load(std::memory_order_seq_cst);
        // With room left in the block, read having caught up with write means the queue is empty.
        // A full block without a successor is also empty, and it is kept because the producer
        // still points at it.
        if (m_Head->read < m_Head->capacity || next == nullptr)
            return nullptr;
        // Read through, and the producer has moved on: the block is the consumer's to free.
        Block* done = m_Head;
        m_Head = next;
        FreeBlock(done);
        m_Blocks.fetch_sub(1, std::memory_order_relaxed);
    }
}

TextureReleaseQueue::Entry TextureReleaseQueue::Pop()
{
    Entry* front = Front();
    if (front == nullptr)
        return Entry();
    // Copied out because a later Front may free the block that holds the slot. An empty queue
    // gives a default entry instead, which callers recognise by its null callback or cache.
    const Entry out = *front;
    ++m_Head->read;
    m_Popped.fetch_add(1, std::memory_order_seq_cst);
    return out;
}

size_t TextureReleaseQueue::Size() const
{
    return m_Pushed.load(std::memory_order_seq_cst) - m_Popped.load(std::memory_order_seq_cst);
}

uint32_t TextureReleaseQueue::LastBlockCapacity() const
{
    // Reads the producer's plain tail pointer, so it belongs on the producer's thread.
    return m_Tail->capacity;
}

size_t TextureReleaseQueue::BlockCount() const
{
    return m_Blocks.load(std::memory_order_relaxed);
}

// ---- The cache ----

TextureCache::~TextureCache()
{
    // Whatever is still listed goes with the cache (its destruction comes after every release
    // scheduled before it, so normally nothing is).
    for (InUseEntry* entry = m_Sentinel.next; entry != nullptr;)
    {
        // The link is read before the entry that holds it is deleted.
        InUseEntry* next = entry->next;
        DeleteWithLabel(entry, kMemVideo);
        entry = next;
    }
}

// A spin lock that yields between tries: 0 is free, any other value is held. It is not recursive,
// so a thread that locks twice waits for itself.
void TextureCache::Lock() const
{
    int32_t expected = 0;
    while (!m_ListLock.compare_exchange_weak(expected, kListLockTaken, std::memory_order_acquire))
    {
        // A failed exchange writes the current value into expected. Without the reset the next try
        // would compare against the taken value and "acquire" a lock that another thread holds.
        expected = 0;
        std::this_thread::yield();
    }
}

void TextureCache::Unlock() const
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
    m_ListLock.store(0, std::memory_order_release);
}

void TextureCache::Append(uintptr_t native, std::shared_ptr<AVPixelBuffer> buffer, uint32_t glTexture,
                          uint32_t width, uint32_t height)
{
    // Built before the lock is taken, so the allocation does not lengthen the time others spin.
    InUseEntry* entry = NEW_WITH_LABEL(InUseEntry, kMemVideo)();
    entry->native = native;
    entry->buffer = std::move(buffer);
    entry->glTexture = glTexture;
    entry->width = width;
    entry->height = height;
    Lock();
    // The sentinel's prev is the back (null while empty: next doubles as the front).
    InUseEntry* back = m_Sentinel.prev != nullptr ? m_Sentinel.prev : &m_Sentinel;
    // In an empty list back is the sentinel itself, so this one assignment also sets the front.
    back->next = entry;
    entry->prev = back;
    m_Sentinel.prev = entry;
    ++m_InUse;
    Unlock();
}

size_t TextureCache::GetInUseCount() const
{
    Lock();
    const size_t count = m_InUse;
    Unlock();
    return count;
}

// The shared pointer is copied under the lock, so the buffer stays alive for the caller even if
// its entry is released right afterwards. Null when nothing is in use.
std::shared_ptr<AVPixelBuffer> TextureCache::GetOldestInUse() const
{
    Lock();
    std::shared_ptr<AVPixelBuffer> buffer = m_Sentinel.next != nullptr ? m_Sentinel.next->buffer : nullptr;
    Unlock();
    return buffer;
}

void TextureCache::ReleaseTexture()
{
    ScheduleRelease(&TextureCache::ReleaseOldest);
}

// Takes no texture argument: the first release to run frees the first texture appended, the second
// the next, and so on. With nothing in use it does nothing.
void TextureCache::ReleaseOldest(TextureCache* cache)
{
    cache->Lock();
    InUseEntry* oldest = cache->m_Sentinel.next;
    if (oldest != nullptr)
    {
        cache->m_Sentinel.next = oldest->next;
        // The new front points back at the sentinel. When the list runs empty prev returns to
        // null, which is how Append recognises an empty list.
        if (oldest->next != nullptr)
            oldest->next->prev = &cache->m_Sentinel;
        else
            cache->m_Sentinel.prev = nullptr;
        --cache->m_InUse;
    }
    cache->Unlock();
    if (oldest == nullptr)
        return;
    // The entry is already unlinked, so the GL calls and the freeing of the pixels happen outside
    // the spin lock.
    cache->ReleaseNative(*oldest);
    oldest->buffer.reset();
    DeleteWithLabel(oldest, kMemVideo);
}

// Frees under the label CreateTextureCache allocated with. As a queued callback it ends the life
// of the queue it was popped from, so whoever runs it must not touch the cache afterwards.
void TextureCache::Destroy(TextureCache* cache)
{
    DeleteWithLabel(cache, kMemVideo);
}

// ---- Metal ----

TextureCacheImp<true>::TextureCacheImp()
{
    // A Metal texture cache over these pixel buffers needs a Metal device sharing their memory, which
    // this host's Metal device does not offer.
    ErrorString("Error at CVMetalTextureCacheCreate: no Metal texture cache on this host");
}

TextureCacheImp<true>::~TextureCacheImp() = default;

uintptr_t TextureCacheImp<true>::GetTexture(std::shared_ptr<AVPixelBuffer> buffer, uint32_t width,
                                            uint32_t height)
{
    (void)width;
    (void)height;
    // Refusing still consumes the buffer: its memory goes at once if the caller moved in the last
    // reference. The 0 returned means no entry was listed, so no release is owed.
    buffer.reset();
    return 0;
}

void TextureCacheImp<true>::ScheduleRelease(TextureCacheCallback callback)
{
    m_ReleaseQueue.Push({callback, this, nullptr});
    // The cache holds no textures on this host, so there is no GPU work to wait for: the device's
    // callback completes the oldest release on the render thread.
    auto reached = [](int, void* data) {
        auto* cache = static_cast<TextureCacheImp<true>*>(data);
        // Each push has one callback and each callback pops once, so releases run in the order
        // scheduled. The entry is a local copy, as its callback may delete the cache and the queue
        // with it.
        const TextureReleaseQueue::Entry entry = cache->m_ReleaseQueue.Pop();
        if (entry.callback != nullptr)
            entry.callback(entry.cache);
    };
    if (IsGfxDeviceCreated())
        GetGfxDevice().InsertCallbackWithData(reached, 0, this, 0);
    else
        reached(0, this);
}

void TextureCacheImp<true>::ReleaseNative(InUseEntry& entry)
{
    (void)entry;
}

// ---- OpenGL ES ----

// The 10 ms poll on the main run loop: each firing reaches the render thread through the device and
// completes the releases whose fences are signalled, oldest first.
class TextureCacheGLESPoll final : public NSRunLoopSource
{
public:
    explicit TextureCacheGLESPoll(TextureCacheImp<false>& cache) : m_Cache(cache) {}
    ~TextureCacheGLESPoll() override { Stop(); }
    TextureCacheGLESPoll(const TextureCacheGLESPoll&) = delete;
    TextureCacheGLESPoll& operator=(const TextureCacheGLESPoll&) = delete;

    void Start()
    {
        // A deadline already set is kept, so repeated starts cannot keep pushing the next check
        // further away.
        if (m_Deadline == kNever)
            m_Deadline = NSRunLoop::Main().NowNs() + kPollIntervalNs;
        NSRunLoop::Main().AddSource(this);
    }
    void Stop()
    {
        m_Deadline = kNever;
        NSRunLoop::Main().RemoveSource(this);
    }
    bool Active() const { return NSRunLoop::Main().HasSource(this); }
    int64_t NextFireNs() const override { return m_Deadline; }
    void Fire(int64_t nowNs) override
    {
        (void)nowNs;
        // Each start gives one firing. PollOldest starts the poll again if the front entry is
        // still waiting.
        m_Deadline = kNever;
        if (IsGfxDeviceCreated())
            GetGfxDevice().InsertCallbackWithData(&Reached, 0, &m_Cache, 0);
        else
            Reached(0, &m_Cache);
    }

private:
    static void Reached(int, void* data)
    {
        // Static, and working from a local pointer, because a Destroy entry deletes the cache and
        // with it the poll that the cache owns.
        auto* cache = static_cast<TextureCacheImp<false>*>(data);
        // Complete what is signalled, oldest first; the cache may destroy itself on the way.
        while (cache->PollOldest())
        {
        }
    }

    TextureCacheImp<false>& m_Cache;
    int64_t m_Deadline = kNever;
};

TextureCacheImp<false>::TextureCacheImp()
{
    const GLEntryPoints* gl = CurrentGL();
    if (gl == nullptr)
        ErrorString("Error at CVOpenGLESTextureCacheCreate: no OpenGL ES context");
    else
    {
        auto* native = NEW_WITH_LABEL(GLNativeCache, kMemVideo)();
        native->gl = gl;
        // CurrentGLSet is null without an OpenGL ES device; dereferencing it is fine here because
        // gl was found just above.
        native->bgra = HasGLExtension(*CurrentGLSet(), "GL_EXT_texture_format_BGRA8888");
        native->recycled.reserve(kRecycledTextures);
        m_NativeCache = native;
    }
    // The cache joins at the front of the live list, where FinishTextureCacheReleases finds it.
    m_LiveNext = g_FirstLiveGLESCache;
    if (m_LiveNext != nullptr)
        m_LiveNext->m_LivePrev = this;
    g_FirstLiveGLESCache = this;
}

TextureCacheImp<false>::~TextureCacheImp()
{
    if (m_LivePrev != nullptr)
        m_LivePrev->m_LiveNext = m_LiveNext;
    else
        g_FirstLiveGLESCache = m_LiveNext;
    if (m_LiveNext != nullptr)
        m_LiveNext->m_LivePrev = m_LivePrev;
    // The poll refers to this cache, so it is stopped and dropped before anything else is torn
    // down.
    StopPolling();
    m_Poll.reset();
    // What is still in use goes here, its textures with it.
    for (InUseEntry* entry = m_Sentinel.next; entry != nullptr; entry = entry->next)
        ReleaseNative(*entry);
    // Runs after the loop above, because ReleaseNative needs the native cache and may add names to
    // the recycled list that is deleted here.
    if (auto* native = static_cast<GLNativeCache*>(m_NativeCache))
    {
        if (CurrentGL() == native->gl)
            for (const GLNativeCache::Recycled& texture : native->recycled)
                native->gl->glDeleteTextures(1, &texture.name);
        DeleteWithLabel(native, kMemVideo);
    }
    m_NativeCache = nullptr;
}

// Returns the GL name, or 0 on failure, in which case nothing is listed and no release is owed. On
// success the cache holds the buffer until the matching release runs.
uintptr_t TextureCacheImp<false>::GetTexture(std::shared_ptr<AVPixelBuffer> buffer, uint32_t width,
                                             uint32_t height)
{
    auto* native = static_cast<GLNativeCache*>(m_NativeCache);
    const GLEntryPoints* gl = CurrentGL();
    if (native == nullptr || buffer == nullptr)
        return 0;
    // The first test also catches a missing context, since native->gl is never null. The bytes
    // must match exactly, as the upload reads width * height * 4 of them: an 8 by 4 buffer needs
    // 128.
    if (gl != native->gl || width == 0 || height == 0 || width != buffer->width || height != buffer->height ||
        buffer->pixelFormat != FourCC("BGRA") || buffer->bytes.size() != size_t(width) * height * 4)
    {
        ErrorString("Error at CVOpenGLESTextureCacheCreateTextureFromImage: the buffer does not fit the cache");
        return 0;
    }
    // Rows as stored (the first row at t = 0): the flip passes turn it upright. A context that takes
    // BGRA gets the buffer's bytes as they are; another gets them reordered to RGBA.
    const uint8_t* pixels = buffer->bytes.data();
    std::vector<uint8_t> rgba;
    if (!native->bgra)
    {
        rgba.resize(buffer->bytes.size());
        for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        {
            // Only red and blue change places: the bytes B, G, R, A at 0 to 3 become R, G, B, A.
            rgba[i + 0] = buffer->bytes[i + 2];
            rgba[i + 1] = buffer->bytes[i + 1];
            rgba[i + 2] = buffer->bytes[i + 0];
            rgba[i + 3] = buffer->bytes[i + 3];
        }
        pixels = rgba.data();
    }
    // One cache uses one format throughout, so a recycled texture of equal size can take the new
    // pixels. The BGRA extension wants the same token as internal format and as pixel format.
    const GLenum format = native->bgra ? GL_BGRA_EXT : GL_RGBA;
    GLuint name = 0;
    bool fill = false;
    for (size_t i = 0; i < native->recycled.size(); ++i)
        if (native->recycled[i].width == width && native->recycled[i].height == height)
        {
            name = native->recycled[i].name;
            // Taken off the list while in use, so that two frames cannot share one name. It is
            // safe to overwrite because names get here only after their release has run.
            native->recycled.erase(native->recycled.begin() + std::ptrdiff_t(i));
            fill = true;
            break;
        }
    if (name == 0)
        gl->glGenTextures(1, &name);
    if (name == 0)
    {
        ErrorString("Error at CVOpenGLESTextureCacheCreateTextureFromImage: no texture name");
        return 0;
    }
    GLint bound = 0;
    gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    gl->glBindTexture(GL_TEXTURE_2D, name);
    // Rows are tightly packed. If an alignment of 8 had been left set, a row of 3 pixels, 12
    // bytes, would be read as 16 and the picture would shear.
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (fill)
        gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(width), GLsizei(height), format, GL_UNSIGNED_BYTE,
                            pixels);
    else
    {
        // There is one mip level and GL's default minifying filter uses mipmaps, which would leave
        // the texture incomplete. A recycled name keeps these settings, so the other branch skips
        // them.
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), GLsizei(width), GLsizei(height), 0, format,
                         GL_UNSIGNED_BYTE, pixels);
    }
    // Puts back the caller's binding, so that the upload does not change what the active texture
    // unit draws with.
    gl->glBindTexture(GL_TEXTURE_2D, GLuint(bound));
    Append(name, std::move(buffer), name, width, height);
    return name;
}

void TextureCacheImp<false>::ReleaseNative(InUseEntry& entry)
{
    auto* native = static_cast<GLNativeCache*>(m_NativeCache);
    // The name is kept for reuse or deleted, in its own context only; a context gone took it along.
    if (entry.glTexture != 0 && native != nullptr && CurrentGL() == native->gl)
    {
        // Keeps up to four names; one released while four are kept is deleted.
        if (native->recycled.size() < kRecycledTextures)
            native->recycled.push_back({entry.glTexture, entry.width, entry.height});
        else
            native->gl->glDeleteTextures(1, &entry.glTexture);
    }
    // Clearing the name makes a second call for the same entry harmless.
    entry.glTexture = 0;
}

void TextureCacheImp<false>::ScheduleRelease(TextureCacheCallback callback)
{
    // The fence starts null and is filled in through this slot address once the device runs the
    // callback. PollOldest does not pop an entry with a null fence, so its slot is still there
    // when that happens.
    TextureReleaseQueue::Entry* entry = m_ReleaseQueue.Push({callback, this, nullptr});
    struct Reach
    {
        static void Run(int, void* data)
        {
            auto* slot = static_cast<TextureReleaseQueue::Entry*>(data);
            // Inserted when the device reaches the callback, not when the release is scheduled, so
            // the fence falls behind the draws issued before it.
            slot->fence = g_FenceOps->insert();
            auto* cache = static_cast<TextureCacheImp<false>*>(slot->cache);
            if (IsGfxDeviceCreated())
                cache->StartPolling();
            else
            {
                // No device, no GPU work to wait for (the cache may destroy itself here).
                while (cache->PollOldest())
                {
                }
            }
        }
    };
    if (IsGfxDeviceCreated())
        GetGfxDevice().InsertCallbackWithData(&Reach::Run, 0, entry, 0);
    else
        Reach::Run(0, entry);
}

// Completes at most one release. True means call again; false means the queue is empty, the front
// is not ready, or the cache has just been deleted, so the caller must stop using it.
bool TextureCacheImp<false>::PollOldest()
{
    TextureReleaseQueue::Entry* front = m_ReleaseQueue.Front();
    if (front == nullptr)
    {
        StopPolling();
        return false;
    }
    // Only the front is examined: a later entry whose fence is signalled still waits, which keeps
    // releases in step with the oldest-first texture list.
    if (front->fence == nullptr || !g_FenceOps->signalled(front->fence))
    {
        // Not yet: again in 10 ms, without waiting here.
        StartPolling();
        return false;
    }
    g_FenceOps->remove(front->fence);
    const TextureReleaseQueue::Entry entry = m_ReleaseQueue.Pop();
    // Worked out before the callback runs, because after Destroy no member may be read. For the
    // same reason the poll is stopped ahead of the callback; in the Destroy case the destructor
    // stops it.
    const bool last = entry.callback == &TextureCache::Destroy;
    if (!last && m_ReleaseQueue.Front() == nullptr)
        StopPolling();
    entry.callback(entry.cache);
    // The cache's destruction is the last entry it ever runs.
    return !last;
}

// Runs every queued release without asking its fence, so the GPU must already be finished, as
// FinishTextureCacheReleases sees to with glFinish. False means the cache has deleted itself.
bool TextureCacheImp<false>::CompleteAll()
{
    StopPolling();
    while (m_ReleaseQueue.Front() != nullptr)
    {
        const TextureReleaseQueue::Entry entry = m_ReleaseQueue.Pop();
        if (entry.fence != nullptr)
            g_FenceOps->remove(entry.fence);
        entry.callback(entry.cache);
        if (entry.callback == &TextureCache::Destroy)
            return false;
    }
    return true;
}

void FinishTextureCacheReleases()
{
    if (const GLEntryPoints* gl = CurrentGL())
        gl->glFinish();
    // A cache that destroys itself leaves the list: its successor is taken first.
    for (TextureCacheImp<false>* cache = g_FirstLiveGLESCache; cache != nullptr;)
    {
        TextureCacheImp<false>* next = cache->m_LiveNext;
        cache->CompleteAll();
        cache = next;
    }
}

bool TextureCacheImp<false>::IsPolling() const
{
    return m_Poll != nullptr && m_Poll->Active();
}

void TextureCacheImp<false>::StartPolling()
{
    // Made on first need, so a cache that never has to wait has no poll.
    if (!m_Poll)
        m_Poll = std::make_unique<TextureCacheGLESPoll>(*this);
    m_Poll->Start();
}

void TextureCacheImp<false>::StopPolling()
{
    if (m_Poll)
        m_Poll->Stop();
}

TextureCache* CreateTextureCache(bool metal)
{
    if (metal)
        return NEW_WITH_LABEL(TextureCacheImp<true>, kMemVideo)();
    return NEW_WITH_LABEL(TextureCacheImp<false>, kMemVideo)();
}

bool CurrentRendererIsMetal()
{
    return IsGfxDeviceCreated() && GetGfxDevice().GetRenderer() == GfxDeviceRenderer::Metal;
}

// ---- The blitter ----

PixelBufferBlitter::PixelBufferBlitter() : m_TextureCache(CreateTextureCache(CurrentRendererIsMetal())) {}

// The texture goes at once, but the cache is only scheduled for destruction and may outlive the
// blitter until its fences are signalled.
PixelBufferBlitter::~PixelBufferBlitter()
{
    DestroyContents();
}

void PixelBufferBlitter::DestroyContents()
{
    if (m_Texture != nullptr)
    {
        if (IsGfxDeviceCreated())
            GetGfxDevice().UnregisterNativeTexture(m_Texture->GetTextureID());
        DestroyObjectImmediately(m_Texture);
        m_Texture = nullptr;
    }
    if (m_TextureCache != nullptr)
    {
        // The cache goes once every release scheduled before this one has run.
        m_TextureCache->ScheduleRelease(&TextureCache::Destroy);
        // Dropped without a delete: the queued Destroy owns the cache now, and without a device it
        // has already run.
        m_TextureCache = nullptr;
    }
}

// False means nothing was drawn: the buffer was null, the cache refused it, or the wrapping
// texture could not be set up.
bool PixelBufferBlitter::BlitPixelBuffer(std::shared_ptr<AVPixelBuffer> buffer, RenderTexture& target,
                                         bool splitAlpha)
{
    if (buffer == nullptr)
        return false;
    const bool metal = CurrentRendererIsMetal();
    // A cache fits one kind of renderer. If the device has changed between Metal and another, the
    // old cache and texture are let go and new ones made.
    if (m_TextureCache == nullptr || m_TextureCache->IsMetal() != metal)
    {
        DestroyContents();
        m_TextureCache = CreateTextureCache(metal);
    }
    // Read before the buffer is moved into the cache.
    const uint32_t width = buffer->width;
    const uint32_t height = buffer->height;
    const uintptr_t native = m_TextureCache->GetTexture(std::move(buffer), width, height);
    if (native == 0)
        return false;
    if (m_Texture == nullptr)
    {
        Object* object = ProduceObjectFromType(nullptr, Texture2D::GetClassRuntimeType(), 0, kMemBaseObject,
                                               kCreateObjectDefault);
        auto* texture = static_cast<Texture2D*>(object);
        if (texture == nullptr ||
            !texture->InitTexture(int(width), int(height), TextureFormat(kBlitTextureFormat), kBlitTextureFlags,
                                  1, -1, nullptr, 2))
        {
            if (texture != nullptr)
                DestroyObjectImmediately(texture);
            // The cache has already listed the native texture, so this early exit owes a release
            // too; skipping it would make every later release free the texture before its own.
            m_TextureCache->ReleaseTexture();
            return false;
        }
        texture->SetHideFlags(kBlitTextureHideFlags);
        TextureSetFilterMode(*texture, 0);
        TextureSetWrapMode(*texture, 1);
        m_Texture = texture;
    }
    GfxDevice& device = GetGfxDevice();
    // The wrapper keeps its ID from frame to frame while the native name may change, so the old
    // mapping is replaced before each draw.
    device.UnregisterNativeTexture(m_Texture->GetTextureID());
    device.RegisterNativeTexture(m_Texture->GetTextureID(), reinterpret_cast<void*>(native), 2);
    m_Texture->ApplySettings();
    const VideoDecodePass pass = splitAlpha ? kVideoPassFlipRGBASplitToRGBA : kVideoPassFlipRGBAToRGBA;
    m_LastPass = pass;
    VideoDecodeBlit(pass, m_Texture, &target, nullptr, nullptr);
    // Scheduled after the draw, so that the fence follows the commands that sample the texture;
    // the pixels and the name stay untouched until the GPU has read them.
    m_TextureCache->ReleaseTexture();
    return true;
}
