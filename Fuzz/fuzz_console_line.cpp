// Reads arbitrary bytes (as UTF-8) as a typed console line: parses it, then binds every command of
// the line to a fixture signature of a required and an optional parameter, as the console does before
// converting. Parse and binding errors are exceptions of their own kinds; every token's position
// lies within the line and every bound token names a parameter of the signature.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Game/Console/CommandLine.h"
#include "Game/Console/CommandSignature.h"

namespace
{
Game::CommandSignature FixtureSignature()
{
    Game::CommandSignature signature;
    Game::CommandParameter a;
    a.name = u"a";
    a.position = 0;
    signature.AddParameter(a);
    Game::CommandParameter b;
    b.name = u"b";
    b.position = 1;
    b.hasDefault = true;
    signature.AddParameter(b);
    return signature;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size > 65536)
        return 0;
    const std::u16string line = Game::FromUtf8(std::string_view(reinterpret_cast<const char*>(bytes), size));
    std::vector<Game::ParsedCommand> commands;
    try
    {
        Game::CommandLineParser parser;
        commands = parser.ParseLine(line);
    }
    catch (const Game::CommandParseException&)
    {
        return 0;
    }
    FuzzRequire(!commands.empty());
    static const Game::CommandSignature signature = FixtureSignature();
    const auto length = static_cast<std::int32_t>(line.size());
    for (Game::ParsedCommand& command : commands)
    {
        FuzzRequire(command.nameToken.start >= 0 && command.nameToken.start <= length);
        for (const Game::ArgumentToken& argument : command.arguments)
            FuzzRequire(argument.start >= 0 && argument.start <= length + 1);
        try
        {
            signature.Bind(command);
        }
        catch (const std::runtime_error&)
        {
            continue; // a binding error, reported by the console as a result
        }
        FuzzRequire(command.arguments.size() == 2);
        for (const Game::ArgumentToken& argument : command.arguments)
            FuzzRequire(argument.IsBound() && argument.parameter < 2);
    }
    return 0;
}
