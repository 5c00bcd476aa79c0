/*
 * Gives each event its own heap copy of the command name, so that events can be copied and
 * destroyed independently. Copying, assignment and SetCommandName duplicate the name through
 * CopyName, and SetCommandName and the destructor release it through FreeName, under the same
 * memory label. A null name stays null.
 */
#include "Modules/IMGUI/GUIEvent.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"

namespace
{
char* CopyName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    const size_t length = std::strlen(name);
    char* copy = static_cast<char*>(MALLOC_WITH_LABEL(kMemEditorGui, length + 1));
    if (copy != nullptr)
        std::memcpy(copy, name, length + 1);
    return copy;
}

void FreeName(char*& name)
{
    if (name != nullptr)
        FREE_WITH_LABEL(kMemEditorGui, name);
    name = nullptr;
}
} // namespace

GUIEvent::GUIEvent(const GUIEvent& other)
    : type(other.type), mousePosition(other.mousePosition), delta(other.delta), button(other.button),
      modifiers(other.modifiers), pressure(other.pressure), clickCount(other.clickCount),
      character(other.character), keyCode(other.keyCode), displayIndex(other.displayIndex),
      m_CommandName(CopyName(other.m_CommandName))
{
}

GUIEvent& GUIEvent::operator=(const GUIEvent& other)
{
    if (this == &other)
        return *this;
    // A field added to the event has to be copied here and in the copy constructor.
    type = other.type;
    mousePosition = other.mousePosition;
    delta = other.delta;
    button = other.button;
    modifiers = other.modifiers;
    pressure = other.pressure;
    clickCount = other.clickCount;
    character = other.character;
    keyCode = other.keyCode;
    displayIndex = other.displayIndex;
    SetCommandName(other.m_CommandName);
    return *this;
}

GUIEvent::~GUIEvent()
{
    FreeName(m_CommandName);
}

void GUIEvent::SetCommandName(const char* name)
{
    // Copies before freeing, so name may point into the current command name. If the allocation
    // fails, the command name ends up null.
    char* copy = CopyName(name);
    FreeName(m_CommandName);
    m_CommandName = copy;
}
