/*
 * Supplies the binary-save handlers for several engine components, for audio clips and for whole
 * game objects. Values are stored without names, so the write and read methods of a handler must
 * pass through the same values in the same order and change together. For components,
 * SaveKit2ComponentType does the shared work: it checks the value, finds or adds the component on
 * a game object, and leaves the values to WriteComponent and ReadComponent. A game object's record
 * is a count followed by type hashes and component records, and the hash leads back to the handler
 * when loading. The handlers can be found only after SaveKit2RegisterUserTypes has run.
 */
#include "Game/Save/Binary/EngineHandlers/SaveKit2UserTypes.h"

#include "Game/Save/Binary/EngineHandlers/SaveKit2EngineTypes.h"

#include "Game/Save/Binary/SaveKit2Reader.h"
#include "Game/Save/Binary/SaveKit2Writer.h"
#include "Managed/RazezAraruz.AudioModule/AudioModule.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "Managed/RazezAraruz.UI/Core/UIText.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Modules/Audio/Limits/AudioClipLimits.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"

#include <algorithm>
#include <cstdint>

using namespace RazezAraruz;

namespace
{
// Accepts a null class so that an error message can still be built for it.
std::string ClassName(scripting::ClassRecord* klass)
{
    return klass == nullptr ? std::string("none") : std::string(scripting::ClassGetName(klass));
}

// ObjectNew only allocates; ConstructWithName has to run before components are looked up on or
// added to the object.
GameObject* NewGameObject(const char* name)
{
    auto* object = static_cast<GameObject*>(scripting::ObjectNew(GameObject::ManagedClass()));
    if (object == nullptr)
        SaveKit2Raise(SaveKit2ErrorKind::kIO, "No memory for a loaded game object.");
    object->ConstructWithName(scripting::StringNew(name));
    return object;
}

std::string Utf8Of(scripting::String* text)
{
    return scripting::StringToUtf8(text);
}

// The managed array's references as a vector, and back (no managed reference outlives the call).
template <typename T>
std::vector<T*> ReferencesOf(scripting::Array* array)
{
    std::vector<T*> out(scripting::ArrayLength(array));
    // The cast is unchecked, so the array must hold references of class T. Null elements stay null
    // in the vector.
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<T*>(scripting::ArrayGetReference(array, i));
    return out;
}

// Null references are copied as well, so the array keeps the length and slot order of the vector:
// a material list with an empty second slot still has it empty afterwards.
template <typename T>
scripting::Array* ManagedReferences(const std::vector<T*>& references)
{
    scripting::Exception* exception = nullptr;
    scripting::Array* array = scripting::ArrayNew(T::ManagedClass(), static_cast<std::intptr_t>(references.size()),
                                                  &exception);
    // The allocation reports its failure through the out parameter, and it is raised here before
    // the array is touched.
    if (exception != nullptr)
        scripting::Raise(exception);
    for (std::size_t i = 0; i < references.size(); ++i)
        scripting::ArraySetReference(array, i, references[i]);
    return array;
}

template <typename T>
const SaveKit2Type* HandlerOf()
{
    return SaveKit2Type::TypeFor<T>();
}

// A component record of the managed class T.
template <typename T>
class ComponentTypeOf : public SaveKit2ComponentType
{
protected:
    // Registered under the pointer type T*, because components travel through std::any as
    // pointers, and paired with the managed class that ComponentOf compares against.
    explicit ComponentTypeOf(const char* text) : SaveKit2ComponentType(typeid(T*), text, T::ManagedClass()) {}
    // Only extracts the pointer. A plain Component* is accepted without checking that it is a T,
    // and the pointer may be null; ComponentOf tests both afterwards. std::any_cast matches the
    // exact type, so a pointer to a class derived from T is refused here.
    bool Held(const std::any& value, Component*& component) const override
    {
        if (T* const* typed = std::any_cast<T*>(&value))
            component = *typed;
        else if (Component* const* plain = std::any_cast<Component*>(&value))
            component = *plain;
        else
            return false;
        return true;
    }
    // Boxed as T* and not Component*, since a caller's any_cast to T* matches the exact stored
    // type only.
    std::any Boxed(Component& component) const override { return std::any(static_cast<T*>(&component)); }
};

// ---- canvas renderer and rect transform: their hide flags ----
template <typename T>
class HideFlagsTypeOf final : public ComponentTypeOf<T>
{
public:
    explicit HideFlagsTypeOf(const char* text) : ComponentTypeOf<T>(text) {}
    void WriteComponent(Component& component, SaveKit2Writer& writer) const override
    {
        // The hide flags are the whole record. Nothing else of the component is stored, so after a
        // load a rect transform, for example, keeps the position and size it already had.
        writer.WriteValue(component.get_hideFlags());
    }
    void ReadComponent(SaveKit2Reader& reader, Component& component) const override
    {
        component.set_hideFlags(reader.ReadValue<HideFlags>());
    }
};

// ---- UI text: its alignment, overflows and style (enumerations), then its hide flags ----
class UITextType final : public ComponentTypeOf<UI::UIText>
{
public:
    UITextType() : ComponentTypeOf<UI::UIText>("RazezAraruz.UI.Text") {}
    void WriteComponent(Component& component, SaveKit2Writer& writer) const override
    {
        // The downcast relies on the class check in ComponentOf, or on the lookup by exact class
        // that SaveKit2ComponentRecordOf does.
        auto& text = static_cast<UI::UIText&>(component);
        // The text itself, its font and its colour are not part of the record, so a load leaves
        // them as they are on the component.
        writer.WriteValue(text.get_alignment());
        writer.WriteValue(text.get_horizontalOverflow());
        writer.WriteValue(text.get_verticalOverflow());
        writer.WriteValue(text.get_fontStyle());
        writer.WriteValue(text.get_hideFlags());
    }
    void ReadComponent(SaveKit2Reader& reader, Component& component) const override
    {
        auto& text = static_cast<UI::UIText&>(component);
        // With no names in the record, order is the only link between a value and its setter; each
        // read must use the type that the matching getter returned.
        text.set_alignment(reader.ReadValue<TextAnchor>());
        text.set_horizontalOverflow(reader.ReadValue<HorizontalWrapMode>());
        text.set_verticalOverflow(reader.ReadValue<VerticalWrapMode>());
        text.set_fontStyle(reader.ReadValue<FontStyle>());
        text.set_hideFlags(reader.ReadValue<HideFlags>());
    }
};

// ---- line renderer: 37 values ----
class LineRendererType final : public ComponentTypeOf<LineRenderer>
{
public:
    LineRendererType() : ComponentTypeOf<LineRenderer>("RazezAraruz.LineRenderer") {}

    void WriteComponent(Component& component, SaveKit2Writer& w) const override
    {
        auto& line = static_cast<LineRenderer&>(component);
        w.WriteValue(line.get_startWidth());
        w.WriteValue(line.get_endWidth());
        w.WriteValue(line.get_widthMultiplier());
        w.WriteValue(line.get_startColor());
        w.WriteValue(line.get_endColor());
        w.WriteValue(line.get_colorGradient());
        // Read once and used both for the stored count and for the positions written last, so the
        // two agree.
        const std::int32_t count = line.get_positionCount();
        w.WriteValue(count);
        w.WriteValue(line.get_useWorldSpace());
        w.WriteValue(line.get_loop());
        w.WriteValue(line.get_numCornerVertices());
        w.WriteValue(line.get_numCapVertices());
        w.WriteValue(line.get_textureMode());
        w.WriteValue(line.get_alignment());
        w.WriteValue(line.get_enabled());
        w.WriteValue(line.get_shadowCastingMode());
        w.WriteValue(line.get_receiveShadows());
        // A line may have no material, or empty material slots: those are stored as the empty
        // material record, so the rest of the line is still saved.
        SaveKit2WriteOptionalMaterial(w, line.get_material());
        SaveKit2WriteOptionalMaterial(w, line.get_sharedMaterial());
        WriteMaterials(w, line.get_materials());
        WriteMaterials(w, line.get_sharedMaterials());
        w.WriteValue(line.get_lightmapIndex());
        w.WriteValue(line.get_realtimeLightmapIndex());
        const Vector4 staticST = line.GetLightmapST(LightmapType::StaticLightmap);
        w.WriteValue(staticST);
        w.WriteValue(line.get_motionVectorGenerationMode());
        w.WriteValue(line.GetLightmapST(LightmapType::DynamicLightmap));
        w.WriteValue(line.get_lightProbeUsage());
        // The override is written as a game object value, so the components of that object that
        // have handlers can end up inside this line's record.
        w.WriteValue(line.get_lightProbeProxyVolumeOverride());
        Transform* anchor = line.get_probeAnchor();
        SaveKit2WriteOptionalTransform(w, anchor);
        w.WriteValue(line.get_reflectionProbeUsage());
        w.WriteValue(Utf8Of(line.get_sortingLayerName()));
        w.WriteValue(line.get_sortingLayerID());
        w.WriteValue(line.get_sortingOrder());
        // 33-36 repeat 23, 28, 15 and 26: the stored layout has them twice.
        w.WriteValue(staticST);
        SaveKit2WriteOptionalTransform(w, anchor);
        w.WriteValue(line.get_shadowCastingMode());
        w.WriteValue(line.get_lightProbeUsage());
        // The positions come last, well after their count, because the reader sets the count on
        // the line first.
        w.WriteCollectionPlain(Positions(line, count), HandlerOf<Vector3>(), nullptr);
    }

    void ReadComponent(SaveKit2Reader& r, Component& component) const override
    {
        auto& line = static_cast<LineRenderer&>(component);
        // Each read moves the reader on, so none may be dropped or reordered, even when its value
        // goes unused: one missing read would shift all the values behind it.
        line.set_startWidth(r.ReadValue<float>());
        line.set_endWidth(r.ReadValue<float>());
        line.set_widthMultiplier(r.ReadValue<float>());
        line.set_startColor(r.ReadValue<Color>());
        line.set_endColor(r.ReadValue<Color>());
        // A null gradient is still consumed from the record, and the line then keeps the gradient
        // it has.
        if (Gradient* gradient = r.ReadValue<Gradient*>())
            line.set_colorGradient(gradient);
        // Sizes the line before SetPositions at the end of this method fills in the points.
        line.set_positionCount(r.ReadValue<std::int32_t>());
        line.set_useWorldSpace(r.ReadValue<bool>());
        line.set_loop(r.ReadValue<bool>());
        line.set_numCornerVertices(r.ReadValue<std::int32_t>());
        line.set_numCapVertices(r.ReadValue<std::int32_t>());
        line.set_textureMode(r.ReadValue<LineTextureMode>());
        line.set_alignment(r.ReadValue<LineAlignment>());
        line.set_enabled(r.ReadValue<bool>());
        line.set_shadowCastingMode(r.ReadValue<Rendering::ShadowCastingMode>());
        line.set_receiveShadows(r.ReadValue<bool>());
        // A stored "no material" leaves the line's material as it is; the material arrays that follow
        // are set as stored (empty slots included), so the line ends with the slots it was saved with.
        if (Material* material = r.ReadValue<Material*>())
            line.set_material(material);
        // The stored shared material goes through set_material too, so when present it replaces
        // the one set just before.
        if (Material* shared = r.ReadValue<Material*>())
            line.set_material(shared);
        // Two passes because two arrays were written, the materials and then the shared materials.
        // Both are applied through set_materials, so the second one is what remains.
        for (int slot = 0; slot < 2; ++slot)
            line.set_materials(ManagedReferences(
                r.ReadCollectionPlain<std::vector<Material*>>(HandlerOf<Material*>(), nullptr)));
        line.set_lightmapIndex(r.ReadValue<std::int32_t>());
        line.set_realtimeLightmapIndex(r.ReadValue<std::int32_t>());
        line.SetStaticLightmapST(r.ReadValue<Vector4>());
        line.set_motionVectorGenerationMode(r.ReadValue<MotionVectorGenerationMode>());
        line.SetLightmapST(r.ReadValue<Vector4>(), LightmapType::DynamicLightmap);
        line.set_lightProbeUsage(r.ReadValue<Rendering::LightProbeUsage>());
        // A missing override comes back as null and is passed on. Otherwise the read gives a newly
        // made game object with the stored components, not the object that was in the scene when
        // the line was saved.
        line.set_lightProbeProxyVolumeOverride(r.ReadValue<GameObject*>());
        if (Transform* anchor = SaveKit2ReadOptionalTransform(r))
            line.set_probeAnchor(anchor);
        line.set_reflectionProbeUsage(r.ReadValue<Rendering::ReflectionProbeUsage>());
        line.set_sortingLayerName(scripting::StringNew(r.ReadValue<std::string>().c_str()));
        // The name and the ID both choose the sorting layer; the ID is applied second and so has
        // the last word.
        line.set_sortingLayerID(r.ReadValue<std::int32_t>());
        line.set_sortingOrder(r.ReadValue<std::int32_t>());
        // The repeated values have to be read to reach the positions behind them. Setting them
        // again is harmless, since the writer stored the same values both times.
        line.SetStaticLightmapST(r.ReadValue<Vector4>());
        if (Transform* anchor = SaveKit2ReadOptionalTransform(r))
            line.set_probeAnchor(anchor);
        line.set_shadowCastingMode(r.ReadValue<Rendering::ShadowCastingMode>());
        line.set_lightProbeUsage(r.ReadValue<Rendering::LightProbeUsage>());
        const std::vector<Vector3> positions =
            r.ReadCollectionPlain<std::vector<Vector3>>(HandlerOf<Vector3>(), nullptr);
        scripting::Array* array = scripting::ArrayNew(scripting::ManagedClassOf<Vector3>::Get(),
                                                      static_cast<std::intptr_t>(positions.size()), nullptr);
        // Copies straight into the array's element memory, which works because the managed
        // elements have the layout of the native Vector3.
        std::copy(positions.begin(), positions.end(), scripting::ArrayData<Vector3>(array));
        line.SetPositions(array);
    }

private:
    // A counted array of material records, an empty slot as the empty record.
    static void WriteMaterials(SaveKit2Writer& w, scripting::Array* materials)
    {
        // Writes the count itself instead of calling WriteCollectionPlain, so that a slot can go
        // through the optional material writer. The layout must remain what ReadCollectionPlain
        // reads back: for two slots with the second empty, that is the number 2, a material record
        // and the empty record.
        const std::size_t count = scripting::ArrayLength(materials);
        // The count is stored in 32 signed bits; a larger one would not survive the cast below.
        if (count > static_cast<std::size_t>(INT32_MAX))
            SaveKit2Raise(SaveKit2ErrorKind::kArgument, "A line renderer of more than 2^31 - 1 materials.");
        w.Binary().WriteInt32(static_cast<std::int32_t>(count));
        for (std::size_t i = 0; i < count; ++i)
            SaveKit2WriteOptionalMaterial(w, static_cast<Material*>(scripting::ArrayGetReference(materials, i)));
    }
    static std::vector<Vector3> Positions(LineRenderer& line, std::int32_t count)
    {
        // A line without points needs no managed array; the empty vector is still written as a
        // collection, so the reader finds one there.
        if (count <= 0)
            return {};
        scripting::Array* array = scripting::ArrayNew(scripting::ManagedClassOf<Vector3>::Get(),
                                                      static_cast<std::intptr_t>(count), nullptr);
        line.GetPositions(array);
        const Vector3* first = scripting::ArrayData<Vector3>(array);
        // Copies the values out, so the vector does not depend on the managed array staying in
        // memory.
        return std::vector<Vector3>(first, first + count);
    }
};

// ---- audio clip: its own field layout ----
class AudioClipType final : public SaveKit2TypeOf<AudioClip*>
{
public:
    AudioClipType() : SaveKit2TypeOf<AudioClip*>(typeid(AudioClip*), "RazezAraruz.AudioClip") {}

    void WriteValue(AudioClip* const& clip, SaveKit2Writer& writer) const override
    {
        // Unlike a game object, a clip has no record for null, so a missing one raises before a
        // byte is written.
        if (clip == nullptr || !Object::IsAlive(clip))
            SaveKit2Raise(SaveKit2ErrorKind::kNullReference, "A missing audio clip cannot be written.");
        SaveKit2BinaryWriter& out = writer.Binary();
        const std::int32_t samples = clip->get_samples();
        const std::int32_t channels = clip->get_channels();
        // The record opens with its number of fields, five: name, samples, channels, frequency and
        // the sample values. ReadValue takes them by position.
        out.WriteByte(kFieldCount);
        out.WriteString(Utf8Of(clip->get_name()));
        out.WriteInt32(samples);
        out.WriteInt32(channels);
        out.WriteInt32(clip->get_frequency());
        std::vector<float> data;
        // The sample count is per channel, so 44100 samples in 2 channels make 88200 values. One
        // operand is widened first because the product can pass 32 bits: 100000000 samples in 32
        // channels are 3200000000 values.
        const std::int64_t count = std::int64_t(samples) * channels;
        if (count > 0)
        {
            scripting::Array* array =
                scripting::ArrayNew(scripting::SingleClass(), static_cast<std::intptr_t>(count), nullptr);
            clip->GetData(array, 0);
            const float* first = scripting::ArrayData<float>(array);
            data.assign(first, first + count);
        }
        writer.WriteCollectionPlain(data, HandlerOf<float>(), nullptr);
    }

    AudioClip* ReadValue(SaveKit2Reader& reader) const override
    {
        SaveKit2BinaryReader& in = reader.Binary();
        const std::uint8_t fields = in.ReadByte();
        std::string name;
        std::int32_t samples = 0, channels = 0, frequency = 0;
        // The loop stops at the smaller of the stored count and five. With five or more fields,
        // positions 0 to 3 fill the locals and position 4 reads the sample values and returns the
        // clip, leaving further fields unread. With four, the loop runs out and the result is
        // null.
        for (std::uint8_t field = 0; field < fields && field < kFieldCount; ++field)
        {
            switch (field)
            {
                case 0:
                    name = in.ReadString();
                    break;
                case 1:
                    samples = in.ReadInt32();
                    break;
                case 2:
                    channels = in.ReadInt32();
                    break;
                case 3:
                    frequency = in.ReadInt32();
                    break;
                default:
                    return ReadClip(reader, name, samples, channels, frequency);
            }
        }
        return nullptr;
    }

private:
    static constexpr std::uint8_t kFieldCount = 5;

    static AudioClip* ReadClip(SaveKit2Reader& reader, const std::string& name, std::int32_t samples,
                               std::int32_t channels, std::int32_t frequency)
    {
        // Multiplied in 64 bits, where the product of two 32-bit numbers cannot overflow. The
        // limits are tested before the sample values are read, so a record with impossible numbers
        // is refused early.
        const std::int64_t count = std::int64_t(samples) * std::int64_t(channels);
        if (samples <= 0 || channels <= 0 || frequency <= 0 || count > kMaxAudioClipSampleValues)
            SaveKit2RaiseFormat("an audio clip of " + std::to_string(samples) + " samples, " +
                                std::to_string(channels) + " channels at " + std::to_string(frequency) + " Hz");
        // The array's count is checked against the bytes left before anything is allocated.
        std::vector<float> data = reader.ReadCollectionPlain<std::vector<float>>(HandlerOf<float>(), nullptr);
        // The copy below puts all of data into an array of count elements, so a longer list would
        // run past its end and a shorter one would leave part of the clip unset.
        if (static_cast<std::int64_t>(data.size()) != count)
            SaveKit2RaiseFormat("an audio clip holding " + std::to_string(data.size()) + " values, not " +
                                std::to_string(count));
        // A managed exception from creating the clip, allocating the array or setting the data
        // becomes a format error, so callers meet the same kind of failure as for a malformed
        // record.
        try
        {
            AudioClip* clip = AudioClip::Create(scripting::StringNew(name.c_str()), samples, channels, frequency, false);
            scripting::Array* array =
                scripting::ArrayNew(scripting::SingleClass(), static_cast<std::intptr_t>(count), nullptr);
            std::copy(data.begin(), data.end(), scripting::ArrayData<float>(array));
            clip->SetData(array, 0);
            return clip;
        }
        catch (const scripting::Ra2DizExceptionWrapper&)
        {
            SaveKit2RaiseFormat("an audio clip the engine refused to make");
        }
    }
};

// ---- game object: its components that have records ----
class GameObjectType final : public SaveKit2TypeOf<GameObject*>
{
public:
    GameObjectType() : SaveKit2TypeOf<GameObject*>(typeid(GameObject*), "RazezAraruz.GameObject") {}

    void WriteValue(GameObject* const& object, SaveKit2Writer& writer) const override
    {
        if (object == nullptr)
        {
            // Null is stored as -1, which keeps it apart from a live object with no storable
            // components, stored as 0.
            writer.Binary().WriteInt32(kNone);
            return;
        }
        if (!Object::IsAlive(object))
            SaveKit2Raise(SaveKit2ErrorKind::kNullReference, "A destroyed game object cannot be written.");
        // Collected before anything is written, because the count comes ahead of the records.
        // Components without a handler are left out silently: an object with five components, two
        // of them with handlers, stores the count 2 and two hash and record pairs.
        std::vector<std::pair<Component*, const SaveKit2ComponentType*>> stored;
        for (Component* component :
             ReferencesOf<Component>(object->GetComponents(Object::TypeOf(Component::ManagedClass()))))
            if (const SaveKit2ComponentType* handler = SaveKit2ComponentRecordOf(component))
                stored.emplace_back(component, handler);
        writer.Binary().WriteInt32(static_cast<std::int32_t>(stored.size()));
        for (const auto& [component, handler] : stored)
        {
            // The hash goes first because the reader needs it to choose the handler for the bytes
            // that follow.
            writer.Binary().WriteInt32(handler->Hash());
            handler->WriteComponent(*component, writer);
        }
    }

    GameObject* ReadValue(SaveKit2Reader& reader) const override
    {
        const std::int32_t count = reader.Binary().ReadInt32();
        if (count == kNone)
            return nullptr;
        // The record holds neither the object's name nor its active state, so a loaded object gets
        // the fixed name for loaded objects.
        GameObject* object = NewGameObject(kSaveKit2LoadedObjectName);
        ReadComponents(reader, *object, count);
        return object;
    }

    void Fill(SaveKit2Reader& reader, std::any& target) const override
    {
        // The target must hold exactly a GameObject*; another type is refused before the reader is
        // touched.
        GameObject* const* object = std::any_cast<GameObject*>(&target);
        if (object == nullptr)
            SaveKit2Raise(SaveKit2ErrorKind::kInvalidCast, std::string("A ") + target.type().name() +
                                                               " cannot be read as a RazezAraruz.GameObject.");
        if (*object == nullptr || !Object::IsAlive(*object))
            SaveKit2Raise(SaveKit2ErrorKind::kNullReference, "A game object to read into is missing.");
        const std::int32_t count = reader.Binary().ReadInt32();
        // A record of null leaves the target object and its components as they are.
        if (count != kNone)
            ReadComponents(reader, **object, count);
    }

private:
    static constexpr std::int32_t kNone = -1;

    // Exactly `count` components: each a hash (4 bytes at least) and a record; the components read
    // before a failure stay as read.
    static void ReadComponents(SaveKit2Reader& reader, GameObject& object, std::int32_t count)
    {
        // A component takes at least the 4 bytes of its hash, so 100 bytes left allow a count of
        // at most 25. The negative test comes first, since the conversion to unsigned would turn
        // -2 into a huge number.
        if (count < 0 || static_cast<std::uint64_t>(count) * 4 > static_cast<std::uint64_t>(reader.Binary().Remaining()))
            SaveKit2RaiseFormat("a game object of " + std::to_string(count) + " components with " +
                                std::to_string(reader.Binary().Remaining()) + " bytes left");
        for (std::int32_t i = 0; i < count; ++i)
        {
            const std::int32_t hash = reader.Binary().ReadInt32();
            // The cast also turns away a hash that belongs to a handler for something other than
            // components.
            auto* record = dynamic_cast<const SaveKit2ComponentType*>(SaveKit2Type::TypeForHash(hash));
            // Records carry no length, so an unknown one cannot be stepped over and the read has
            // to fail here.
            if (record == nullptr)
                SaveKit2RaiseFormat("a component of type hash " + std::to_string(hash) +
                                    ", which no component record has");
            // A component record can itself hold a game object, as the line renderer's probe
            // volume override does, so reads can recurse. Entering and leaving must stay paired
            // around the record.
            reader.EnterNested();
            record->ReadComponent(reader, record->ComponentOn(object));
            reader.LeaveNested();
        }
    }
};
} // namespace

// The checks build on one another: the value must be present, hold a fitting pointer, point to a
// live component, and that component must have the handler's class. What is returned can therefore
// be downcast by WriteComponent and ReadComponent.
Component& SaveKit2ComponentType::ComponentOf(const std::any& value) const
{
    if (!value.has_value())
        SaveKit2Raise(SaveKit2ErrorKind::kNullReference, "A missing " + TypeText() + " cannot be used.");
    Component* component = nullptr;
    if (!Held(value, component))
        SaveKit2Raise(SaveKit2ErrorKind::kInvalidCast, std::string("A ") + value.type().name() + " is not a " + TypeText() + ".");
    if (component == nullptr || !Object::IsAlive(component))
        SaveKit2Raise(SaveKit2ErrorKind::kNullReference, "A missing " + TypeText() + " cannot be used.");
    scripting::ClassRecord* klass = scripting::ObjectGetClass(component);
    // The class must match exactly. This catches a plain Component* of another class, which Held
    // lets through, and also refuses classes derived from the handler's own.
    if (klass != m_Class)
        SaveKit2Raise(SaveKit2ErrorKind::kInvalidCast,
                      "A " + ClassName(klass) + " is not a " + TypeText() + ".");
    return *component;
}

void SaveKit2ComponentType::Write(const std::any& value, SaveKit2Writer& writer) const
{
    // ComponentOf raises before WriteComponent starts, so a refused value leaves nothing
    // half-written.
    WriteComponent(ComponentOf(value), writer);
}

std::any SaveKit2ComponentType::Read(SaveKit2Reader& reader) const
{
    // A component cannot exist without a game object, so a load with no target makes a new one to
    // carry it. The caller gets the component and reaches the new object through it.
    GameObject* object = NewGameObject(kSaveKit2LoadedObjectName);
    Component& component = ComponentOn(*object);
    ReadComponent(reader, component);
    return Boxed(component);
}

void SaveKit2ComponentType::Fill(SaveKit2Reader& reader, std::any& target) const
{
    // The target is checked before the record is read, so a refused target consumes nothing from
    // the reader.
    ReadComponent(reader, ComponentOf(target));
}

// Finds or adds: a component already on the object is reused and overwritten by the load, and one
// is added only when the lookup gives null. The result is never null, because a refused addition
// raises.
Component& SaveKit2ComponentType::ComponentOn(GameObject& object) const
{
    scripting::SystemType* type = Object::TypeOf(m_Class);
    Component* component = object.GetComponent(type);
    if (component == nullptr)
        component = object.AddComponent(type);
    if (component == nullptr)
        SaveKit2RaiseFormat("a " + TypeText() + " that could not be added to its game object");
    return *component;
}

// Searches the registered handlers for one whose class equals the component's own, and the first
// match wins. A class derived from one with a handler gets null, so GameObjectType leaves such a
// component out.
const SaveKit2ComponentType* SaveKit2ComponentRecordOf(scripting::Object* component)
{
    if (component == nullptr)
        return nullptr;
    scripting::ClassRecord* klass = scripting::ObjectGetClass(component);
    for (const SaveKit2Type* handler : SaveKit2Type::All())
        if (auto* record = dynamic_cast<const SaveKit2ComponentType*>(handler))
            if (record->ComponentClass() == klass)
                return record;
    return nullptr;
}

// The reader must stand at the header of a value. Null means a missing object or a type without a
// component record; failures inside the record still raise.
Component* SaveKit2ReadComponent(SaveKit2Reader& reader, GameObject* object)
{
    if (!Object::IsAlive(object))
        return nullptr;
    const DI2Header header = reader.ReadHeader();
    // Looked up before the object is touched, so an unknown type adds no component to it. Here
    // that is logged and gives null, while inside a game object's record it raises.
    auto* record = dynamic_cast<const SaveKit2ComponentType*>(SaveKit2Type::TypeForHash(header.valueType));
    if (record == nullptr)
    {
        SaveKit2LogError("the tag '" + reader.Current().tag + "' holds no component of a type with a record");
        return nullptr;
    }
    Component& component = record->ComponentOn(*object);
    // The record has to be read through inner, the reader that WithPayload supplies according to
    // the header's encryption setting, and not through the outer reader.
    reader.WithPayload(header.settings.encrypt, [&](SaveKit2Reader& inner) { record->ReadComponent(inner, component); });
    return &component;
}

Component* SaveKit2ReadComponent(SaveKit2Reader& reader, const std::string& tag, GameObject* object)
{
    if (!Object::IsAlive(object) || reader.Length() <= 0)
        return nullptr;
    // The search begins from the start of the data, wherever earlier reads left the reader. When
    // the tag is found, the reader stands where the other overload expects the header.
    reader.Reset();
    if (!reader.FindTag(tag))
        return nullptr;
    return SaveKit2ReadComponent(reader, object);
}

// Hands ownership of the handlers to the registry. The constructors of the component handlers ask
// for their managed classes, so this must run once the runtime can provide them, and before values
// of these types are saved or loaded.
void SaveKit2RegisterUserTypes()
{
    SaveKit2Type::Register(std::make_unique<HideFlagsTypeOf<CanvasRenderer>>("RazezAraruz.CanvasRenderer"));
    SaveKit2Type::Register(std::make_unique<LineRendererType>());
    SaveKit2Type::Register(std::make_unique<HideFlagsTypeOf<RectTransform>>("RazezAraruz.RectTransform"));
    SaveKit2Type::Register(std::make_unique<UITextType>());
    SaveKit2Type::Register(std::make_unique<AudioClipType>());
    SaveKit2Type::Register(std::make_unique<GameObjectType>());
}
