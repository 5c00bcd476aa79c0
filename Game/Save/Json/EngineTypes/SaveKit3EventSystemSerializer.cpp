// The serializer of the interface framework's event system: a component stored in its game object's
// record with no members of its own (its selection and pointer are per-frame state), so that a
// loaded game object gets its event system back. A read passes over whatever members a record
// holds and, like every component's, goes into the game object's component (never made alone).

#include "Game/Save/Json/EngineTypes/SaveKit3EngineObjectType.h"
#include "Game/Save/Json/EngineTypes/SaveKit3EngineTypes.h"

#include "Managed/RazezAraruz.UI/EventSystem/EventSystem.h"

#include <string>

using RazezAraruz::EventSystems::EventSystem;

namespace
{
class EventSystemSerializer final : public SaveKit3EngineObjectType<EventSystem>
{
public:
    EventSystemSerializer()
        : SaveKit3EngineObjectType<EventSystem>(
              std::string(RazezAraruz::kEventSystemsNamespace) + ".EventSystem", "RazezAraruz.UI")
    {
    }

    EventSystem* CreateNew(SaveKit3Reader&) const override
    {
        SaveKit3Raise(SaveKit3ErrorKind::kFormat,
                      "A stored " + FullName() + " names no component of the scene to be read into.");
    }
    void WriteDurezObject(EventSystem* const&, SaveKit3Writer&) const override {}
    bool ReadMember(SaveKit3Reader&, const std::string&, EventSystem*&) const override { return false; }
};
} // namespace

std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<EventSystem*>::Make()
{
    return std::make_unique<EventSystemSerializer>();
}
