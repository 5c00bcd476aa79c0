#pragma once
// A playback's audio tracks: one record per controlled track, each with the sample provider the
// decode jobs fill and, unless the track only queues into its provider, the channel that plays the
// provider: through an audio source (attached to it as an external channel) or straight to the
// output with the player's per-track volume and mute. Set, enable, release and the per-frame step
// run on the main thread; decode jobs fill the providers (which are thread-safe for that) through
// references of their own.

#include <cstdint>

#include "Runtime/Utilities/DynamicArray.h"

class AudioSampleProvider;
struct AudioSampleProviderChannel;

struct VideoPlaybackTrack
{
    int32_t audioSource = 0;
    bool hasAudioSource = false;
    AudioSampleProviderChannel* channel = nullptr;
    AudioSampleProvider* provider = nullptr; // a reference of ours
    uint32_t providerId = 0;
    bool enabled = false;
    bool active = true;
    bool providerOnly = false;
};

struct VideoClipDirectOutput
{
    float volume = 1.0f;
    bool mute = false;
};

class VideoPlaybackTracks
{
public:
    VideoPlaybackTracks() = default;
    ~VideoPlaybackTracks() { ReleaseAll(); }
    VideoPlaybackTracks(const VideoPlaybackTracks&) = delete;
    VideoPlaybackTracks& operator=(const VideoPlaybackTracks&) = delete;

    // Grows the table to index + 1 and fills the record (audioSource 0: none). False for a
    // negative index.
    bool Set(int index, bool enabled, bool providerOnly, int32_t audioSource);
    bool HasOutput(int index) const;
    bool IsEnabled(int index) const;
    // The provider of an existing, active track; null otherwise.
    AudioSampleProvider* GetProvider(int index) const;
    // Makes the track's provider and channel. Zero channels or rate: true, nothing made; a track
    // not enabled: false. Otherwise the track's active flag.
    bool Enable(int index, uint16_t channels, uint32_t sampleRate, bool playing);
    void ReleaseAll();
    void SetProvidersActive(bool active);
    void FlushProviders();
    void SetProvidersSpeed(float speed);
    // Each provider's discard counter moves on by the skipped time.
    void SkipProviders(double seconds);
    // The per-frame step over the direct-output table.
    void Step(const dynamic_array<VideoClipDirectOutput>& direct);

    size_t GetCount() const { return m_Tracks.size(); }
    const VideoPlaybackTrack* GetTrack(int index) const;

private:
    void ReleaseTrack(VideoPlaybackTrack& track);
    void DestroyChannel(VideoPlaybackTrack& track);

    dynamic_array<VideoPlaybackTrack> m_Tracks{kMemVideo};
};

// Whether the instance ID names a live audio source.
bool VideoAudioSourceExists(int32_t instanceID);
