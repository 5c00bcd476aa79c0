/*
 * Gives an effect's settings object a flat list of its parameters and ties those settings to the
 * renderer that draws them. OnEnable finds the parameters by reflection and stores them in
 * `parameters`; override changes, hashing and OnDisable then walk that list instead of reflecting
 * again, so before OnEnable has run they see no parameters. EffectBundle reads the renderer's type
 * from the attribute on the settings' class and makes the renderer when it is first asked for. The
 * registration blocks at the end publish the types to the scripting runtime by name.
 */
#include "Managed/PostProcessing/Core/EffectSettings.h"

#include <vector>

#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Reflection.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace Vantorel::Post
{
namespace
{
// Null passes through as null and a mismatch raises, so a caller may static_cast the result to the
// klass it asked for without testing it again.
scripting::Object* CastOrRaise(scripting::Object* object, scripting::ClassRecord* klass)
{
    scripting::Exception* failure = nullptr;
    scripting::Object* cast = scripting::ObjectCastChecked(object, klass, &failure);
    if (failure != nullptr)
        scripting::Raise(failure);
    return cast;
}

bool IsParameterField(scripting::FieldRecord* field)
{
    // The low three bits of the flags hold one access level as a number, not as separate bits, so
    // they are compared as a whole with the public value. Static fields are refused because they
    // have no offset inside the instance that OnEnable could read.
    const std::uint16_t flags = scripting::FieldGetFlags(field);
    if ((flags & scripting::kFieldStatic) != 0 || (flags & 0x7) != scripting::kFieldPublic)
        return false;
    scripting::ClassRecord* type = scripting::TypeGetClass(scripting::FieldGetType(field));
    return type != nullptr && scripting::ClassIsSubclassOf(type, EffectParameter::ManagedClass(), false);
}
} // namespace

void EffectSettings::Construct()
{
    ScriptableObject::Construct();
    active = true;
    enabled = BoolParam::New();
    enabled->ConstructWith(false, true);
}

void EffectSettings::OnEnable()
{
    // Base classes' fields first, then each class's in declaration order.
    std::vector<scripting::ClassRecord*> chain;
    // The walk goes from the object's own class up to the root, so the chain comes out most
    // derived first and is read backwards below. For a class C derived from B derived from A it
    // holds C, B, A and the fields are collected A, B, C.
    for (scripting::ClassRecord* klass = m_Class; klass != nullptr; klass = scripting::ClassGetParent(klass))
        chain.push_back(klass);
    auto* list = scripting::List<EffectParameter*>::New();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        for (std::size_t i = 0; i < scripting::ClassGetFieldCount(*it); ++i)
        {
            scripting::FieldRecord* field = scripting::ClassGetField(*it, i);
            if (!IsParameterField(field))
                continue;
            // The field's offset counts from the start of the object, so adding it to `this` gives
            // the address of the reference, which is then read as a plain object pointer.
            auto* value = *reinterpret_cast<scripting::Object**>(reinterpret_cast<unsigned char*>(this) +
                                                                 scripting::FieldGetOffset(field));
            // A null field still takes a slot, which keeps every later parameter at its index.
            // This is why the loops over the list test for null.
            auto* parameter = static_cast<EffectParameter*>(CastOrRaise(value, EffectParameter::ManagedClass()));
            *list->AddSlots(1) = parameter;
        }
    }
    // The list is stored only when it is complete, and the parameters are enabled after that, so a
    // parameter's OnEnable already sees the whole list in place.
    parameters = list;
    for (std::int32_t i = 0; i < parameters->m_Size; ++i)
        if (EffectParameter* parameter = parameters->Data()[i])
            parameter->OnEnable();
}

void EffectSettings::OnDisable()
{
    if (parameters == nullptr)
        return;
    for (std::int32_t i = 0; i < parameters->m_Size; ++i)
        if (EffectParameter* parameter = parameters->Data()[i])
            parameter->OnDisable();
}

// Changes only the override flags, never the values. With excludeEnabled the `enabled` parameter
// keeps its flag; it is recognised by being the same object, not by name or type.
void EffectSettings::SetAllOverridesTo(bool state, bool excludeEnabled)
{
    if (parameters == nullptr)
        return;
    for (std::int32_t i = 0; i < parameters->m_Size; ++i)
    {
        EffectParameter* parameter = parameters->Data()[i];
        if (parameter == nullptr)
            continue;
        if (excludeEnabled && parameter == enabled)
            continue;
        parameter->overridden = state;
    }
}

bool EffectSettings::IsEnabledAndSupportedBody(EffectRenderContext*)
{
    return TypedParameter<bool>::op_Implicit(enabled);
}

std::int32_t EffectSettings::GetHash()
{
    // Unsigned arithmetic makes the overflow wrap, where signed overflow would be undefined. With
    // two parameters hashing to 1 and 2 the result goes 17, 17 * 23 + 1 = 392, 392 * 23 + 2 =
    // 9018; with no parameters it is 17. The order of the list therefore matters. A null parameter
    // raises here instead of being skipped.
    std::uint32_t hash = 17u;
    for (std::int32_t i = 0; i < ParameterCount(); ++i)
    {
        EffectParameter* parameter = parameters->Data()[i];
        if (parameter == nullptr)
            scripting::RaiseNullReference();
        hash = hash * 23u + static_cast<std::uint32_t>(parameter->GetHash());
    }
    return static_cast<std::int32_t>(hash);
}

void EffectRenderer::Construct()
{
    resetHistory = true;
}

void EffectRenderer::Render(EffectRenderContext* context)
{
    // Render and SetSettings are registered as abstract, so their table entries can be empty for a
    // type that gives no body. The test turns that into a managed exception instead of a jump
    // through a null pointer.
    auto* body = Virtuals().Render;
    if (body == nullptr)
        scripting::RaiseNullReference();
    body(this, context);
}

void EffectRenderer::SetSettings(EffectSettings* settings)
{
    auto* body = Virtuals().SetSettings;
    if (body == nullptr)
        scripting::RaiseNullReference();
    body(this, settings);
}

namespace settingsdetail
{
void StoreChecked(EffectSettings* settings, scripting::ClassRecord* klass, EffectSettings** slot)
{
    *slot = static_cast<EffectSettings*>(CastOrRaise(settings, klass));
}
} // namespace settingsdetail

// Needs settings, because the attribute is looked up on their actual class. A class without the
// attribute leaves it null and still gives a usable bundle; only asking for the renderer raises
// then.
void EffectBundle::Construct(EffectSettings* settings)
{
    if (settings == nullptr)
        scripting::RaiseNullReference();
    m_Settings = settings;
    m_Attribute = nullptr;
    scripting::Array* found =
        scripting::ClassGetCustomAttributes(m_Settings->m_Class, EffectAttribute::ManagedClass(), false);
    if (found != nullptr && scripting::ArrayLength(found) > 0)
        m_Attribute = static_cast<EffectAttribute*>(
            CastOrRaise(scripting::ArrayData<scripting::Object*>(found)[0], EffectAttribute::ManagedClass()));
}

EffectBundle* EffectBundle::New(EffectSettings* settings)
{
    auto* bundle = static_cast<EffectBundle*>(scripting::ObjectNew(ManagedClass()));
    bundle->Construct(settings);
    return bundle;
}

EffectRenderer* EffectBundle::get_renderer()
{
    if (m_Renderer != nullptr)
        return m_Renderer;
    if (m_Attribute == nullptr || m_Attribute->renderer == nullptr)
        scripting::RaiseNullReference();
    scripting::ClassRecord* type = scripting::TypeGetClass(m_Attribute->renderer->m_Handle);
    scripting::Object* made = scripting::ActivatorCreateInstance(type);
    auto* renderer = static_cast<EffectRenderer*>(CastOrRaise(made, EffectRenderer::ManagedClass()));
    // The settings go in before Init, so an Init body can already read them.
    renderer->SetSettings(m_Settings);
    renderer->Init();
    // Stored last: if the cast, SetSettings or Init raises, m_Renderer stays null and the next
    // request starts again with a new instance. An Init body must not ask the bundle for its
    // renderer, since it would find null and make another one.
    m_Renderer = renderer;
    return m_Renderer;
}

void EffectBundle::Release()
{
    // The renderer goes first, while the settings it was given still exist. One that was never
    // requested is not made just to be released.
    if (m_Renderer != nullptr)
        m_Renderer->Release();
    EffectUtils::SafeDestroy(m_Settings);
}

void EffectBundle::ResetHistory()
{
    if (m_Renderer != nullptr)
        m_Renderer->ResetHistory();
}

scripting::Object* EffectBundle::Cast(scripting::Object* object, scripting::ClassRecord* klass)
{
    return CastOrRaise(object, klass);
}
} // namespace Vantorel::Post

using namespace Vantorel::Post;

SCRIPTING_CLASS(EffectSettings, kPostProcessingNamespace, "EffectSettings", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    builder.Field<&EffectSettings::active>("active", scripting::kFieldPublic);
    builder.Field<&EffectSettings::enabled>("enabled", scripting::kFieldPublic);
    // Kept out of the saved data because OnEnable rebuilds the list from the fields themselves.
    builder.Field<&EffectSettings::parameters>("parameters", scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    builder.Constructor<&EffectSettings::Construct>();
    builder.Method<&EffectSettings::OnEnable>("OnEnable", scripting::kMethodPrivate);
    builder.Method<&EffectSettings::OnDisable>("OnDisable", scripting::kMethodPrivate);
    builder.Method<&EffectSettings::SetAllOverridesTo>("SetAllOverridesTo");
    SCRIPTING_OVERRIDE(EffectSettingsVirtuals, IsEnabledAndSupported, IsEnabledAndSupportedBody);
    builder.Method<&EffectSettings::GetHash>("GetHash");
}

SCRIPTING_CLASS(EffectRenderer, kPostProcessingNamespace, "EffectRenderer", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract);
    builder.Field<&EffectRenderer::resetHistory>("resetHistory", scripting::kFieldPrivate);
    builder.Constructor<&EffectRenderer::Construct>();
    SCRIPTING_OVERRIDE(EffectRendererVirtuals, Init, InitBody);
    SCRIPTING_OVERRIDE(EffectRendererVirtuals, GetCameraFlags, GetCameraFlagsBody);
    SCRIPTING_OVERRIDE(EffectRendererVirtuals, ResetHistory, ResetHistoryBody);
    SCRIPTING_OVERRIDE(EffectRendererVirtuals, Release, ReleaseBody);
    builder.AbstractMethod<void(EffectRenderContext*)>("Render");
    builder.AbstractMethod<void(EffectSettings*)>("SetSettings");
}

// The open generic definition. Each EffectRendererOf<T> registers under the same name and names
// this class as its definition, with T as the argument.
SCRIPTING_CLASS(EffectRendererDefinition, kPostProcessingNamespace, "EffectRenderer`1", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract);
    builder.GenericDefinition();
}

SCRIPTING_CLASS(EffectBundle, kPostProcessingNamespace, "EffectBundle", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    // The runtime names differ from the C++ members: lookups by name must use "attribute",
    // "settings" and "renderer", without the prefix.
    builder.Field<&EffectBundle::m_Attribute>("attribute", scripting::kFieldPrivate);
    builder.Field<&EffectBundle::m_Settings>("settings", scripting::kFieldPrivate);
    builder.Field<&EffectBundle::m_Renderer>("renderer", scripting::kFieldPrivate);
    builder.Constructor<&EffectBundle::Construct>();
    builder.Method<&EffectBundle::get_attribute>("get_attribute");
    builder.Method<&EffectBundle::set_attribute>("set_attribute", scripting::kMethodPrivate);
    builder.Method<&EffectBundle::get_settings>("get_settings");
    builder.Method<&EffectBundle::set_settings>("set_settings", scripting::kMethodPrivate);
    builder.Method<&EffectBundle::get_renderer>("get_renderer");
    builder.Method<&EffectBundle::Release>("Release");
    builder.Method<&EffectBundle::ResetHistory>("ResetHistory");
}
