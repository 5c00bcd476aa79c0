// The system object: configuration before init, the object tables, the graph's connections, init
// and close, the lockstep mixer thread of the non-real-time outputs and the per-update work.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>

#include "External/SoundKit/src/KitInternal.h"

namespace SoundKit
{
namespace detail
{
bool WouldLoop(const DSPImpl* output, const DSPImpl* input);
Result CreateSoundImpl(SystemImpl& sys, const char* nameOrData, Mode mode, CreateSoundExInfo* exinfo,
                       Sound** sound);
void ReleaseGroupImpl(SystemImpl& sys, GroupImpl& group);

namespace
{
using Lock = KitLock;

constexpr int kMaxVirtualChannels = 4095;
constexpr int kMaxRealChannels = 255;
// Caps how far one update may push a non-real-time output. At 48000 Hz this is 2880000 frames, so
// after a two-minute pause of the host the blocks are caught up over more than one update.
constexpr double kMaxSecondsPerUpdate = 60.0;

// Both ends are accepted. The lower bound also keeps the rate away from zero, and setClock divides
// by it.
bool RateAccepted(int rate)
{
    return rate >= 8000 && rate <= 192000;
}

const char* OutputDriverName(OutputType type)
{
    return type == OutputType::WavWriter ? "WAV file writer" : "No sound";
}

// A record of the pool made anew: the first released one that `reusable` accepts, else a new one at
// the pool's end. Records stay where they are, so pointers to live ones stay good.
template <class T, class Reusable>
T* TakeRecord(std::vector<std::unique_ptr<T>>& pool, Reusable reusable)
{
    // A linear search in pool order. The caller must set `live` on the record it gets: until then
    // the record still counts as released, and the next call could hand out the same one.
    for (auto& record : pool)
        if (!record->live && reusable(*record))
        {
            T* reuse = record.get();
            // Destroying and rebuilding in place puts the fields back to their defaults while the
            // address stays the same, so nothing of the former use leaks into the new one.
            reuse->~T();
            new (reuse) T();
            return reuse;
        }
    pool.push_back(std::make_unique<T>());
    return pool.back().get();
}

template <class T>
T* TakeRecord(std::vector<std::unique_ptr<T>>& pool)
{
    return TakeRecord(pool, [](const T&) { return true; });
}
} // namespace

SystemImpl::~SystemImpl()
{
    Teardown();
}

// Seconds from the caller's clock if one is set, else from the steady clock, which does not jump
// when the wall time is changed. Only differences from clockOrigin matter, so the two need not
// share a zero point.
double SystemImpl::Now()
{
    if (clock)
        return clock(clockUserData);
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A released unit is reused only for the role it had before, so within the pool's life a record
// does not turn from, say, a voice into a group head. A reused unit comes back with default
// fields; callers fill in type, name and parameters.
DSPImpl* SystemImpl::NewUnit(UnitRole role)
{
    DSPImpl* unit = TakeRecord(dsps, [role](const DSPImpl& d) { return d.role == role; });
    unit->sys = this;
    unit->live = true;
    unit->role = role;
    return unit;
}

// A group is a record plus its own head unit, and the head starts out as both ends of the group's
// unit chain (`head` and `top`). The group is not yet part of the graph: the caller connects `top`
// and sets the parent. A null name is stored as an empty one.
GroupImpl* SystemImpl::NewGroup(const char* name)
{
    GroupImpl* group = TakeRecord(groups);
    group->sys = this;
    group->live = true;
    group->name = name ? name : "";
    group->head = NewUnit(UnitRole::GroupHead);
    group->head->group = group;
    group->head->type = DSPType::Mixer;
    group->top = group->head;
    std::snprintf(group->head->desc.name, sizeof(group->head->desc.name), "%s", "ChannelGroup");
    return group;
}

SoundImpl* SystemImpl::NewSound()
{
    SoundImpl* sound = TakeRecord(sounds);
    sound->sys = this;
    sound->live = true;
    // Counts upward across all sounds of this system, so a reused record gets a number different
    // from the one it had in its former life.
    sound->generation = ++soundGeneration;
    return sound;
}

// Sound flows from `input` to `output`. The same record is entered in the lists at both ends, and
// Disconnect relies on finding it in both. Nothing here checks for loops or for a second
// connection between the same pair.
ConnectionImpl* SystemImpl::Connect(DSPImpl* output, DSPImpl* input, float mix)
{
    ConnectionImpl* c = TakeRecord(connections);
    c->live = true;
    c->input = input;
    c->output = output;
    c->mix = mix;
    output->inputs.push_back(c);
    input->outputs.push_back(c);
    return c;
}

// Takes the record out of both lists before it is marked released, since TakeRecord may hand it
// out again at once. Null or an already released connection is ignored. Erasing keeps the order of
// the remaining inputs, which matters where the first input is followed as the chain.
void SystemImpl::Disconnect(ConnectionImpl* c)
{
    if (!c || !c->live)
        return;
    auto& ins = c->output->inputs;
    ins.erase(std::remove(ins.begin(), ins.end(), c), ins.end());
    auto& outs = c->input->outputs;
    outs.erase(std::remove(outs.begin(), outs.end(), c), outs.end());
    c->live = false;
    c->input = nullptr;
    c->output = nullptr;
}

// Cuts the unit out of the graph on both sides, then gives back its buffers. The record itself
// stays in the pool, marked as released, until it is reused or the system is torn down.
void SystemImpl::FreeUnit(DSPImpl* unit)
{
    if (!unit || !unit->live)
        return;
    // Each Disconnect shortens this list by one, so the loop ends. It depends on the listed
    // connections being live, since Disconnect returns early for others.
    while (!unit->inputs.empty())
        Disconnect(unit->inputs.back());
    while (!unit->outputs.empty())
        Disconnect(unit->outputs.back());
    unit->live = false;
    unit->out.clear();
    unit->out.shrink_to_fit();
    unit->delayLine.clear();
    unit->combs.clear();
}

// Marks the channel but frees nothing: the slot stays taken until update has run the end callback
// and released it. A second call, or a call on a free slot, changes nothing.
void SystemImpl::EndChannel(ChannelImpl* ch)
{
    if (ch->state != ChannelState::Active)
        return;
    ch->state = ChannelState::Ending;
}

// The slot goes back to the pool: its units leave the graph, its group forgets it.
void SystemImpl::ReleaseChannelSlot(ChannelImpl* ch)
{
    RetireFeed(*this, *ch);
    if (ch->group)
    {
        // StartChannel entered the channel here. The entry must go before the slot is reset, or
        // the group would still list a slot that may soon play something else.
        auto& list = ch->group->channels;
        list.erase(std::remove(list.begin(), list.end(), ch), list.end());
    }
    // Units the caller added to the channel leave with it (they stay alive for their owner).
    DSPImpl* unit = ch->top;
    // Walks from the top of the chain down to the voice, following the first input of each unit.
    // With top -> A -> voice, top and A are cut loose and the voice is left for the step below.
    while (unit && unit != ch->voice)
    {
        // Read before the connections are cut, because afterwards the unit no longer knows what
        // lay below it.
        DSPImpl* below = unit->inputs.empty() ? nullptr : unit->inputs.front()->input;
        while (!unit->outputs.empty())
            Disconnect(unit->outputs.back());
        while (!unit->inputs.empty())
            Disconnect(unit->inputs.back());
        unit = below;
    }
    if (ch->voice)
    {
        // A slot started by playDSP must not free its unit. The unit's own inputs also stay
        // connected, so what the caller built beneath it survives and can be played again.
        if (ch->playedDsp)
        {
            // playDSP: the unit was the caller's; only its place in the graph goes.
            while (!ch->voice->outputs.empty())
                Disconnect(ch->voice->outputs.back());
            ch->voice->channel = nullptr;
            ch->voice->playedBy = nullptr;
        }
        else
            FreeUnit(ch->voice);
    }
    // The index and the new release number are saved across the reset, which wipes the whole slot.
    // The number grows with each release, and TakeFreeSlot uses it to find the slot that has been
    // free the longest.
    const int index = ch->index;
    const uint64_t sequence = ++freeCounter;
    *ch = ChannelImpl();
    ch->sys = this;
    ch->index = index;
    ch->freedSequence = sequence;
}

// The two counters may be set without the mutex because the thread does not exist yet. It then
// mixes one block for each request: with blocksRequested at 3 and blocksMixed at 0 it runs three
// rounds and sleeps again.
void SystemImpl::StartMixerThread()
{
    mixerQuit = false;
    blocksRequested = blocksMixed = 0;
    mixerThread = std::thread(
        [this]
        {
            for (;;)
            {
                {
                    // The mixer mutex guards the quit flag and the counters and is let go before
                    // the kit lock is taken. Holding both would make update's wait and this thread
                    // depend on each other's locks.
                    std::unique_lock<std::mutex> wait(mixerMutex);
                    mixerWake.wait(wait, [this] { return mixerQuit || blocksMixed < blocksRequested; });
                    // Quitting is checked before the counters are acted on, so blocks still asked
                    // for are dropped when the thread is stopped.
                    if (mixerQuit)
                        return;
                }
                {
                    Lock kit(lock);
                    MixBlock();
                    if (output)
                        output->Write(blockOut.data(), static_cast<int>(dspBufferLength), outChannels);
                }
                {
                    // Counted after the block has been written, so a waiter that sees the count
                    // reached knows the output already has the data.
                    std::lock_guard<std::mutex> done(mixerMutex);
                    ++blocksMixed;
                }
                mixerDone.notify_all();
            }
        });
}

// Must be called without the kit lock while the thread may be running: the thread can be waiting
// for that lock to mix a block, and the join would then not return. Without a running thread it
// does nothing, so repeated calls are fine.
void SystemImpl::StopMixerThread()
{
    if (!mixerThread.joinable())
        return;
    {
        std::lock_guard<std::mutex> wait(mixerMutex);
        mixerQuit = true;
    }
    mixerWake.notify_all();
    mixerThread.join();
}

// Serves requests of any length from fixed-size blocks by keeping the unread rest. With blocks of
// 2048 floats and requests of 882, the first two calls use up 1764; the third takes the remaining
// 284, mixes a new block and takes 598 from it. `out` must hold frames * outChannels floats.
void SystemImpl::Pull(float* out, int frames)
{
    Lock kit(lock);
    const size_t want = static_cast<size_t>(frames) * outChannels;
    size_t written = 0;
    while (written < want)
    {
        // Mixing happens only when the last block is used up. MixBlock has to leave blockOut
        // non-empty, or this loop makes no progress.
        if (pendingRead >= pending.size())
        {
            MixBlock();
            pending = blockOut;
            pendingRead = 0;
        }
        const size_t take = std::min(want - written, pending.size() - pendingRead);
        std::memcpy(out + written, pending.data() + pendingRead, take * sizeof(float));
        written += take;
        pendingRead += take;
    }
}

// Works out attenuation, pan and Doppler pitch of one channel from its place relative to the
// listener, and stores them on the channel. With haveAttenuation the given value is used as it is;
// otherwise distanceAttenuation is ignored and the built-in rolloff decides. Called with the kit
// lock held.
void SystemImpl::Update3D(ChannelImpl* ch, float distanceAttenuation, bool haveAttenuation)
{
    Vector d{ch->pos.x - listenerPos.x, ch->pos.y - listenerPos.y, ch->pos.z - listenerPos.z};
    const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    ch->attenuation = haveAttenuation
                          ? distanceAttenuation
                          : InverseRolloff(distance, ch->minDistance, ch->maxDistance, rolloffScale);
    const Vector& f = listenerForward;
    const Vector& u = listenerUp;
    // The cross product of up and forward. Up (0,1,0) and forward (0,0,1) give right (1,0,0). Its
    // length is divided out below, so the listener vectors need not have unit length.
    Vector right{u.y * f.z - u.z * f.y, u.z * f.x - u.x * f.z, u.x * f.y - u.y * f.x};
    const float rl = std::sqrt(right.x * right.x + right.y * right.y + right.z * right.z);
    float pan = 0.0f;
    // The sine of the angle off the listener's middle plane: a source at (3,0,4) seen from the
    // origin with that right vector gives 3/5 = 0.6. A source at the listener, or an up vector
    // parallel to forward, has no usable direction and stays centred.
    if (distance > 1e-6f && rl > 1e-6f)
        pan = (d.x * right.x + d.y * right.y + d.z * right.z) / (distance * rl);
    // Spread pulls the sound towards the centre: at 90 degrees a pan of 0.6 becomes 0.45, at 360
    // it becomes 0.
    pan *= 1.0f - std::clamp(ch->spread, 0.0f, 360.0f) / 360.0f;
    ch->pan3D = std::clamp(pan, -1.0f, 1.0f);
    ch->dopplerPitch = 1.0f;
    if (dopplerScale > 0.0f && distance > 1e-6f)
    {
        const float c = 340.0f * distanceFactor;
        // Both speeds are measured along the line from listener to source. A positive vl means the
        // listener closes in, which raises the pitch; a positive vs means the source moves away,
        // which lowers it.
        const float vl = (listenerVel.x * d.x + listenerVel.y * d.y + listenerVel.z * d.z) / distance;
        const float vs = (ch->vel.x * d.x + ch->vel.y * d.y + ch->vel.z * d.z) / distance;
        const float denom = c + vs * dopplerScale;
        // With c at 340 and a scale of 1, a source approaching at 34 gives 340 / 306, about 1.11.
        // When the source approaches at nearly c or faster, the divisor nears zero or turns
        // negative, and the pitch stays at 1.
        if (denom > 1e-3f)
            ch->dopplerPitch = std::clamp((c + vl * dopplerScale) / denom, 0.0f, 10.0f);
    }
}

// The threads and the output go first because they work on the pools cleared below. The raw
// pointers into those pools are then reset. close and a failed init move or reset `output`
// beforehand, so in those cases nothing is closed from here.
void SystemImpl::Teardown()
{
    StopMixerThread();
    StopLoaderThread();
    StopStreamThread();
    if (output)
    {
        output->Close(*this);
        output.reset();
    }
    channels.clear();
    sounds.clear();
    dsps.clear();
    groups.clear();
    connections.clear();
    root = reverbUnit = nullptr;
    master = nullptr;
    initialized = false;
}
} // namespace detail

using namespace detail;
using Lock = KitLock;

namespace detail
{
// One hold for each thread, so a batch belongs to the thread that began it and is invisible to the
// others.
constinit thread_local BatchHold tBatch;
} // namespace detail

// Holds the system's lock across several calls of one thread. Batches nest: the lock is taken at
// the first begin and released at the matching last end, so begin, begin, end, end unlocks at the
// fourth call. One thread can hold a batch on one system at a time; beginning one on another
// returns NotReady.
Result System::beginBatch()
{
    SystemImpl* sys = Impl(this);
    if (tBatch.lock != nullptr && tBatch.lock != &sys->lock)
        return Result::NotReady;
    if (tBatch.depth == 0)
    {
        sys->lock.lock();
        tBatch.lock = &sys->lock;
    }
    ++tBatch.depth;
    return Result::Ok;
}

Result System::endBatch()
{
    SystemImpl* sys = Impl(this);
    // An end without a matching begin on this thread, or one meant for another system, is refused
    // before the depth is touched.
    if (!InBatch(*sys) || tBatch.depth <= 0)
        return Result::InvalidParameter;
    if (--tBatch.depth == 0)
    {
        // Cleared while the lock is still held, so the thread's record of the hold does not
        // outlive the hold itself.
        tBatch.lock = nullptr;
        sys->lock.unlock();
    }
    return Result::Ok;
}

Result System::release()
{
    SystemImpl* sys = Impl(this);
    // The lock is a member of the object deleted below, so it must not be held by this thread's
    // batch at that point.
    if (InBatch(*sys))
        return Result::NotReady;
    close();
    delete sys;
    CountSystem(-1);
    return Result::Ok;
}

Result System::setFileSystem(FileOpenCallback open, FileCloseCallback close, FileReadCallback read,
                             FileSeekCallback seek, int blockAlign)
{
    (void)blockAlign;
    SystemImpl* sys = Impl(this);
    Lock kit(sys->lock);
    // Open, close and read must be given together or left out together. Seek is not part of this
    // check and may be null on its own.
    if ((open == nullptr) != (close == nullptr) || (read == nullptr) != (open == nullptr))
        return Result::InvalidParameter;
    sys->fileOpen = open;
    sys->fileClose = close;
    sys->fileRead = read;
    sys->fileSeek = seek;
    return Result::Ok;
}

Result System::getVersion(unsigned int* version)
{
    if (!version)
        return Result::InvalidParameter;
    *version = 0x00010000; // 1.0
    return Result::Ok;
}

// Handles are one-based positions in the plugin list: the first registration returns 1, and 0 is
// left to mean no plugin.
Result System::registerOutput(const OutputDescription* description, PluginHandle* handle)
{
    SystemImpl* sys = Impl(this);
    Lock kit(sys->lock);
    if (!description || !description->name || !handle)
        return Result::InvalidParameter;
    auto plugin = std::make_unique<RecorderPlugin>();
    plugin->description = *description;
    // The name is copied and the description pointed at the copy, so the caller's string may go
    // afterwards. The record lives behind a unique_ptr, so it does not move when the list grows
    // and the c_str pointer stays good.
    plugin->name = description->name;
    plugin->description.name = plugin->name.c_str();
    sys->plugins.push_back(std::move(plugin));
    *handle = static_cast<PluginHandle>(sys->plugins.size());
    return Result::Ok;
}

Result System::createOutputRecorder(PluginHandle handle, int* outputRate, int* outputChannels)
{
    SystemImpl* sys = Impl(this);
    Lock kit(sys->lock);
    if (handle == 0 || handle > sys->plugins.size())
        return Result::InvalidHandle;
    RecorderPlugin& plugin = *sys->plugins[handle - 1];
    int numDrivers = 0;
    if (plugin.description.getNumDrivers)
    {
        Result r = plugin.description.getNumDrivers(&plugin.state, &numDrivers);
        if (r != Result::Ok)
            return r;
    }
    // The rate goes both ways: the plugin's init receives the configured software rate and may
    // change it, and the caller is told the result. The channel count is passed in and reported
    // unchanged. Both callbacks run with the kit lock held.
    int rate = sys->softwareRate;
    const int channelCount = SpeakerModeChannels(sys->speakerMode);
    SoundFormat format = SoundFormat::None;
    if (plugin.description.init)
    {
        Result r = plugin.description.init(&plugin.state, 0, 0, &rate, channelCount, &format,
                                           sys->dspBufferLength, sys->dspBufferCount, nullptr);
        if (r != Result::Ok)
            return r;
    }
    if (outputRate)
        *outputRate = rate;
    if (outputChannels)
        *outputChannels = channelCount;
    return Result::Ok;
}

Result System::setStreamBufferSize(unsigned int size, TimeUnit unit)
{
    SystemImpl* sys = Impl(this);
    Lock kit(sys->lock);
    // The limit of 67108864 applies to the bare number, whatever its unit.
    if (size == 0 || size > (64u << 20))
        return Result::InvalidParameter;
    sys->streamBufferSize = size;
    sys->streamBufferUnit = unit;
    return Result::Ok;
}

Result System::getStreamBufferSize(unsigned int* size, TimeUnit* unit)
{
    SystemImpl* sys = Impl(this);
    Lock kit(sys->lock);
    if (size)
        *size = sys->streamBufferSize;
    if (unit)
        *unit = sys->streamBufferUnit;
    return Result::Ok;
}

Result System::setCallback(SystemCallback callback)
{
    SystemImpl* sys = Impl(this);
    Lock kit(sys->lock);
    sys->systemCallback = callback;
    return Result::Ok;
}

Result System::set3DRolloffCallback(RolloffCallback callback)
{
    SystemImpl* sys = Impl(this);
    Lock kit(sys->lock);
    sys->rolloff = callback;
    return Result::Ok;
}

Result System::setClock(ClockCallback clock, void* userData)
{
    SystemImpl* sys = Impl(this);
    Lock kit(sys->lock);
    sys->clock = clock;
    sys->clockUserData = userData;
    // Moves the origin so that the new clock agrees with what has already been mixed. With
    // dspClock at 96000 frames and 48000 Hz, a new clock reading 10 gives an origin of 8, so
    // elapsed time goes on from 2 seconds. Without this a clock with another zero point would
    // cause a jump or a long standstill.
    if (sys->initialized)
        sys->clockOrigin = sys->Now() - static_cast<double>(sys->dspClock) / sys->softwareRate;
    return Result::Ok;
}

Result System::setOutputFileName(const char* path)
{
    SystemImpl* sys = Impl(this);
    Lock kit(sys->lock);
    if (!path || !*path)
        return Result::NoName;
    if (sys->initialized)
        return Result::NotSettable;
    sys->outputFile = path;
    return Result::Ok;
}

Result System::setOutput(OutputType type)
{
    SystemImpl* sys = Impl(this);
    Lock kit(sys->lock);
    if (sys->initialized)
        return Result::NotSettable;
    switch (type)
    {
        case OutputType::Automatic:
        case OutputType::NoSound:
        case OutputType::WavWriter:
        case OutputType::Device:
            sys->outputType = type;
            // A driver index has meaning only for the output it was chosen for, so a change of
            // output starts again at driver 0.
            sys->driver = 0;
            return Result::Ok;
        default:
            return Result::InvalidParameter;
    }
}

Result System::getOutput(OutputType* type)
{
    SystemImpl* sys = Impl(this);
    Lock kit(sys->lock);
    if (!type)
        return Result::InvalidParameter;
    *type = sys->outputType;
    return Result::Ok;
}

namespace
{
// Turns Automatic into a concrete output each time it is asked. init stores its answer in
// resolvedOutput.
OutputType Resolved(const SystemImpl& sys)
{
    return sys.outputType == OutputType::Automatic ? GetAutomaticOutput() : sys.outputType;
}
} // namespace

Result System::getNumDrivers(int* numDrivers)
{
    SystemImpl* sys = Impl(this);
    Lock kit(sys->lock);
    if (!numDrivers)
        return Result::InvalidParameter;
    if (Resolved(*sys) == OutputType::Device)
    {
        // No backend, or a negative count from it, is reported as no drivers, and init then fails
        // with DriverNotSelectable. Outputs other than a device count as a single driver.
        DeviceBackend* backend = CurrentBackend();
        *numDrivers = backend ? std::max(0, backend->DeviceCount()) : 0;
    }
    else
        *numDrivers = 1;
    return Result::Ok;
}

namespace
{
// Re-opens the device on another driver. The old device closes with the kit lock released, since
// its thread may be waiting for the lock inside a pull; when the new one cannot open, the output
// stays closed.
Result SwitchDevice(SystemImpl& sys, int driver, std::unique_lock<std::recursive_mutex>& kit)
{
    // Moving the output away first leaves `output` null while the lock is open, so an update
    // running in that gap treats the system as real-time and asks for no blocks.
    std::unique_ptr<Output> old = std::move(sys.output);
    // The mutex is recursive and this undoes one level only, so the caller must hold it exactly
    // once. That is why setDriver refuses to run inside a batch.
    kit.unlock();
    if (old)
        old->Close(sys);
    std::unique_ptr<Output> fresh = MakeDeviceOutput(CurrentBackend(), driver);
    const bool opened = fresh->Open(sys);
    kit.lock();
    // The driver is recorded even when opening fails, so getDriver then names the one that was
    // tried.
    sys.driver = driver;
    if (!opened)
        return Result::DriverNotSelectable;
    sys.output = std::move(fresh);
    return Result::Ok;
}
} // namespace

Result System::getDriver(int* driver)
{
    SystemImpl* sys = Impl(this);
    Lock kit(sys->lock);
    if (!driver)
        return Result::InvalidParameter;
    *driver = sys->driver;
    return Result::Ok;
}

Result System::setDriver(int driver)
{
    SystemImpl* sys = Impl(this);
    if (InBatch(*sys))
        return Result::NotReady;
    std::unique_lock<std::recursive_mutex> kit(sys->lock);
    int count = 0;
    // Takes the kit lock a second time on this thread, which the recursive mutex allows; the inner
    // level is gone again before SwitchDevice unlocks.
    getNumDrivers(&count);
    if (driver < 0 || driver >= count)
        return Result::InvalidParameter;
    // Before init the choice is just remembered, and init opens the device with it.
    if (!sys->initialized)
    {
        sys->driver = driver;
        return Result::Ok;
    }
    // The other outputs have one driver, so there is nothing to switch to; asking for the current
    // one succeeds.
    if (Resolved(*sys) != OutputType::Device)
        return driver == sys->driver ? Result::Ok : Result::DriverNotSelectable;
    return SwitchDevice(*sys, driver, kit);
}

Result System::getDriverInfo(int id, char* name, int nameLength, Guid* guid)
{
    SystemImpl* sys = Impl(this);
    Lock kit(sys->lock);
    int count = 0;
    getNumDrivers(&count);
    if (id < 0 || id >= count)
        return Result::InvalidParameter;
    // Longer names are cut to fit this buffer, and the identifier below is computed from the text
    // in it, not from the caller's possibly shorter buffer.
    char text[256] = {};
    if (Resolved(*sys) == OutputType::Device)
    {
        if (!CurrentBackend()->DeviceName(id, text, sizeof(text)))
            return Result::Internal;
    }
    else
        std::snprintf(text, sizeof(text), "%s", OutputDriverName(Resolved(*sys)));
    if (name && nameLength > 0)
        std::snprintf(name, static_cast<size_t>(nameLength), "%s", text);
    if (guid)
    {
        // A stable identifier: two FNV-1a hashes of the name and its index.
        uint64_t h1 = 1469598103934665603ull, h2 = 1099511628211ull ^ static_cast<uint64_t>(id);
        // Only h2 starts from the index. Two devices with the same name share the first eight
        // bytes, and the last eight tell them apart.
        for (const char* p = text; *p; ++p)
        {
            h1 = (h1 ^ static_cast<uint8_t>(*p)) * 1099511628211ull;
            h2 = (h2 ^ static_cast<uint8_t>(*p)) * 1469598103934665603ull;
        }
        std::memcpy(guid->bytes, &h1, 8);
        std::memcpy(guid->bytes + 8, &h2, 8);
    }
    return Result::Ok;
}

Result System::getDriverCaps(int id, uint32_t* caps, int* controlPanelOutputRate, SpeakerMode* speakerMode)
{
    SystemImpl* sys = Impl(this);
    Lock kit(sys->lock);
    int count = 0;
    getNumDrivers(&count);
    if (id < 0 || id >= count)
        return Result::InvalidParameter;
    if (caps)
        *caps = 0;
    if (controlPanelOutputRate)
    {
        int rate = 48000;
        // A device backend may name its preferred rate; zero or less counts as no preference and
        // leaves 48000.
        if (Resolved(*sys) == OutputType::Device && CurrentBackend()->PreferredRate() > 0)
            rate = CurrentBackend()->PreferredRate();
        *controlPanelOutputRate = rate;
    }
    if (speakerMode)
        *speakerMode = kSpeakerModeStereo;
    return Result::Ok;
}

Result System::setSpeakerMode(SpeakerMode mode)
{
    SystemImpl* sys = Impl(this);
    Lock kit(sys->lock);
    if (sys->initialized)
        return Result::NotSettable;
    if (mode < 1 || mode > 7)
        return Result::InvalidParameter;
    sys->speakerMode = mode;
    return Result::Ok;
}

Result System::getSpeakerMode(SpeakerMode* mode)
{
    SystemImpl* sys = Impl(this);
    Lock kit(sys->lock);
    if (!mode)
        return Result::InvalidParameter;
    *mode = sys->speakerMode;
    return Result::Ok;
}

Result System::setDSPBufferSize(unsigned int bufferLength, int numBuffers)
{
    SystemImpl* sys = Impl(this);
    Lock kit(sys->lock);
    if (sys->initialized)
        return Result::NotSettable;
    // The length must not reach zero, since update divides the due frames by it to count blocks.
    if (bufferLength < 16 || bufferLength > 16384 || numBuffers < 2 || numBuffers > 16)
        return Result::InvalidParameter;
    sys->dspBufferLength = bufferLength;
    sys->dspBufferCount = numBuffers;
    return Result::Ok;
}

Result System::getDSPBufferSize(unsigned int* bufferLength, int* numBuffers)
{
    SystemImpl* sys = Impl(this);
    Lock kit(sys->lock);
    if (bufferLength)
        *bufferLength = sys->dspBufferLength;
    if (numBuffers)
        *numBuffers = sys->dspBufferCount;
    return Result::Ok;
}

Result System::setSoftwareFormat(int sampleRate, SoundFormat format, int numOutputChannels,
                                 int maxInputChannels, Resampler resampler)
{
    SystemImpl* sys = Impl(this);
    Lock kit(sys->lock);
    if (sys->initialized)
        return Result::NotSettable;
    if (!RateAccepted(sampleRate) || maxInputChannels < 0 || maxInputChannels > 16 || numOutputChannels < 0 ||
        numOutputChannels > 8)
        return Result::InvalidParameter;
    if (format != SoundFormat::PcmFloat && format != SoundFormat::Pcm16 && format != SoundFormat::None)
        return Result::InvalidParameter;
    if (resampler != Resampler::NoInterpolation && resampler != Resampler::Linear &&
        resampler != Resampler::Cubic)
        return Result::InvalidParameter;
    sys->softwareRate = sampleRate;
    // None is accepted as a request for the default and stored as float, so getSoftwareFormat
    // reports PcmFloat afterwards.
    sys->softwareFormat = format == SoundFormat::None ? SoundFormat::PcmFloat : format;
    sys->maxInputChannels = maxInputChannels;
    sys->resampler = resampler;
    return Result::Ok;
}

Result System::getSoftwareFormat(int* sampleRate, SoundFormat* format, int* numOutputChannels,
                                 int* maxInputChannels, Resampler* resampler, int* bits)
{
    SystemImpl* sys = Impl(this);
    Lock kit(sys->lock);
    if (sampleRate)
        *sampleRate = sys->softwareRate;
    if (format)
        *format = sys->softwareFormat;
    // Derived from the speaker mode, the same source init uses for outChannels.
    if (numOutputChannels)
        *numOutputChannels = SpeakerModeChannels(sys->speakerMode);
    if (maxInputChannels)
        *maxInputChannels = sys->maxInputChannels;
    if (resampler)
        *resampler = sys->resampler;
    if (bits)
        *bits = 32;
    return Result::Ok;
}

Result System::setSoftwareChannels(int numSoftwareChannels)
{
    SystemImpl* sys = Impl(this);
    Lock kit(sys->lock);
    if (sys->initialized)
        return Result::NotSettable;
    if (numSoftwareChannels < 0 || numSoftwareChannels > kMaxRealChannels)
        return Result::InvalidParameter;
    sys->realChannels = numSoftwareChannels;
    return Result::Ok;
}

Result System::getSoftwareChannels(int* numSoftwareChannels)
{
    SystemImpl* sys = Impl(this);
    Lock kit(sys->lock);
    if (!numSoftwareChannels)
        return Result::InvalidParameter;
    *numSoftwareChannels = sys->realChannels;
    return Result::Ok;
}

// Builds the graph and the channel slots under the lock, opens the output without it, then starts
// the clock and, if needed, the mixer thread. A failed open tears everything down again, so init
// can be tried once more. Inside a batch it is refused, because the lock could not really be
// released for the open.
Result System::init(int maxChannels, uint32_t flags, void* extraDriverData)
{
    (void)flags;
    (void)extraDriverData;
    SystemImpl* sys = Impl(this);
    if (InBatch(*sys))
        return Result::NotReady;
    std::unique_lock<std::recursive_mutex> kit(sys->lock);
    if (sys->initialized)
        return Result::NotSettable;
    if (maxChannels < 1 || maxChannels > kMaxVirtualChannels)
        return Result::InvalidParameter;
    // Fixed here for the whole run, so later steps such as the device check in update do not
    // depend on asking for the automatic output again.
    sys->resolvedOutput = Resolved(*sys);
    int drivers = 0;
    getNumDrivers(&drivers);
    if (drivers <= 0)
        return Result::DriverNotSelectable;
    switch (sys->resolvedOutput)
    {
        case OutputType::WavWriter:
            if (sys->outputFile.empty())
                return Result::NoName;
            sys->output = MakeWavOutput(sys->outputFile);
            break;
        case OutputType::Device:
            sys->output = MakeDeviceOutput(CurrentBackend(), sys->driver);
            break;
        default:
            sys->output = MakeNoSoundOutput();
            break;
    }
    sys->outChannels = SpeakerModeChannels(sys->speakerMode);
    sys->maxChannels = maxChannels;
    sys->dspClock = 0;
    sys->root = sys->NewUnit(UnitRole::Root);
    std::snprintf(sys->root->desc.name, sizeof(sys->root->desc.name), "%s", "Output");
    sys->reverbUnit = sys->NewUnit(UnitRole::Reverb);
    sys->reverbUnit->type = DSPType::SfxReverb;
    ResetBuiltinParams(*sys->reverbUnit);
    sys->reverbUnit->params[SfxReverbParam::DryLevel] = -10000.0f;
    std::snprintf(sys->reverbUnit->desc.name, sizeof(sys->reverbUnit->desc.name), "%s", "SFX Reverb");
    sys->master = sys->NewGroup("master");
    // The master group and the reverb unit both feed the root, side by side. Sounds and new groups
    // are later connected below the master head.
    sys->Connect(sys->root, sys->master->head, 1.0f);
    sys->Connect(sys->root, sys->reverbUnit, 1.0f);
    sys->channels.clear();
    for (int i = 0; i < maxChannels; ++i)
    {
        // Slots are created once, each on its own allocation, so a Channel pointer keeps its
        // address until teardown even though the slot is reused for other sounds.
        sys->channels.push_back(std::make_unique<ChannelImpl>());
        sys->channels.back()->sys = sys;
        sys->channels.back()->index = i;
    }
    // Set before the lock is opened below, so a second init arriving in that gap gets NotSettable
    // and does not build another graph.
    sys->initialized = true;
    // The output opens with the kit lock released: a device's thread may start pulling (taking
    // the lock) while the device's own lock is held by the open.
    Output* output = sys->output.get();
    kit.unlock();
    // Pulling can begin before this returns, which is why the graph, the slots and outChannels are
    // complete by now.
    const bool opened = output->Open(*sys);
    kit.lock();
    if (!opened)
    {
        // Dropped first so that Teardown finds no output and does not close one that failed to
        // open.
        sys->output.reset();
        sys->Teardown();
        return Result::DriverNotSelectable;
    }
    // Taken after the open, so time spent opening a slow output is not counted as frames due.
    sys->clockOrigin = sys->Now();
    // A real-time output pulls its blocks itself; the others have nobody to drive them and get the
    // mixer thread, which update paces.
    if (!sys->output->RealTime())
        sys->StartMixerThread();
    return Result::Ok;
}

Result System::close()
{
    SystemImpl* sys = Impl(this);
    if (InBatch(*sys))
        return Result::NotReady;
    std::unique_ptr<Output> output;
    {
        Lock kit(sys->lock);
        // Closing twice, or before init, is a success without effect.
        if (!sys->initialized)
            return Result::Ok;
        // Moved out under the lock so that this call alone closes it, and the Teardown at the end
        // finds nothing left to close while the lock is held.
        output = std::move(sys->output);
    }
    // The threads and the device stop before the kit lock is taken: each of them may be waiting
    // for it (a device's thread inside a pull).
    sys->StopMixerThread();
    sys->StopLoaderThread();
    sys->StopStreamThread();
    if (output)
        output->Close(*sys);
    Lock kit(sys->lock);
    sys->Teardown();
    return Result::Ok;
}

// Runs in stages, letting the kit lock go between them: 3D positions, the blocks due on a
// non-real-time output, then end callbacks and slot release. It is refused inside a batch, since
// the mixer thread needs the lock that the batch would keep while update waits for it.
Result System::update()
{
    SystemImpl* sys = Impl(this);
    if (InBatch(*sys))
        return Result::NotReady;
    // The number in each pair is first the distance and, once the callback has answered, the
    // attenuation.
    std::vector<std::pair<ChannelImpl*, float>> rolloffs;
    RolloffCallback rolloff = nullptr;
    {
        Lock kit(sys->lock);
        if (!sys->initialized)
            return Result::NotReady;
        rolloff = sys->rolloff;
        for (auto& slot : sys->channels)
            if (slot->state == ChannelState::Active && (slot->mode & kMode3D))
            {
                if (rolloff)
                {
                    const Vector& p = slot->pos;
                    const Vector& l = sys->listenerPos;
                    const float dx = p.x - l.x, dy = p.y - l.y, dz = p.z - l.z;
                    rolloffs.emplace_back(slot.get(), std::sqrt(dx * dx + dy * dy + dz * dz));
                }
                else
                    sys->Update3D(slot.get(), 1.0f, false);
            }
    }
    // The rolloff answers come from the caller's code: asked with no kit lock held.
    for (auto& [channel, distance] : rolloffs)
        distance = rolloff(channel, distance);
    uint64_t target = 0;
    bool realTime = true;
    {
        Lock kit(sys->lock);
        // The lock was open during the callbacks, so a channel may have ended meanwhile; its
        // answer is then dropped.
        for (auto& [channel, attenuation] : rolloffs)
            if (channel->state == ChannelState::Active)
                sys->Update3D(channel, attenuation, true);
        realTime = !sys->output || sys->output->RealTime();
        if (!realTime)
        {
            // Measured from the origin and not from the last update, so rounding does not add up.
            // A clock that runs backwards gives 0, which keeps the conversion to unsigned in
            // range.
            const double elapsed = std::clamp(sys->Now() - sys->clockOrigin, 0.0, 1e9);
            const uint64_t due = static_cast<uint64_t>(std::floor(elapsed * sys->softwareRate));
            const uint64_t cap =
                sys->dspClock + static_cast<uint64_t>(kMaxSecondsPerUpdate * sys->softwareRate);
            const uint64_t dueFrames = std::min(due, cap);
            // Whole blocks only. At 48000 Hz with blocks of 1024, 0.1 seconds makes 4800 frames
            // due: from clock 0 that is 4 blocks, and the other 704 frames stay due for a later
            // update. The comparison comes first because the unsigned difference would wrap if the
            // clock were already ahead.
            target = dueFrames > sys->dspClock ? (dueFrames - sys->dspClock) / sys->dspBufferLength : 0;
        }
    }
    if (!realTime && target > 0)
    {
        // The kit lock is free here, as the mixer thread takes it for each block. Waiting until
        // the counters meet keeps mixing in step with the caller: when update goes on, the blocks
        // it asked for have been written.
        std::unique_lock<std::mutex> wait(sys->mixerMutex);
        sys->blocksRequested += target;
        sys->mixerWake.notify_all();
        sys->mixerDone.wait(wait, [sys] { return sys->blocksMixed >= sys->blocksRequested; });
    }
    // End callbacks, then the slots go back to the pool.
    std::vector<ChannelImpl*> ended;
    SystemCallback systemCallback = nullptr;
    bool deviceListChanged = false;
    bool askDevice = false;
    {
        Lock kit(sys->lock);
        // Collected after the wait, so a channel that reached Ending during the blocks just mixed
        // is reported by this same update.
        for (auto& slot : sys->channels)
            if (slot->state == ChannelState::Ending)
                ended.push_back(slot.get());
        systemCallback = sys->systemCallback;
        askDevice = sys->resolvedOutput == OutputType::Device;
    }
    // The backend answers from its own event queue, with no kit lock held.
    DeviceBackend* backend = CurrentBackend();
    if (askDevice && backend)
        deviceListChanged = backend->TakeDeviceListChanged();
    for (ChannelImpl* ch : ended)
    {
        ChannelCallback callback;
        {
            Lock kit(sys->lock);
            // Copied under the lock and called without it, so the callback may use the library
            // freely from any thread. The slot is released afterwards, so the channel passed in
            // still holds its data during the call.
            callback = ch->callback;
        }
        if (callback)
            callback(ch, ChannelCallbackType::End, nullptr, nullptr);
        Lock kit(sys->lock);
        // Checked again because the callback ran unlocked, and a nested update, for example, may
        // already have released the slot. Releasing it twice could cut off a sound started in it
        // since.
        if (ch->state == ChannelState::Ending)
            sys->ReleaseChannelSlot(ch);
    }
    if (deviceListChanged && systemCallback)
        systemCallback(this, SystemCallbackType::DeviceListChanged, nullptr, nullptr);
    return Result::Ok;
}

Result System::getDSPClock(unsigned int* hi, unsigned int* lo)
{
    SystemImpl* sys = Impl(this);
    Lock kit(sys->lock);
    // The 64-bit frame count in two halves: 4294967301 gives hi 1 and lo 5. Both are read under
    // one lock, so they belong together.
    if (hi)
        *hi = static_cast<unsigned int>(sys->dspClock >> 32);
    if (lo)
        *lo = static_cast<unsigned int>(sys->dspClock & 0xFFFFFFFFu);
    return Result::Ok;
}

Result System::set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale)
{
    SystemImpl* sys = Impl(this);
    Lock kit(sys->lock);
    // Written as negated comparisons so that NaN is refused too. A distanceFactor of zero is
    // refused as well, because it would make the wave speed in the Doppler formula zero.
    if (!(dopplerScale >= 0.0f) || !(distanceFactor > 0.0f) || !(rolloffScale >= 0.0f))
        return Result::InvalidParameter;
    sys->dopplerScale = dopplerScale;
    sys->distanceFactor = distanceFactor;
    sys->rolloffScale = rolloffScale;
    return Result::Ok;
}

Result System::get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale)
{
    SystemImpl* sys = Impl(this);
    Lock kit(sys->lock);
    if (dopplerScale)
        *dopplerScale = sys->dopplerScale;
    if (distanceFactor)
        *distanceFactor = sys->distanceFactor;
    if (rolloffScale)
        *rolloffScale = sys->rolloffScale;
    return Result::Ok;
}

Result System::set3DListenerAttributes(int listener, const Vector* pos, const Vector* vel,
                                       const Vector* forward, const Vector* up)
{
    SystemImpl* sys = Impl(this);
    Lock kit(sys->lock);
    if (listener != 0)
        return Result::InvalidParameter;
    // A null pointer leaves that attribute as it was. Channels pick up the new values when
    // Update3D next runs for them.
    if (pos)
        sys->listenerPos = *pos;
    if (vel)
        sys->listenerVel = *vel;
    if (forward)
        sys->listenerForward = *forward;
    if (up)
        sys->listenerUp = *up;
    return Result::Ok;
}

Result System::get3DListenerAttributes(int listener, Vector* pos, Vector* vel, Vector* forward, Vector* up)
{
    SystemImpl* sys = Impl(this);
    Lock kit(sys->lock);
    if (listener != 0)
        return Result::InvalidParameter;
    if (pos)
        *pos = sys->listenerPos;
    if (vel)
        *vel = sys->listenerVel;
    if (forward)
        *forward = sys->listenerForward;
    if (up)
        *up = sys->listenerUp;
    return Result::Ok;
}

Result System::getMasterChannelGroup(ChannelGroup** group)
{
    SystemImpl* sys = Impl(this);
    Lock kit(sys->lock);
    if (!group)
        return Result::InvalidParameter;
    if (!sys->initialized)
        return Result::NotReady;
    *group = sys->master;
    return Result::Ok;
}

Result System::createChannelGroup(const char* name, ChannelGroup** group)
{
    SystemImpl* sys = Impl(this);
    Lock kit(sys->lock);
    if (!group)
        return Result::InvalidParameter;
    if (!sys->initialized)
        return Result::NotReady;
    GroupImpl* g = sys->NewGroup(name);
    g->parent = sys->master;
    sys->master->children.push_back(g);
    // Each new group starts directly below the master, both in the tree of groups and in the
    // graph; the two must be kept in agreement.
    sys->Connect(sys->master->head, g->top, 1.0f);
    *group = g;
    return Result::Ok;
}

Result System::createDSP(const DSPDescription* description, DSP** dsp)
{
    SystemImpl* sys = Impl(this);
    Lock kit(sys->lock);
    if (!description || !dsp)
        return Result::InvalidParameter;
    if (!sys->initialized)
        return Result::NotReady;
    // The unit starts unconnected and becomes audible once it is added to a chain or played with
    // playDSP.
    DSPImpl* unit = sys->NewUnit(UnitRole::User);
    unit->desc = *description;
    unit->desc.name[sizeof(unit->desc.name) - 1] = 0;
    unit->type = DSPType::Unknown;
    unit->state.instance = unit;
    unit->state.pluginData = description->userData;
    unit->userData = description->userData;
    // Clamped to 0..kMaxUserDSPParameters. If paramDesc is given, it must hold at least this many
    // entries, since the defaults are read from it below.
    unit->numParams = std::clamp(description->numParameters, 0, kMaxUserDSPParameters);
    if (description->paramDesc == nullptr)
        unit->desc.paramDesc = nullptr;
    unit->userParams.assign(size_t(unit->numParams), 0.0f);
    if (unit->desc.paramDesc != nullptr)
        for (int i = 0; i < unit->numParams; ++i)
            unit->userParams[size_t(i)] = unit->desc.paramDesc[i].defaultValue;
    if (unit->desc.create != nullptr)
    {
        // Called last, with the state, parameters and defaults in place and the kit lock held. If
        // it fails, the unit is released, its result is passed on and `*dsp` is left untouched.
        const Result created = unit->desc.create(&unit->state);
        if (created != Result::Ok)
        {
            sys->FreeUnit(unit);
            return created;
        }
    }
    *dsp = unit;
    return Result::Ok;
}

Result System::createDSPByType(DSPType type, DSP** dsp)
{
    SystemImpl* sys = Impl(this);
    Lock kit(sys->lock);
    if (!dsp)
        return Result::InvalidParameter;
    if (!sys->initialized)
        return Result::NotReady;
    // Indexed by the numeric value of the type. The first entry is a filler, and the range check
    // below must change together with this table.
    static const char* const kNames[] = {"", "Mixer", "Lowpass", "Highpass", "Echo", "SFX Reverb"};
    if (static_cast<int>(type) < 1 || static_cast<int>(type) > 5)
        return Result::Unsupported;
    DSPImpl* unit = sys->NewUnit(UnitRole::User);
    unit->type = type;
    std::snprintf(unit->desc.name, sizeof(unit->desc.name), "%s", kNames[static_cast<int>(type)]);
    unit->state.instance = unit;
    ResetBuiltinParams(*unit);
    *dsp = unit;
    return Result::Ok;
}

Result System::createSound(const char* nameOrData, Mode mode, CreateSoundExInfo* exinfo, Sound** sound)
{
    SystemImpl* sys = Impl(this);
    return CreateSoundImpl(*sys, nameOrData, mode, exinfo, sound);
}

Result System::createStream(const char* nameOrData, Mode mode, CreateSoundExInfo* exinfo, Sound** sound)
{
    return createSound(nameOrData, mode | kModeCreateStream, exinfo, sound);
}

namespace
{
// Picks the free slot that was released longest ago, which delays the reuse of a Channel pointer a
// caller may still hold. With free slots numbered 7 and 4, the one with 4 wins; on a tie the lower
// index does. Returns null when no slot is free; a slot still in Ending does not count as free.
ChannelImpl* TakeFreeSlot(SystemImpl& sys)
{
    ChannelImpl* best = nullptr;
    for (auto& slot : sys.channels)
        if (slot->state == ChannelState::Free && (!best || slot->freedSequence < best->freedSequence))
            best = slot.get();
    return best;
}

// The common end of playSound and playDSP. `top` must be set by then, because it is what gets
// connected. The entry in the master's list and the graph connection are made together, and
// ReleaseChannelSlot undoes both.
void StartChannel(SystemImpl& sys, ChannelImpl& ch, bool paused)
{
    ch.state = ChannelState::Active;
    ch.paused = paused;
    ch.group = sys.master;
    sys.master->channels.push_back(&ch);
    sys.Connect(sys.master->head, ch.top, 1.0f);
}
} // namespace

Result System::playSound(Sound* sound, bool paused, Channel** channel)
{
    SystemImpl* sys = Impl(this);
    Lock kit(sys->lock);
    if (!sys->initialized)
        return Result::NotReady;
    SoundImpl* s = Impl(sound);
    if (!s || !s->live || s->sys != sys)
        return Result::InvalidHandle;
    // A sound that is still opening, or whose open failed, cannot be played.
    if (s->openState != OpenState::Ready)
        return Result::NotReady;
    // Looked up before a running stream is stopped, so a lack of slots leaves the old voice
    // playing. The slot stays free until StartChannel, so the early return below needs no
    // clean-up.
    ChannelImpl* ch = TakeFreeSlot(*sys);
    if (!ch)
        return Result::NoFreeChannel;
    std::shared_ptr<VoiceFeed> feed;
    if (s->encoded || s->IsUserStream())
    {
        // A stream plays on one voice at a time: a new play takes it over from the old one.
        if (s->stream)
            for (auto& other : sys->channels)
                if (other->state == ChannelState::Active && other->sound == s)
                    sys->EndChannel(other.get());
        feed = MakeFeed(*sys, *s);
        if (!feed)
            return Result::BadFormat;
    }
    ch->feed = std::move(feed);
    ch->sound = s;
    // The sound's settings are copied as starting values; the channel then has its own and can
    // differ from the sound.
    ch->frequency = s->frequency;
    ch->volume = s->volume;
    ch->pan = s->pan;
    ch->priority = s->priority;
    ch->mode = s->mode;
    ch->voice = sys->NewUnit(UnitRole::Voice);
    ch->voice->channel = ch;
    std::snprintf(ch->voice->desc.name, sizeof(ch->voice->desc.name), "%s", "Channel");
    ch->top = ch->voice;
    StartChannel(*sys, *ch, paused);
    if (channel)
        *channel = ch;
    return Result::Ok;
}

Result System::playDSP(DSP* dsp, bool paused, Channel** channel)
{
    SystemImpl* sys = Impl(this);
    Lock kit(sys->lock);
    if (!sys->initialized)
        return Result::NotReady;
    DSPImpl* unit = Impl(dsp);
    if (!unit || !unit->live || unit->sys != sys || unit->role != UnitRole::User)
        return Result::InvalidHandle;
    // A unit that already feeds something cannot be played as well. This also stops one unit from
    // being played on two channels at once, since playing it connects its output to the master
    // head.
    if (!unit->outputs.empty())
        return Result::InvalidParameter;
    ChannelImpl* ch = TakeFreeSlot(*sys);
    if (!ch)
        return Result::NoFreeChannel;
    // Marks the voice as the caller's, so releasing the slot detaches the unit and does not free
    // it.
    ch->playedDsp = unit;
    ch->voice = unit;
    ch->top = unit;
    unit->channel = nullptr;
    unit->playedBy = ch;
    ch->frequency = static_cast<float>(sys->softwareRate);
    StartChannel(*sys, *ch, paused);
    if (channel)
        *channel = ch;
    return Result::Ok;
}

Result System::getChannelsPlaying(int* count)
{
    SystemImpl* sys = Impl(this);
    Lock kit(sys->lock);
    if (!count)
        return Result::InvalidParameter;
    int n = 0;
    // Paused channels count, as pausing is a separate flag and leaves the state Active. Channels
    // in Ending do not count, though their slots are still taken.
    for (auto& slot : sys->channels)
        n += slot->state == ChannelState::Active ? 1 : 0;
    *count = n;
    return Result::Ok;
}

Result System::setUserData(void* userData)
{
    SystemImpl* sys = Impl(this);
    Lock kit(sys->lock);
    sys->userData = userData;
    return Result::Ok;
}

Result System::getUserData(void** userData)
{
    SystemImpl* sys = Impl(this);
    Lock kit(sys->lock);
    if (!userData)
        return Result::InvalidParameter;
    *userData = sys->userData;
    return Result::Ok;
}

} // namespace SoundKit
