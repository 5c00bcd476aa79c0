#include "Managed/RazezAraruz.UI/Core/FontSettings.h"

#include <algorithm>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSerialization.h"
#include "Managed/RazezAraruz.UI/Core/CoreTexts.h"
#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"
#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace RazezAraruz::UI
{
FontSettings* FontSettings::get_defaultFontSettings()
{
    auto* settings = static_cast<FontSettings*>(scripting::ObjectNew(FontSettings::ManagedClass()));
    if (settings == nullptr)
        return nullptr;
    settings->m_FontSize = 14;
    settings->m_FontStyle = FontStyle::Normal;
    settings->m_BestFit = false;
    settings->m_MinSize = 10;
    settings->m_MaxSize = 40;
    settings->m_Alignment = TextAnchor::UpperLeft;
    settings->m_AlignByGeometry = false;
    settings->m_RichText = true;
    settings->m_HorizontalOverflow = HorizontalWrapMode::Wrap;
    settings->m_VerticalOverflow = VerticalWrapMode::Truncate;
    settings->m_LineSpacing = 1.0f;
    return settings;
}

void FontSettings::OnAfterDeserialize()
{
    m_FontSize = std::clamp(m_FontSize, 0, kMaxStoredFontSize);
    m_MinSize = std::clamp(m_MinSize, 0, m_FontSize);
    m_MaxSize = std::clamp(m_MaxSize, m_FontSize, kMaxStoredFontSize);
}
} // namespace RazezAraruz::UI

namespace
{
// A stored field, and the name older data may hold it under (none when null).
scripting::FieldRecord& Stored(scripting::FieldRecord& field, const char* formerName = nullptr)
{
    scripting::AddAttribute<RazezAraruz::SerializeField>(field);
    if (formerName != nullptr)
        scripting::AddAttribute<RazezAraruz::FormerlySerializedAsAttribute>(field, formerName);
    return field;
}
} // namespace

using namespace RazezAraruz;
using namespace RazezAraruz::UI;

SCRIPTING_CLASS(FontSettings, kUINamespace, "FontSettings", kUIFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    Stored(SCRIPTING_FIELD(m_Font, scripting::kFieldPrivate), "font");
    Stored(SCRIPTING_FIELD(m_FontSize, scripting::kFieldPrivate), "fontSize");
    Stored(SCRIPTING_FIELD(m_FontStyle, scripting::kFieldPrivate), "fontStyle");
    Stored(SCRIPTING_FIELD(m_BestFit, scripting::kFieldPrivate));
    Stored(SCRIPTING_FIELD(m_MinSize, scripting::kFieldPrivate));
    Stored(SCRIPTING_FIELD(m_MaxSize, scripting::kFieldPrivate));
    Stored(SCRIPTING_FIELD(m_Alignment, scripting::kFieldPrivate), "alignment");
    Stored(SCRIPTING_FIELD(m_AlignByGeometry, scripting::kFieldPrivate));
    Stored(SCRIPTING_FIELD(m_RichText, scripting::kFieldPrivate), "richText");
    Stored(SCRIPTING_FIELD(m_HorizontalOverflow, scripting::kFieldPrivate));
    Stored(SCRIPTING_FIELD(m_VerticalOverflow, scripting::kFieldPrivate));
    Stored(SCRIPTING_FIELD(m_LineSpacing, scripting::kFieldPrivate));
    builder.Constructor<&FontSettings::Construct>();
    SCRIPTING_METHOD(get_defaultFontSettings);
    SCRIPTING_METHOD(get_font);
    SCRIPTING_METHOD(set_font);
    SCRIPTING_METHOD(get_fontSize);
    SCRIPTING_METHOD(set_fontSize);
    SCRIPTING_METHOD(get_fontStyle);
    SCRIPTING_METHOD(set_fontStyle);
    SCRIPTING_METHOD(get_bestFit);
    SCRIPTING_METHOD(set_bestFit);
    SCRIPTING_METHOD(get_minSize);
    SCRIPTING_METHOD(set_minSize);
    SCRIPTING_METHOD(get_maxSize);
    SCRIPTING_METHOD(set_maxSize);
    SCRIPTING_METHOD(get_alignment);
    SCRIPTING_METHOD(set_alignment);
    SCRIPTING_METHOD(get_alignByGeometry);
    SCRIPTING_METHOD(set_alignByGeometry);
    SCRIPTING_METHOD(get_richText);
    SCRIPTING_METHOD(set_richText);
    SCRIPTING_METHOD(get_horizontalOverflow);
    SCRIPTING_METHOD(set_horizontalOverflow);
    SCRIPTING_METHOD(get_verticalOverflow);
    SCRIPTING_METHOD(set_verticalOverflow);
    SCRIPTING_METHOD(get_lineSpacing);
    SCRIPTING_METHOD(set_lineSpacing);
    builder.Implements<RazezAraruz::ISerializationCallbackReceiver>();
    const std::uint16_t implemented = scripting::kMethodPublic | scripting::kMethodVirtual;
    SCRIPTING_METHOD(OnBeforeSerialize, implemented);
    SCRIPTING_METHOD(OnAfterDeserialize, implemented);
}
