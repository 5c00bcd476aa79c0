// The object serializers of animation curves, gradients and audio clips: managed objects held by
// pointer, stored by value (keys, wrap modes; colour keys, alpha keys, mode; a clip's format and
// samples). Reading into a null pointer makes a new
// object; a stored null makes the pointer null. The key arrays travel through native vectors of the
// key values (plain records), so no managed reference is held outside the collector's sight.

#include "Game/Save/Json/EngineTypes/SaveKit3EngineObjectType.h"
#include "Game/Save/Json/EngineTypes/SaveKit3EngineTypes.h"
#include "Game/Save/Json/EngineTypes/SaveKit3Keys.h"

#include "Managed/RazezAraruz.AudioModule/AudioModule.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Modules/Audio/Limits/AudioClipLimits.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"

using namespace RazezAraruz;
namespace keys = savekit3_keys;

namespace
{
// Copies a managed array into a native vector, one record at a time, in index order. Key must be
// the array's real element type, since the element address is cast to it without a check. An array
// of three keys gives a vector of three, and a zero-length array gives an empty vector.
template <typename Key>
std::vector<Key> ElementsOf(scripting::Array* array)
{
    std::size_t count = scripting::ArrayLength(array);
    std::vector<Key> elements(count);
    for (std::size_t i = 0; i < count; ++i)
        elements[i] = *static_cast<const Key*>(scripting::ArrayElementAddress(array, i));
    return elements;
}

// The way back from ElementsOf: makes a managed array of Key's class and copies the records in. An
// empty vector still gives a real array of length zero, so the property setters receive an array
// and not null.
template <typename Key>
scripting::Array* ManagedArrayOf(const std::vector<Key>& elements)
{
    scripting::Exception* exception = nullptr;
    scripting::Array* array = scripting::ArrayNew(scripting::ManagedClassOf<Key>::Get(),
                                                  static_cast<std::intptr_t>(elements.size()), &exception);
    // A failed allocation is raised here as the managed exception, before the loop below would
    // write through the array.
    if (exception != nullptr)
        scripting::Raise(exception);
    for (std::size_t i = 0; i < elements.size(); ++i)
        *static_cast<Key*>(scripting::ArrayElementAddress(array, i)) = elements[i];
    return array;
}

// Makes the object that a read fills when its target is null. A failed allocation raises kIO
// before Construct is called, and Construct runs before the holder is returned, so ReadMember
// works on a constructed object.
template <typename Holder>
Holder* NewHolder()
{
    auto* holder = static_cast<Holder*>(scripting::ObjectNew(Holder::ManagedClass()));
    if (holder == nullptr)
        SaveKit3Raise(SaveKit3ErrorKind::kIO, "No memory for a loaded curve or gradient.");
    holder->Construct();
    return holder;
}

// The shared shape: null for a null pointer, else an object of the holder's members; reads fill the
// target (made new when null) key by key.
template <typename Holder>
class HolderSerializer : public SaveKit3TypeOf<Holder*>
{
public:
    using SaveKit3TypeOf<Holder*>::SaveKit3TypeOf;

    // Final, as is ReadInto: a derived class supplies only its members, while the null case and
    // the object's start and end stay the same for curves and gradients.
    void Write(Holder* const& value, SaveKit3Writer& writer) const final
    {
        if (value == nullptr)
        {
            writer.WriteNull();
            return;
        }
        writer.StartWriteObject();
        WriteMembers(*value, writer);
        writer.EndWriteObject();
    }

    void ReadInto(SaveKit3Reader& reader, Holder*& target) const final
    {
        savekit3_detail::NestingScope nesting(reader);
        // ReadObjectStart answers true for a stored null. There are then no properties and no
        // object end to read, so the method returns at once.
        if (reader.ReadObjectStart())
        {
            target = nullptr;
            return;
        }
        // An existing target is filled in place, so other holders of the same pointer see the
        // loaded values. A member that the save does not contain keeps the value the target
        // already had.
        if (target == nullptr)
            target = NewHolder<Holder>();
        // A key that ReadMember does not know still has a value behind it; skipping that value
        // puts the reader at the next property name. Saves with extra members therefore load.
        while (std::optional<std::string> key = reader.ReadPropertyName())
            if (!ReadMember(reader, *key, *target))
                reader.SkipValue();
        reader.ReadObjectEnd();
    }

protected:
    // Writes the properties only. It is called between the object's start and end, and for a
    // non-null value.
    virtual void WriteMembers(Holder& value, SaveKit3Writer& writer) const = 0;
    // Must consume the whole value and answer true for a key it knows, or answer false without
    // touching the reader, because ReadInto then skips the value itself.
    virtual bool ReadMember(SaveKit3Reader& reader, const std::string& key, Holder& target) const = 0;
};

class AnimationCurveSerializer final : public HolderSerializer<AnimationCurve>
{
public:
    AnimationCurveSerializer()
        : HolderSerializer<AnimationCurve>("RazezAraruz.AnimationCurve", "RazezAraruz.CoreModule")
    {
        isValueType = false;
    }

protected:
    void WriteMembers(AnimationCurve& curve, SaveKit3Writer& writer) const override
    {
        // The keys go out as a native vector, so the writer handles them as a list of Keyframe
        // values and ReadMember can read the same list back.
        writer.WriteProperty(keys::kKeys, ElementsOf<Keyframe>(curve.get_keys()));
        writer.WriteProperty(keys::kPreWrapMode, curve.get_preWrapMode());
        writer.WriteProperty(keys::kPostWrapMode, curve.get_postWrapMode());
    }
    bool ReadMember(SaveKit3Reader& reader, const std::string& key, AnimationCurve& curve) const override
    {
        if (key == keys::kKeys)
        {
            // The complete list is read before the curve is touched, so an error raised inside the
            // keys leaves the curve's old keys in place.
            std::vector<Keyframe> frames;
            reader.ReadTyped(frames);
            curve.set_keys(ManagedArrayOf(frames));
        }
        else if (key == keys::kPreWrapMode || key == keys::kPostWrapMode)
        {
            // Both wrap modes are stored as a plain 32-bit number, so one branch reads the value
            // and the key then picks the setter.
            std::int32_t mode = 0;
            reader.ReadTyped(mode);
            if (key == keys::kPreWrapMode)
                curve.set_preWrapMode(mode);
            else
                curve.set_postWrapMode(mode);
        }
        else
            return false;
        return true;
    }
};

class GradientSerializer final : public HolderSerializer<Gradient>
{
public:
    GradientSerializer() : HolderSerializer<Gradient>("RazezAraruz.Gradient", "RazezAraruz.CoreModule")
    {
        isValueType = false;
    }

protected:
    void WriteMembers(Gradient& gradient, SaveKit3Writer& writer) const override
    {
        // Colour and alpha keys are separate lists and may differ in length, for example two
        // colour keys beside three alpha keys.
        writer.WriteProperty(keys::kColorKeys, ElementsOf<GradientColorKey>(gradient.get_colorKeys()));
        writer.WriteProperty(keys::kAlphaKeys, ElementsOf<GradientAlphaKey>(gradient.get_alphaKeys()));
        writer.WriteProperty(keys::kMode, gradient.get_mode());
    }
    bool ReadMember(SaveKit3Reader& reader, const std::string& key, Gradient& gradient) const override
    {
        if (key == keys::kColorKeys)
        {
            // As with the curve's keys, each list is read in full and then handed to its setter in
            // one call. The setters run in the order in which the members stand in the save.
            std::vector<GradientColorKey> colorKeys;
            reader.ReadTyped(colorKeys);
            gradient.set_colorKeys(ManagedArrayOf(colorKeys));
        }
        else if (key == keys::kAlphaKeys)
        {
            std::vector<GradientAlphaKey> alphaKeys;
            reader.ReadTyped(alphaKeys);
            gradient.set_alphaKeys(ManagedArrayOf(alphaKeys));
        }
        else if (key == keys::kMode)
        {
            std::int32_t mode = 0;
            reader.ReadTyped(mode);
            gradient.set_mode(mode);
        }
        else
            return false;
        return true;
    }
};
} // namespace

// The factory is keyed on the pointer type, the form in which curves are held. The concrete class
// stays private to this source file, and the caller owns the new serializer.
std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<AnimationCurve*>::Make()
{
    return std::make_unique<AnimationCurveSerializer>();
}

std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<Gradient*>::Make()
{
    return std::make_unique<GradientSerializer>();
}

// ---- audio clips ----

namespace
{
// An audio clip by value: its name, frame count, channels and rate, then its interleaved samples.
// A read always makes a new clip, and only once the stored samples are known to fit: frames and
// channels positive, their product at most the clip limit and equal to the stored sample count.
class AudioClipSerializer final : public SaveKit3TypeOf<AudioClip*>
{
public:
    AudioClipSerializer() : SaveKit3TypeOf<AudioClip*>("RazezAraruz.AudioClip", "RazezAraruz.AudioModule")
    {
        isValueType = false;
    }

    void Write(AudioClip* const& value, SaveKit3Writer& writer) const override
    {
        if (value == nullptr)
        {
            writer.WriteNull();
            return;
        }
        // A clip can be non-null and yet already destroyed on the engine's side. That case raises
        // kArgument instead of being stored as null, which would look like a clip that was never
        // set.
        if (!Object::IsAlive(value))
            SaveKit3Raise(SaveKit3ErrorKind::kArgument,
                          "An audio clip that no longer exists cannot be saved.");
        std::vector<float> samples;
        std::string name;
        std::int32_t frames = 0, channels = 0, frequency = 0;
        // Everything is fetched from the engine before the object is started, so a managed
        // exception becomes a kit error before any part of this clip is written. A null name
        // leaves the text empty.
        Engine("read",
               [&]
               {
                   frames = value->get_samples();
                   channels = value->get_channels();
                   frequency = value->get_frequency();
                   samples = DataOf(*value, frames, channels);
                   if (scripting::String* text = value->get_name())
                       scripting::StringToUtf8(text, name);
               });
        // The order matters: ReadInto builds the clip when it meets the sample data, so the name,
        // frames, channels and frequency must be written before it.
        writer.StartWriteObject();
        writer.WriteProperty(keys::kName, name);
        writer.WriteProperty(keys::kSamples, frames);
        writer.WriteProperty(keys::kChannels, channels);
        writer.WriteProperty(keys::kFrequency, frequency);
        writer.WriteProperty(keys::kSampleData, samples);
        writer.EndWriteObject();
    }

    void ReadInto(SaveKit3Reader& reader, AudioClip*& target) const override
    {
        savekit3_detail::NestingScope nesting(reader);
        // Cleared first, so a stored null, or an object without sample data, gives null and not
        // the clip the target held before.
        target = nullptr;
        if (reader.ReadObjectStart())
            return;
        // These collect what precedes the sample data. A count or rate still at zero when the
        // samples arrive makes ReadClip raise kFormat.
        std::string name;
        std::int32_t frames = 0, channels = 0, frequency = 0;
        while (std::optional<std::string> key = reader.ReadPropertyName())
        {
            if (*key == keys::kName)
                reader.ReadTyped(name);
            else if (*key == keys::kSamples)
                reader.ReadTyped(frames);
            else if (*key == keys::kChannels)
                reader.ReadTyped(channels);
            else if (*key == keys::kFrequency)
                reader.ReadTyped(frequency);
            else if (*key == keys::kSampleData)
                target = ReadClip(reader, name, frames, channels, frequency);
            else
                reader.SkipValue();
        }
        reader.ReadObjectEnd();
    }

private:
    template <typename Call>
    static void Engine(const char* step, Call&& call)
    {
        SaveKit3EngineCall(step, "an audio clip", std::forward<Call>(call));
    }

    // Fetches the interleaved samples, frames times channels values: 44100 frames of 2 channels
    // give 88200 floats. They are copied into a native vector, so the managed array is not needed
    // after the return.
    static std::vector<float> DataOf(AudioClip& clip, std::int32_t frames, std::int32_t channels)
    {
        // Multiplied in 64 bits, because two valid 32-bit factors can overflow: 1,500,000,000
        // frames of 2 channels are 3,000,000,000 values, above the 32-bit maximum of
        // 2,147,483,647.
        const std::int64_t count = std::int64_t(frames) * std::int64_t(channels);
        if (count <= 0)
            return {};
        scripting::Array* array =
            scripting::ArrayNew(scripting::SingleClass(), static_cast<std::intptr_t>(count), nullptr);
        clip.GetData(array, 0);
        const float* first = scripting::ArrayData<float>(array);
        return std::vector<float>(first, first + count);
    }

    static AudioClip* ReadClip(SaveKit3Reader& reader, const std::string& name, std::int32_t frames,
                               std::int32_t channels, std::int32_t frequency)
    {
        // The format is checked before the samples are read and before the engine is asked for a
        // clip. The product is 64-bit here too, so an overflow cannot wrap to a small number and
        // pass the limit.
        const std::int64_t count = std::int64_t(frames) * std::int64_t(channels);
        if (frames <= 0 || channels <= 0 || frequency <= 0 || count > kMaxAudioClipSampleValues)
            SaveKit3Raise(SaveKit3ErrorKind::kFormat, "A stored audio clip of " + std::to_string(frames) +
                                                          " samples, " + std::to_string(channels) +
                                                          " channels at " + std::to_string(frequency) +
                                                          " Hz cannot be made.");
        std::vector<float> samples;
        reader.ReadTyped(samples);
        // The stored list must match exactly: 4 frames of 2 channels need 8 values, and 7 or 9
        // raise kFormat. The copy below relies on this, since its managed array has exactly
        // `count` elements.
        if (static_cast<std::int64_t>(samples.size()) != count)
            SaveKit3Raise(SaveKit3ErrorKind::kFormat, "A stored audio clip holds " +
                                                          std::to_string(samples.size()) +
                                                          " sample values, not the " + std::to_string(count) +
                                                          " its samples and channels give.");
        AudioClip* clip = nullptr;
        // Creating and filling share one guarded call. If either is refused, the error leaves
        // ReadClip before it returns, and the caller's target is not given a half-made clip.
        Engine("make",
               [&]
               {
                   clip = AudioClip::Create(scripting::StringNew(name.c_str()), frames, channels, frequency,
                                            false);
                   scripting::Array* array = scripting::ArrayNew(scripting::SingleClass(),
                                                                 static_cast<std::intptr_t>(count), nullptr);
                   std::copy(samples.begin(), samples.end(), scripting::ArrayData<float>(array));
                   clip->SetData(array, 0);
               });
        return clip;
    }
};
} // namespace

std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<AudioClip*>::Make()
{
    return std::make_unique<AudioClipSerializer>();
}
