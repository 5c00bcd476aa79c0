// RazezAraruz.Video.VideoPlayer's events and entry points, the handler types' Invoke and
// VideoClipPlayable (see VideoModule.h).

#include "Managed/RazezAraruz.VideoModule/VideoModule.h"

#include "ScriptingRuntime/Interlocked.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz::Video
{
namespace
{
// The slot is replaced only over the value first read; otherwise the change starts again from the
// newer value, so adds and removes never lose one another.
template <class Handler, class Change>
void ChangeSlot(Handler** slot, Change change)
{
    // The first read only gives a starting point; whether it is still current is decided by the
    // exchange below.
    Handler* seen = scripting::InterlockedRead(slot);
    for (;;)
    {
        // Runs again on every retry, so change may depend only on the value it is given and must
        // have no other effect.
        Handler* next = static_cast<Handler*>(change(seen));
        // The exchange returns what the slot held. If that is the value next was computed from,
        // the write took place; otherwise the slot was left as it was.
        Handler* found = scripting::InterlockedCompareExchange(slot, next, seen);
        if (found == seen)
            return;
        // Suppose the slot held A and this call wants to add B, but C was added meanwhile. The
        // exchange finds A+C, and the next round writes A+C+B rather than overwriting C with A+B.
        seen = found;
    }
}
// The current list comes first and the new handler second, which is what makes handlers run in the
// order added. With an empty slot the result is the new handler alone.
template <class Handler>
void Add(Handler** slot, Handler* value)
{
    ChangeSlot(slot, [&](Handler* current) { return scripting::DelegateCombine(current, value, nullptr); });
}
// The handler is matched by target and method, so a newly built delegate removes an equal one
// added earlier. Removing the last handler leaves null, which the entry points take as nothing to
// call.
template <class Handler>
void Remove(Handler** slot, Handler* value)
{
    ChangeSlot(slot, [&](Handler* current) { return scripting::DelegateRemove(current, value); });
}
// The player's event, read once; null for no handler. A null player raises NullReferenceException.
template <class Handler>
Handler* EventOf(VideoPlayer* source, Handler* VideoPlayer::*field)
{
    // This has to come before the field is addressed through source. The raise does not return, so
    // the read below never sees a null player.
    if (source == nullptr)
        scripting::RaiseNullReference();
    // Delegates are immutable and a change puts a new one into the slot, so the list returned here
    // stays as it is while its handlers add or remove others.
    return scripting::InterlockedRead(&(source->*field));
}
} // namespace

void PlayerEventHandler::Invoke(VideoPlayer* source)
{
    // The player is a reference, so the pointer itself is the argument.
    void* arguments[] = {source};
    scripting::DelegateInvoke(this, arguments, 1, nullptr);
}
void PlayerErrorHandler::Invoke(VideoPlayer* source, scripting::String* message)
{
    // Both arguments are references, so neither is passed by address. The message is not examined,
    // and a null one is handed on as null.
    void* arguments[] = {source, message};
    scripting::DelegateInvoke(this, arguments, 2, nullptr);
}
void PlayerFrameHandler::Invoke(VideoPlayer* source, std::int64_t frameIdx)
{
    // The frame index is a value, so its address goes into the array. It points at this function's
    // own parameter, which outlives the call below, and all 64 bits are passed on.
    void* arguments[] = {source, &frameIdx};
    scripting::DelegateInvoke(this, arguments, 2, nullptr);
}
void PlayerTimeHandler::Invoke(VideoPlayer* source, double seconds)
{
    // As with the frame index, the double is passed by address while the player is passed as it
    // is.
    void* arguments[] = {source, &seconds};
    scripting::DelegateInvoke(this, arguments, 2, nullptr);
}
// The add and remove pairs from here on differ only in the slot and the handler type. Each event
// has a slot of its own, so changing one leaves the handlers of the other seven alone.
void VideoPlayer::add_prepareCompleted(PlayerEventHandler* value)
{
    Add(&prepareCompleted, value);
}
void VideoPlayer::remove_prepareCompleted(PlayerEventHandler* value)
{
    Remove(&prepareCompleted, value);
}
void VideoPlayer::add_loopPointReached(PlayerEventHandler* value)
{
    Add(&loopPointReached, value);
}
void VideoPlayer::remove_loopPointReached(PlayerEventHandler* value)
{
    Remove(&loopPointReached, value);
}
void VideoPlayer::add_started(PlayerEventHandler* value)
{
    Add(&started, value);
}
void VideoPlayer::remove_started(PlayerEventHandler* value)
{
    Remove(&started, value);
}
void VideoPlayer::add_frameDropped(PlayerEventHandler* value)
{
    Add(&frameDropped, value);
}
void VideoPlayer::remove_frameDropped(PlayerEventHandler* value)
{
    Remove(&frameDropped, value);
}
void VideoPlayer::add_errorReceived(PlayerErrorHandler* value)
{
    Add(&errorReceived, value);
}
void VideoPlayer::remove_errorReceived(PlayerErrorHandler* value)
{
    Remove(&errorReceived, value);
}
void VideoPlayer::add_seekCompleted(PlayerEventHandler* value)
{
    Add(&seekCompleted, value);
}
void VideoPlayer::remove_seekCompleted(PlayerEventHandler* value)
{
    Remove(&seekCompleted, value);
}
void VideoPlayer::add_clockResyncOccurred(PlayerTimeHandler* value)
{
    Add(&clockResyncOccurred, value);
}
void VideoPlayer::remove_clockResyncOccurred(PlayerTimeHandler* value)
{
    Remove(&clockResyncOccurred, value);
}
// The slot holds a PlayerFrameHandler, so the template accepts only handlers that take a 64-bit
// frame index.
void VideoPlayer::add_frameReady(PlayerFrameHandler* value)
{
    Add(&frameReady, value);
}
void VideoPlayer::remove_frameReady(PlayerFrameHandler* value)
{
    Remove(&frameReady, value);
}
void VideoPlayer::InvokePrepareCompletedCallback_Internal(VideoPlayer* source)
{
    // EventOf does both checks: a null player raises before the condition is decided, and an event
    // without handlers gives null and skips the call. The pointer tested is the one invoked;
    // reading the field a second time could give null after a removal.
    if (PlayerEventHandler* handler = EventOf(source, &VideoPlayer::prepareCompleted))
        handler->Invoke(source);
}
void VideoPlayer::InvokeLoopPointReachedCallback_Internal(VideoPlayer* source)
{
    if (PlayerEventHandler* handler = EventOf(source, &VideoPlayer::loopPointReached))
        handler->Invoke(source);
}
void VideoPlayer::InvokeStartedCallback_Internal(VideoPlayer* source)
{
    // A handler that removes itself from started while running changes the slot but not this local
    // list, so the handlers after it still run and the change counts from the next call.
    if (PlayerEventHandler* handler = EventOf(source, &VideoPlayer::started))
        handler->Invoke(source);
}
void VideoPlayer::InvokeFrameDroppedCallback_Internal(VideoPlayer* source)
{
    if (PlayerEventHandler* handler = EventOf(source, &VideoPlayer::frameDropped))
        handler->Invoke(source);
}
void VideoPlayer::InvokeErrorReceivedCallback_Internal(VideoPlayer* source, scripting::String* errorStr)
{
    if (PlayerErrorHandler* handler = EventOf(source, &VideoPlayer::errorReceived))
        handler->Invoke(source, errorStr);
}
void VideoPlayer::InvokeSeekCompletedCallback_Internal(VideoPlayer* source)
{
    if (PlayerEventHandler* handler = EventOf(source, &VideoPlayer::seekCompleted))
        handler->Invoke(source);
}
void VideoPlayer::InvokeClockResyncOccurredCallback_Internal(VideoPlayer* source, double seconds)
{
    // The time is handed on as received, without rounding or range checks.
    if (PlayerTimeHandler* handler = EventOf(source, &VideoPlayer::clockResyncOccurred))
        handler->Invoke(source, seconds);
}
void VideoPlayer::InvokeFrameReadyCallback_Internal(VideoPlayer* source, std::int64_t frameIdx)
{
    // Any index is accepted, negative ones included; without a handler the value is simply
    // dropped.
    if (PlayerFrameHandler* handler = EventOf(source, &VideoPlayer::frameReady))
        handler->Invoke(source, frameIdx);
}

// One list per type, each included with the type's name in the macro. A list has to leave the
// macro undefined when it ends, because the next block defines it again with another name.
#define SCRIPTING_MEMBERS_DEFINE PlayerEventHandler
#include "Managed/RazezAraruz.VideoModule/PlayerEventHandler.members.inc"
#define SCRIPTING_MEMBERS_DEFINE PlayerErrorHandler
#include "Managed/RazezAraruz.VideoModule/PlayerErrorHandler.members.inc"
#define SCRIPTING_MEMBERS_DEFINE PlayerFrameHandler
#include "Managed/RazezAraruz.VideoModule/PlayerFrameHandler.members.inc"
#define SCRIPTING_MEMBERS_DEFINE PlayerTimeHandler
#include "Managed/RazezAraruz.VideoModule/PlayerTimeHandler.members.inc"
#define SCRIPTING_MEMBERS_DEFINE VideoPlayer
#include "Managed/RazezAraruz.VideoModule/VideoPlayer.members.inc"
} // namespace RazezAraruz::Video

namespace RazezAraruz::Experimental::Video
{
// Returns a copy, so changing the result does not affect the playable.
Playables::PlayableHandle VideoClipPlayable::GetHandle() const
{
    return m_Handle;
}
bool VideoClipPlayable::Equals(VideoClipPlayable other) const
{
    // Both parts must match: the same pointer with versions 3 and 4 gives two different playables.
    // Neither pointer is followed, so handles with a null pointer can be compared too.
    return m_Handle.m_Pointer == other.m_Handle.m_Pointer && m_Handle.m_Version == other.m_Handle.m_Version;
}

#define SCRIPTING_MEMBERS_DEFINE VideoClipPlayable
#include "Managed/RazezAraruz.VideoModule/VideoClipPlayable.members.inc"
} // namespace RazezAraruz::Experimental::Video

using RazezAraruz::Video::VideoPlayer;

SCRIPTING_IMAGE(RazezAraruz::kVideoModuleFileName)

SCRIPTING_CLASS(VideoPlayer, "RazezAraruz.Video", "VideoPlayer", RazezAraruz::kVideoModuleFileName)
{
    using namespace RazezAraruz::Video;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.VideoModule/VideoPlayer.members.inc"
}

// The handler types are registered as nested in VideoPlayer, so scripts name them
// VideoPlayer.PlayerEventHandler and so on. Metadata has a separate visibility for nested types,
// hence kTypeNestedPublic where the outer class uses kTypePublic.
SCRIPTING_NESTED_CLASS(RazezAraruz::Video::PlayerEventHandler, VideoPlayer, "PlayerEventHandler")
{
    using namespace RazezAraruz::Video;
    builder.Flags(scripting::kTypeNestedPublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.VideoModule/PlayerEventHandler.members.inc"
}

SCRIPTING_NESTED_CLASS(RazezAraruz::Video::PlayerErrorHandler, VideoPlayer, "PlayerErrorHandler")
{
    using namespace RazezAraruz::Video;
    builder.Flags(scripting::kTypeNestedPublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.VideoModule/PlayerErrorHandler.members.inc"
}

SCRIPTING_NESTED_CLASS(RazezAraruz::Video::PlayerFrameHandler, VideoPlayer, "PlayerFrameHandler")
{
    using namespace RazezAraruz::Video;
    builder.Flags(scripting::kTypeNestedPublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.VideoModule/PlayerFrameHandler.members.inc"
}

SCRIPTING_NESTED_CLASS(RazezAraruz::Video::PlayerTimeHandler, VideoPlayer, "PlayerTimeHandler")
{
    using namespace RazezAraruz::Video;
    builder.Flags(scripting::kTypeNestedPublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.VideoModule/PlayerTimeHandler.members.inc"
}

// Registered as a value type, so Equals above receives its argument by value.
SCRIPTING_VALUE_TYPE(RazezAraruz::Experimental::Video::VideoClipPlayable, "RazezAraruz.Experimental.Video",
                     "VideoClipPlayable", RazezAraruz::kVideoModuleFileName)
{
    using namespace RazezAraruz::Experimental::Video;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.VideoModule/VideoClipPlayable.members.inc"
}

// There is no member list to include, as VideoClip declares nothing beyond its base class; the
// registration gives only its name and flags.
SCRIPTING_CLASS(RazezAraruz::Video::VideoClip, "RazezAraruz.Video", "VideoClip", RazezAraruz::kVideoModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
}

// The one argument serves as the C++ type and, through #Type, as the managed name, so renaming an
// enumeration in the header also renames it for scripts.
#define VIDEO_ENUM(Type) \
    SCRIPTING_VALUE_TYPE(RazezAraruz::Video::Type, "RazezAraruz.Video", #Type, RazezAraruz::kVideoModuleFileName)
// The names and numbers repeat the header's enumeration by hand, and the compiler does not compare
// them: a value added or renumbered there has to be changed here as well. The same holds for each
// enumeration below.
VIDEO_ENUM(VideoRenderMode)
{
    builder.Value("CameraFarPlane", 0);
    builder.Value("CameraNearPlane", 1);
    builder.Value("RenderTexture", 2);
    builder.Value("MaterialOverride", 3);
    builder.Value("NoTarget", 4);
}
VIDEO_ENUM(VideoAspectRatio)
{
    builder.Value("NoScaling", 0);
    builder.Value("FitVertically", 1);
    builder.Value("FitHorizontally", 2);
    builder.Value("FitInside", 3);
    builder.Value("FitOutside", 4);
    builder.Value("Stretch", 5);
}
// Zero is None, so a zeroed value of this type reads as None; in VideoRenderMode above, zero reads
// as CameraFarPlane.
VIDEO_ENUM(VideoAudioOutputMode)
{
    builder.Value("None", 0);
    builder.Value("AudioSource", 1);
    builder.Value("Direct", 2);
    builder.Value("ProvidersOnly", 3);
}
VIDEO_ENUM(VideoSource)
{
    // Here "VideoClip" is only a value's name; it does not clash with the class of that name,
    // since it belongs to the enumeration.
    builder.Value("VideoClip", 0);
    builder.Value("Url", 1);
}
VIDEO_ENUM(VideoTimeReference)
{
    builder.Value("FreeRun", 0);
    builder.Value("InternalTime", 1);
    builder.Value("ExternalTime", 2);
}
VIDEO_ENUM(VideoTimeSource)
{
    builder.Value("SoundClock", 0);
    builder.Value("GameTime", 1);
}
VIDEO_ENUM(Video3DLayout)
{
    builder.Value("Mono", 0);
    builder.Value("SideBySide", 1);
    builder.Value("OverUnder", 2);
}
#undef VIDEO_ENUM
