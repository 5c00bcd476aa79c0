// Feeds arbitrary bytes to the binary save kit's user types, each read from the start of the input:
// a game object (made anew, and read into a fixed one), an audio clip, a rect transform, a canvas
// renderer and a UI text (made anew, and read into a fixed one). None may
// crash, hang or allocate past what the input could describe; every failure is the kit's own error
// or the engine's refusal of a value. Objects a read made are destroyed after each input.
//
// Seeds are made by our own writer: with USER_TYPES_SEED_DIR set, the target writes its seed files
// into that folder and exits (the checked-in corpus is Fuzz/corpus/fuzz_binary_user_types).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/LevelFuzzEngine.h"
#include "Game/Save/Binary/EngineHandlers/SaveKit2EngineTypes.h"
#include "Game/Save/Binary/SaveKit2Reader.h"
#include "Game/Save/Binary/SaveKit2Writer.h"
#include "Managed/RazezAraruz.AudioModule/AudioModule.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "Managed/RazezAraruz.UI/Core/UIText.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Transform/RectTransform.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"

using RazezAraruz::AudioClip;
using RazezAraruz::CanvasRenderer;
using RazezAraruz::RectTransform;
using RazezAraruz::UI::UIText;
using ManagedGameObject = RazezAraruz::GameObject;
using ManagedObject = RazezAraruz::Object;

namespace
{
constexpr const char* kProgram = "fuzz_binary_user_types";
// These three objects are made once in LLVMFuzzerInitialize and stay for the whole run. g_Target
// and g_Label are also what the Fill reads write into, and all three are sources for the seeds.
ManagedGameObject* g_Target = nullptr;
RectTransform* g_Panel = nullptr;
UIText* g_Label = nullptr;
// Instance ids of the game objects and audio clips alive when start-up ends. The cleanup in
// ReadEveryWay destroys whatever is not in this set, so a new fixed object must be created before
// the set is filled.
std::set<std::int32_t> g_Fixed;

// Lists ids rather than pointers, because destroying one object can take others in the list with
// it; the caller looks each id up again. Components are not searched for, since they go with their
// game object. A user type that makes another kind of standalone object would need its class added
// to this loop.
std::vector<std::int32_t> LiveObjects()
{
    std::vector<std::int32_t> ids;
    for (scripting::ClassRecord* klass : {ManagedGameObject::ManagedClass(), AudioClip::ManagedClass()})
    {
        scripting::Array* objects = RazezAraruz::Resources::FindObjectsOfTypeAll(ManagedObject::TypeOf(klass));
        for (std::size_t i = 0; i < scripting::ArrayLength(objects); ++i)
            ids.push_back(static_cast<ManagedObject*>(scripting::ArrayGetReference(objects, i))->GetInstanceID());
    }
    return ids;
}

SaveKit2Settings Memory()
{
    return SaveKit2Settings(SaveKit2Location::kMemory);
}

// Swallows the two failures a read may end in, the kit's exception and a managed one. Anything
// else leaves the target uncaught and is reported as a crash.
template <typename Body>
void Try(Body&& body)
{
    try
    {
        body();
    }
    catch (const SaveKit2Exception&)
    {
    }
    catch (const scripting::Ra2DizExceptionWrapper&)
    {
    }
}

// Gives the same bytes to seven reads. Each has its own reader, so it starts at the first byte,
// and its own Try, so a failure in one does not skip the next.
void ReadEveryWay(const std::vector<std::uint8_t>& bytes)
{
    Try([&] { SaveKit2Reader(bytes, Memory()).ReadValue<ManagedGameObject*>(); });
    Try([&] { SaveKit2Reader(bytes, Memory()).ReadValue<AudioClip*>(); });
    // Calls the type's handler directly instead of going through ReadValue. Dereferencing the
    // temporary unique_ptr gives an lvalue reader, which lives until the full expression ends and
    // so outlasts the Read call.
    Try([&] { SaveKit2Type::TypeFor<RectTransform*>()->Read(*std::make_unique<SaveKit2Reader>(bytes, Memory())); });
    Try([&] { SaveKit2Reader(bytes, Memory()).ReadValue<CanvasRenderer*>(); });
    Try([&] { SaveKit2Reader(bytes, Memory()).ReadValue<UIText*>(); });
    Try(
        [&]
        {
            SaveKit2Reader reader(bytes, Memory());
            // The any holds a copy of the pointer with the static type UIText*, so Fill works on
            // the fixed label itself, while replacing the value in the any would leave g_Label
            // unchanged.
            std::any target(g_Label);
            SaveKit2Type::TypeFor<UIText*>()->Fill(reader, target);
        });
    Try(
        [&]
        {
            SaveKit2Reader reader(bytes, Memory());
            std::any target(g_Target);
            SaveKit2Type::TypeFor<ManagedGameObject*>()->Fill(reader, target);
        });
    // Runs after failed reads too, since Try has swallowed their exceptions. An id can be gone by
    // its turn: destroying a parent game object destroys its children, so the lookup then gives
    // null and the id is skipped.
    for (std::int32_t id : LiveObjects())
        if (g_Fixed.count(id) == 0)
            if (ManagedObject* made = ManagedObject::FindObjectFromInstanceID(id))
                ManagedObject::DestroyImmediate(made);
}

// Uses a new writer for each seed, so a file holds only what its body wrote.
void WriteSeed(const char* folder, const char* name, const std::function<void(SaveKit2Writer&)>& body)
{
    SaveKit2Writer writer(Memory());
    body(writer);
    const std::vector<std::uint8_t> bytes = writer.Bytes();
    const std::string path = std::string(folder) + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
        levelfuzz::Fail(kProgram, "a seed could not be written");
    std::fclose(file);
}

void WriteSeeds(const char* folder)
{
    WriteSeed(folder, "panel", [](SaveKit2Writer& w) { w.WriteValue(g_Panel->get_gameObject()); });
    WriteSeed(folder, "plain", [](SaveKit2Writer& w) { w.WriteValue(g_Target); });
    // The cast gives the null a static type, so the writer is called for a game object reference
    // that is absent.
    WriteSeed(folder, "none", [](SaveKit2Writer& w) { w.WriteValue(static_cast<ManagedGameObject*>(nullptr)); });
    WriteSeed(folder, "rect", [](SaveKit2Writer& w) { w.WriteValue(g_Panel); });
    WriteSeed(folder, "text", [](SaveKit2Writer& w) { w.WriteValue(g_Label); });
    WriteSeed(folder, "label", [](SaveKit2Writer& w) { w.WriteValue(g_Label->get_gameObject()); });
    WriteSeed(folder, "clip",
              [](SaveKit2Writer& w)
              {
                  // Four sample frames of two channels make the eight floats allocated below.
                  AudioClip* clip = AudioClip::Create(scripting::StringNew("beep"), 4, 2, 8000, false);
                  scripting::Array* samples = scripting::ArrayNew(scripting::SingleClass(), 8, nullptr);
                  // Fills the samples with a ramp from -0.5 (i = 0) to 0.375 (i = 7), all distinct
                  // and inside the -1 to 1 audio range.
                  for (std::size_t i = 0; i < 8; ++i)
                      scripting::ArrayData<float>(samples)[i] = static_cast<float>(i) / 8.0f - 0.5f;
                  clip->SetData(samples, 0);
                  w.WriteValue(clip);
                  // The clip exists only for this seed and must outlive WriteValue, which takes
                  // its data from it.
                  ManagedObject::DestroyImmediate(clip);
              });
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    levelfuzz::StartGameEngine(kProgram, {RazezAraruz::kUIModuleFileName, RazezAraruz::kUIFileName});
    // Needed before the first TypeFor lookup or write, and so before the seeds below.
    SaveKit2TypeRegistry::Init();
    g_Target = static_cast<ManagedGameObject*>(ManagedObjectForNative(levelfuzz::NewGameObject("target", true)));
    ::GameObject* panel = levelfuzz::NewGameObject("panel", true);
    core::string error(kMemString);
    ::Component* rect = AddComponent(*panel, UI::RectTransform::GetClassRuntimeType(), nullptr, &error);
    // Stops here if the component was not added, before its managed wrapper is asked for.
    if (g_Target == nullptr || rect == nullptr)
        levelfuzz::Fail(kProgram, "no scene");
    g_Panel = static_cast<RectTransform*>(ManagedObjectForNative(rect));
    // A label: a canvas renderer and a text with settings away from their defaults.
    auto* label =
        static_cast<ManagedGameObject*>(ManagedObjectForNative(levelfuzz::NewGameObject("label", true)));
    if (label == nullptr ||
        label->AddComponent(ManagedObject::TypeOf(CanvasRenderer::ManagedClass())) == nullptr)
        levelfuzz::Fail(kProgram, "no label");
    g_Label = static_cast<UIText*>(label->AddComponent(ManagedObject::TypeOf(UIText::ManagedClass())));
    if (g_Label == nullptr)
        levelfuzz::Fail(kProgram, "no UI text");
    g_Label->set_alignment(RazezAraruz::TextAnchor::LowerCenter);
    g_Label->set_fontStyle(RazezAraruz::FontStyle::Bold);
    // Comes after the last fixed object is made; a later one would be missing from g_Fixed and be
    // destroyed after the first input.
    for (std::int32_t id : LiveObjects())
        g_Fixed.insert(id);
    // Comes last because the seed bodies dereference g_Panel, g_Target and g_Label, and the text
    // seeds should carry the alignment and style set above.
    FuzzWriteSeedsIfAsked("USER_TYPES_SEED_DIR", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An empty input becomes an empty vector, and all the reads still run on it.
    ReadEveryWay(std::vector<std::uint8_t>(data, data + size));
    return 0;
}
