// Reads arbitrary bytes (as UTF-8) as the console's stored JSON (history, macros). Whatever reads is
// written back compact and pretty; both must read again to an equal tree. Errors are
// TokenParseException, never a crash, and nesting is bounded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "Fuzz/FuzzEntry.h"
#include "Game/TextData/Json.h"

namespace
{
// What the console reads from its stored objects: a list of strings under a key, each read with the
// typed getters, which throw on another kind.
void ReadLikeTheConsole(Game::JsonObject& object)
{
    if (Game::DataList* list = object.TryGetList(u"entries"))
        for (std::int32_t i = 0; i < list->Count(); ++i)
        {
            try
            {
                list->ReadNextString();
            }
            catch (const Game::DataAccessError&)
            {
            }
        }
    // The macros: objects with a name and a list of lines.
    if (Game::DataList* macros = object.TryGetList(u"macros"))
        for (std::int32_t i = 0; i < macros->Count(); ++i)
        {
            try
            {
                Game::DataObject& macro = macros->GetObject(i);
                macro.GetString(u"name");
                Game::DataList& lines = macro.GetList(u"commands");
                for (std::int32_t k = 0; k < lines.Count(); ++k)
                    lines.GetString(k);
            }
            catch (const Game::DataAccessError&)
            {
            }
        }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size > 65536)
        return 0;
    const std::u16string text = Game::FromUtf8(std::string_view(reinterpret_cast<const char*>(bytes), size));
    std::unique_ptr<Game::JsonObject> object;
    try
    {
        object = Game::JsonParser::ParseText(text);
    }
    catch (const Game::JsonParseException&)
    {
        return 0;
    }
    FuzzRequire(object != nullptr);
    ReadLikeTheConsole(*object);
    for (bool pretty : {false, true})
    {
        std::unique_ptr<Game::JsonObject> again = Game::JsonParser::ParseText(object->ToString(pretty));
        FuzzRequire(again != nullptr && again->Equals(*object));
    }
    return 0;
}
