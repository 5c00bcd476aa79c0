#include "Managed/RazezAraruz.UI/Core/FontSettings.h"

#include <algorithm>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSerialization.h"
#include "Managed/RazezAraruz.UI/Core/CoreTexts.h"
#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"
#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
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

namespace RazezAraruz::UI
{
void FontSettings::Construct() {}

Font* FontSettings::get_font()
{
    return m_Font;
}

void FontSettings::set_font(Font* value)
{
    m_Font = value;
}

std::int32_t FontSettings::get_fontSize()
{
    return m_FontSize;
}

void FontSettings::set_fontSize(std::int32_t value)
{
    m_FontSize = value;
}

FontStyle FontSettings::get_fontStyle()
{
    return m_FontStyle;
}

void FontSettings::set_fontStyle(FontStyle value)
{
    m_FontStyle = value;
}

bool FontSettings::get_bestFit()
{
    return m_BestFit;
}

void FontSettings::set_bestFit(bool value)
{
    m_BestFit = value;
}

std::int32_t FontSettings::get_minSize()
{
    return m_MinSize;
}

void FontSettings::set_minSize(std::int32_t value)
{
    m_MinSize = value;
}

std::int32_t FontSettings::get_maxSize()
{
    return m_MaxSize;
}

void FontSettings::set_maxSize(std::int32_t value)
{
    m_MaxSize = value;
}

TextAnchor FontSettings::get_alignment()
{
    return m_Alignment;
}

void FontSettings::set_alignment(TextAnchor value)
{
    m_Alignment = value;
}

bool FontSettings::get_alignByGeometry()
{
    return m_AlignByGeometry;
}

void FontSettings::set_alignByGeometry(bool value)
{
    m_AlignByGeometry = value;
}

bool FontSettings::get_richText()
{
    return m_RichText;
}

void FontSettings::set_richText(bool value)
{
    m_RichText = value;
}

HorizontalWrapMode FontSettings::get_horizontalOverflow()
{
    return m_HorizontalOverflow;
}

void FontSettings::set_horizontalOverflow(HorizontalWrapMode value)
{
    m_HorizontalOverflow = value;
}

VerticalWrapMode FontSettings::get_verticalOverflow()
{
    return m_VerticalOverflow;
}

void FontSettings::set_verticalOverflow(VerticalWrapMode value)
{
    m_VerticalOverflow = value;
}

float FontSettings::get_lineSpacing()
{
    return m_LineSpacing;
}

void FontSettings::set_lineSpacing(float value)
{
    m_LineSpacing = value;
}

#define SCRIPTING_MEMBERS_DEFINE FontSettings
#include "Managed/RazezAraruz.UI/Core/FontSettings.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_CLASS(FontSettings, kUINamespace, "FontSettings", kUIFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Core/FontSettings.members.inc"
    builder.Implements<RazezAraruz::ISerializationCallbackReceiver>();
}
