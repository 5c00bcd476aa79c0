// Calls on sounds, channels, channel groups, DSP units and connections. Each checks that its
// object is live (InvalidHandle otherwise) under the owning system's kit lock.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "External/SoundKit/src/KitInternal.h"

namespace SoundKit
{
using namespace detail;
using Lock = KitLock;

namespace detail
{
bool WouldLoop(const DSPImpl* output, const DSPImpl* input);

// Moves every output of `from` onto `to` (same mix levels), keeping a channel's reverb send.
void MoveOutputs(SystemImpl& sys, DSPImpl* from, DSPImpl* to, ConnectionImpl** reverbSend)
{
    while (!from->outputs.empty())
    {
        ConnectionImpl* c = from->outputs.back();
        DSPImpl* out = c->output;
        const float mix = c->mix;
        const bool wasSend = reverbSend && *reverbSend == c;
        sys.Disconnect(c);
        ConnectionImpl* moved = sys.Connect(out, to, mix);
        if (wasSend)
            *reverbSend = moved;
    }
}

void ReleaseGroupImpl(SystemImpl& sys, GroupImpl& g)
{
    GroupImpl* master = sys.master;
    for (ChannelImpl* ch : std::vector<ChannelImpl*>(g.channels))
        ch->setChannelGroup(master);
    for (GroupImpl* child : std::vector<GroupImpl*>(g.children))
        master->addGroup(child);
    if (g.parent)
    {
        auto& siblings = g.parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), &g), siblings.end());
    }
    // Units added above the head stay alive for their owners, out of the graph.
    DSPImpl* unit = g.top;
    while (unit && unit != g.head)
    {
        DSPImpl* below = unit->inputs.empty() ? nullptr : unit->inputs.front()->input;
        while (!unit->outputs.empty())
            sys.Disconnect(unit->outputs.back());
        while (!unit->inputs.empty())
            sys.Disconnect(unit->inputs.back());
        unit = below;
    }
    sys.FreeUnit(g.head);
    g.live = false;
    g.head = g.top = nullptr;
    g.channels.clear();
    g.children.clear();
}
} // namespace detail

namespace
{
bool Live(SoundImpl* s)
{
    return s && s->live;
}
bool Live(ChannelImpl* c)
{
    return c && c->state != ChannelState::Free;
}
bool Live(GroupImpl* g)
{
    return g && g->live;
}
bool Live(DSPImpl* d)
{
    return d && d->live;
}

unsigned int ToFrames(const SoundImpl& s, unsigned int value, TimeUnit unit)
{
    switch (unit)
    {
        case TimeUnit::Ms:
            return static_cast<unsigned int>(static_cast<double>(value) * s.frequency / 1000.0);
        case TimeUnit::PcmBytes:
            return value / static_cast<unsigned int>(std::max(1, s.BytesPerFrame()));
        default:
            return value;
    }
}

unsigned int FromFrames(const SoundImpl& s, double frames, TimeUnit unit)
{
    switch (unit)
    {
        case TimeUnit::Ms:
            return static_cast<unsigned int>(frames * 1000.0 / std::max(1.0f, s.frequency));
        case TimeUnit::PcmBytes:
            return static_cast<unsigned int>(frames) * static_cast<unsigned int>(s.BytesPerFrame());
        default:
            return static_cast<unsigned int>(frames);
    }
}

float ChainAudibility(const GroupImpl* g)
{
    float a = 1.0f;
    for (; g; g = g->parent)
        a *= (g->mute ? 0.0f : g->volume) * g->audibilityFactor;
    return a;
}
} // namespace

#define KIT_SOUND()                                                                                          \
    SoundImpl* s = Impl(this);                                                                               \
    Lock kit(s->sys->lock);                                                                                  \
    if (!Live(s))                                                                                            \
        return Result::InvalidHandle;

#define KIT_CHANNEL()                                                                                        \
    ChannelImpl* ch = Impl(this);                                                                            \
    Lock kit(ch->sys->lock);                                                                                 \
    if (!Live(ch))                                                                                           \
        return Result::InvalidHandle;

#define KIT_GROUP()                                                                                          \
    GroupImpl* g = Impl(this);                                                                               \
    Lock kit(g->sys->lock);                                                                                  \
    if (!Live(g))                                                                                            \
        return Result::InvalidHandle;

#define KIT_DSP()                                                                                            \
    DSPImpl* d = Impl(this);                                                                                 \
    Lock kit(d->sys->lock);                                                                                  \
    if (!Live(d))                                                                                            \
        return Result::InvalidHandle;

// ---- Sound ----

Result Sound::release()
{
    KIT_SOUND();
    for (auto& slot : s->sys->channels)
        if (slot->sound == s)
        {
            s->sys->EndChannel(slot.get());
            slot->sound = nullptr;
        }
    s->data.Reset();
    s->encoded.reset();
    s->live = false;
    return Result::Ok;
}

Result Sound::getSystemObject(System** system)
{
    KIT_SOUND();
    if (!system)
        return Result::InvalidParameter;
    *system = s->sys;
    return Result::Ok;
}

Result Sound::lock(unsigned int offset, unsigned int length, void** ptr1, void** ptr2, unsigned int* len1,
                   unsigned int* len2)
{
    KIT_SOUND();
    if (!ptr1 || !len1)
        return Result::InvalidParameter;
    *ptr1 = nullptr;
    *len1 = 0;
    if (ptr2)
        *ptr2 = nullptr;
    if (len2)
        *len2 = 0;
    if (s->stream || s->format == SoundFormat::Compressed)
        return Result::Unsupported;
    const size_t total = s->data.size();
    if (length == 0 || offset >= total)
        return Result::InvalidParameter;
    const size_t first = std::min<size_t>(length, total - offset);
    *ptr1 = s->data.data() + offset;
    *len1 = static_cast<unsigned int>(first);
    if (first < length && ptr2 && len2)
    {
        *ptr2 = s->data.data();
        *len2 = static_cast<unsigned int>(std::min<size_t>(length - first, offset));
    }
    return Result::Ok;
}

Result Sound::unlock(void* ptr1, void* ptr2, unsigned int len1, unsigned int len2)
{
    KIT_SOUND();
    (void)ptr2;
    (void)len2;
    if (!ptr1 || len1 == 0)
        return Result::InvalidParameter;
    return Result::Ok;
}

Result Sound::setDefaults(float frequency, float volume, float pan, int priority)
{
    KIT_SOUND();
    if (!(frequency > 0.0f) || !(volume >= 0.0f) || !(pan >= -1.0f && pan <= 1.0f) || priority < 0 ||
        priority > 256)
        return Result::InvalidParameter;
    s->frequency = frequency;
    s->volume = volume;
    s->pan = pan;
    s->priority = priority;
    return Result::Ok;
}

Result Sound::getDefaults(float* frequency, float* volume, float* pan, int* priority)
{
    KIT_SOUND();
    if (frequency)
        *frequency = s->frequency;
    if (volume)
        *volume = s->volume;
    if (pan)
        *pan = s->pan;
    if (priority)
        *priority = s->priority;
    return Result::Ok;
}

Result Sound::getLength(unsigned int* length, TimeUnit unit)
{
    KIT_SOUND();
    if (!length)
        return Result::InvalidParameter;
    *length = FromFrames(*s, s->lengthFrames, unit);
    return Result::Ok;
}

Result Sound::getFormat(SoundType* type, SoundFormat* format, int* channels, int* bits)
{
    KIT_SOUND();
    if (type)
        *type = s->type;
    if (format)
        *format = s->format;
    if (channels)
        *channels = s->channels;
    if (bits)
        *bits = s->bits;
    return Result::Ok;
}

Result Sound::getNumSubSounds(int* numSubSounds)
{
    KIT_SOUND();
    if (!numSubSounds)
        return Result::InvalidParameter;
    *numSubSounds = 0;
    return Result::Ok;
}

Result Sound::getSubSound(int index, Sound** subSound)
{
    KIT_SOUND();
    (void)index;
    if (subSound)
        *subSound = nullptr;
    return Result::InvalidParameter;
}

Result Sound::getOpenState(OpenState* state, unsigned int* percentBuffered, bool* starving)
{
    KIT_SOUND();
    if (state)
        *state = s->openState;
    if (percentBuffered)
        *percentBuffered = s->openState == OpenState::Ready ? 100 : 0;
    if (starving)
        *starving = false;
    return Result::Ok;
}

Result Sound::setMode(Mode mode)
{
    KIT_SOUND();
    const Mode loopBits = kModeLoopOff | kModeLoopNormal | kModeLoopBidi;
    const Mode spaceBits = kMode2D | kMode3D;
    if (mode & loopBits)
        s->mode = (s->mode & ~loopBits) | (mode & loopBits);
    if (mode & spaceBits)
        s->mode = (s->mode & ~spaceBits) | (mode & spaceBits);
    return Result::Ok;
}

Result Sound::getMode(Mode* mode)
{
    KIT_SOUND();
    if (!mode)
        return Result::InvalidParameter;
    *mode = s->mode;
    return Result::Ok;
}

Result Sound::setLoopPoints(unsigned int loopStart, TimeUnit startUnit, unsigned int loopEnd,
                            TimeUnit endUnit)
{
    KIT_SOUND();
    const unsigned int start = ToFrames(*s, loopStart, startUnit);
    const unsigned int end = ToFrames(*s, loopEnd, endUnit);
    if (s->lengthFrames == 0 || start > end || end >= s->lengthFrames)
        return Result::InvalidParameter;
    s->loopStart = start;
    s->loopEnd = end;
    return Result::Ok;
}

Result Sound::getLoopPoints(unsigned int* loopStart, TimeUnit startUnit, unsigned int* loopEnd,
                            TimeUnit endUnit)
{
    KIT_SOUND();
    if (loopStart)
        *loopStart = FromFrames(*s, s->loopStart, startUnit);
    if (loopEnd)
        *loopEnd = FromFrames(*s, s->loopEnd, endUnit);
    return Result::Ok;
}

Result Sound::setUserData(void* userData)
{
    KIT_SOUND();
    s->userData = userData;
    return Result::Ok;
}

Result Sound::getUserData(void** userData)
{
    KIT_SOUND();
    if (!userData)
        return Result::InvalidParameter;
    *userData = s->userData;
    return Result::Ok;
}

// ---- Channel ----

Result Channel::getSystemObject(System** system)
{
    KIT_CHANNEL();
    if (!system)
        return Result::InvalidParameter;
    *system = ch->sys;
    return Result::Ok;
}

Result Channel::stop()
{
    KIT_CHANNEL();
    ch->sys->EndChannel(ch);
    return Result::Ok;
}

Result Channel::setPaused(bool paused)
{
    KIT_CHANNEL();
    ch->paused = paused;
    return Result::Ok;
}

Result Channel::getPaused(bool* paused)
{
    KIT_CHANNEL();
    if (!paused)
        return Result::InvalidParameter;
    *paused = ch->paused;
    return Result::Ok;
}

Result Channel::setVolume(float volume)
{
    KIT_CHANNEL();
    if (std::isnan(volume))
        return Result::InvalidParameter;
    ch->volume = std::clamp(volume, 0.0f, 1.0f);
    return Result::Ok;
}

Result Channel::getVolume(float* volume)
{
    KIT_CHANNEL();
    if (!volume)
        return Result::InvalidParameter;
    *volume = ch->volume;
    return Result::Ok;
}

Result Channel::setFrequency(float frequency)
{
    KIT_CHANNEL();
    if (!(frequency >= 0.0f) || !std::isfinite(frequency))
        return Result::InvalidParameter;
    ch->frequency = std::min(frequency, 16.0f * 192000.0f);
    return Result::Ok;
}

Result Channel::getFrequency(float* frequency)
{
    KIT_CHANNEL();
    if (!frequency)
        return Result::InvalidParameter;
    *frequency = ch->frequency;
    return Result::Ok;
}

Result Channel::setPan(float pan)
{
    KIT_CHANNEL();
    if (std::isnan(pan))
        return Result::InvalidParameter;
    ch->pan = std::clamp(pan, -1.0f, 1.0f);
    return Result::Ok;
}

Result Channel::getPan(float* pan)
{
    KIT_CHANNEL();
    if (!pan)
        return Result::InvalidParameter;
    *pan = ch->pan;
    return Result::Ok;
}

Result Channel::setMute(bool mute)
{
    KIT_CHANNEL();
    ch->mute = mute;
    return Result::Ok;
}

Result Channel::getMute(bool* mute)
{
    KIT_CHANNEL();
    if (!mute)
        return Result::InvalidParameter;
    *mute = ch->mute;
    return Result::Ok;
}

Result Channel::setPriority(int priority)
{
    KIT_CHANNEL();
    if (priority < 0 || priority > 256)
        return Result::InvalidParameter;
    ch->priority = priority;
    return Result::Ok;
}

Result Channel::getPriority(int* priority)
{
    KIT_CHANNEL();
    if (!priority)
        return Result::InvalidParameter;
    *priority = ch->priority;
    return Result::Ok;
}

Result Channel::setPosition(unsigned int position, TimeUnit unit)
{
    KIT_CHANNEL();
    if (!ch->sound)
        return ch->playedDsp ? Result::Unsupported : Result::InvalidHandle;
    const unsigned int frame = ToFrames(*ch->sound, position, unit);
    if (frame >= ch->sound->lengthFrames)
        return Result::InvalidParameter;
    if (ch->feed)
    {
        const bool lockstep = !ch->sys->output || !ch->sys->output->RealTime();
        const Result r = SeekFeed(*ch->feed, frame, lockstep);
        if (ch->feed->stream)
            WakeStreams(*ch->sys);
        if (r != Result::Ok)
            return r;
    }
    ch->position = static_cast<uint64_t>(frame) << 32;
    return Result::Ok;
}

Result Channel::getPosition(unsigned int* position, TimeUnit unit)
{
    KIT_CHANNEL();
    if (!position)
        return Result::InvalidParameter;
    uint64_t frame = ch->position >> 32;
    if (ch->feed && ch->sound && ch->sound->lengthFrames > 0 &&
        (ch->mode & (kModeLoopNormal | kModeLoopBidi)))
        frame %= ch->sound->lengthFrames; // looping voices count frames on past the end
    *position = ch->sound ? FromFrames(*ch->sound, static_cast<double>(frame), unit) : 0;
    return Result::Ok;
}

Result Channel::setMode(Mode mode)
{
    KIT_CHANNEL();
    const Mode loopBits = kModeLoopOff | kModeLoopNormal | kModeLoopBidi;
    const Mode spaceBits = kMode2D | kMode3D;
    if (mode & loopBits)
        ch->mode = (ch->mode & ~loopBits) | (mode & loopBits);
    if (mode & spaceBits)
        ch->mode = (ch->mode & ~spaceBits) | (mode & spaceBits);
    ch->mode |= mode & ~(loopBits | spaceBits);
    return Result::Ok;
}

Result Channel::getMode(Mode* mode)
{
    KIT_CHANNEL();
    if (!mode)
        return Result::InvalidParameter;
    *mode = ch->mode;
    return Result::Ok;
}

Result Channel::setDelay(DelayType type, unsigned int hi, unsigned int lo)
{
    KIT_CHANNEL();
    const int index = static_cast<int>(type);
    if (index < 1 || index >= kDelayTypeCount)
        return Result::InvalidParameter;
    ch->delay[index] = static_cast<uint64_t>(hi) << 32 | lo;
    ch->delaySet[index] = ch->delay[index] != 0;
    return Result::Ok;
}

Result Channel::getDelay(DelayType type, unsigned int* hi, unsigned int* lo)
{
    KIT_CHANNEL();
    const int index = static_cast<int>(type);
    if (index < 1 || index >= kDelayTypeCount)
        return Result::InvalidParameter;
    const uint64_t value = ch->delaySet[index] ? ch->delay[index] : 0;
    if (hi)
        *hi = static_cast<unsigned int>(value >> 32);
    if (lo)
        *lo = static_cast<unsigned int>(value & 0xFFFFFFFFu);
    return Result::Ok;
}

Result Channel::setChannelGroup(ChannelGroup* group)
{
    KIT_CHANNEL();
    GroupImpl* target = Impl(group);
    if (!Live(target) || target->sys != ch->sys)
        return Result::InvalidHandle;
    if (ch->group == target)
        return Result::Ok;
    SystemImpl& sys = *ch->sys;
    if (ch->group)
    {
        for (ConnectionImpl* c : std::vector<ConnectionImpl*>(ch->top->outputs))
            if (c->output == ch->group->head)
                sys.Disconnect(c);
        auto& list = ch->group->channels;
        list.erase(std::remove(list.begin(), list.end(), ch), list.end());
    }
    ch->group = target;
    target->channels.push_back(ch);
    sys.Connect(target->head, ch->top, 1.0f);
    return Result::Ok;
}

Result Channel::getChannelGroup(ChannelGroup** group)
{
    KIT_CHANNEL();
    if (!group)
        return Result::InvalidParameter;
    *group = ch->group;
    return Result::Ok;
}

Result Channel::setReverbProperties(const ReverbChannelProperties* properties)
{
    KIT_CHANNEL();
    if (!properties)
        return Result::InvalidParameter;
    ch->reverb = *properties;
    SystemImpl& sys = *ch->sys;
    const float send =
        properties->Room <= -10000 ? 0.0f : std::pow(10.0f, std::min(properties->Room, 0) / 2000.0f);
    if (send == 0.0f)
    {
        sys.Disconnect(ch->reverbSend);
        ch->reverbSend = nullptr;
    }
    else if (ch->reverbSend)
        ch->reverbSend->mix = send;
    else if (sys.reverbUnit && sys.reverbUnit->live && !WouldLoop(sys.reverbUnit, ch->top))
        ch->reverbSend = sys.Connect(sys.reverbUnit, ch->top, send);
    return Result::Ok;
}

Result Channel::getReverbProperties(ReverbChannelProperties* properties)
{
    KIT_CHANNEL();
    if (!properties)
        return Result::InvalidParameter;
    *properties = ch->reverb;
    return Result::Ok;
}

Result Channel::set3DAttributes(const Vector* pos, const Vector* vel)
{
    KIT_CHANNEL();
    if (pos)
        ch->pos = *pos;
    if (vel)
        ch->vel = *vel;
    if (!ch->sys->rolloff)
        ch->sys->Update3D(ch, 1.0f, false);
    return Result::Ok;
}

Result Channel::get3DAttributes(Vector* pos, Vector* vel)
{
    KIT_CHANNEL();
    if (pos)
        *pos = ch->pos;
    if (vel)
        *vel = ch->vel;
    return Result::Ok;
}

Result Channel::set3DMinMaxDistance(float minDistance, float maxDistance)
{
    KIT_CHANNEL();
    if (!(minDistance >= 0.0f) || !(maxDistance >= minDistance))
        return Result::InvalidParameter;
    ch->minDistance = minDistance;
    ch->maxDistance = maxDistance;
    if (!ch->sys->rolloff)
        ch->sys->Update3D(ch, 1.0f, false);
    return Result::Ok;
}

Result Channel::get3DMinMaxDistance(float* minDistance, float* maxDistance)
{
    KIT_CHANNEL();
    if (minDistance)
        *minDistance = ch->minDistance;
    if (maxDistance)
        *maxDistance = ch->maxDistance;
    return Result::Ok;
}

Result Channel::set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume)
{
    KIT_CHANNEL();
    if (!(insideAngle >= 0.0f && insideAngle <= 360.0f) ||
        !(outsideAngle >= insideAngle && outsideAngle <= 360.0f) ||
        !(outsideVolume >= 0.0f && outsideVolume <= 1.0f))
        return Result::InvalidParameter;
    ch->coneInside = insideAngle;
    ch->coneOutside = outsideAngle;
    ch->coneOutsideVolume = outsideVolume;
    return Result::Ok;
}

Result Channel::set3DConeOrientation(const Vector* orientation)
{
    KIT_CHANNEL();
    if (!orientation)
        return Result::InvalidParameter;
    ch->coneOrientation = *orientation;
    return Result::Ok;
}

Result Channel::set3DSpread(float angle)
{
    KIT_CHANNEL();
    if (!(angle >= 0.0f && angle <= 360.0f))
        return Result::InvalidParameter;
    ch->spread = angle;
    if (!ch->sys->rolloff)
        ch->sys->Update3D(ch, 1.0f, false);
    return Result::Ok;
}

Result Channel::get3DSpread(float* angle)
{
    KIT_CHANNEL();
    if (!angle)
        return Result::InvalidParameter;
    *angle = ch->spread;
    return Result::Ok;
}

Result Channel::set3DPanLevel(float level)
{
    KIT_CHANNEL();
    if (!(level >= 0.0f && level <= 1.0f))
        return Result::InvalidParameter;
    ch->panLevel = level;
    return Result::Ok;
}

Result Channel::get3DPanLevel(float* level)
{
    KIT_CHANNEL();
    if (!level)
        return Result::InvalidParameter;
    *level = ch->panLevel;
    return Result::Ok;
}

Result Channel::isPlaying(bool* playing)
{
    KIT_CHANNEL();
    if (!playing)
        return Result::InvalidParameter;
    *playing = ch->state == ChannelState::Active;
    return Result::Ok;
}

Result Channel::isVirtual(bool* isVirtual)
{
    KIT_CHANNEL();
    if (!isVirtual)
        return Result::InvalidParameter;
    *isVirtual = ch->isVirtual;
    return Result::Ok;
}

Result Channel::getAudibility(float* audibility)
{
    KIT_CHANNEL();
    if (!audibility)
        return Result::InvalidParameter;
    const bool is3D = (ch->mode & kMode3D) != 0;
    const float level = is3D ? ch->panLevel : 0.0f;
    const float own = ch->mute ? 0.0f : ch->volume * ((1.0f - level) + level * ch->attenuation);
    *audibility = own * ChainAudibility(ch->group);
    return Result::Ok;
}

Result Channel::getCurrentSound(Sound** sound)
{
    KIT_CHANNEL();
    if (!sound)
        return Result::InvalidParameter;
    *sound = ch->sound;
    return Result::Ok;
}

Result Channel::addDSP(DSP* dsp, DSPConnection** connection)
{
    KIT_CHANNEL();
    DSPImpl* unit = Impl(dsp);
    if (!Live(unit) || unit->sys != ch->sys)
        return Result::InvalidHandle;
    if (unit->role != UnitRole::User || !unit->outputs.empty() || WouldLoop(unit, ch->top))
        return Result::InvalidParameter;
    SystemImpl& sys = *ch->sys;
    MoveOutputs(sys, ch->top, unit, &ch->reverbSend);
    ConnectionImpl* c = sys.Connect(unit, ch->top, 1.0f);
    ch->top = unit;
    if (connection)
        *connection = c;
    return Result::Ok;
}

Result Channel::getDSPHead(DSP** dsp)
{
    KIT_CHANNEL();
    if (!dsp)
        return Result::InvalidParameter;
    *dsp = ch->top;
    return Result::Ok;
}

Result Channel::setUserData(void* userData)
{
    KIT_CHANNEL();
    ch->userData = userData;
    return Result::Ok;
}

Result Channel::getUserData(void** userData)
{
    KIT_CHANNEL();
    if (!userData)
        return Result::InvalidParameter;
    *userData = ch->userData;
    return Result::Ok;
}

Result Channel::setCallback(ChannelCallback callback)
{
    KIT_CHANNEL();
    ch->callback = callback;
    return Result::Ok;
}

// ---- ChannelGroup ----

Result ChannelGroup::release()
{
    KIT_GROUP();
    if (g == g->sys->master)
        return Result::InvalidParameter;
    ReleaseGroupImpl(*g->sys, *g);
    return Result::Ok;
}

Result ChannelGroup::getSystemObject(System** system)
{
    KIT_GROUP();
    if (!system)
        return Result::InvalidParameter;
    *system = g->sys;
    return Result::Ok;
}

Result ChannelGroup::getName(char* name, int nameLength)
{
    KIT_GROUP();
    if (!name || nameLength <= 0)
        return Result::InvalidParameter;
    std::snprintf(name, static_cast<size_t>(nameLength), "%s", g->name.c_str());
    return Result::Ok;
}

Result ChannelGroup::addGroup(ChannelGroup* group)
{
    KIT_GROUP();
    GroupImpl* child = Impl(group);
    if (!Live(child) || child->sys != g->sys)
        return Result::InvalidHandle;
    if (child == g->sys->master || WouldLoop(g->head, child->top))
        return Result::InvalidParameter;
    SystemImpl& sys = *g->sys;
    if (child->parent)
    {
        for (ConnectionImpl* c : std::vector<ConnectionImpl*>(child->top->outputs))
            if (c->output == child->parent->head)
                sys.Disconnect(c);
        auto& siblings = child->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), child), siblings.end());
    }
    child->parent = g;
    g->children.push_back(child);
    sys.Connect(g->head, child->top, 1.0f);
    return Result::Ok;
}

Result ChannelGroup::getParentGroup(ChannelGroup** group)
{
    KIT_GROUP();
    if (!group)
        return Result::InvalidParameter;
    *group = g->parent;
    return Result::Ok;
}

Result ChannelGroup::getNumGroups(int* numGroups)
{
    KIT_GROUP();
    if (!numGroups)
        return Result::InvalidParameter;
    *numGroups = static_cast<int>(g->children.size());
    return Result::Ok;
}

Result ChannelGroup::getGroup(int index, ChannelGroup** group)
{
    KIT_GROUP();
    if (!group || index < 0 || index >= static_cast<int>(g->children.size()))
        return Result::InvalidParameter;
    *group = g->children[static_cast<size_t>(index)];
    return Result::Ok;
}

Result ChannelGroup::getNumChannels(int* numChannels)
{
    KIT_GROUP();
    if (!numChannels)
        return Result::InvalidParameter;
    *numChannels = static_cast<int>(g->channels.size());
    return Result::Ok;
}

Result ChannelGroup::getChannel(int index, Channel** channel)
{
    KIT_GROUP();
    if (!channel || index < 0 || index >= static_cast<int>(g->channels.size()))
        return Result::InvalidParameter;
    *channel = g->channels[static_cast<size_t>(index)];
    return Result::Ok;
}

Result ChannelGroup::getDSPHead(DSP** dsp)
{
    KIT_GROUP();
    if (!dsp)
        return Result::InvalidParameter;
    *dsp = g->top;
    return Result::Ok;
}

Result ChannelGroup::addDSP(DSP* dsp, DSPConnection** connection)
{
    KIT_GROUP();
    DSPImpl* unit = Impl(dsp);
    if (!Live(unit) || unit->sys != g->sys)
        return Result::InvalidHandle;
    if (unit->role != UnitRole::User || !unit->outputs.empty() || WouldLoop(unit, g->top))
        return Result::InvalidParameter;
    SystemImpl& sys = *g->sys;
    if (g == sys.master || !g->top->outputs.empty())
        MoveOutputs(sys, g->top, unit, nullptr);
    ConnectionImpl* c = sys.Connect(unit, g->top, 1.0f);
    g->top = unit;
    if (connection)
        *connection = c;
    return Result::Ok;
}

Result ChannelGroup::setVolume(float volume)
{
    KIT_GROUP();
    if (std::isnan(volume))
        return Result::InvalidParameter;
    g->volume = std::max(0.0f, volume);
    return Result::Ok;
}

Result ChannelGroup::getVolume(float* volume)
{
    KIT_GROUP();
    if (!volume)
        return Result::InvalidParameter;
    *volume = g->volume;
    return Result::Ok;
}

Result ChannelGroup::setMute(bool mute)
{
    KIT_GROUP();
    g->mute = mute;
    return Result::Ok;
}

Result ChannelGroup::getMute(bool* mute)
{
    KIT_GROUP();
    if (!mute)
        return Result::InvalidParameter;
    *mute = g->mute;
    return Result::Ok;
}

Result ChannelGroup::setPitch(float pitch)
{
    KIT_GROUP();
    if (!(pitch >= 0.0f) || !std::isfinite(pitch))
        return Result::InvalidParameter;
    g->pitch = std::min(pitch, 16.0f);
    return Result::Ok;
}

Result ChannelGroup::getPitch(float* pitch)
{
    KIT_GROUP();
    if (!pitch)
        return Result::InvalidParameter;
    *pitch = g->pitch;
    return Result::Ok;
}

Result ChannelGroup::setAudibilityFactor(float factor)
{
    KIT_GROUP();
    if (!(factor >= 0.0f) || !std::isfinite(factor))
        return Result::InvalidParameter;
    g->audibilityFactor = factor;
    return Result::Ok;
}

Result ChannelGroup::getAudibilityFactor(float* factor)
{
    KIT_GROUP();
    if (!factor)
        return Result::InvalidParameter;
    *factor = g->audibilityFactor;
    return Result::Ok;
}

Result ChannelGroup::setUserData(void* userData)
{
    KIT_GROUP();
    g->userData = userData;
    return Result::Ok;
}

Result ChannelGroup::getUserData(void** userData)
{
    KIT_GROUP();
    if (!userData)
        return Result::InvalidParameter;
    *userData = g->userData;
    return Result::Ok;
}

// ---- DSP ----

Result DSP::remove()
{
    KIT_DSP();
    if (d->role != UnitRole::User)
        return Result::InvalidParameter;
    SystemImpl& sys = *d->sys;
    DSPImpl* below = d->inputs.empty() ? nullptr : d->inputs.front()->input;
    // Whoever fed the unit now feeds what the unit fed.
    // A unit a channel plays (it has nothing below it) stays that channel's voice, disconnected below.
    for (auto& slot : sys.channels)
        if (slot->top == d && below != nullptr)
        {
            MoveOutputs(sys, d, below, &slot->reverbSend);
            slot->top = below;
        }
    for (auto& group : sys.groups)
        if (group->live && group->top == d)
        {
            MoveOutputs(sys, d, below, nullptr);
            group->top = below;
        }
    if (below && !d->outputs.empty())
        MoveOutputs(sys, d, below, nullptr);
    while (!d->inputs.empty())
        sys.Disconnect(d->inputs.back());
    while (!d->outputs.empty())
        sys.Disconnect(d->outputs.back());
    return Result::Ok;
}

Result DSP::release()
{
    KIT_DSP();
    if (d->role != UnitRole::User)
        return Result::InvalidParameter;
    for (auto& slot : d->sys->channels)
        if (slot->playedDsp == d && slot->state != ChannelState::Free)
        {
            d->sys->EndChannel(slot.get());
            d->sys->ReleaseChannelSlot(slot.get());
        }
    remove();
    if (d->desc.release)
        d->desc.release(&d->state);
    d->sys->FreeUnit(d);
    return Result::Ok;
}

Result DSP::getSystemObject(System** system)
{
    KIT_DSP();
    if (!system)
        return Result::InvalidParameter;
    *system = d->sys;
    return Result::Ok;
}

Result DSP::addInput(DSP* input, DSPConnection** connection)
{
    KIT_DSP();
    DSPImpl* in = Impl(input);
    if (!Live(in) || in->sys != d->sys)
        return Result::InvalidHandle;
    if (in->role == UnitRole::Root || WouldLoop(d, in))
        return Result::InvalidParameter;
    ConnectionImpl* c = d->sys->Connect(d, in, 1.0f);
    if (connection)
        *connection = c;
    return Result::Ok;
}

Result DSP::disconnectFrom(DSP* target)
{
    KIT_DSP();
    DSPImpl* other = Impl(target);
    if (!Live(other))
        return Result::InvalidHandle;
    for (ConnectionImpl* c : std::vector<ConnectionImpl*>(d->inputs))
        if (c->input == other)
            d->sys->Disconnect(c);
    for (ConnectionImpl* c : std::vector<ConnectionImpl*>(d->outputs))
        if (c->output == other)
            d->sys->Disconnect(c);
    return Result::Ok;
}

Result DSP::disconnectAll(bool inputs, bool outputs)
{
    KIT_DSP();
    if (inputs)
        while (!d->inputs.empty())
            d->sys->Disconnect(d->inputs.back());
    if (outputs)
        while (!d->outputs.empty())
            d->sys->Disconnect(d->outputs.back());
    return Result::Ok;
}

Result DSP::getNumInputs(int* numInputs)
{
    KIT_DSP();
    if (!numInputs)
        return Result::InvalidParameter;
    *numInputs = static_cast<int>(d->inputs.size());
    return Result::Ok;
}

Result DSP::getNumOutputs(int* numOutputs)
{
    KIT_DSP();
    if (!numOutputs)
        return Result::InvalidParameter;
    *numOutputs = static_cast<int>(d->outputs.size());
    return Result::Ok;
}

Result DSP::getInput(int index, DSP** input, DSPConnection** connection)
{
    KIT_DSP();
    if (index < 0 || index >= static_cast<int>(d->inputs.size()))
        return Result::InvalidParameter;
    ConnectionImpl* c = d->inputs[static_cast<size_t>(index)];
    if (input)
        *input = c->input;
    if (connection)
        *connection = c;
    return Result::Ok;
}

Result DSP::getOutput(int index, DSP** output, DSPConnection** connection)
{
    KIT_DSP();
    if (index < 0 || index >= static_cast<int>(d->outputs.size()))
        return Result::InvalidParameter;
    ConnectionImpl* c = d->outputs[static_cast<size_t>(index)];
    if (output)
        *output = c->output;
    if (connection)
        *connection = c;
    return Result::Ok;
}

Result DSP::getInfo(char* name, unsigned int* version, int* channels)
{
    KIT_DSP();
    if (name)
        std::snprintf(name, sizeof(d->desc.name), "%s", d->desc.name);
    if (version)
        *version = d->desc.version;
    if (channels)
        *channels = d->desc.channels;
    return Result::Ok;
}

Result DSP::getType(DSPType* type)
{
    KIT_DSP();
    if (!type)
        return Result::InvalidParameter;
    *type = d->type;
    return Result::Ok;
}

Result DSP::setActive(bool active)
{
    KIT_DSP();
    d->active = active;
    return Result::Ok;
}

Result DSP::getActive(bool* active)
{
    KIT_DSP();
    if (!active)
        return Result::InvalidParameter;
    *active = d->active;
    return Result::Ok;
}

Result DSP::setBypass(bool bypass)
{
    KIT_DSP();
    d->bypass = bypass;
    return Result::Ok;
}

Result DSP::getBypass(bool* bypass)
{
    KIT_DSP();
    if (!bypass)
        return Result::InvalidParameter;
    *bypass = d->bypass;
    return Result::Ok;
}

Result DSP::getNumParameters(int* numParameters)
{
    KIT_DSP();
    if (!numParameters)
        return Result::InvalidParameter;
    *numParameters = d->numParams;
    return Result::Ok;
}

Result DSP::setParameter(int index, float value)
{
    KIT_DSP();
    if (index < 0 || index >= d->numParams || std::isnan(value))
        return Result::InvalidParameter;
    const bool user = d->role == UnitRole::User && d->type == DSPType::Unknown;
    if (user && d->desc.setParameter)
    {
        Result r = d->desc.setParameter(&d->state, index, value);
        if (r != Result::Ok)
            return r;
    }
    (user ? d->userParams[size_t(index)] : d->params[index]) = value;
    d->biquadDirty = true;
    return Result::Ok;
}

Result DSP::getParameter(int index, float* value, char* valueText, int valueTextLength)
{
    KIT_DSP();
    if (index < 0 || index >= d->numParams)
        return Result::InvalidParameter;
    const bool user = d->role == UnitRole::User && d->type == DSPType::Unknown;
    float v = user ? d->userParams[size_t(index)] : d->params[index];
    if (user && d->desc.getParameter)
    {
        char text[32] = {};
        Result r = d->desc.getParameter(&d->state, index, &v, text);
        if (r != Result::Ok)
            return r;
    }
    if (value)
        *value = v;
    if (valueText && valueTextLength > 0)
        std::snprintf(valueText, static_cast<size_t>(valueTextLength), "%.2f", static_cast<double>(v));
    return Result::Ok;
}

Result DSP::getParameterInfo(int index, DSPParameterDesc* info)
{
    KIT_DSP();
    if (!info || index < 0 || index >= d->numParams || d->role != UnitRole::User ||
        d->type != DSPType::Unknown || d->desc.paramDesc == nullptr)
        return Result::InvalidParameter;
    *info = d->desc.paramDesc[index];
    return Result::Ok;
}

Result DSP::reset()
{
    KIT_DSP();
    if (d->role == UnitRole::User && d->type == DSPType::Unknown && d->desc.reset)
        return d->desc.reset(&d->state);
    return Result::Ok;
}

Result DSP::setPosition(unsigned int position)
{
    KIT_DSP();
    if (d->role == UnitRole::User && d->type == DSPType::Unknown && d->desc.setPosition)
        return d->desc.setPosition(&d->state, position);
    return Result::Ok;
}

Result DSP::setUserData(void* userData)
{
    KIT_DSP();
    d->userData = userData;
    d->state.pluginData = userData;
    return Result::Ok;
}

Result DSP::getUserData(void** userData)
{
    KIT_DSP();
    if (!userData)
        return Result::InvalidParameter;
    *userData = d->userData;
    return Result::Ok;
}

// ---- DSPConnection ----

namespace
{
// Connections carry no system pointer of their own: their units do.
SystemImpl* ConnectionSystem(ConnectionImpl* c)
{
    return c->live && c->output ? c->output->sys : nullptr;
}
} // namespace

Result DSPConnection::getInput(DSP** input)
{
    ConnectionImpl* c = Impl(this);
    SystemImpl* sys = ConnectionSystem(c);
    if (!sys)
        return Result::InvalidHandle;
    Lock kit(sys->lock);
    if (!input)
        return Result::InvalidParameter;
    *input = c->input;
    return Result::Ok;
}

Result DSPConnection::getOutput(DSP** output)
{
    ConnectionImpl* c = Impl(this);
    SystemImpl* sys = ConnectionSystem(c);
    if (!sys)
        return Result::InvalidHandle;
    Lock kit(sys->lock);
    if (!output)
        return Result::InvalidParameter;
    *output = c->output;
    return Result::Ok;
}

Result DSPConnection::setMix(float volume)
{
    ConnectionImpl* c = Impl(this);
    SystemImpl* sys = ConnectionSystem(c);
    if (!sys)
        return Result::InvalidHandle;
    Lock kit(sys->lock);
    if (!std::isfinite(volume))
        return Result::InvalidParameter;
    c->mix = volume;
    return Result::Ok;
}

Result DSPConnection::getMix(float* volume)
{
    ConnectionImpl* c = Impl(this);
    SystemImpl* sys = ConnectionSystem(c);
    if (!sys)
        return Result::InvalidHandle;
    Lock kit(sys->lock);
    if (!volume)
        return Result::InvalidParameter;
    *volume = c->mix;
    return Result::Ok;
}

} // namespace SoundKit
