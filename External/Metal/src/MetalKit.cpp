// The kit's switches, refusal log, object count, pixel formats, the GPU thread and the classes.

#include <chrono>
#include <cstring>
#include <thread>

#include "MetalObjects.h"

namespace mtl
{
namespace
{
// Keeps the kit's process-wide state and runs committed command buffers on one background thread.
// Switches and the refusal log share one mutex, while the buffer queue has its own, so logging a
// refusal does not contend with the queue. A buffer is queued by GpuEnqueue, becomes runnable once
// its status is committed and GpuNotifyCommitted wakes the thread, and then has its steps and
// handlers run in queue order. Descriptors are reached by name: a loaded bundle yields a class,
// and the class makes the object. A disabled kit or an unknown name gives an empty handle at that
// stage, which the later stages pass on.
std::atomic<int> g_LiveObjects{0};

struct KitState
{
    std::mutex mutex;
    bool enabled = false;
    DeviceProfile profile;
    // Names that classNamed answers with an empty class even though kKnownClasses lists them.
    std::vector<std::string> missingClasses;
    bool noDrawable = false;
    int refusals = 0;
    std::string lastRefusal;
};

KitState& Kit()
{
    static KitState* state = new KitState(); // lives for the process: the GPU thread may outlive main
    return *state;
}

// Runs f on the kit's state under its lock and returns what f returns.
template <class F>
auto WithKit(F&& f)
{
    KitState& kit = Kit();
    std::lock_guard<std::mutex> lock(kit.mutex);
    // The deduced return type drops references, so a lambda returning a field yields a copy, built
    // before the lock is released. f must not call WithKit or Refuse itself, because std::mutex is
    // not recursive.
    return f(kit);
}

struct GpuState
{
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    // Ordered by GpuEnqueue, not by commit. With A queued before B, a committed B still waits
    // until A is committed and run.
    std::deque<CommandBuffer> queue;
    bool running = false; // a buffer is being run
    // Stops the thread from taking another buffer; one already running still finishes.
    bool held = false;
    bool started = false;
};

GpuState& Gpu()
{
    // Never deleted, because the detached thread keeps using the mutex and condition variables
    // until the process ends.
    static GpuState* state = new GpuState();
    return *state;
}

// Waits for the next committed buffer, runs its steps, completes it and calls its handlers.
void RunNextBuffer(GpuState& gpu)
{
    CommandBuffer buffer;
    {
        std::unique_lock<std::mutex> lock(gpu.mutex);
        gpu.wake.wait(lock,
                      [&]
                      {
                          return !gpu.held && !gpu.queue.empty() &&
                                 gpu.queue.front().Get()->Status() == CommandBufferStatusCommitted;
                      });
        buffer = gpu.queue.front();
        gpu.queue.pop_front();
        // Set in the same locked section as the pop. Otherwise KitWaitIdle could find the queue
        // empty and nothing running while this buffer has yet to start.
        gpu.running = true;
    }
    CommandBufferObject* object = buffer.Get();
    object->SetStatus(CommandBufferStatusScheduled);
    std::vector<std::function<void()>> work;
    std::vector<std::function<void(CommandBuffer)>> handlers;
    {
        std::lock_guard<std::mutex> lock(object->mutex);
        // Moving the lists out lets steps and handlers run without holding the buffer's mutex, and
        // ties the callables' lifetime to this function, so they are destroyed on return.
        work.swap(object->work);
        handlers.swap(object->handlers);
    }
    for (auto& step : work)
        step();
    object->SetStatus(CommandBufferStatusCompleted);
    // Handlers see the completed status, but running is still true here. A KitWaitIdle call from a
    // step or handler therefore cannot succeed and lasts its full timeout.
    for (auto& handler : handlers)
        handler(buffer);
}

void GpuThreadMain()
{
    GpuState& gpu = Gpu();
    for (;;)
    {
        RunNextBuffer(gpu);
        // Everything the run held (the buffer, its steps and handlers) is freed by now, so whoever
        // waits for the idle GPU sees no memory still in flight.
        {
            std::lock_guard<std::mutex> lock(gpu.mutex);
            gpu.running = false;
        }
        gpu.idle.notify_all();
    }
}
} // namespace

Object::Object()
{
    g_LiveObjects.fetch_add(1, std::memory_order_relaxed);
}

// A copy counts as a live object of its own. Without the increment here, destroying the copy would
// subtract one that was never added. Of this base's members only the label is carried over.
Object::Object(const Object& other) : label(other.label)
{
    g_LiveObjects.fetch_add(1, std::memory_order_relaxed);
}

Object::~Object()
{
    g_LiveObjects.fetch_sub(1, std::memory_order_relaxed);
}

// A snapshot that other threads may change at once. After a successful KitWaitIdle it reflects
// what finished buffers released, since the GPU thread frees them before it clears running under
// the mutex.
int KitLiveObjectCount()
{
    return g_LiveObjects.load(std::memory_order_acquire);
}

void Refuse(const std::string& reason)
{
    WithKit(
        [&](KitState& kit)
        {
            ++kit.refusals;
            kit.lastRefusal = reason;
        });
}

void GpuEnqueue(const CommandBuffer& buffer)
{
    GpuState& gpu = Gpu();
    std::lock_guard<std::mutex> lock(gpu.mutex);
    // The first enqueue starts the thread, and checking the flag under the lock keeps concurrent
    // callers from starting two. Nothing is woken here, as running a buffer also requires its
    // committed status.
    if (!gpu.started)
    {
        gpu.started = true;
        std::thread(&GpuThreadMain).detach();
    }
    gpu.queue.push_back(buffer);
}

void GpuNotifyCommitted()
{
    GpuState& gpu = Gpu();
    {
        // The empty locked section is needed. The status changes outside this mutex, so the thread
        // could test it, find it uncommitted and be about to sleep when the notify fires. Taking
        // the lock means it is either already waiting or will see the new status. Callers must set
        // the status first.
        std::lock_guard<std::mutex> lock(gpu.mutex);
    }
    gpu.wake.notify_all();
}

// ---- Pixel formats ----

FormatInfo GetFormatInfo(PixelFormat format)
{
    // The first value is bytes per pixel, or per block for compressed formats. Rows with one value
    // leave the rest to FormatInfo's defaults.
    switch (format)
    {
        case 1:
        case 10:
        case 11:
        case 253:
            return {1};
        case 20:
        case 25:
        case 30:
        case 31:
        case 40:
        case 41:
        case 42:
        case 240:
            return {2};
        case 53:
        case 55:
        case 60:
        case 65:
        case 70:
        case 71:
        case 80:
        case 81:
        case 90:
        case 92:
        case 93:
        case 252:
        case 554:
        case 555:
            return {4};
        case 103:
        case 105:
        case 110:
        case 113:
        case 115:
        case 260:
        case 552:
        case 553:
            return {8};
        case 123:
        case 125:
            return {16};
        case 160:
        case 161:
        case 164:
        case 165: // PVRTC 2 bits: 8x4 blocks, at least 2x2 of them
            // The last two values are the smallest size in pixels: 2x2 blocks of 8x4 make 16x8, or
            // 32 bytes at 8 bytes a block.
            return {8, 8, 4, 16, 8};
        case 162:
        case 163:
        case 166:
        case 167: // PVRTC 4 bits: 4x4 blocks, at least 2x2 of them
            return {8, 4, 4, 8, 8};
        case 170:
        case 172:
        case 180:
        case 181:
        case 182:
        case 183:
            return {8, 4, 4};
        case 174:
        case 176:
        case 178:
        case 179:
            return {16, 4, 4};
        default:
            break;
    }
    struct Astc
    {
        PixelFormat srgb, ldr;
        uint32_t w, h;
    };
    static const Astc kAstc[] = {{186, 204, 4, 4}, {188, 206, 5, 5},   {190, 208, 6, 6},
                                 {194, 212, 8, 8}, {198, 216, 10, 10}, {200, 218, 12, 12}};
    // Each ASTC block takes 16 bytes whatever its footprint, so 194 and 212 both give {16, 8, 8}.
    // A format not found here either gets a default FormatInfo.
    for (const Astc& a : kAstc)
        if (format == a.srgb || format == a.ldr)
            return {16, a.w, a.h};
    return {};
}

bool IsCompressedFormat(PixelFormat format)
{
    // Block width alone decides, since every block format above is at least 4 pixels wide.
    return GetFormatInfo(format).blockWidth > 1;
}

// ---- Switches ----

void KitSetEnabled(bool enabled)
{
    WithKit([&](KitState& kit) { kit.enabled = enabled; });
}

bool KitIsEnabled()
{
    return WithKit([&](KitState& kit) { return kit.enabled; });
}

void KitSetDeviceProfile(const DeviceProfile& profile)
{
    WithKit([&](KitState& kit) { kit.profile = profile; });
}

DeviceProfile KitGetDeviceProfile()
{
    return WithKit([&](KitState& kit) { return kit.profile; });
}

void KitSetMissingClasses(const std::vector<std::string>& names)
{
    WithKit(
        [&](KitState& kit)
        {
            std::vector<std::string>(names).swap(kit.missingClasses); // no capacity kept for an empty list
        });
}

void KitSetNoDrawable(bool none)
{
    WithKit([&](KitState& kit) { kit.noDrawable = none; });
}

bool KitNoDrawable()
{
    return WithKit([&](KitState& kit) { return kit.noDrawable; });
}

namespace
{
// Read at every draw: a flag of its own rather than the kit's locked state.
std::atomic<bool> g_RecordDraws{false};
} // namespace

void KitSetRecordDraws(bool record)
{
    // Relaxed order is enough for the flag itself, but it publishes no other data to the reading
    // thread.
    g_RecordDraws.store(record, std::memory_order_relaxed);
}

bool KitRecordsDraws()
{
    return g_RecordDraws.load(std::memory_order_relaxed);
}

void KitHoldGPU(bool hold)
{
    GpuState& gpu = Gpu();
    {
        std::lock_guard<std::mutex> lock(gpu.mutex);
        gpu.held = hold;
    }
    // Releasing the hold needs this wake-up, because the sleeping thread tests held again only
    // when notified.
    gpu.wake.notify_all();
}

bool KitWaitIdle(int timeoutMs)
{
    GpuState& gpu = Gpu();
    std::unique_lock<std::mutex> lock(gpu.mutex);
    // Returns at once if already idle, and false if the timeout passes first. Queued buffers that
    // are not committed do not count as work, but a committed one stuck behind them, or behind a
    // hold, does.
    return gpu.idle.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&]
                             {
                                 if (gpu.running)
                                     return false;
                                 for (const CommandBuffer& buffer : gpu.queue)
                                     if (buffer.Get()->Status() == CommandBufferStatusCommitted)
                                         return false;
                                 return true;
                             });
}

int KitRefusalCount()
{
    return WithKit([&](KitState& kit) { return kit.refusals; });
}

std::string KitLastRefusal()
{
    return WithKit([&](KitState& kit) { return kit.lastRefusal; });
}

void KitResetRefusals()
{
    WithKit(
        [&](KitState& kit)
        {
            kit.refusals = 0;
            std::string().swap(kit.lastRefusal);
        });
}

void KitReset()
{
    KitSetRecordDraws(false);
    // The hold must go before the wait, or committed buffers would stay queued until the timeout.
    // The wait comes before the kit's lock is taken, because a running step that calls Refuse
    // needs that lock, and so that its refusals are cleared below too.
    KitHoldGPU(false);
    KitWaitIdle();
    KitState& kit = Kit();
    std::lock_guard<std::mutex> lock(kit.mutex);
    kit.enabled = false;
    kit.profile = DeviceProfile();
    std::vector<std::string>().swap(kit.missingClasses);
    kit.noDrawable = false;
    kit.refusals = 0;
    kit.lastRefusal.clear();
}

// ---- Classes by name ----

namespace
{
const char* const kKnownClasses[] = {"MTLDepthStencilDescriptor",
                                     "MTLStencilDescriptor",
                                     "MTLRenderPipelineDescriptor",
                                     "MTLComputePipelineDescriptor",
                                     "MTLRenderPipelineColorAttachmentDescriptor",
                                     "MTLRenderPassDescriptor",
                                     "MTLRenderPassAttachmentDescriptor",
                                     "MTLRenderPassColorAttachmentDescriptor",
                                     "MTLRenderPassDepthAttachmentDescriptor",
                                     "MTLRenderPassStencilAttachmentDescriptor",
                                     "MTLSamplerDescriptor",
                                     "MTLVertexDescriptor",
                                     "MTLVertexAttributeDescriptor",
                                     "MTLVertexBufferLayoutDescriptor",
                                     "MTLTextureDescriptor",
                                     "MTLCompileOptions",
                                     "MTLStageInputOutputDescriptor",
                                     "MTLHeapDescriptor",
                                     "MTLBufferLayoutDescriptor",
                                     "MTLAttributeDescriptor"};

bool IsAttachmentClass(const std::string& name)
{
    return name == "MTLRenderPassAttachmentDescriptor" || name == "MTLRenderPassColorAttachmentDescriptor" ||
           name == "MTLRenderPassDepthAttachmentDescriptor" ||
           name == "MTLRenderPassStencilAttachmentDescriptor";
}
} // namespace

Bundle LoadFrameworkBundle()
{
    // The switch is read only at load time, so a bundle obtained earlier keeps working after the
    // kit is disabled.
    if (!KitIsEnabled())
        return Bundle();
    return Bundle(Handle<BundleObject>::Adopt(new BundleObject()));
}

// The name must match a known class exactly and not be listed as missing. With "MTLHeapDescriptor"
// set missing, the result is empty, isKnown is false and makeHeapDescriptor returns an empty
// descriptor.
Class Bundle::classNamed(const std::string& name) const
{
    if (!m)
        return Class();
    bool known = false;
    for (const char* known_name : kKnownClasses)
        known = known || name == known_name;
    if (!known)
        return Class();
    {
        KitState& kit = Kit();
        std::lock_guard<std::mutex> lock(kit.mutex);
        for (const std::string& missing : kit.missingClasses)
            if (missing == name)
                return Class();
    }
    ClassObject* object = new ClassObject();
    object->name = name;
    return Class(Handle<ClassObject>::Adopt(object));
}

std::string Class::name() const
{
    return m ? m->name : std::string();
}

bool Class::isKnown() const
{
    return m != nullptr;
}

// Like the other make methods, gives an empty handle for an empty class or one of another name, so
// callers must check the result.
TextureDescriptor Class::makeTextureDescriptor() const
{
    if (!m || m->name != "MTLTextureDescriptor")
        return TextureDescriptor();
    return TextureDescriptor(Handle<TextureDescriptorObject>::Adopt(new TextureDescriptorObject()));
}

RenderPassDescriptor Class::makeRenderPassDescriptor() const
{
    if (!m || m->name != "MTLRenderPassDescriptor")
        return RenderPassDescriptor();
    return RenderPassDescriptor::Make();
}

RenderPassAttachmentDescriptor Class::makeAttachmentDescriptor() const
{
    // All four attachment class names produce the same descriptor type, so the result does not
    // show which name was asked for.
    if (!m || !IsAttachmentClass(m->name))
        return RenderPassAttachmentDescriptor();
    return RenderPassAttachmentDescriptor::Make();
}

SamplerDescriptor Class::makeSamplerDescriptor() const
{
    if (!m || m->name != "MTLSamplerDescriptor")
        return SamplerDescriptor();
    return SamplerDescriptor(Handle<SamplerDescriptorObject>::Adopt(new SamplerDescriptorObject()));
}

HeapDescriptor Class::makeHeapDescriptor() const
{
    if (!m || m->name != "MTLHeapDescriptor")
        return HeapDescriptor();
    return HeapDescriptor(Handle<HeapDescriptorObject>::Adopt(new HeapDescriptorObject()));
}
} // namespace mtl
