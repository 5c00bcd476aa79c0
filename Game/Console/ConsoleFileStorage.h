#pragma once
// The console window's storage: one file per key in a folder (the persistent data folder's
// "console" folder by default), the text as UTF-8. A write goes to a temporary file beside the
// target, which is flushed to the disk (fsync) and renamed over it, then the folder is flushed, so a
// crash leaves the old text or the new one, never a part. Keys are plain file names (letters,
// digits, '.', '-', '_'; no leading dot); any other key is refused with a logged error, so stored
// keys never reach outside the folder. A file larger than kMaxFileBytes reads as empty with a logged
// error. Failures are logged and leave what was stored before.
//
// Threads: main thread only.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "Game/Console/DevConsole.h"

namespace Game
{
class FileConsoleStorage final : public ConsoleStorage
{
public:
    static constexpr std::size_t kMaxFileBytes = 1u << 20;

    explicit FileConsoleStorage(std::string folder) : m_Folder(std::move(folder)) {}

    void Write(const std::string& key, const std::u16string& text) override;
    std::u16string Read(const std::string& key) override;
    std::vector<std::string> KeysStartingWith(const std::string& prefix) override;
    void Remove(const std::string& key) override;
    // False (logged) when the text could not be stored.
    bool TryWrite(const std::string& key, const std::u16string& text);

    const std::string& Folder() const { return m_Folder; }
    static bool IsValidKey(std::string_view key);

private:
    std::string m_Folder;
};

// The window's folder: "console" inside the application's persistent data folder.
std::string DefaultConsoleStorageFolder();
} // namespace Game
