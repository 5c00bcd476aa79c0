/*
 * Keeps one list of instance IDs for the sources that play, and builds a fresh description of them
 * on each query. Start and Stop edit the list, while queries turn each ID back into a source and
 * read its clip and volume at that moment. An ID that no longer resolves is skipped by the queries
 * and stays listed.
 */
#include "Modules/Audio/Public/SilentAudioOutput.h"

#include <algorithm>

#include "Modules/Audio/Public/AudioPlayables.h"
#include "Modules/Audio/Public/AudioSource.h"

namespace
{
// Instance IDs, not pointers: a lookup of a source that went away finds nothing.
std::vector<int32_t>& PlayingSources()
{
    static std::vector<int32_t> sources;
    return sources;
}

SilentAudioSound Describe(const AudioSource& source)
{
    SilentAudioSound sound;
    sound.sourceInstanceID = source.GetInstanceID();
    // Without a clip the entry is still returned, with clip ID 0 and an empty name.
    if (AudioClip* clip = source.GetAudioClip())
    {
        sound.clipInstanceID = clip->GetInstanceID();
        sound.clipName = clip->GetName();
    }
    sound.volume = source.GetVolume();
    sound.startCount = source.GetStartCount();
    return sound;
}

AudioSource* SourceOf(int32_t instanceID)
{
    return static_cast<AudioSource*>(
        CheckObjectClass(ObjectFromInstanceID(instanceID), AudioSource::GetClassRuntimeType()));
}
} // namespace

std::vector<SilentAudioSound> GetSilentAudioSounds()
{
    std::vector<SilentAudioSound> sounds;
    for (int32_t id : PlayingSources())
        if (AudioSource* source = SourceOf(id))
            sounds.push_back(Describe(*source));
    ForEachAudioPlayableChannel(
        [&](AudioSource& target, AudioClip& clip)
        {
            SilentAudioSound sound;
            sound.sourceInstanceID = target.GetInstanceID();
            sound.clipInstanceID = clip.GetInstanceID();
            sound.clipName = clip.GetName();
            sound.volume = target.GetVolume();
            // startCount is left at 0 for these entries.
            sound.fromPlayable = true;
            sounds.push_back(sound);
        });
    return sounds;
}

bool FindSilentAudioSound(int32_t sourceInstanceID, SilentAudioSound& out)
{
    const std::vector<int32_t>& sources = PlayingSources();
    // The list decides whether a source plays; one that exists but is not listed yields false and
    // leaves out untouched.
    if (std::find(sources.begin(), sources.end(), sourceInstanceID) == sources.end())
        return false;
    AudioSource* source = SourceOf(sourceInstanceID);
    if (source == nullptr)
        return false;
    out = Describe(*source);
    return true;
}

void SilentAudioOutputStart(AudioSource& source)
{
    // Removing first keeps each ID in the list once: with 3, 7, 9 playing, starting 3 again gives
    // 7, 9, 3.
    SilentAudioOutputStop(source);
    PlayingSources().push_back(source.GetInstanceID());
}

void SilentAudioOutputStop(AudioSource& source)
{
    std::vector<int32_t>& sources = PlayingSources();
    sources.erase(std::remove(sources.begin(), sources.end(), source.GetInstanceID()), sources.end());
}
