#include "Game/Core/GameAssembly.h"

#include <atomic>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"

namespace Game
{
scripting::ClassRecord* SerializeFieldAttributeClass()
{
    // Class records never move or go away, so a found record is kept; a miss (the core module not
    // registered yet) is looked up again next time.
    static std::atomic<scripting::ClassRecord*> cached{nullptr};
    scripting::ClassRecord* attribute = cached.load(std::memory_order_acquire);
    if (attribute == nullptr)
    {
        attribute = scripting::ClassFromName(scripting::ImageFind(RazezAraruz::kCoreModuleFileName),
                                             "RazezAraruz", "SerializeField");
        cached.store(attribute, std::memory_order_release);
    }
    return attribute;
}
} // namespace Game
