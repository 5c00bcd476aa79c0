/*
 * Plays a video clip or URL for a component and shows its frames on a material, a camera plane or
 * a render texture. Prepare opens a playback, PlayerUpdate polls it until it is ready, creates the
 * output texture and then presents frames into it, and Stop undoes all of this. A null m_Playback
 * means nothing is open, and settings made before that point are pushed in later by
 * ApplyConfiguration. Playback callbacks queue events, which RunPendingEvents passes to script
 * handlers from PlayerUpdate.
 */
#include "Modules/Video/Public/VideoPlayer.h"

#include <cmath>
#include <cstring>

#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Video/Public/VideoClip.h"
#include "Modules/Video/Public/VideoDecodeMaterial.h"
#include "Modules/Video/Public/VideoManager.h"
#include "Modules/Video/Public/VideoMediaOutput.h"
#include "Modules/Video/Public/VideoOutputRendering.h"
#include "Modules/Video/Public/VideoPlayback.h"
#include "Modules/Video/Public/VideoPlaybackMgr.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/CameraTypes.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Renderers/Renderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingTypeMaps.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TransferInstantiation.h"

IMPLEMENT_OBJECT_CLASS(VideoPlayer, kVideoPlayerClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(VideoPlayer)

namespace
{
constexpr char kVideoModuleName[] = "Video";
constexpr char kDefaultTargetProperty[] = "_MainTex";
// Hidden, not saved, not unloaded: the output is the player's own.
constexpr uint32_t kVideoOutputHideFlags = 61;

bool RegisterVideoClasses()
{
    // The player is registered only if the clip class was, as && stops at the first failure.
    return VideoClip::RegisterClass(kVideoModuleName) && VideoPlayer::RegisterVideoPlayerClass();
}

template <class Enum>
Enum ReadEnum(int32_t stored, int32_t last, Enum fallback)
{
    // The range is checked on the raw integer before the cast, so no enum ever holds an unlisted
    // value. A stored render mode of 7 with a last value of 5 gives the fallback.
    return stored >= 0 && stored <= last ? static_cast<Enum>(stored) : fallback;
}

// Presents into a Texture2D's CPU pixels (RGBA32, one mip) and hands them to the device when one
// exists.
class TexturePresentTarget final : public VideoPresentTarget
{
public:
    explicit TexturePresentTarget(Texture2D& texture) : m_Texture(texture)
    {
        // Must precede GetSharedData: the pixel pointer kept in m_Image has to come from the data
        // the texture holds after this call.
        m_Texture.MakeUnique();
        // The buffer must hold four bytes for each pixel, so 640 by 360 needs at least 921600.
        // Anything shorter or of another format leaves m_Image unset, and GetImage then returns
        // null rather than a buffer that would be overrun.
        if (SharedTextureData* data = m_Texture.GetSharedData();
            data != nullptr && data->format == kTexFormatRGBA32 &&
            data->imageData.size() >=
                static_cast<size_t>(data->width) * static_cast<size_t>(data->height) * 4)
            m_Image = VideoImage{data->imageData.data(), data->width, data->height, data->width * 4};
    }
    VideoImage* GetImage() override { return m_Image.data != nullptr ? &m_Image : nullptr; }
    void Upload(bool) override
    {
        // The update is counted even without a device, since the CPU pixels have changed either
        // way.
        m_Texture.CountUpdate();
        if (IsGfxDeviceCreated())
            m_Texture.ApplyWithoutMips();
    }

private:
    Texture2D& m_Texture;
    VideoImage m_Image;
};

// Presents through the decode passes into a render texture (the pooled output or the target).
class RenderTexturePresentTarget final : public VideoPresentTarget
{
public:
    explicit RenderTexturePresentTarget(RenderTexture& texture) : m_Texture(texture) {}
    // No CPU image is offered and Upload has nothing to do, because the frame is drawn straight
    // into the texture that GetRenderTexture returns.
    VideoImage* GetImage() override { return nullptr; }
    void Upload(bool) override {}
    RenderTexture* GetRenderTexture() override { return &m_Texture; }

private:
    RenderTexture& m_Texture;
};

// Frames are converted on the GPU when a device can draw the decode passes (not the null device of
// batch mode): the decode material is made here, so the playback's output finds it when it prepares.
// Without the material the CPU conversion serves.
bool CanConvertOnGpu()
{
    // The order matters: the device is known to exist before it is queried, and the material is
    // requested only once the other tests have passed.
    return IsGfxDeviceCreated() && GetGfxDevice().GetRenderer() != GfxDeviceRenderer::Null &&
           GetRenderBufferManagerPtr() != nullptr && GetVideoDecodeMaterial() != nullptr;
}

template <class T>
T* ObjectOfID(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    // The type is tested before the static_cast, so an ID that now names another kind of object
    // gives null. Holders of a stored ID must repeat this lookup at each use.
    Object* object = InstanceIDMapFind(instanceID);
    return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
}

void TrimBlanks(core::string& text)
{
    // Strips spaces and tabs at both ends but leaves those inside. For two blanks, "a.mp4" and one
    // blank, begin stops at 2 and end at 7, leaving five characters. In an all-blank text begin
    // reaches the end, the second loop does not run, and the result is empty.
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    if (begin != 0 || end != text.size())
        text = text.substr(begin, end - begin);
}
} // namespace

REGISTER_ENGINE_CLASS("Video", kEngineClassOrderBehaviours + 45, &RegisterVideoClasses);

// ---- Class ----

bool VideoPlayer::RegisterVideoPlayerClass()
{
    ObjectClassRegistrationExtras extras;
    // These hooks tie the video manager's lifetime to that of the class: it is created when the
    // class is initialised and destroyed when the class is cleaned up.
    extras.initialize = &VideoPlayer::InitializeClass;
    extras.cleanup = &VideoPlayer::CleanupClass;
    return RegisterClass(kVideoModuleName, extras);
}

void VideoPlayer::InitializeClass()
{
    CreateVideoManager();
}

void VideoPlayer::CleanupClass()
{
    DestroyVideoManager();
}

VideoPlayer::VideoPlayer(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_TargetAudioSources(kMemVideo), m_DirectAudioVolumes(kMemVideo),
      m_EnabledAudioTracks(kMemVideo), m_DirectAudioMutes(kMemVideo), m_PendingEvents(kMemVideo)
{
}

VideoPlayer::~VideoPlayer()
{
    // The clean-up released both; a player destroyed without it still hands its playback back.
    ReleasePlayback();
}

template <class TransferFunction>
void VideoPlayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Enums pass through plain integers so that a stored value can be checked before it becomes an
    // enum. Reading and writing share this one sequence of calls, so moving or renaming a field
    // here changes the stored layout for both.
    int32_t timeReference = static_cast<int32_t>(m_TimeReference);
    int32_t renderMode = static_cast<int32_t>(m_RenderMode);
    int32_t aspectRatio = static_cast<int32_t>(m_AspectRatio);
    int32_t dataSource = static_cast<int32_t>(m_DataSource);
    int32_t audioMode = static_cast<int32_t>(m_AudioOutputMode);
    core::string property(kMemString);
    // The member holds an index into the property name table, so the text is what gets stored. It
    // is turned back into an index at the end of a read.
    if constexpr (!TransferFunction::IsReading())
        property = GetTargetMaterialPropertyName();

    transfer.Transfer(m_VideoClip, "m_VideoClip");
    transfer.Transfer(m_TargetCameraAlpha, "m_TargetCameraAlpha");
    transfer.Transfer(m_TargetCamera3DLayout, "m_TargetCamera3DLayout");
    transfer.Transfer(m_TargetCamera, "m_TargetCamera");
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
    transfer.Transfer(timeReference, "m_TimeReference");
    transfer.Transfer(m_TargetMaterialRenderer, "m_TargetMaterialRenderer");
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        transfer.Transfer(property, "m_TargetMaterialProperty");
    transfer.Transfer(renderMode, "m_RenderMode");
    transfer.Transfer(aspectRatio, "m_AspectRatio");
    transfer.Transfer(dataSource, "m_DataSource");
    transfer.Transfer(m_PlaybackSpeed, "m_PlaybackSpeed");
    transfer.Transfer(audioMode, "m_AudioOutputMode");
    transfer.Transfer(m_TargetAudioSources, "m_TargetAudioSources");
    transfer.Align();
    // A pass that only remaps object references has no use for the strings, numbers and flags in
    // this block, so it skips them.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_DirectAudioVolumes, "m_DirectAudioVolumes");
        transfer.Align();
        transfer.Transfer(m_Url, "m_Url");
        transfer.Align();
        transfer.Transfer(m_EnabledAudioTracks, "m_EnabledAudioTracks");
        transfer.Align();
        transfer.Align();
        transfer.Transfer(m_DirectAudioMutes, "m_DirectAudioMutes");
        transfer.Align();
        transfer.Align();
        transfer.Transfer(m_ControlledAudioTrackCount, "m_ControlledAudioTrackCount");
        transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
        transfer.Transfer(m_SkipOnDrop, "m_SkipOnDrop");
        transfer.Transfer(m_Looping, "m_Looping");
        transfer.Transfer(m_WaitForFirstFrame, "m_WaitForFirstFrame");
        transfer.Transfer(m_FrameReadyEventEnabled, "m_FrameReadyEventEnabled");
        transfer.Align();
    }
    if constexpr (TransferFunction::IsReading())
    {
        // Stored data may hold anything, so each value is brought into range before use.
        // Not-a-number or infinite speed and alpha become 1, as they would otherwise spread
        // through later timing and drawing.
        m_TimeReference = ReadEnum(timeReference, 2, VideoTimeReference::kFreerun);
        m_RenderMode = ReadEnum(renderMode, 5, VideoRenderMode::kUnset);
        m_AspectRatio = ReadEnum(aspectRatio, 5, VideoAspectRatio::kFitHorizontally);
        m_DataSource = ReadEnum(dataSource, 1, VideoSource::kVideoClip);
        m_AudioOutputMode = ReadEnum(audioMode, 3, VideoAudioOutputMode::kNone);
        if (!std::isfinite(m_PlaybackSpeed))
            m_PlaybackSpeed = 1.0f;
        if (!std::isfinite(m_TargetCameraAlpha))
            m_TargetCameraAlpha = 1.0f;
        if (m_TargetCamera3DLayout < 0 || m_TargetCamera3DLayout > 2)
            m_TargetCamera3DLayout = 0;
        SetTargetMaterialProperty(property.c_str());
    }
}

// ---- Object operations ----

void VideoPlayer::MainThreadCleanup()
{
    Super::MainThreadCleanup();
    // The camera holds a raw pointer to this player in its callback, so the hook must be removed
    // before the player goes away.
    UnhookCamera();
    ReleasePlayback();
    ReleaseOutputTexture();
}

void VideoPlayer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (GetEnabled() && gameObject != nullptr && GameObjectIsActiveInHierarchy(*gameObject))
    {
        // The enable step runs when the player joins the manager (the Behaviour step below, or an
        // enabling later), once per joining.
        m_InsideAwake = true;
        // Pushes freshly loaded settings into a playback that is already open. On a first load
        // there is none, and only the camera hook and material override are handled.
        ApplyConfiguration();
        m_InsideAwake = false;
    }
    Super::AwakeFromLoad(mode);
}

void VideoPlayer::CheckConsistency()
{
    Super::CheckConsistency();
    // For a clip source with a clip assigned, the controlled track count is taken from the clip,
    // replacing the stored one. In the other cases the stored count is kept and merely capped at
    // the limit.
    if (m_DataSource == VideoSource::kUrl)
    {
        if (m_ControlledAudioTrackCount > kVideoMaxAudioTracks)
            m_ControlledAudioTrackCount = kVideoMaxAudioTracks;
    }
    else if (VideoClip* clip = GetClip())
        m_ControlledAudioTrackCount = std::min<uint16_t>(clip->GetAudioTrackCount(), kVideoMaxAudioTracks);
    else if (m_ControlledAudioTrackCount > kVideoMaxAudioTracks)
        m_ControlledAudioTrackCount = kVideoMaxAudioTracks;
    ResizeAudioVectors(m_ControlledAudioTrackCount);
    TrimBlanks(m_Url);
}

void VideoPlayer::ResizeAudioVectors(uint16_t count)
{
    // The four arrays are kept at one length and share the track number as index. Existing entries
    // survive; added tracks start enabled, without a source, at full volume and unmuted. A smaller
    // count drops the settings of the tracks past it.
    m_EnabledAudioTracks.resize(count, true);
    m_TargetAudioSources.resize(count, PPtr<AudioSource>());
    m_DirectAudioVolumes.resize(count, 1.0f);
    m_DirectAudioMutes.resize(count, false);
}

void VideoPlayer::Reset()
{
    Super::Reset();
    // Stopping first releases the playback, hook, override and output before the fields that
    // describe them are overwritten.
    Stop();
    m_PlaybackSpeed = 1.0f;
    m_TargetCameraAlpha = 1.0f;
    m_TargetCamera3DLayout = 0;
    m_AspectRatio = VideoAspectRatio::kFitHorizontally;
    m_VideoClip = PPtr<VideoClip>();
    m_Url.clear();
    m_DataSource = VideoSource::kVideoClip;
    m_TargetCamera = PPtr<Camera>();
    m_TargetTexture = PPtr<RenderTexture>();
    m_TargetMaterialRenderer = PPtr<Renderer>();
    SetTargetMaterialProperty(kDefaultTargetProperty);
    m_Looping = false;
    m_FrameReadyEventEnabled = false;
    m_PlayOnAwake = true;
    m_WaitForFirstFrame = true;
    m_SkipOnDrop = true;
    m_ControlledAudioTrackCount = 1;
    // Resizing keeps existing entries, so the arrays are emptied first to make track 0 start from
    // the defaults.
    m_EnabledAudioTracks.clear();
    m_TargetAudioSources.clear();
    m_DirectAudioVolumes.clear();
    m_DirectAudioMutes.clear();
    ResizeAudioVectors(1);

    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
    {
        m_RenderMode = VideoRenderMode::kAPIOnly;
        m_AudioOutputMode = VideoAudioOutputMode::kAudioSource;
        return;
    }
    // The defaults follow the sibling components. A renderer wins over a camera, so an object with
    // both gets the material override; with neither, the player draws into a render texture.
    if (GameObjectQueryComponent(*gameObject, Renderer::GetClassRuntimeType()) != nullptr)
        m_RenderMode = VideoRenderMode::kMaterialOverride;
    else if (Component* camera = GameObjectQueryComponent(*gameObject, Camera::GetClassRuntimeType()))
    {
        m_RenderMode = VideoRenderMode::kCameraFarPlane;
        m_TargetCamera = PPtr<Camera>(static_cast<Camera*>(camera));
    }
    else
        m_RenderMode = VideoRenderMode::kRenderTexture;
    if (Component* source = GameObjectQueryComponent(*gameObject, AudioSource::GetClassRuntimeType()))
    {
        m_AudioOutputMode = VideoAudioOutputMode::kAudioSource;
        // Index 0 exists because the arrays were just resized to one entry.
        m_TargetAudioSources[0] = PPtr<AudioSource>(static_cast<AudioSource*>(source));
    }
    else
        m_AudioOutputMode = VideoAudioOutputMode::kDirect;
}

void VideoPlayer::RegisterWithManagers()
{
    // The player joins the manager before the enable step, which may start playback at once.
    if (VideoManager* manager = GetVideoManager())
        manager->AddVideoPlayer(this);
    EnableStep();
}

void VideoPlayer::UnregisterFromManagers()
{
    // Runs while the player is still registered, because releasing the playback also goes through
    // the manager.
    Stop();
    if (VideoManager* manager = GetVideoManager())
        manager->RemoveVideoPlayer(this);
    UnhookCamera();
    ApplyMaterialOverride(VideoRenderMode::kAPIOnly);
}

void VideoPlayer::EnableStep()
{
    // Returns early until a playback is prepared, and without an output the override below binds
    // nothing.
    CreateOutputTexture();
    ApplyMaterialOverride(m_RenderMode);
    // The leading :: selects the global function; the member of the same name asks whether this
    // player's playback is running.
    if (::IsPlaying() && m_PlayOnAwake)
        Play(kVideoPlayRequested);
}

// ---- Settings ----

VideoClip* VideoPlayer::GetClip() const
{
    return m_VideoClip.Get();
}
void VideoPlayer::SetClip(VideoClip* clip)
{
    // Only the reference changes. A playback that is already open goes on with its former source,
    // since Prepare returns early while one exists; Stop has to come first for the new clip to be
    // opened.
    m_VideoClip = PPtr<VideoClip>(clip);
}
Camera* VideoPlayer::GetTargetCamera() const
{
    return m_TargetCamera.Get();
}
void VideoPlayer::SetTargetCamera(Camera* camera)
{
    // The draw callback stays on the former camera until HookCamera next runs. That works because
    // the hooked camera is remembered separately in m_HookedCamera.
    m_TargetCamera = PPtr<Camera>(camera);
}
RenderTexture* VideoPlayer::GetTargetTexture() const
{
    return m_TargetTexture.Get();
}
void VideoPlayer::SetTargetTexture(RenderTexture* texture)
{
    m_TargetTexture = PPtr<RenderTexture>(texture);
}
Renderer* VideoPlayer::GetTargetMaterialRenderer() const
{
    return m_TargetMaterialRenderer.Get();
}
void VideoPlayer::SetTargetMaterialRenderer(Renderer* renderer)
{
    m_TargetMaterialRenderer = PPtr<Renderer>(renderer);
}

const char* VideoPlayer::GetTargetMaterialPropertyName() const
{
    // An index of -1 stands for no property. Callers get an empty string rather than null, so the
    // result can be used as text unchecked.
    if (m_TargetMaterialProperty == -1)
        return "";
    FastPropertyName name;
    name.index = m_TargetMaterialProperty;
    const char* text = FastPropertyNameGetName(name);
    return text != nullptr ? text : "";
}

void VideoPlayer::SetTargetMaterialProperty(const char* name)
{
    // Null and empty names both become -1, the value that makes ApplyMaterialOverride bind
    // nothing.
    m_TargetMaterialProperty = name != nullptr && name[0] != '\0' ? FastPropertyNameFromString(name) : -1;
}

void VideoPlayer::SetPlaybackSpeed(float speed)
{
    // A non-finite speed is ignored and the former one stays. Without a playback the value waits
    // in the field until ApplyConfiguration passes it on.
    if (!std::isfinite(speed))
        return;
    m_PlaybackSpeed = speed;
    if (m_Playback != nullptr)
        m_Playback->SetSpeed(speed);
}

void VideoPlayer::SetLooping(bool looping)
{
    m_Looping = looping;
    if (m_Playback != nullptr)
        m_Playback->SetLooping(looping);
}

bool VideoPlayer::IsAudioTrackEnabled(int track) const
{
    return track >= 0 && size_t(track) < m_EnabledAudioTracks.size() ? m_EnabledAudioTracks[track] : false;
}
void VideoPlayer::EnableAudioTrack(int track, bool enabled)
{
    // The flag is read by ConfigureAudioOutput while a playback is being prepared, so a change
    // made during playback counts from the next Prepare.
    if (track >= 0 && size_t(track) < m_EnabledAudioTracks.size())
        m_EnabledAudioTracks[track] = enabled;
}
AudioSource* VideoPlayer::GetTargetAudioSource(int track) const
{
    return track >= 0 && size_t(track) < m_TargetAudioSources.size() ? m_TargetAudioSources[track].Get()
                                                                     : nullptr;
}
void VideoPlayer::SetTargetAudioSource(int track, AudioSource* source)
{
    if (track < 0 || track >= int(kVideoMaxAudioTracks))
        return;
    // Unlike the other track setters, this one grows the arrays when needed: track 2 on arrays of
    // one entry makes them three long, with tracks 1 and 2 on default settings. The controlled
    // track count is not changed. The limit test above keeps the narrowing to uint16_t in range.
    if (size_t(track) >= m_TargetAudioSources.size())
        ResizeAudioVectors(uint16_t(track + 1));
    m_TargetAudioSources[track] = PPtr<AudioSource>(source);
}
float VideoPlayer::GetDirectAudioVolume(int track) const
{
    // A track outside the array reads as full volume, the same default that a newly added track
    // gets.
    return track >= 0 && size_t(track) < m_DirectAudioVolumes.size() ? m_DirectAudioVolumes[track] : 1.0f;
}
void VideoPlayer::SetDirectAudioVolume(int track, float volume)
{
    if (track < 0 || size_t(track) >= m_DirectAudioVolumes.size() || !std::isfinite(volume))
        return;
    m_DirectAudioVolumes[track] = volume;
    if (m_Playback != nullptr)
        m_Playback->SetDirectVolume(track, volume);
}
bool VideoPlayer::GetDirectAudioMute(int track) const
{
    return track >= 0 && size_t(track) < m_DirectAudioMutes.size() ? m_DirectAudioMutes[track] : false;
}
void VideoPlayer::SetDirectAudioMute(int track, bool mute)
{
    if (track < 0 || size_t(track) >= m_DirectAudioMutes.size())
        return;
    m_DirectAudioMutes[track] = mute;
    if (m_Playback != nullptr)
        m_Playback->SetDirectMute(track, mute);
}

bool VideoPlayer::IsPlaying() const
{
    return m_Playback != nullptr && m_Playback->IsPlaying();
}

double VideoPlayer::GetTime() const
{
    return m_Playback != nullptr ? m_Playback->GetCurrentMediaTime() : 0.0;
}

int64_t VideoPlayer::GetFrame() const
{
    if (m_Playback == nullptr)
        return -1;
    // Rounds instead of truncating, because media time can fall a little short of a frame's start.
    // At 30 frames per second, 0.0999 seconds gives 2.997 and so frame 3, where truncation would
    // report 2.
    return static_cast<int64_t>(std::llround(m_Playback->GetCurrentMediaTime() * m_Playback->GetFrameRate()));
}

Texture* VideoPlayer::GetOutputTexture() const
{
    // The output is held by ID, so a texture destroyed elsewhere reads as null here instead of
    // leaving a dangling pointer.
    return ObjectOfID<Texture>(m_OutputTexture);
}

void VideoPlayer::SetPlayCondition(int32_t reason, bool value)
{
    // Play starts the playback only when all three entries are true. An index outside the array is
    // ignored.
    if (reason >= 0 && reason < 3)
        m_PlayConditions[reason] = value;
}

bool VideoPlayer::GetPlayCondition(int32_t reason) const
{
    return reason >= 0 && reason < 3 && m_PlayConditions[reason];
}

// ---- Playback ----

void VideoPlayer::Prepare()
{
    if (m_Playback != nullptr)
        return;
    VideoManager* manager = GetVideoManager();
    VideoClip* clip = GetClip();
    const bool url = m_DataSource == VideoSource::kUrl;
    // Having no source is not an error: a clip player without a clip, or a URL player with neither
    // URL nor clip, returns without an event or a log entry.
    if (clip == nullptr && (m_Url.empty() || !url))
        return;
    if (manager == nullptr)
        return;
    // Set until OnPrepared runs. Meanwhile Seek and SeekToFrame only note their target, and Play
    // may put off the start.
    m_Preparing = true;
    VideoPlaybackMgr& playbacks = manager->GetPlaybackMgr();
    if (!url && clip != nullptr)
    {
        core::string path(kMemString);
        // If the path can't be resolved, m_Playback stays null and the failure is reported below,
        // together with a playback that could not be created.
        if (clip->GetResolvedPath(path))
        {
            const StreamedResource& resource = clip->GetResource();
            // The offset and size travel with the path, so a clip can be a range of bytes inside a
            // larger file.
            m_Playback = playbacks.CreateClipPlayback(path.c_str(), clip->GetName(), resource.m_Offset,
                                                      resource.m_Size, clip->GetMediaType(),
                                                      CanConvertOnGpu(), clip->GetSplitAlpha(),
                                                      &VideoPlayer::OnError, &VideoPlayer::OnLoopPoint, this);
        }
    }
    else if (url && !m_Url.empty())
        m_Playback = playbacks.CreateUrlPlayback(m_Url.c_str(), CanConvertOnGpu(), &VideoPlayer::OnError,
                                                 &VideoPlayer::OnLoopPoint, this);

    if (m_Playback == nullptr)
    {
        m_Preparing = false;
        ReportCannotPlay();
        return;
    }
    // Pairs with RemovePlaybackOwner in ReleasePlayback; the two must stay balanced.
    manager->AddPlaybackOwner(this);
    m_Playback->SetFrameDroppedCallback(&VideoPlayer::OnFrameDropped, this);
    // A playback that can't stop skipping overrides the setting, and the property itself then
    // reads true, including for later playbacks.
    if (!m_SkipOnDrop && !m_Playback->CanTurnSkipOnDropOff())
        m_SkipOnDrop = true;
    // Selects the clock that the playback follows: the manager's shared one, this player's
    // external one, or null for free running.
    ReferenceTimeRecord* reference = m_TimeReference == VideoTimeReference::kInternalTime
                                         ? &manager->GetClock()
                                     : m_TimeReference == VideoTimeReference::kExternalTime ? &m_ExternalClock
                                                                                            : nullptr;
    m_Playback->SetTimeReference(reference, &VideoPlayer::OnClockResync, this);
    ConfigureAudioOutput();
    m_Prepared = false;
    m_FirstFrameShown = false;
    // Play sets this flag only after Prepare has returned, so clearing it here does not lose that
    // request.
    m_PlayPending = false;
    // The hook can be placed before any frame exists, because DrawIntoTarget draws nothing until
    // the first frame has been shown.
    HookCamera(m_RenderMode);
}

void VideoPlayer::ConfigureAudioOutput()
{
    if (m_Playback == nullptr || m_AudioOutputMode == VideoAudioOutputMode::kNone)
        return;
    const bool direct = m_Playback->SupportsDirectAudio();
    bool anyEnabled = false;
    for (int track = 0; track < int(m_ControlledAudioTrackCount); ++track)
    {
        AudioSource* source =
            m_AudioOutputMode == VideoAudioOutputMode::kAudioSource ? GetTargetAudioSource(track) : nullptr;
        bool enabled = IsAudioTrackEnabled(track);
        // Taken before the mode narrows the flag, so the warning below appears only when a track
        // was meant to be heard. With direct output unsupported, all tracks are disabled but just
        // one warning is logged.
        anyEnabled = anyEnabled || enabled;
        switch (m_AudioOutputMode)
        {
            case VideoAudioOutputMode::kAudioSource:
                // In this mode a track without a source has nowhere to play, so it is disabled
                // rather than sent elsewhere.
                enabled = enabled && source != nullptr;
                break;
            case VideoAudioOutputMode::kDirect:
                enabled = enabled && direct;
                break;
            default:
                break;
        }
        m_Playback->SetAudioTrack(track, enabled, m_AudioOutputMode == VideoAudioOutputMode::kProvidersOnly,
                                  source != nullptr ? source->GetInstanceID() : 0);
    }
    if (m_AudioOutputMode == VideoAudioOutputMode::kDirect && anyEnabled && !direct)
        WarningString(kVideoDirectAudioUnsupportedText);
}

void VideoPlayer::Play(int32_t reason)
{
    SetPlayCondition(reason, true);
    // Only an explicit request opens a playback. The other reasons merely fulfil a condition and
    // can start one that is already open.
    if (reason == kVideoPlayRequested)
        Prepare();
    // The conditions are remembered, so they can become true in any order and the last one starts
    // the playback.
    if (!m_PlayConditions[0] || !m_PlayConditions[1] || !m_PlayConditions[2])
    {
        if (m_Playback != nullptr)
            m_Playback->Pause();
        return;
    }
    if (m_Playback == nullptr || m_Playback->IsPlaying())
        return;
    if (!m_Looping && m_Prepared)
    {
        // A finished, non-looping video starts over. With 100 frames, last is 99, and playing
        // again from frame 99 seeks to the start. An unknown count of 0 gives -1 and skips the
        // rewind.
        const int64_t last = m_Playback->GetFrameCount() - 1;
        if (last >= 0 && GetFrame() >= last)
            Seek(0.0);
    }
    // Starts at once if the player is prepared or need not wait for the first frame. Otherwise the
    // start is noted and OnPrepared carries it out.
    if ((m_Prepared && !m_Preparing) || !m_WaitForFirstFrame)
        m_Playback->Play();
    else
        m_PlayPending = true;
    // Queued even when the start was put off, so handlers can see the started event before the
    // prepare-completed one.
    QueueEvent(VideoPlayerEvent::kStarted);
}

void VideoPlayer::Pause()
{
    // Clearing the request keeps a later application resume from starting the video again.
    SetPlayCondition(kVideoPlayRequested, false);
    m_PlayPending = false;
    if (m_Playback != nullptr)
        m_Playback->Pause();
}

void VideoPlayer::ReleasePlayback()
{
    if (m_Playback == nullptr)
        return;
    VideoPlayback* playback = m_Playback;
    // The member is cleared before the release, so code that runs during it finds no playback on
    // this player.
    m_Playback = nullptr;
    if (VideoManager* manager = GetVideoManager())
    {
        manager->RemovePlaybackOwner(this);
        manager->GetPlaybackMgr().Release(playback);
    }
}

void VideoPlayer::Stop()
{
    // Withdraws just the play request. The other two conditions describe outside state and keep
    // their values.
    SetPlayCondition(kVideoPlayRequested, false);
    ReleasePlayback();
    m_Prepared = false;
    m_Preparing = false;
    m_PlayPending = false;
    m_FirstFrameShown = false;
    m_PendingSeek = -1.0;
    m_PendingSeekIsFrame = false;
    UnhookCamera();
    // The override must go before the output is released, or the renderer would go on using a
    // texture that was destroyed or returned to the pool.
    ApplyMaterialOverride(VideoRenderMode::kAPIOnly);
    ReleaseOutputTexture();
}

void VideoPlayer::Seek(double time)
{
    if (!std::isfinite(time))
        return;
    // Before the playback can seek, only the target is stored, and a later call replaces an
    // earlier one. The value -1 means no seek is waiting; OnPrepared runs targets from 0 upwards.
    if (m_Playback == nullptr || m_Preparing)
    {
        m_PendingSeek = time;
        m_PendingSeekIsFrame = false;
        return;
    }
    m_PendingSeek = -1.0;
    m_PendingSeekIsFrame = false;
    m_Playback->SeekToTime(time, &VideoPlayer::OnSeekCompleted, this);
}

void VideoPlayer::SeekToFrame(int64_t frame)
{
    if (m_Playback == nullptr || m_Preparing)
    {
        // Shares the field used for times, with the flag telling the units apart. A double holds
        // whole numbers exactly up to 2^53, far beyond real frame counts.
        m_PendingSeek = static_cast<double>(frame);
        m_PendingSeekIsFrame = true;
        return;
    }
    m_PendingSeek = -1.0;
    m_PendingSeekIsFrame = false;
    m_Playback->SeekToFrame(frame, &VideoPlayer::OnSeekCompleted, this);
}

void VideoPlayer::ApplyConfiguration()
{
    // Both steps drop what they set up before, so this method can run again after any change of
    // settings. It is called on loading and once the playback is ready.
    HookCamera(m_RenderMode);
    ApplyMaterialOverride(m_RenderMode);
    if (m_Playback == nullptr)
        return;
    m_Playback->SetSpeed(m_PlaybackSpeed);
    m_Playback->SetLooping(m_Looping);
    for (int track = 0; track < int(m_ControlledAudioTrackCount); ++track)
    {
        m_Playback->SetDirectVolume(track, GetDirectAudioVolume(track));
        m_Playback->SetDirectMute(track, GetDirectAudioMute(track));
    }
}

void VideoPlayer::OnPrepared()
{
    // Must be cleared first, as Seek and SeekToFrame would otherwise store their target again
    // instead of running it.
    m_Preparing = false;
    ApplyConfiguration();
    if (m_PendingSeek >= 0.0)
    {
        const double target = m_PendingSeek;
        if (m_PendingSeekIsFrame)
            SeekToFrame(static_cast<int64_t>(target));
        else
            Seek(target);
    }
    // The waiting seek was issued above, so the playback is already heading for its target when it
    // starts.
    if (m_PlayPending)
    {
        m_PlayPending = false;
        m_Playback->Play();
    }
    QueueEvent(VideoPlayerEvent::kPrepareCompleted);
}

void VideoPlayer::ReportCannotPlay()
{
    core::string text(kVideoCannotPlayText, kMemString);
    if (m_DataSource == VideoSource::kUrl)
    {
        text += "url : ";
        text += m_Url;
    }
    else
    {
        VideoClip* clip = GetClip();
        text += "clip : ";
        text += clip != nullptr ? clip->GetName() : "";
    }
    // The text goes in as an argument, not as the format, because a URL may contain percent signs
    // such as "%20".
    ErrorStringObject(GetInstanceID(), "%s", text.c_str());
    QueueEvent(VideoPlayerEvent::kErrorReceived, 0, 0.0, text.c_str());
}

void VideoPlayer::PlayerUpdate()
{
    // Events are still delivered without a playback, since a failed Prepare or a Stop can leave
    // some in the queue.
    if (m_Playback == nullptr)
    {
        RunPendingEvents();
        return;
    }
    if (!m_Prepared)
    {
        if (m_Playback->IsReady())
        {
            // This order is needed: CreateOutputTexture does nothing until m_Prepared is set, and
            // OnPrepared applies the material override, which needs the texture.
            m_Prepared = true;
            CreateOutputTexture();
            OnPrepared();
        }
        else if (m_Playback->GetStatus() != VideoPlayback::kStatusFine)
        {
            // The report comes before Stop. Stop leaves the event queue alone, so handlers still
            // receive the error below.
            ReportCannotPlay();
            Stop();
        }
        RunPendingEvents();
        return;
    }
    GameObject* gameObject = GetGameObjectPtr();
    Texture* output = GetOutputTexture();
    // A disabled or inactive player presents no frames, though its queued events still run.
    if (GetEnabled() && gameObject != nullptr && GameObjectIsActiveInHierarchy(*gameObject) &&
        output != nullptr)
    {
        int64_t index = -1;
        bool presented = false;
        // How the playback presents must match the kind of output texture. If the two disagree,
        // nothing is presented in this update.
        if (m_Playback->PresentsIntoRenderTexture())
        {
            if (output->Is<RenderTexture>())
            {
                RenderTexturePresentTarget target(*static_cast<RenderTexture*>(output));
                presented = m_Playback->Present(target, m_SkipOnDrop, &index);
            }
        }
        else if (output->Is<Texture2D>())
        {
            TexturePresentTarget target(*static_cast<Texture2D*>(output));
            presented = m_Playback->Present(target, m_SkipOnDrop, &index);
        }
        if (presented)
        {
            if (!m_FirstFrameShown)
            {
                m_FirstFrameShown = true;
                // Applied once more with the first real frame. The flag set above also lets the
                // camera and render texture draws begin.
                ApplyMaterialOverride(m_RenderMode);
            }
            if (m_FrameReadyEventEnabled)
                QueueEvent(VideoPlayerEvent::kFrameReady, index);
        }
    }
    RunPendingEvents();
}

void VideoPlayer::OnApplicationPause(bool paused)
{
    if (paused)
    {
        SetPlayCondition(kVideoPlayNotPaused, false);
        if (m_Playback != nullptr)
            m_Playback->Pause();
        // Waiting starts and seeks are dropped. On resuming, Play puts the start back if the
        // request still stands and the playback is not ready yet; the seek is lost.
        m_PlayPending = false;
        m_PendingSeek = -1.0;
        m_PendingSeekIsFrame = false;
    }
    else
        Play(kVideoPlayNotPaused);
}

// ---- Output ----

void VideoPlayer::CreateOutputTexture()
{
    // Does nothing while an output exists, so it can be called repeatedly without leaking a
    // texture. A change of target takes effect only after ReleaseOutputTexture.
    if (m_OutputTexture != 0 || m_Playback == nullptr || !m_Prepared)
        return;
    GameObject* gameObject = GetGameObjectPtr();
    if (!GetEnabled() || gameObject == nullptr || !GameObjectIsActiveInHierarchy(*gameObject))
        return;
    const int width = m_Playback->GetWidth();
    const int height = m_Playback->GetHeight();
    if (width <= 0 || height <= 0)
        return;
    if (m_Playback->PresentsIntoRenderTexture())
    {
        // A render-texture target of the video's own size takes the frames directly; otherwise the
        // frames go into a pooled texture of that size, drawn into the target by the render step.
        RenderTexture* target = GetTargetTexture();
        if (target != nullptr &&
            VideoTargetTakesFramesDirectly(int32_t(m_RenderMode), target->GetDimension(),
                                           target->GetDataWidth(), target->GetDataHeight(), width, height))
        {
            m_OutputTexture = target->GetInstanceID();
            // The two flags record who owns the output, and ReleaseOutputTexture relies on them.
            // This texture belongs to the user, so the player must never destroy it or give it to
            // the pool.
            m_OutputIsTarget = true;
            m_OutputIsPooled = false;
            return;
        }
        RenderBufferManager* pool = GetRenderBufferManagerPtr();
        RenderTexture* pooled =
            pool != nullptr ? pool->GetTemporary(width, height, 0, kRTFormatDefault, 1, 0, 1, 0) : nullptr;
        if (pooled == nullptr)
            return;
        m_OutputTexture = pooled->GetInstanceID();
        m_OutputIsTarget = false;
        m_OutputIsPooled = true;
        return;
    }
    Object* object = ProduceObjectFromType(nullptr, Texture2D::GetClassRuntimeType(), 0, kMemBaseObject,
                                           kCreateObjectDefault);
    if (object == nullptr)
        return;
    auto* texture = static_cast<Texture2D*>(object);
    if (!texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, 1) ||
        texture->GetSharedData() == nullptr)
    {
        // Destroyed here because its ID has not been stored yet, so nothing else would ever find
        // it.
        DestroyObjectImmediately(texture);
        return;
    }
    texture->SetHideFlags(kVideoOutputHideFlags);
    m_OutputTexture = texture->GetInstanceID();
    // With both flags false the texture is the player's own, to be destroyed on release.
    m_OutputIsTarget = false;
    m_OutputIsPooled = false;
}

void VideoPlayer::ReleaseOutputTexture()
{
    const int32_t id = m_OutputTexture;
    // The ID is cleared whichever case follows. A target texture is then left alone, a pooled one
    // goes back to the pool, and the player's own is destroyed. With nothing held, the lookup of
    // ID 0 gives null and nothing happens.
    m_OutputTexture = 0;
    if (m_OutputIsTarget)
    {
        m_OutputIsTarget = false;
        return;
    }
    if (m_OutputIsPooled)
    {
        m_OutputIsPooled = false;
        // The pool may have ended (and destroyed its textures) first.
        if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
            if (RenderTexture* texture = ObjectOfID<RenderTexture>(id))
                pool->ReleaseTemporary(texture);
        return;
    }
    if (Object* texture = ObjectOfID<Texture>(id))
        DestroyObjectImmediately(texture);
}

void VideoPlayer::ApplyMaterialOverride(VideoRenderMode mode)
{
    // The former override always goes first, found by the remembered renderer and property, as
    // both settings may have changed since. Passing a mode other than the material override
    // therefore means removal only.
    if (m_OverriddenRenderer != 0)
    {
        if (Renderer* previous = ObjectOfID<Renderer>(m_OverriddenRenderer))
            if (ShaderPropertySheet* sheet = previous->GetCustomPropertiesForWriting())
                sheet->SetTextureObject(m_OverriddenProperty, nullptr);
        m_OverriddenRenderer = 0;
        m_OverriddenProperty = -1;
    }
    if (mode != VideoRenderMode::kMaterialOverride || m_TargetMaterialProperty == -1)
        return;
    Texture* output = GetOutputTexture();
    if (output == nullptr)
        return;
    Renderer* renderer = GetTargetMaterialRenderer();
    // Without an explicit target the renderer on the player's own game object is used, if it has
    // one.
    if (renderer == nullptr)
        if (GameObject* gameObject = GetGameObjectPtr())
            renderer = static_cast<Renderer*>(
                GameObjectQueryComponent(*gameObject, Renderer::GetClassRuntimeType()));
    if (renderer == nullptr)
        return;
    ShaderPropertySheet* sheet = renderer->GetCustomPropertiesForWriting();
    if (sheet == nullptr)
        return;
    sheet->SetTextureObject(m_TargetMaterialProperty, output);
    // Remembered so that the next call clears exactly this binding.
    m_OverriddenRenderer = renderer->GetInstanceID();
    m_OverriddenProperty = m_TargetMaterialProperty;
}

// ---- Camera planes and render targets ----

namespace
{
void DrawOnCamera(Camera& camera, void* object)
{
    const Rectf rect = camera.GetPixelRect(false, false);
    // The user pointer is the player given to AddRenderCallback. Removal passes the same function
    // and pointer, so the two calls must stay alike.
    static_cast<VideoPlayer*>(object)->DrawIntoTarget(rect.x, rect.y, rect.width, rect.height);
}

// The horizontal position of the camera's projected forward point (0 when its w is not above 1e-7).
float ProjectedForwardShift(const Camera& camera)
{
    // Multiplies the projection by the point (0, 0, -1, 1) and divides by w. A centred perspective
    // gives x = 0 and so no shift; with 0.2 at row 0, column 2, and w = 1, the result is -0.2.
    const Matrix4x4f& projection = camera.GetProjectionMatrix();
    const float x = -projection.Get(0, 2) + projection.Get(0, 3);
    const float w = -projection.Get(3, 2) + projection.Get(3, 3);
    return w > 1e-7f ? x / w : 0.0f;
}
} // namespace

void VideoPlayer::UnhookCamera()
{
    // Stage 3 means not hooked. Removal uses the stage stored at hooking time, not one worked out
    // from the present settings, which may have changed. A camera that no longer exists is
    // skipped.
    if (m_HookStage != 3)
        if (Camera* camera = ObjectOfID<Camera>(m_HookedCamera))
            camera->RemoveRenderCallback(&DrawOnCamera, this, CameraRenderEvent(m_HookStage));
    m_HookedCamera = 0;
    m_HookStage = 3;
}

void VideoPlayer::HookCamera(VideoRenderMode mode)
{
    // Unhooking first means the player is never registered twice, and a mode without a camera
    // plane ends up with no hook.
    UnhookCamera();
    if (mode != VideoRenderMode::kCameraFarPlane && mode != VideoRenderMode::kCameraNearPlane)
        return;
    Camera* camera = GetTargetCamera();
    if (camera == nullptr)
        return;
    int32_t stage = 0;
    if (mode == VideoRenderMode::kCameraNearPlane)
    {
        const int format = m_Playback != nullptr ? m_Playback->GetPixelFormat() : 0;
        // The near plane uses stage 2 for pixel formats 1 and 3 or an alpha below 1, and stage 1
        // otherwise; an alpha of 0.5 gives 2. The choice is made at hooking time, so a later
        // change of alpha moves the callback only when HookCamera runs again.
        stage = format == 1 || format == 3 || m_TargetCameraAlpha < 1.0f ? 2 : 1;
    }
    camera->AddRenderCallback(&DrawOnCamera, this, CameraRenderEvent(stage));
    m_HookedCamera = camera->GetInstanceID();
    m_HookStage = stage;
}

bool VideoPlayer::DrawIntoTarget(float x, float y, float width, float height)
{
    Texture* output = GetOutputTexture();
    // A player that is paused or has not shown a frame draws nothing.
    if (m_Playback == nullptr || output == nullptr || !m_FirstFrameShown || !m_Playback->IsPlaying())
        return false;
    RenderTexture* target = nullptr;
    if (m_RenderMode == VideoRenderMode::kRenderTexture)
    {
        target = GetTargetTexture();
        if (target == nullptr)
            return false;
        // In this mode the caller's rectangle is ignored and the whole target is covered.
        x = 0.0f;
        y = 0.0f;
        width = float(target->GetDataWidth());
        height = float(target->GetDataHeight());
    }
    float videoWidth = float(m_Playback->GetWidth());
    const float videoHeight = float(m_Playback->GetHeight());
    // Stretches the width for non-square pixels: 720 with an aspect of 16 to 15 becomes 768. The
    // test for a zero denominator avoids a division by zero.
    if (m_RenderMode != VideoRenderMode::kRenderTexture && m_Playback->GetPixelAspectDenominator() != 0)
        videoWidth *=
            float(m_Playback->GetPixelAspectNumerator()) / float(m_Playback->GetPixelAspectDenominator());
    float shift = 0.0f;
    if (m_RenderMode != VideoRenderMode::kRenderTexture)
        if (Camera* camera = ObjectOfID<Camera>(m_HookedCamera))
            shift = ProjectedForwardShift(*camera);
    VideoQuadRect quad =
        PlaceVideoQuad(videoWidth, videoHeight, width, height, int32_t(m_AspectRatio), shift);
    // Drawn with alpha 1 and layout 0, so the camera alpha and 3D layout settings have no effect
    // on a render texture.
    if (m_RenderMode == VideoRenderMode::kRenderTexture)
        return DrawVideoQuad(*output, target, true, quad, width, height, 0.0f, 1.0f, 0);
    // A camera's rectangle: the quad is placed inside it and drawn over the active target's viewport.
    (void)x;
    (void)y;
    const float depth = m_RenderMode == VideoRenderMode::kCameraFarPlane ? -100.0f : 0.9999990f;
    return DrawVideoQuad(*output, nullptr, false, quad, width, height, depth, m_TargetCameraAlpha,
                         m_TargetCamera3DLayout);
}

bool VideoPlayer::RenderToTargetTexture()
{
    // When the output is the target itself the frames are already in it, and drawing would read
    // and write the same texture.
    if (m_RenderMode != VideoRenderMode::kRenderTexture || m_OutputIsTarget)
        return false;
    RenderTexture* target = GetTargetTexture();
    Texture* output = GetOutputTexture();
    if (target == nullptr || output == nullptr || m_Playback == nullptr)
        return false;
    // Cube targets need their own draw. A flat target goes through DrawIntoTarget, which makes the
    // first-frame test itself.
    if (target->GetDimension() != kTexDimCube)
        return DrawIntoTarget(0.0f, 0.0f, float(target->GetDataWidth()), float(target->GetDataHeight()));
    if (!m_FirstFrameShown)
        return false;
    return DrawVideoCube(*output, *target, float(m_Playback->GetWidth()), float(m_Playback->GetHeight()));
}

// ---- Callbacks and events ----

void VideoPlayer::OnError(void* owner, const char* message)
{
    // Like the other callbacks, this receives the player as a raw pointer and runs no script
    // itself; it leaves an event for the next PlayerUpdate.
    static_cast<VideoPlayer*>(owner)->QueueEvent(VideoPlayerEvent::kErrorReceived, 0, 0.0, message);
}

void VideoPlayer::OnLoopPoint(void* owner)
{
    auto* player = static_cast<VideoPlayer*>(owner);
    // Without looping, reaching the end acts like Pause: the request is withdrawn, so only a new
    // Play starts the video again. The event is queued in either case, and its handlers may make
    // that call.
    if (!player->m_Looping)
    {
        player->SetPlayCondition(kVideoPlayRequested, false);
        if (player->m_Playback != nullptr)
            player->m_Playback->Pause();
        player->m_PlayPending = false;
        player->m_PendingSeek = -1.0;
        player->m_PendingSeekIsFrame = false;
    }
    player->QueueEvent(VideoPlayerEvent::kLoopPointReached);
}

void VideoPlayer::OnFrameDropped(void* userData, int64_t)
{
    static_cast<VideoPlayer*>(userData)->QueueEvent(VideoPlayerEvent::kFrameDropped);
}

void VideoPlayer::OnSeekCompleted(void* userData, VideoPlayback*)
{
    static_cast<VideoPlayer*>(userData)->QueueEvent(VideoPlayerEvent::kSeekCompleted);
}

void VideoPlayer::OnClockResync(void* userData, double mediaTime)
{
    // The media time travels in the event's time field, and the frame field stays 0.
    static_cast<VideoPlayer*>(userData)->QueueEvent(VideoPlayerEvent::kClockResyncOccurred, 0, mediaTime);
}

void VideoPlayer::QueueEvent(VideoPlayerEvent::Kind kind, int64_t frame, double time, const char* message)
{
    VideoPlayerEvent* event = m_PendingEvents.emplace_back();
    // If the queue can't grow, the event is dropped and playback goes on.
    if (event == nullptr)
        return;
    event->kind = kind;
    event->frame = frame;
    event->time = time;
    // A null message is stored as empty text, so the error handler always gets a string.
    event->message = message != nullptr ? message : "";
}

void VideoPlayer::RunPendingEvents()
{
    if (m_PendingEvents.empty())
        return;
    // Handlers may queue more (a seek from a handler completing at once): those run next time.
    dynamic_array<VideoPlayerEvent> events(kMemTempAlloc);
    events.swap(m_PendingEvents);
    // The queue was already emptied by the swap, so without scripting the events are discarded
    // instead of piling up.
    if (GetScriptingManager() == nullptr)
        return;
    // Copied to a local because a handler may destroy the player, after which no member may be
    // read. The check in the loop then compares only this number and the pointer value.
    const int32_t self = GetInstanceID();
    for (const VideoPlayerEvent& event : events)
    {
        // A handler may destroy the player; the rest are dropped with it.
        if (InstanceIDMapFind(self) != this)
            return;
        ScriptingObjectPtr managed = ManagedObjectForNative(this);
        // With no managed object there is nobody to notify, so the remaining events are dropped
        // too.
        if (managed == nullptr)
            return;
        switch (event.kind)
        {
            case VideoPlayerEvent::kPrepareCompleted:
                VideoPlayerInvokePrepareCompleted(managed);
                break;
            case VideoPlayerEvent::kStarted:
                VideoPlayerInvokeStarted(managed);
                break;
            case VideoPlayerEvent::kLoopPointReached:
                VideoPlayerInvokeLoopPointReached(managed);
                break;
            case VideoPlayerEvent::kSeekCompleted:
                VideoPlayerInvokeSeekCompleted(managed);
                break;
            case VideoPlayerEvent::kFrameDropped:
                VideoPlayerInvokeFrameDropped(managed);
                break;
            case VideoPlayerEvent::kFrameReady:
                VideoPlayerInvokeFrameReady(managed, event.frame);
                break;
            case VideoPlayerEvent::kErrorReceived:
                VideoPlayerInvokeErrorReceived(managed, event.message.c_str());
                break;
            case VideoPlayerEvent::kClockResyncOccurred:
                VideoPlayerInvokeClockResyncOccurred(managed, event.time);
                break;
        }
    }
}
