#pragma once
// The console's history: the last kMaxEntries distinct lines it executed, oldest first, kept in the
// console's managed list. A line equal to the newest entry is not added again; at the limit the
// oldest entry goes. The history saves itself through the console's storage after every change (a
// JSON object with the lines as a list) and is loaded once when the console is made. Stored text
// that does not read is kept aside as a damaged copy of its key (DamagedCopies.h), one error is logged, and
// the history starts empty, so a damaged file never keeps the console from starting (ConsoleModule).
//
// CommandHistory is a view over one console's list: the console keeps one as its module, and
// DevConsole::History gives another where one is needed.
//
// Threads: main thread only.

#include <cstdint>
#include <string>

#include "Game/Console/ConsoleModule.h"

namespace Game
{
class CommandHistory final : public ConsoleModule
{
public:
    static constexpr std::int32_t kMaxEntries = 50;
    static constexpr const char* kStorageKey = "history";
    static constexpr std::u16string_view kListKey = u"entries";

    explicit CommandHistory(DevConsole* console) : ConsoleModule(console) {}

    std::int32_t Count() const;
    // The entry, or the empty text outside 0 .. Count - 1.
    std::u16string Get(std::int32_t index) const;
    void Add(std::u16string_view line);
    void Clear();

    const char* StorageKey() const override { return kStorageKey; }
    void WriteTo(DataObject& target) const override;
    // Appends the stored lines as they are (no duplicate test, no limit beyond the stored list's).
    void ReadFrom(DataObject& source) override;
    // Through the console's storage.
    void Save();
    void Load();
    using ConsoleModule::Load;
    using ConsoleModule::Save;

protected:
    void Reset() override;
};
} // namespace Game
