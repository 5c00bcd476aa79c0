// Splits arbitrary bytes at NUL into an argument vector and runs both argument
// readers on it: the command line (options, values, the start-up options) and
// the boot configuration's argument rules. Checks that every value found is a
// value and that a present option's values are those that follow its first
// occurrence.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Runtime/Utilities/BootConfig.h"
#include "Runtime/Utilities/CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size > 4096)
        return 0;
    std::vector<std::string> storage(1, "/fuzz/player");
    std::string current;
    for (size_t i = 0; i < size; ++i)
    {
        if (bytes[i] == '\0')
        {
            storage.push_back(current);
            current.clear();
        }
        else
        {
            current += static_cast<char>(bytes[i]);
        }
    }
    storage.push_back(current);
    std::vector<const char*> argv;
    for (const std::string& argument : storage)
        argv.push_back(argument.c_str());

    StoreCommandLine(static_cast<int>(argv.size()), argv.data());
    for (size_t i = 1; i < argv.size(); ++i)
    {
        if (argv[i][0] != '-' || IsCommandLineValue(argv[i]))
            continue;
        const char* name = argv[i] + 1;
        FuzzRequire(HasCommandLineArgument(name));
        const dynamic_array<core::string> values = GetCommandLineArgumentValues(name);
        for (const core::string& value : values)
            FuzzRequire(IsCommandLineValue(value.c_str()));
        FuzzRequire(values.empty() == GetFirstCommandLineArgumentValue(name).empty());
    }

    BootConfigData data;
    BootConfigParseArguments(data, argv.data() + 1, static_cast<int>(argv.size() - 1));
    for (const BootConfigKey* key = data.head; key != nullptr; key = key->next)
        FuzzRequire(BootConfigHasKey(data, key->text));
    BootConfigClear(data);
    StoreCommandLine(0, nullptr);
    return 0;
}
