/*
 * Lets animation curves drive a renderer's material slots, material property overrides,
 * receive-shadows flag and sorting order. For the two material bindings, ResolveAttribute parses a
 * property path into a 32-bit attribute, BindAttribute turns that into a BoundCurve with the
 * target renderer and a binding index, and the get and set calls work from the BoundCurve alone.
 * The statics below hold the three binding objects, the renderer type and the animation module
 * last registered with. Creation has to come before registration, and destruction resets the
 * statics so that creation can run again.
 */
#include "Runtime/Graphics/Renderers/RendererAnimationBindings.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Animation/GenericPropertyBinding.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/Renderers/Renderer.h"
#include "Runtime/Interfaces/AnimationSlotInstalls.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Shaders/Material.h"

namespace
{
constexpr char kMaterialsPathPrefix[] = "m_Materials.Array.data[";
// sizeof counts the closing zero of the array, hence the minus one; strncmp with the bare length
// then matches a prefix, not a whole string. For "material." below, sizeof is 10 and the length 9.
constexpr size_t kMaterialsPathPrefixLength = sizeof(kMaterialsPathPrefix) - 1;
constexpr char kMaterialPropertyPrefix[] = "material.";
constexpr size_t kMaterialPropertyPrefixLength = sizeof(kMaterialPropertyPrefix) - 1;

// The three objects are made and freed together, so a null s_ReferenceBinding stands for none of
// them existing.
RendererAnimationBinding* s_ReferenceBinding = nullptr;
RendererMaterialAnimationBinding* s_MaterialBinding = nullptr;
GenericPropertyBinding* s_GenericBinding = nullptr;
const RuntimeTypeRecord* s_RendererType = nullptr;
// The module the three are registered with (null: not registered yet), and its install: a module
// made again at a freed one's address is another install, with an emptied registry.
IAnimation* s_RegisteredWith = nullptr;
// Compared together with the pointer, since an equal address alone does not prove that the module
// still has the bindings.
uint32_t s_RegisteredInstall = 0;

// Checks the type before the cast, so a bound target that is null or no renderer comes out as null
// and the callers turn into no-ops.
Renderer* AsRenderer(Object* object)
{
    return object != nullptr && object->Is<Renderer>() ? static_cast<Renderer*>(object) : nullptr;
}

// The mask drops the colour and scalar bits above the component: 0x50000000 shifted right by 28 is
// 5, and 5 & 3 is 1, the g or y component.
int32_t ComponentOf(uint32_t bound)
{
    return int32_t((bound >> kMaterialBindingComponentShift) & 3u);
}

bool IsScalar(uint32_t bound)
{
    return (bound & kMaterialBindingScalarBit) != 0;
}

// Gives a property ID only for a value that went through BindAttribute; in a value fresh from the
// parser the same bits are the name's hash.
int32_t PropertyIDOf(uint32_t bound)
{
    return int32_t(bound & kMaterialBindingIDMask);
}

// The component comes from two bits, so it lies in 0 to 3 and the default case is exactly 3.
float ColorComponent(const ColorRGBAf& colour, int32_t component)
{
    switch (component)
    {
        case 0:
            return colour.r;
        case 1:
            return colour.g;
        case 2:
            return colour.b;
        default:
            return colour.a;
    }
}

// The first material of the renderer that has the property; null for none.
// Writing the third component of an animated "_EmissionColor" of a renderer with a realtime lightmap
// hands the colour to the realtime GI runtime, when one is installed (once per animated colour).
void NotifyEmissionChanged(Renderer& renderer, const ShaderPropertySheet& sheet, uint32_t bound)
{
    // Component 2 is set by both the b and the z letter, so either spelling triggers the
    // hand-over. Scalars must be ruled out first because their component bits are 0 and mean
    // nothing.
    constexpr int32_t kBlueComponent = 2;
    constexpr uint32_t kFirstReservedLightmapIndex = 0xFFFE;
    if (IsScalar(bound) || ComponentOf(bound) != kBlueComponent ||
        renderer.m_RendererData.lightmapIndexDynamic >= kFirstReservedLightmapIndex)
        return;
    IEnlighten* gi = GetIEnlighten();
    if (gi == nullptr)
        return;
    // Looked up here, not kept: the name registry may be made anew between runs.
    const int32_t id = PropertyIDOf(bound);
    if (id != FastPropertyNameFromString("_EmissionColor"))
        return;
    const int index = sheet.Find(id, ShaderPropertyKind::Vector);
    if (index < 0)
        return;
    // The whole vector is read back from the overrides, so the colour sent holds the red and green
    // stored up to now. A component written after blue reaches the runtime with the next blue
    // write.
    float colour[4];
    sheet.GetVector(index, colour);
    gi->SetRendererEmissionColor(renderer, colour);
}

// Goes through the slots in order, so the lowest slot with the property decides the value. Empty
// slots are skipped.
Material* FirstMaterialWith(const Renderer& renderer, int32_t propertyID)
{
    for (const PPtr<Material>& reference : renderer.GetMaterials())
    {
        Material* material = reference;
        if (material != nullptr && MaterialHasProperty(*material, propertyID))
            return material;
    }
    return nullptr;
}

float GetReceiveShadows(Component& component)
{
    return static_cast<Renderer&>(component).GetReceiveShadows() ? 1.0f : 0.0f;
}

void SetReceiveShadows(Component& component, float value)
{
    // Values within 0.001 of zero count as off: 0.0005 gives false, while 0.5 and -1 give true.
    // NaN fails both comparisons and gives false too.
    static_cast<Renderer&>(component).SetReceiveShadows(value > 0.001f || value < -0.001f);
}

float GetSortingOrder(Component& component)
{
    return float(static_cast<Renderer&>(component).GetSortingOrder());
}

void SetSortingOrder(Component& component, float value)
{
    // Re-sorts only when the order changes.
    static_cast<Renderer&>(component).SetSortingOrder(RendererSortingOrderFromAnimatedFloat(value));
}

// Cheap when nothing changed, so it can be called repeatedly: the same module with the same
// install count returns before any registration. A missing module clears s_RegisteredWith, which
// makes the next one count as new whatever its address.
void RegisterWithAnimation()
{
    IAnimation* animation = GetIAnimation();
    if (animation == nullptr)
        s_RegisteredWith = nullptr; // a module installed again registers them again
    const uint32_t install = GetIAnimationInstallCount();
    if (animation == nullptr || (animation == s_RegisteredWith && install == s_RegisteredInstall) ||
        s_RendererType == nullptr)
        return;
    animation->RegisterBindingInterface(s_RendererType, kRendererMaterialReferenceBindingKind,
                                        s_ReferenceBinding);
    animation->RegisterBindingInterface(s_RendererType, kRendererMaterialPropertyBindingKind,
                                        s_MaterialBinding);
    animation->RegisterBindingInterface(s_RendererType, kRendererGenericBindingKind, s_GenericBinding);
    // Stored after the three registrations, as the record that lets later calls return early.
    s_RegisteredWith = animation;
    s_RegisteredInstall = install;
}
} // namespace

// Leaves index untouched when it returns false. "m_Materials.Array.data[12]" gives 12, and a float
// curve on the same path is turned down.
bool ParseRendererMaterialReferencePath(const char* path, bool objectReference, int32_t& index)
{
    if (!objectReference || path == nullptr ||
        std::strncmp(path, kMaterialsPathPrefix, kMaterialsPathPrefixLength) != 0)
        return false;
    // Digits, then the closing bracket: anything else (a sign, no digits, a value past int32) fails.
    const char* cursor = path + kMaterialsPathPrefixLength;
    // 64 bits leave room for one more digit before the range test: the largest value kept is
    // 2147483647, and ten times that plus 9 still fits. Testing inside the loop stops a long run
    // of digits from overflowing.
    int64_t value = 0;
    const char* digits = cursor;
    while (*cursor >= '0' && *cursor <= '9')
    {
        value = value * 10 + (*cursor - '0');
        if (value > INT32_MAX)
            return false;
        ++cursor;
    }
    // An unmoved cursor means there was no digit, which would otherwise read "data[]" as slot 0.
    if (cursor == digits || *cursor != ']')
        return false;
    index = int32_t(value);
    return true;
}

// Without a dot the rest of the path is a scalar's name; with one, a single component letter has
// to follow. "material._Color.g" gives the hash of "_Color" with component 1 and the colour bit,
// so its upper bits are 0x50000000. The y spelling gives 0x10000000, without the colour bit. bound
// is left alone on failure.
bool ParseRendererMaterialPropertyPath(const char* path, bool objectReference, uint32_t& bound)
{
    if (objectReference || path == nullptr ||
        std::strncmp(path, kMaterialPropertyPrefix, kMaterialPropertyPrefixLength) != 0)
        return false;
    const char* name = path + kMaterialPropertyPrefixLength;
    const char* dot = std::strchr(name, '.');
    if (dot == nullptr)
    {
        if (*name == '\0')
            return false;
        // The result is not used; the call matters because it registers the name. BindAttribute
        // has just the hash to go by and finds the ID by looking among registered names.
        FastPropertyNameFromString(name);
        bound = (FastPropertyNameHash(name) & kMaterialBindingIDMask) | kMaterialBindingScalarBit;
        return true;
    }
    // Refuses an empty name, a dot with nothing after it and a suffix longer than one letter. The
    // test of dot[1] has to precede that of dot[2], which lies past the terminator when the dot
    // ends the string.
    if (dot == name || dot[1] == '\0' || dot[2] != '\0')
        return false;
    uint32_t component = 0;
    uint32_t colour = 0;
    // The colour letters set the colour bit and fall through to the vector letter of the same
    // component. SetValue later turns that bit into the gamma colour flag.
    switch (dot[1])
    {
        case 'r':
            colour = kMaterialBindingColorBit;
            [[fallthrough]];
        case 'x':
            component = 0;
            break;
        case 'g':
            colour = kMaterialBindingColorBit;
            [[fallthrough]];
        case 'y':
            component = 1;
            break;
        case 'b':
            colour = kMaterialBindingColorBit;
            [[fallthrough]];
        case 'z':
            component = 2;
            break;
        case 'a':
            colour = kMaterialBindingColorBit;
            [[fallthrough]];
        case 'w':
            component = 3;
            break;
        default:
            return false;
    }
    // The hash must cover the name without its component suffix, so that r, g, b and a curves
    // share one property. The copy supplies the terminating zero that the path lacks at the dot.
    const core::string propertyName(name, size_t(dot - name));
    FastPropertyNameFromString(propertyName.c_str());
    bound = (FastPropertyNameHash(propertyName.c_str()) & kMaterialBindingIDMask) |
            (component << kMaterialBindingComponentShift) | colour;
    return true;
}

int16_t RendererSortingOrderFromAnimatedFloat(float value)
{
    // Has to come first: NaN passes through the clamp unchanged, and converting it to an integer
    // is undefined.
    if (std::isnan(value))
        return 0;
    // In double: in float, -2.0 - 0.99999994 rounds to -3.0, which would turn -2.5 into -3.
    constexpr double kLimit = 2147483648.0;
    double t = double(value);
    t = t < -kLimit ? -kLimit : (t > kLimit ? kLimit : t);
    // Adding a half and truncating rounds positive values; truncation goes toward zero, so a
    // negative sum first moves down by almost one. 2.5 becomes 3.0 and gives 3. -2.5 becomes -2.0,
    // then about -2.99999994, and gives -2. -2.6 becomes -2.1, then about -3.1, and gives -3.
    t += 0.5;
    if (t < 0.0)
        t -= double(0.99999994f);
    // Goes through unsigned types to keep the low 16 bits instead of saturating: 40000 comes out
    // as -25536.
    return int16_t(uint16_t(uint64_t(int64_t(t))));
}

// ---- material references

float RendererAnimationBinding::GetValue(const BoundCurve&) const
{
    // Slots hold object references, so the float calls do nothing here and the value travels as an
    // instance ID through GetObjectValue and SetObjectValue.
    return 0.0f;
}

void RendererAnimationBinding::SetValue(const BoundCurve&, float) const {}

void RendererAnimationBinding::SetObjectValue(const BoundCurve& bound, int32_t instanceID) const
{
    Renderer* renderer = AsRenderer(bound.targetObject);
    // The range is tested at each write and not when binding, because the renderer's material
    // count can change while the curve stays bound.
    if (renderer != nullptr && bound.bindingIndex >= 0 && bound.bindingIndex < renderer->GetMaterialCount())
        renderer->SetMaterialAt(PPtr<Material>::FromInstanceID(instanceID), bound.bindingIndex);
}

int32_t RendererAnimationBinding::GetObjectValue(const BoundCurve& bound) const
{
    const Renderer* renderer = AsRenderer(bound.targetObject);
    if (renderer == nullptr || bound.bindingIndex < 0 || bound.bindingIndex >= renderer->GetMaterialCount())
        return 0;
    return renderer->GetMaterial(bound.bindingIndex).GetInstanceID();
}

bool RendererAnimationBinding::ResolveAttribute(const char* propertyName, bool objectReference,
                                                GenericBinding& out) const
{
    // The path's own slot number becomes the attribute. The parser caps it at INT32_MAX, so a
    // resolved attribute passes the range test in BindAttribute.
    int32_t index = -1;
    if (!ParseRendererMaterialReferencePath(propertyName, objectReference, index))
        return false;
    out.attribute = uint32_t(index);
    return true;
}

const AnimationValueType*
RendererAnimationBinding::BindAttribute(Object& target, const GenericBinding& binding, BoundCurve& out) const
{
    Renderer* renderer = AsRenderer(&target);
    // The attribute is unsigned and the binding index signed: a value above INT32_MAX would turn
    // negative in the cast. out stays unwritten when binding fails.
    if (renderer == nullptr || binding.attribute > uint32_t(INT32_MAX))
        return nullptr;
    out.bindingIndex = int32_t(binding.attribute);
    out.targetObject = renderer;
    return &kAnimationIntType;
}

core::string RendererAnimationBinding::SerializedPropertyPathToCurveAttribute(Object&, const char* path) const
{
    int32_t index = -1;
    // A path carries no curve kind, so true is passed to get past the parser's object-reference
    // test. The curve attribute has the same text as the path, which is why the input is returned
    // as it is.
    if (!ParseRendererMaterialReferencePath(path, true, index))
        return core::string(kMemString);
    return core::string(path);
}

core::string
RendererAnimationBinding::CurveAttributeToSerializedPropertyPath(Object&, const GenericBinding& binding) const
{
    if (binding.attribute > uint32_t(INT32_MAX))
        return core::string(kMemString);
    // The 16 extra characters cover the at most ten digits of the number, the bracket and the
    // closing zero. Attribute 2 gives "m_Materials.Array.data[2]", which the parser reads back as
    // 2.
    char text[kMaterialsPathPrefixLength + 16];
    std::snprintf(text, sizeof(text), "%s%u]", kMaterialsPathPrefix, binding.attribute);
    return core::string(text);
}

const RuntimeTypeRecord* RendererAnimationBinding::GetReferencedType() const
{
    return Material::GetClassRuntimeType();
}

// ---- material properties

float RendererMaterialAnimationBinding::GetValue(const BoundCurve& bound) const
{
    const Renderer* renderer = AsRenderer(bound.targetObject);
    if (renderer == nullptr)
        return 0.0f;
    // A bound scalar has bit 31 set and is negative as a signed index, so a negative index is
    // valid here. Going back to unsigned keeps the bit tests plain.
    const uint32_t value = uint32_t(bound.bindingIndex);
    const int32_t id = PropertyIDOf(value);
    const int32_t component = ComponentOf(value);
    // Overrides come before materials, so a curve reads back what SetValue stored. An override
    // found under the other kind, say a vector for a scalar curve, does not count and the
    // materials are asked.
    if (const ShaderPropertySheet* sheet = renderer->GetCustomProperties())
    {
        if (IsScalar(value))
        {
            const int index = sheet->Find(id, ShaderPropertyKind::Float);
            if (index >= 0)
                return sheet->GetFloat(index);
        }
        else
        {
            const int index = sheet->Find(id, ShaderPropertyKind::Vector);
            if (index >= 0)
            {
                float vector[4];
                sheet->GetVector(index, vector);
                return vector[component];
            }
        }
    }
    Material* material = FirstMaterialWith(*renderer, id);
    if (material == nullptr)
        return 0.0f;
    return IsScalar(value) ? MaterialGetFloat(*material, id)
                           : ColorComponent(MaterialGetColor(*material, id), component);
}

void RendererMaterialAnimationBinding::SetValue(const BoundCurve& bound, float value) const
{
    Renderer* renderer = AsRenderer(bound.targetObject);
    if (renderer == nullptr)
        return;
    // Asks for the writable sheet, as the value goes into this renderer's overrides and not into a
    // material that other renderers may share.
    ShaderPropertySheet* sheet = renderer->GetCustomPropertiesForWriting();
    if (sheet == nullptr)
        return;
    const uint32_t boundValue = uint32_t(bound.bindingIndex);
    const int32_t id = PropertyIDOf(boundValue);
    if (IsScalar(boundValue))
        sheet->SetFloat(id, value);
    else
    {
        // A vector the overrides do not hold yet starts from the material's, so animating one
        // component keeps the others.
        float start[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        if (Material* material = FirstMaterialWith(*renderer, id))
        {
            const ColorRGBAf colour = MaterialGetColor(*material, id);
            start[0] = colour.r;
            start[1] = colour.g;
            start[2] = colour.b;
            start[3] = colour.a;
        }
        // Chosen by the letter used in the path: ".r" marks the vector as a gamma colour, ".x"
        // stores the same component without the flag.
        const uint32_t flags = (boundValue & kMaterialBindingColorBit) != 0 ? kShaderPropertyGammaColor : 0u;
        sheet->SetVectorComponent(id, ComponentOf(boundValue), value, start, flags);
    }
    // Runs after the write so that the hash takes in the new value.
    sheet->UpdateHash();
    NotifyEmissionChanged(*renderer, *sheet, boundValue);
}

// Material properties are numbers, so the object-reference calls have nothing to store or report.
void RendererMaterialAnimationBinding::SetObjectValue(const BoundCurve&, int32_t) const {}

int32_t RendererMaterialAnimationBinding::GetObjectValue(const BoundCurve&) const
{
    return 0;
}

bool RendererMaterialAnimationBinding::ResolveAttribute(const char* propertyName, bool objectReference,
                                                        GenericBinding& out) const
{
    uint32_t bound = 0;
    if (!ParseRendererMaterialPropertyPath(propertyName, objectReference, bound))
        return false;
    out.attribute = bound;
    return true;
}

const AnimationValueType* RendererMaterialAnimationBinding::BindAttribute(Object& target,
                                                                          const GenericBinding& binding,
                                                                          BoundCurve& out) const
{
    Renderer* renderer = AsRenderer(&target);
    if (renderer == nullptr)
        return nullptr;
    FastPropertyName name;
    // Swaps the hash for the property ID, which spares GetValue and SetValue a name lookup per
    // evaluation. It succeeds only for a name already registered, which parsing its path does.
    FastPropertyNameFindByHash(&name, binding.attribute & kMaterialBindingIDMask);
    // Only IDs that fit beside the kind bits (built-in device parameters do not).
    if (!name.IsValid() || (uint32_t(name.index) & ~kMaterialBindingIDMask) != 0)
        return nullptr;
    // The kind bits are kept and the low 28 replaced. With attribute 0x5ABCDEF1 and an ID of 7,
    // the bound index is 0x50000007.
    out.bindingIndex = int32_t((binding.attribute & ~kMaterialBindingIDMask) | uint32_t(name.index));
    out.targetObject = renderer;
    return &kAnimationFloatType;
}

core::string RendererMaterialAnimationBinding::SerializedPropertyPathToCurveAttribute(Object&,
                                                                                      const char*) const
{
    // Neither conversion looks at its arguments; curves on material properties are reached by name
    // through ResolveAttribute.
    return core::string(kMemString);
}

core::string
RendererMaterialAnimationBinding::CurveAttributeToSerializedPropertyPath(Object&, const GenericBinding&) const
{
    return core::string(kMemString);
}

// ---- life cycle

void CreateRendererAnimationBindings(const RuntimeTypeRecord* rendererType)
{
    if (rendererType == nullptr)
        return;
    // A second call skips the making, keeps the first renderer type and goes straight on to
    // registration.
    if (s_ReferenceBinding == nullptr)
    {
        s_ReferenceBinding = NEW_WITH_LABEL(RendererAnimationBinding, kMemAnimation)();
        s_MaterialBinding = NEW_WITH_LABEL(RendererMaterialAnimationBinding, kMemAnimation)();
        s_GenericBinding = CreateGenericPropertyBinding();
        // Both properties go through float callbacks, also the sorting order with its integer
        // value type; SetSortingOrder does the rounding.
        GenericPropertyBindingRegister(*s_GenericBinding, "m_ReceiveShadows", &kAnimationFloatType,
                                       &GetReceiveShadows, &SetReceiveShadows, false);
        GenericPropertyBindingRegister(*s_GenericBinding, "m_SortingOrder", &kAnimationIntType,
                                       &GetSortingOrder, &SetSortingOrder, true);
        s_RendererType = rendererType;
        // Fresh objects are unknown to any module, so the record is cleared and the call below
        // registers them even with a module seen before.
        s_RegisteredWith = nullptr;
    }
    RegisterWithAnimation();
}

void RegisterRendererAnimationBindingsIfNeeded()
{
    if (s_ReferenceBinding != nullptr)
        RegisterWithAnimation();
}

void DestroyRendererAnimationBindings()
{
    // Makes a second call, or one without a creation before it, harmless.
    if (s_ReferenceBinding == nullptr)
        return;
    DeleteWithLabel(s_ReferenceBinding, kMemAnimation);
    DeleteWithLabel(s_MaterialBinding, kMemAnimation);
    DestroyGenericPropertyBinding(s_GenericBinding);
    // Cleared so that the getters return null and a later creation makes new objects.
    s_ReferenceBinding = nullptr;
    s_MaterialBinding = nullptr;
    s_GenericBinding = nullptr;
    s_RendererType = nullptr;
    s_RegisteredWith = nullptr;
}

RendererAnimationBinding* GetRendererAnimationBinding()
{
    return s_ReferenceBinding;
}

RendererMaterialAnimationBinding* GetRendererMaterialAnimationBinding()
{
    return s_MaterialBinding;
}

GenericPropertyBinding* GetRendererGenericBinding()
{
    return s_GenericBinding;
}
