/*
 * Keeps a table of audio track records and takes each through set-up, enabling, per-frame checks
 * and release. Set fills a record, then Enable builds its sample provider and, unless the track is
 * provider-only, a channel that plays it. Step watches the channels and drops those whose output
 * has gone, while the provider stays until ReleaseTrack. Audio sources are held by instance ID and
 * looked up again at each use, so no pointer to one is kept between calls.
 */
#include "Modules/Video/Public/VideoPlaybackTracks.h"

#include <algorithm>
#include <cmath>

#include "Modules/Audio/Public/AudioSampleProvider.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/BaseClasses/BaseObject.h"

namespace
{
AudioSource* FindAudioSource(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    // The cast gives null for an ID that names an object of another type, so callers need a single
    // null test.
    return dynamic_cast<AudioSource*>(ObjectFromInstanceID(instanceID));
}
} // namespace

bool VideoAudioSourceExists(int32_t instanceID)
{
    return FindAudioSource(instanceID) != nullptr;
}

bool VideoPlaybackTracks::Set(int index, bool enabled, bool providerOnly, int32_t audioSource)
{
    if (index < 0)
        return false;
    // Resizing happens only to grow: index 3 in a table of one makes four records, and those
    // between keep their defaults. The lines below leave channel, provider and active as they
    // were.
    if (static_cast<size_t>(index) >= m_Tracks.size() && !m_Tracks.resize(static_cast<size_t>(index) + 1))
        return false;
    VideoPlaybackTrack& track = m_Tracks[static_cast<size_t>(index)];
    track.enabled = enabled;
    track.providerOnly = providerOnly;
    track.audioSource = audioSource;
    track.hasAudioSource = audioSource != 0;
    return true;
}

const VideoPlaybackTrack* VideoPlaybackTracks::GetTrack(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_Tracks.size() ? &m_Tracks[static_cast<size_t>(index)]
                                                                      : nullptr;
}

bool VideoPlaybackTracks::HasOutput(int index) const
{
    const VideoPlaybackTrack* track = GetTrack(index);
    return track && (track->providerOnly || VideoAudioSourceExists(track->audioSource));
}

bool VideoPlaybackTracks::IsEnabled(int index) const
{
    const VideoPlaybackTrack* track = GetTrack(index);
    return track && track->enabled;
}

AudioSampleProvider* VideoPlaybackTracks::GetProvider(int index) const
{
    const VideoPlaybackTrack* track = GetTrack(index);
    return track && track->active ? track->provider : nullptr;
}

void VideoPlaybackTracks::DestroyChannel(VideoPlaybackTrack& track)
{
    if (!track.channel)
        return;
    // The source must let go of the channel before it is destroyed. If the source no longer exists
    // there is nothing to detach from, and the channel is destroyed alone.
    if (AudioSource* source = track.hasAudioSource ? FindAudioSource(track.audioSource) : nullptr)
        source->RemoveExternalChannel(track.channel->channel);
    DestroyAudioSampleProviderChannel(track.channel);
    track.channel = nullptr;
}

void VideoPlaybackTracks::ReleaseTrack(VideoPlaybackTrack& track)
{
    // The channel plays the provider, so it goes first; then our reference, then the provider
    // itself by its ID. Cleared fields make a second call do nothing.
    DestroyChannel(track);
    if (track.provider)
    {
        track.provider->Release();
        track.provider = nullptr;
    }
    if (track.providerId)
    {
        DestroyAudioSampleProvider(track.providerId);
        track.providerId = 0;
    }
}

bool VideoPlaybackTracks::Enable(int index, uint16_t channels, uint32_t sampleRate, bool playing)
{
    if (channels == 0 || sampleRate == 0)
        return true;
    if (!IsEnabled(index))
        return false;
    // IsEnabled has already proved the index in range. Releasing first lets a track be enabled
    // again without leaking its former provider and channel.
    VideoPlaybackTrack& track = m_Tracks[static_cast<size_t>(index)];
    ReleaseTrack(track);
    track.providerId = CreateAudioSampleProvider(channels, static_cast<int32_t>(sampleRate));
    track.provider = track.providerId ? AcquireAudioSampleProvider(track.providerId) : nullptr;
    if (!track.provider)
    {
        track.active = false;
        return false;
    }
    track.provider->SetConsumerEnabled(playing);
    if (track.hasAudioSource)
    {
        // Stays false unless the source is found and a channel attached. The provider is kept even
        // then, but GetProvider hides it.
        track.active = false;
        if (AudioSource* source = FindAudioSource(track.audioSource))
        {
            track.channel = CreateAudioSampleProviderChannel(track.providerId);
            if (track.channel)
            {
                source->AddExternalChannel(track.channel->channel);
                track.active = true;
            }
        }
    }
    else if (!track.providerOnly)
    {
        track.channel = CreateAudioSampleProviderChannel(track.providerId);
        track.active = track.channel != nullptr;
    }
    else
        track.active = true;
    return track.active;
}

void VideoPlaybackTracks::ReleaseAll()
{
    for (VideoPlaybackTrack& track : m_Tracks)
        ReleaseTrack(track);
    m_Tracks.clear();
}

void VideoPlaybackTracks::SetProvidersActive(bool active)
{
    for (VideoPlaybackTrack& track : m_Tracks)
        if (track.provider)
            track.provider->SetConsumerEnabled(active);
}

void VideoPlaybackTracks::FlushProviders()
{
    for (VideoPlaybackTrack& track : m_Tracks)
        if (track.provider)
            track.provider->DiscardQueuedFrames();
}

void VideoPlaybackTracks::SetProvidersSpeed(float speed)
{
    if (speed < 0.0f)
        return;
    for (VideoPlaybackTrack& track : m_Tracks)
        if (track.provider)
            track.provider->SetPlaybackSpeed(speed);
}

void VideoPlaybackTracks::SkipProviders(double seconds)
{
    if (!(seconds > 0.0))
        return;
    for (VideoPlaybackTrack& track : m_Tracks)
        if (track.provider)
        {
            // At 48000 Hz, 0.5 seconds gives 24000 frames; 3 seconds gives 144000, cut to 48000
            // below.
            const double frames = std::floor(seconds * track.provider->GetSampleRate());
            // A second's worth is the whole ring: no skip needs more.
            track.provider->AddFramesToDiscard(static_cast<uint32_t>(
                std::min(frames, static_cast<double>(track.provider->GetSampleRate()))));
        }
}

void VideoPlaybackTracks::Step(const dynamic_array<VideoClipDirectOutput>& direct)
{
    for (size_t i = 0; i < m_Tracks.size(); ++i)
    {
        VideoPlaybackTrack& track = m_Tracks[i];
        // A track dropped here is skipped from then on; only Enable makes it active again.
        if (!track.channel || !track.active)
            continue;
        const bool lost = !track.channel->channel.IsValid();
        if (track.hasAudioSource)
            track.active = !lost && VideoAudioSourceExists(track.audioSource);
        else if (!lost)
        {
            const VideoClipDirectOutput output = i < direct.size() ? direct[i] : VideoClipDirectOutput{};
            SetAudioSampleProviderChannelVolume(track.channel, output.mute ? 0.0f : output.volume);
        }
        else
            track.active = false;
        if (!track.active)
            DestroyChannel(track);
    }
}
