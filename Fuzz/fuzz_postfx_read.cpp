// Feeds arbitrary bytes to the streamed read of the post-processing stack's stored assets: an
// effect's settings with a parameter of every kind (bool, integer, float, colour, the three vectors
// and the nine enumerations), the stack's resources asset (texture arrays, the shader, compute
// and lookup groups) and an effect profile (its list of settings references). Every input is read
// into all three. Neither read may crash, hang or allocate
// without bound. After the read the settings are used as a volume uses them: OnEnable lists the
// parameters (none may be null: a field the stream leaves keeps its constructor's object), GetHash,
// SetAllOverridesTo both ways, OnDisable; the profile answers its queries (entries the stream leaves
// null or unresolved are passed over, never dereferenced). Each instance the read leaves is then written, read into
// a fresh instance and written again; both writes must be the same bytes.
//
// Seeds are made by our own writer: with POSTFXREAD_SEED_DIR set, the target writes its seed streams
// into that folder and exits (the checked-in corpus is Fuzz/corpus/fuzz_postfx_read).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "Fuzz/FuzzEntry.h"
#include "Managed/PostProcessing/Core/EffectParameters.h"
#include "Managed/PostProcessing/Core/EffectProfile.h"
#include "Managed/PostProcessing/Core/EffectResources.h"
#include "Managed/PostProcessing/Core/EffectSettings.h"
#include "Managed/PostProcessing/Core/EnumParameters.h"
#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Runtime/Mono/Serialization/SerializationCommands.h"
#include "Runtime/Mono/Serialization/TransferManagedObject.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingDomain.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

// The collector scans thread stacks; AddressSanitizer's fake stacks would hide locals from it.
extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}

namespace postfxread
{
inline constexpr const char* kAssembly = "PostReadFuzz.dll";
inline constexpr const char* kNamespace = "PostReadFuzz";

using namespace Vantorel::Post;

// An effect's settings with one parameter of every kind, as the effects' settings hold them.
struct EveryKindSettings : EffectSettings
{
    SCRIPTING_OBJECT(EveryKindSettings, EffectSettings)
    BoolParam* toggle;
    IntParam* count;
    FloatParam* amount;
    ColorParam* tint;
    Vector2Param* offset;
    Vector3Param* axis;
    Vector4Param* weights;
    OcclusionMethodParam* method;
    OcclusionQualityParam* quality;
    ExposureTypeParam* exposure;
    ColorGradingModeParam* grading;
    MaxBlurSizeParam* blur;
    ReflectionPresetParam* preset;
    ReflectionResolutionParam* resolution;
    TonemapperModeParam* tonemapper;
    VignetteStyleParam* vignette;
};
} // namespace postfxread

SCRIPTING_CLASS(postfxread::EveryKindSettings, postfxread::kNamespace, "EveryKindSettings", postfxread::kAssembly)
{
    using postfxread::EveryKindSettings;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    builder.Field<&EveryKindSettings::toggle>("toggle", scripting::kFieldPublic);
    builder.Field<&EveryKindSettings::count>("count", scripting::kFieldPublic);
    builder.Field<&EveryKindSettings::amount>("amount", scripting::kFieldPublic);
    builder.Field<&EveryKindSettings::tint>("tint", scripting::kFieldPublic);
    builder.Field<&EveryKindSettings::offset>("offset", scripting::kFieldPublic);
    builder.Field<&EveryKindSettings::axis>("axis", scripting::kFieldPublic);
    builder.Field<&EveryKindSettings::weights>("weights", scripting::kFieldPublic);
    builder.Field<&EveryKindSettings::method>("method", scripting::kFieldPublic);
    builder.Field<&EveryKindSettings::quality>("quality", scripting::kFieldPublic);
    builder.Field<&EveryKindSettings::exposure>("exposure", scripting::kFieldPublic);
    builder.Field<&EveryKindSettings::grading>("grading", scripting::kFieldPublic);
    builder.Field<&EveryKindSettings::blur>("blur", scripting::kFieldPublic);
    builder.Field<&EveryKindSettings::preset>("preset", scripting::kFieldPublic);
    builder.Field<&EveryKindSettings::resolution>("resolution", scripting::kFieldPublic);
    builder.Field<&EveryKindSettings::tonemapper>("tonemapper", scripting::kFieldPublic);
    builder.Field<&EveryKindSettings::vignette>("vignette", scripting::kFieldPublic);
}

namespace
{
using namespace postfxread;

// Lists are built once per class and published here, as a script cache would hold them.
std::atomic<ScriptClassCommandCache*> g_SettingsCache{nullptr};
std::atomic<ScriptClassCommandCache*> g_ResourcesCache{nullptr};
std::atomic<ScriptClassCommandCache*> g_ProfileCache{nullptr};

void Run(std::atomic<ScriptClassCommandCache*>& cache, ScriptingClassPtr klass, void* transfer, TransferKindKey key,
         ScriptingObjectPtr instance)
{
    const SerializationCommandList* list = GetCachedCommandListFromSlot(cache, klass, key, nullptr);
    FuzzRequire(list != nullptr);
    CommandExecContext start = MakeStartContext(transfer, instance, klass);
    RunCommandList(*list, start);
}

struct Stored
{
    std::atomic<ScriptClassCommandCache*>& cache;
    ScriptingClassPtr klass;
};

void Write(const Stored& stored, ScriptingObjectPtr instance, dynamic_array<uint8_t>& out)
{
    out.clear();
    MemoryCacheWriter backend(out);
    StreamedBinaryWrite writer(kNoTransferInstructionFlags);
    writer.GetCachedWriter().Init(&backend);
    Run(stored.cache, stored.klass, &writer, kStreamedWriteKey, instance);
    writer.GetCachedWriter().End();
}

// Whether the read ended without the reader failing.
bool Read(const Stored& stored, ScriptingObjectPtr instance, const dynamic_array<uint8_t>& data)
{
    MemoryCacheReader backend(data);
    StreamedBinaryRead reader(kNoTransferInstructionFlags);
    reader.GetCachedReader().InitAt(&backend, 0, data.size());
    Run(stored.cache, stored.klass, &reader, kStreamedReadKey, instance);
    const bool failed = reader.GetCachedReader().IsFailed();
    reader.GetCachedReader().End();
    return !failed;
}

// The settings as the asset's constructor leaves them, without the engine object behind the asset
// (the reads and the parameter operations use none).
EveryKindSettings* NewSettings()
{
    auto* s = static_cast<EveryKindSettings*>(ObjectNewApiStub(EveryKindSettings::ManagedClass()));
    s->active = true;
    s->enabled = BoolParam::New();
    s->enabled->ConstructWith(false, true);
    s->toggle = BoolParam::New();
    s->count = IntParam::New();
    s->amount = FloatParam::New();
    s->tint = ColorParam::New();
    s->offset = Vector2Param::New();
    s->axis = Vector3Param::New();
    s->weights = Vector4Param::New();
    s->method = OcclusionMethodParam::New();
    s->quality = OcclusionQualityParam::New();
    s->exposure = ExposureTypeParam::New();
    s->grading = ColorGradingModeParam::New();
    s->blur = MaxBlurSizeParam::New();
    s->preset = ReflectionPresetParam::New();
    s->resolution = ReflectionResolutionParam::New();
    s->tonemapper = TonemapperModeParam::New();
    s->vignette = VignetteStyleParam::New();
    return s;
}

EffectResources* NewResources()
{
    auto* r = static_cast<EffectResources*>(ObjectNewApiStub(EffectResources::ManagedClass()));
    r->shaders = static_cast<ShaderRefs*>(ObjectNewApiStub(ShaderRefs::ManagedClass()));
    r->computeShaders = static_cast<ComputeShaderRefs*>(ObjectNewApiStub(ComputeShaderRefs::ManagedClass()));
    r->smaaLookups = static_cast<SmaaLookups*>(ObjectNewApiStub(SmaaLookups::ManagedClass()));
    return r;
}

// The profile as its constructor leaves it (an empty list, dirty), without the engine object.
EffectProfile* NewProfile()
{
    auto* p = static_cast<EffectProfile*>(ObjectNewApiStub(EffectProfile::ManagedClass()));
    p->settings = scripting::List<EffectSettings*>::New();
    p->isDirty = true;
    return p;
}

Stored ProfileStore()
{
    return {g_ProfileCache, EffectProfile::ManagedClass()};
}

// A volume's queries on a read profile; none may raise.
void UseProfile(EffectProfile* profile)
{
    try
    {
        FuzzRequire(profile->settings != nullptr);
        (void)profile->HasSettingsOfClass(EveryKindSettings::ManagedClass());
        EveryKindSettings* exact = nullptr;
        (void)profile->TryFindSettings<EveryKindSettings>(&exact);
        EffectSettings* any = profile->FindSettings<EffectSettings>();
        FuzzRequire(exact == nullptr || any != nullptr);
    }
    catch (const scripting::Ra2DizExceptionWrapper&)
    {
        FuzzRequire(false);
    }
}

Stored SettingsStore()
{
    return {g_SettingsCache, EveryKindSettings::ManagedClass()};
}
Stored ResourcesStore()
{
    return {g_ResourcesCache, EffectResources::ManagedClass()};
}

// What a volume does with read settings; a managed exception here is a broken promise.
void UseSettings(EveryKindSettings* settings)
{
    try
    {
        settings->OnEnable();
        FuzzRequire(settings->ParameterCount() == 17);
        for (std::int32_t i = 0; i < settings->ParameterCount(); ++i)
            FuzzRequire(settings->ParameterAt(i) != nullptr);
        (void)settings->GetHash();
        settings->SetAllOverridesTo(true, false);
        FuzzRequire(settings->toggle->overridden && settings->enabled->overridden);
        settings->SetAllOverridesTo(false, true);
        FuzzRequire(!settings->toggle->overridden && settings->enabled->overridden);
        (void)settings->GetHash();
        settings->OnDisable();
    }
    catch (const scripting::Ra2DizExceptionWrapper&)
    {
        FuzzRequire(false);
    }
}

// The checked half: what the read left must survive write, read and write unchanged.
template <class New>
void RoundTrip(const Stored& stored, ScriptingObjectPtr first, New make)
{
    dynamic_array<uint8_t> written(kMemTempAlloc);
    Write(stored, first, written);
    ScriptingObjectPtr second = make();
    FuzzRequire(Read(stored, second, written));
    dynamic_array<uint8_t> rewritten(kMemTempAlloc);
    Write(stored, second, rewritten);
    FuzzRequire(rewritten.size() == written.size() &&
                (written.size() == 0 || std::memcmp(rewritten.data(), written.data(), written.size()) == 0));
}

void SetUpRuntime()
{
    scripting::RuntimeInitialize(scripting::RuntimeOptions{});
    InitializeRuntimeStatics();
    RebuildScriptingClasses();
    AddSerializableImageForTests(scripting::ImageFind(RazezAraruz::kCoreModuleFileName));
    AddSerializableImageForTests(scripting::ImageFind(kPostProcessingFileName));
    AddSerializableImageForTests(scripting::ImageFind(kAssembly));
    CreateConverterTables();
}

bool SaveSeed(const char* folder, int index, const dynamic_array<uint8_t>& bytes)
{
    const std::string path = std::string(folder) + "/seed" + std::to_string(index);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

// The writer's seeds: default settings, settings with every parameter set and overridden, the
// resources asset with texture arrays, and two profiles.
void WriteSeeds(const char* folder)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    Write(SettingsStore(), NewSettings(), bytes);
    FuzzRequire(SaveSeed(folder, 0, bytes));

    EveryKindSettings* filled = NewSettings();
    filled->active = false;
    filled->enabled->value = true;
    filled->toggle->Override(true);
    filled->count->Override(-12);
    filled->amount->Override(0.75f);
    filled->tint->Override(RazezAraruz::Color{0.25f, 0.5f, 1.0f, 0.5f});
    filled->offset->Override(RazezAraruz::Vector2{1, -2});
    filled->axis->Override(RazezAraruz::Vector3{0, 1, 0});
    filled->weights->Override(RazezAraruz::Vector4{1, 2, 3, 4});
    filled->method->Override(OcclusionMethod::Msvo);
    filled->quality->Override(OcclusionQuality::Ultra);
    filled->exposure->Override(ExposureType::Fixed);
    filled->grading->Override(ColorGradingMode::External);
    filled->blur->Override(MaxBlurSize::Widest);
    filled->preset->Override(ReflectionPreset::Custom);
    filled->resolution->Override(ReflectionResolution::Supersample);
    filled->tonemapper->Override(TonemapperMode::Parametric);
    filled->vignette->Override(VignetteStyle::Masked);
    Write(SettingsStore(), filled, bytes);
    FuzzRequire(SaveSeed(folder, 1, bytes));

    EffectResources* resources = NewResources();
    scripting::Exception* exception = nullptr;
    resources->noiseTextures = scripting::ArrayNew(RazezAraruz::Texture2D::ManagedClass(), 4, &exception);
    resources->noiseTexturesLarge = scripting::ArrayNew(RazezAraruz::Texture2D::ManagedClass(), 2, &exception);
    FuzzRequire(exception == nullptr);
    Write(ResourcesStore(), resources, bytes);
    FuzzRequire(SaveSeed(folder, 2, bytes));

    // A profile with an empty list, and one whose list holds two empty references.
    Write(ProfileStore(), NewProfile(), bytes);
    FuzzRequire(SaveSeed(folder, 3, bytes));
    EffectProfile* holding = NewProfile();
    holding->settings->Add(nullptr);
    holding->settings->Add(nullptr);
    Write(ProfileStore(), holding, bytes);
    FuzzRequire(SaveSeed(folder, 4, bytes));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetUpRuntime();
    FuzzWriteSeedsIfAsked("POSTFXREAD_SEED_DIR", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static size_t runs = 0;
    dynamic_array<uint8_t> input(kMemTempAlloc);
    input.assign(data, data + size);

    EveryKindSettings* settings = NewSettings();
    Read(SettingsStore(), settings, input);
    UseSettings(settings);
    RoundTrip(SettingsStore(), settings, [] { return static_cast<ScriptingObjectPtr>(NewSettings()); });

    EffectResources* resources = NewResources();
    Read(ResourcesStore(), resources, input);
    RoundTrip(ResourcesStore(), resources, [] { return static_cast<ScriptingObjectPtr>(NewResources()); });

    EffectProfile* profile = NewProfile();
    Read(ProfileStore(), profile, input);
    UseProfile(profile);
    RoundTrip(ProfileStore(), profile, [] { return static_cast<ScriptingObjectPtr>(NewProfile()); });

    if (++runs % 256 == 0)
        ScriptingCollectGarbage();
    return 0;
}
