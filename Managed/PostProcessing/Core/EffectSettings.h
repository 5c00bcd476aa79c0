#pragma once
// An effect's settings, its renderer and the layer's holder of the two ("PostProcessing.dll").
//
// - EffectSettings (scriptable object): `active` (true: takes part in blending), `enabled` (a bool
//   parameter made overridden and false, so an effect is off until a volume enables it) and
//   `parameters`, built by OnEnable from the public instance fields whose declared type derives from
//   EffectParameter, base-class fields first, each class's in declaration order; index i is the same
//   parameter in every instance of one settings type. GetHash is 17, then hash * 23 + each
//   parameter's hash (wrapping). IsEnabledAndSupported (virtual) answers `enabled`; effects add their
//   support tests.
// - EffectRenderer: `resetHistory` (starts true); virtuals Init, GetCameraFlags (0), ResetHistory,
//   Release (resets the history), Render (abstract) and SetSettings (abstract here).
//   EffectRenderer<T> ("EffectRenderer`1") holds `settings` of type T; SetSettings casts checked (null
//   passes, another type raises InvalidCastException naming both).
// - EffectBundle: the settings' EffectAttribute (null when the type carries none), the settings, and
//   the renderer made on first request through the attribute's renderer type (default constructor,
//   SetSettings, Init once). Release releases the renderer and destroys the settings.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/PostProcessing/Core/EffectAttribute.h"
#include "Managed/PostProcessing/Core/EffectParameters.h"
#include "Managed/PostProcessing/Core/EffectRenderContext.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ObjectTypes.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vantorel::Post
{
struct EffectRenderContext;
struct EffectSettings;
struct EffectRenderer;

struct EffectSettingsVirtuals
{
    bool (*IsEnabledAndSupported)(EffectSettings*, EffectRenderContext*);
};

struct EffectSettings : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(EffectSettings, RazezAraruz::ScriptableObject)

    bool active;
    BoolParam* enabled;
    scripting::List<EffectParameter*>* parameters;

    void Construct();
    void OnEnable();
    void OnDisable();
    void SetAllOverridesTo(bool state, bool excludeEnabled);
    bool IsEnabledAndSupported(EffectRenderContext* context)
    {
        return scripting::VirtualsOf<EffectSettingsVirtuals>(this).IsEnabledAndSupported(this, context);
    }
    bool IsEnabledAndSupportedBody(EffectRenderContext* context);
    std::int32_t GetHash();
    std::int32_t ParameterCount() const
    {
        return parameters != nullptr ? parameters->m_Size : 0;
    }
    EffectParameter* ParameterAt(std::int32_t index)
    {
        return parameters->Data()[index];
    }
};

struct EffectRendererVirtuals
{
    void (*Init)(EffectRenderer*);
    std::int32_t (*GetCameraFlags)(EffectRenderer*);
    void (*ResetHistory)(EffectRenderer*);
    void (*Release)(EffectRenderer*);
    void (*Render)(EffectRenderer*, EffectRenderContext*);
    void (*SetSettings)(EffectRenderer*, EffectSettings*);
};

struct EffectRenderer : scripting::Object
{
    SCRIPTING_OBJECT(EffectRenderer, scripting::Object)

    bool resetHistory;

    void Construct();
    const EffectRendererVirtuals& Virtuals() const
    {
        return scripting::VirtualsOf<EffectRendererVirtuals>(this);
    }
    void Init()
    {
        Virtuals().Init(this);
    }
    std::int32_t GetCameraFlags()
    {
        return Virtuals().GetCameraFlags(this);
    }
    void ResetHistory()
    {
        Virtuals().ResetHistory(this);
    }
    void Release()
    {
        Virtuals().Release(this);
    }
    void Render(EffectRenderContext* context);
    void SetSettings(EffectSettings* settings);

    void InitBody() {}
    std::int32_t GetCameraFlagsBody()
    {
        return 0;
    }
    void ResetHistoryBody()
    {
        resetHistory = true;
    }
    void ReleaseBody()
    {
        ResetHistory();
    }
};

struct EffectRendererDefinition : scripting::Object
{
    SCRIPTING_OBJECT(EffectRendererDefinition, scripting::Object)
};

namespace settingsdetail
{
void StoreChecked(EffectSettings* settings, scripting::ClassRecord* klass, EffectSettings** slot);
} // namespace settingsdetail

template <class T>
struct EffectRendererOf : EffectRenderer
{
    SCRIPTING_GENERIC_INSTANCE(EffectRendererOf, EffectRenderer, EffectRendererDefinition)

    T* settings;

    void Construct()
    {
        EffectRenderer::Construct();
    }
    T* get_settings()
    {
        return settings;
    }
    void set_settings(T* value)
    {
        settings = value;
    }
    void SetSettingsBody(EffectSettings* value)
    {
        EffectSettings* checkedValue = nullptr;
        settingsdetail::StoreChecked(value, T::ManagedClass(), &checkedValue);
        set_settings(static_cast<T*>(checkedValue));
    }

    static void Describe(scripting::ClassBuilder<EffectRendererOf>& builder)
    {
        builder.GenericArguments({T::ManagedClass()});
        builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract);
        builder.template Field<&EffectRendererOf::settings>("settings",
                                                            scripting::kFieldPrivate);
        builder.template Constructor<&EffectRendererOf::Construct>();
        builder.template Method<&EffectRendererOf::get_settings>("get_settings");
        builder.template Method<&EffectRendererOf::set_settings>("set_settings", scripting::kMethodPrivate);
        scripting::Override<&EffectRendererVirtuals::SetSettings, &EffectRendererOf::SetSettingsBody>(
            builder, "SetSettings");
    }
};

template <class T>
scripting::ClassRecord* EffectRendererOf<T>::ManagedClass()
{
    static scripting::ClassRecord* const record = scripting::ClassBuilder<EffectRendererOf>::RegisterObjectClass(
        kPostProcessingNamespace, "EffectRenderer`1", kPostProcessingFileName, nullptr,
        scripting::ClassKind::kClass,
        &scripting::ClassBuilder<EffectRendererOf>::template DescribeThunk<&EffectRendererOf::Describe>);
    return record;
}

struct EffectBundle : scripting::Object
{
    SCRIPTING_OBJECT(EffectBundle, scripting::Object)

    EffectAttribute* m_Attribute;
    EffectSettings* m_Settings;
    EffectRenderer* m_Renderer;

    void Construct(EffectSettings* settings);
    static EffectBundle* New(EffectSettings* settings);
    EffectAttribute* get_attribute()
    {
        return m_Attribute;
    }
    void set_attribute(EffectAttribute* value)
    {
        m_Attribute = value;
    }
    EffectSettings* get_settings()
    {
        return m_Settings;
    }
    void set_settings(EffectSettings* value)
    {
        m_Settings = value;
    }
    EffectRenderer* get_renderer();
    void Release();
    void ResetHistory();

    // The typed accessors: the settings or the renderer as T (InvalidCastException for another type).
    template <class T>
    T* SettingsAs()
    {
        return static_cast<T*>(Cast(m_Settings, T::ManagedClass()));
    }
    template <class T>
    T* RendererAs()
    {
        return static_cast<T*>(Cast(get_renderer(), T::ManagedClass()));
    }
    static scripting::Object* Cast(scripting::Object* object, scripting::ClassRecord* klass);
};
} // namespace Vantorel::Post
