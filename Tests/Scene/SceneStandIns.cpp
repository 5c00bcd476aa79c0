#include "Tests/Scene/SceneStandIns.h"

#include "Runtime/Graphics/MeshRendererServices.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/MaterialServices.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/RectTransform.h"

// The list lives for the whole program and nothing here empties it, so events of an earlier test
// remain until a test clears them. It has no lock: recording and reading must not overlap across
// threads.
std::vector<std::string>& SceneStandInEvents()
{
    static std::vector<std::string> events;
    return events;
}

void AudioSource::Reset()
{
    SceneStandInEvents().push_back("AudioSource.Reset");
}

void AudioSource::PostReset()
{
    SceneStandInEvents().push_back("AudioSource.PostReset");
}

void AudioSource::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Component::AwakeFromLoad(mode);
    // The mode is recorded as its number, so a mode whose value is 3 appears as
    // "AudioSource.Awake3".
    SceneStandInEvents().push_back("AudioSource.Awake" + std::to_string(int(mode)));
}

IMPLEMENT_OBJECT_CLASS(AudioSource, 82, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(Camera, 20, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(Light, 108, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(GUILayer, 92, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(MeshFilter, 33, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(Renderer, 25, "", kObjectClassAbstract)
IMPLEMENT_OBJECT_CLASS(MeshRenderer, 23, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(SpriteRenderer, 212, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(Rigidbody, 54, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(Rigidbody2D, 50, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(Collider, 56, "", kObjectClassAbstract)
IMPLEMENT_OBJECT_CLASS(BoxCollider, 65, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(SphereCollider, 135, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(CapsuleCollider, 136, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(MeshCollider, 64, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(Collider2D, 53, "", kObjectClassAbstract)
IMPLEMENT_OBJECT_CLASS(BoxCollider2D, 61, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(MonoScript, 115, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(MonoBehaviour, 114, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(AssetBundle, 142, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(Font, 128, "", kObjectClassNone)

namespace
{
// Entries are matched to the table's fields by position, so their order must follow the struct's
// declaration. The casts are unchecked: callers must pass a MeshFilter.
const MeshFilterServices kStandInMeshFilterServices = {
    MeshFilter::GetClassRuntimeType(),
    [](const Object& meshFilter) { return static_cast<const MeshFilter&>(meshFilter).sharedMesh; },
    [](Object& meshFilter, int32_t mesh) { static_cast<MeshFilter&>(meshFilter).sharedMesh = mesh; },
};

// Serves Renderer and the classes derived from it. The getter does not check its index, which must
// be below the count the second entry returns; the setter accepts an index past the end.
const RendererServices kStandInRendererServices = {
    Renderer::GetClassRuntimeType(),
    [](const Object& renderer) { return static_cast<const Renderer&>(renderer).materials.size(); },
    [](const Object& renderer, size_t index) { return static_cast<const Renderer&>(renderer).materials[index]; },
    [](Object& renderer, int32_t material, size_t index) {
        std::vector<int32_t>& materials = static_cast<Renderer&>(renderer).materials;
        // Grows the list to reach the index and fills the gap with 0: setting material 7 at index
        // 2 of an empty list gives {0, 0, 7}. A list that is already long enough keeps its size.
        if (materials.size() <= index)
            materials.resize(index + 1, 0);
        materials[index] = material;
    },
    [](const Object& renderer, int32_t (&references)[kRendererFurtherReferenceCount]) {
        for (size_t i = 0; i < kRendererFurtherReferenceCount; ++i)
            references[i] = static_cast<const Renderer&>(renderer).furtherReferences[i];
    },
};

const SpriteRendererSpriteServices kStandInSpriteRendererServices = {
    SpriteRenderer::GetClassRuntimeType(),
    [](const Object& renderer) { return static_cast<const SpriteRenderer&>(renderer).sprite; },
};

} // namespace

namespace
{
// This adapter and the two below give real classes, whose registration takes only a module name,
// the signature the registration list needs. The extras are dropped, which loses nothing because
// the list is called with empty ones.
bool RegisterRealRectTransform(const char* moduleName, const ObjectClassRegistrationExtras&)
{
    return UI::RectTransform::RegisterRectTransformClass(moduleName);
}
bool RegisterRealMaterial(const char* moduleName, const ObjectClassRegistrationExtras&)
{
    return Material::RegisterMaterialClass(moduleName);
}
bool RegisterRealComputeShader(const char* moduleName, const ObjectClassRegistrationExtras&)
{
    return ComputeShader::RegisterComputeShaderClass(moduleName);
}
} // namespace

bool RegisterSceneStandInClasses()
{
    // The tables are installed before any registration and whatever its result. They have static
    // storage, so the pointers stay valid for later tests.
    SetMeshFilterServices(&kStandInMeshFilterServices);
    SetRendererServices(&kStandInRendererServices);
    SetSpriteRendererSpriteServices(&kStandInSpriteRendererServices);

    using Registration = bool (*)(const char*, const ObjectClassRegistrationExtras&);
    // Bases stand ahead of the classes derived from them: Renderer before MeshRenderer and
    // SpriteRenderer, Collider before its four shapes, Texture before Texture2D. Keep that order
    // when adding an entry.
    const Registration registrations[] = {
        &AudioSource::RegisterClass,     &Camera::RegisterClass,          &Light::RegisterClass,
        &GUILayer::RegisterClass,        &MeshFilter::RegisterClass,      &Renderer::RegisterClass,
        &MeshRenderer::RegisterClass,    &SpriteRenderer::RegisterClass,  &Rigidbody::RegisterClass,
        &Rigidbody2D::RegisterClass,     &Collider::RegisterClass,        &BoxCollider::RegisterClass,
        &SphereCollider::RegisterClass,  &CapsuleCollider::RegisterClass, &MeshCollider::RegisterClass,
        &Collider2D::RegisterClass,      &BoxCollider2D::RegisterClass,   &Texture::RegisterClass,
        &Texture2D::RegisterClass,       &RegisterRealMaterial,           &Shader::RegisterClass,
        &RegisterRealRectTransform,      &MonoScript::RegisterClass,      &MonoBehaviour::RegisterClass,
        &Mesh::RegisterClass,            &Font::RegisterClass,            &Sprite::RegisterClass,
        &RegisterRealComputeShader,      &AssetBundle::RegisterClass,
    };
    bool registered = true;
    // The call stands left of &&, so the remaining classes are still registered after one fails;
    // the other way round, the first failure would skip them all.
    for (Registration each : registrations)
        registered = each("Core", {}) && registered;
    return registered;
}

IMPLEMENT_OBJECT_CLASS(OcclusionCullingSettings, 29, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(NavMeshSettings, 196, "", kObjectClassNone)

bool RegisterLevelManagerStandInClasses(uint32_t mask)
{
    using Registration = bool (*)(const char*, const ObjectClassRegistrationExtras&);
    // The position in this array is the mask bit: 0 occlusion, 1 render, 2 lightmap, 3 navigation
    // mesh. A mask of 0x5 therefore registers OcclusionCullingSettings and LightmapSettings.
    // Reordering the entries changes what callers' masks select.
    const Registration registrations[] = {&OcclusionCullingSettings::RegisterClass,
                                          [](const char* module, const ObjectClassRegistrationExtras&)
                                          { return RenderSettings::RegisterRenderSettingsClass(module); },
                                          &LightmapSettings::RegisterClass, &NavMeshSettings::RegisterClass};
    bool registered = true;
    // The bound must match the array's length. Mask bits above 3 are ignored, and a mask of 0
    // registers nothing and returns true.
    for (size_t i = 0; i < 4; ++i)
    {
        if ((mask & (1u << i)) != 0)
            registered = registrations[i]("Core", {}) && registered;
    }
    return registered;
}
