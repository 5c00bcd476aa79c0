/*
 * Queues saved-game, sign-in and achievement requests and answers them when the host calls Update.
 * A request hands a closure to Answer; its checks and file work run inside Update, in call order,
 * against the state at that moment. Initialize differs: it takes effect during the call and only
 * its answer waits. Saved games are read and written through an id that OpenSavedGame hands out
 * and that DeleteSavedGame or Shutdown makes invalid. A queued request takes an injected failure
 * after its state and argument checks but before its effect, so stored data stays as it was.
 * Rating calls answer directly.
 */
#include "MobileServices/MobileServices.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mobileservices
{
namespace
{
// Reads errno, so it must run before any other call that could change it.
std::string ErrnoText(const char* what, const std::string& path)
{
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// The file's bytes; a missing file reads as empty. "" on success, else the error.
std::string ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& out)
{
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? std::string() : ErrnoText("cannot open", path);
    struct stat info{};
    // The size is checked before the resize, so an oversized file never costs its memory. Exactly
    // kMaxSavedGameBytes still passes.
    if (::fstat(fd, &info) != 0 || info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > kMaxSavedGameBytes)
    {
        ::close(fd);
        return "the saved game " + path + " is larger than the kit reads";
    }
    out.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    // A read may return fewer bytes than asked. With a size of 100 and a first read of 60, the
    // next asks for 40 at offset 60. An empty file skips the loop.
    while (done < out.size())
    {
        const ssize_t got = ::read(fd, out.data() + done, out.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            // The text is built before close, which may overwrite errno. A result of 0 means the
            // file ended before the size that fstat gave.
            const std::string error = got < 0 ? ErrnoText("cannot read", path) : "the saved game " + path + " shrank while read";
            ::close(fd);
            // The caller never gets half a file beside an error.
            out.clear();
            return error;
        }
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return std::string();
}

// Writes the bytes to a temporary file beside the target, syncs it and renames it over the target.
std::string WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    // Being in the target's folder keeps both names on one file system, which rename needs.
    const std::string temporary = path + ".tmp";
    // O_TRUNC empties a temporary file left by an interrupted write, so no old tail survives in
    // the new one.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return ErrnoText("cannot create", temporary);
    std::size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
        {
            const std::string error = ErrnoText("cannot write", temporary);
            ::close(fd);
            ::unlink(temporary.c_str());
            return error;
        }
        done += static_cast<std::size_t>(put);
    }
    // The data must reach storage before the rename; otherwise a power loss could leave the final
    // name on incomplete contents.
    if (::fsync(fd) != 0)
    {
        const std::string error = ErrnoText("cannot sync", temporary);
        ::close(fd);
        ::unlink(temporary.c_str());
        return error;
    }
    ::close(fd);
    // Until this succeeds the old saved game is untouched, so each failure path here only has to
    // remove the temporary file.
    if (::rename(temporary.c_str(), path.c_str()) != 0)
    {
        const std::string error = ErrnoText("cannot replace", path);
        ::unlink(temporary.c_str());
        return error;
    }
    return std::string();
}
} // namespace

bool IsValidSavedGameName(const std::string& name)
{
    // The name becomes part of a path, so separators and ".." are refused to keep it inside the
    // folder; "a..b" is refused too. An embedded NUL would cut the path short at c_str().
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos && name.find('\0') == std::string::npos;
}

Services& GetServices()
{
    // Never destroyed: the engine's quit path can reach the services from an exit handler that
    // runs after the statics made since it was registered are gone (a scene's quit message sent
    // while the process ends through exit()). What it holds goes with the process. Made in static
    // storage rather than on the heap, so the first use allocates nothing of its own.
    alignas(Services) static unsigned char storage[sizeof(Services)];
    // The static is only a pointer, so no destructor of Services is registered for exit. The
    // placement new runs once, on the first call.
    static Services* const services = new (storage) Services;
    return *services;
}

void Services::Initialize(const Config& config, DoneCallback done)
{
    // An injected failure comes before the folder check. On either error the previous
    // configuration and state stay in force.
    std::string error = TakeInjected(Operation::kInitialize);
    if (error.empty())
    {
        struct stat info{};
        if (config.savedGamesFolder.empty() || ::stat(config.savedGamesFolder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            error = "the saved-games folder \"" + config.savedGamesFolder + "\" is not a folder";
    }
    if (error.empty())
    {
        m_Config = config;
        m_Initialized = true;
    }
    Answer([done = std::move(done), error] {
        if (done)
            done(error);
    });
}

void Services::Shutdown()
{
    // m_Queue is kept: requests still waiting are answered by the next Update and find
    // m_Initialized false.
    m_Initialized = false;
    m_SignedIn = false;
    m_Open.clear();
    m_Achievements.clear();
    m_SignedInListeners.clear();
    m_Injected.clear();
    m_Config = Config{};
}

void Services::Update()
{
    // The swap leaves m_Queue empty before the first answer runs. A request made from a callback
    // lands there and waits for the next Update, and the vector being walked never grows.
    std::vector<std::function<void()>> answers;
    answers.swap(m_Queue);
    for (const auto& answer : answers)
        answer();
}

std::string Services::TakeInjected(Operation operation)
{
    const auto it = m_Injected.find(operation);
    if (it == m_Injected.end())
        return std::string();
    std::string error = it->second.first;
    // With a count of 2, the first call leaves 1 and the second erases the entry, so the third
    // finds nothing to inject.
    if (--it->second.second <= 0)
        m_Injected.erase(it);
    return error;
}

void Services::InjectFailure(Operation operation, const std::string& error, std::int32_t count)
{
    // An empty text is ignored because TakeInjected returns one to mean no failure. A second
    // injection for the same operation replaces the first.
    if (count > 0 && !error.empty())
        m_Injected[operation] = {error, count};
}

std::string Services::PathOf(const std::string& name) const
{
    return m_Config.savedGamesFolder + "/" + name + ".save";
}

void Services::OpenSavedGame(const std::string& name, OpenCallback done)
{
    Answer([this, name, done = std::move(done)] {
        std::string error;
        SavedGameId id = 0;
        if (!m_Initialized)
            error = kNotAvailable;
        else if (!IsValidSavedGameName(name))
            error = kBadName;
        else
            error = TakeInjected(Operation::kOpen);
        if (error.empty())
        {
            // Opening only records the name and creates no file. Opening one name twice gives two
            // ids for the same file.
            id = m_NextId++;
            m_Open[id] = name;
        }
        if (done)
            done(error, id);
    });
}

bool Services::IsOpen(SavedGameId id) const
{
    return m_Initialized && m_Open.count(id) != 0;
}

void Services::ReadSavedGame(SavedGameId id, ReadCallback done)
{
    // The id is checked when answered, so one closed earlier in the same Update is refused.
    // m_Open[id] cannot add an entry here because IsOpen came first.
    Answer([this, id, done = std::move(done)] {
        std::string error;
        std::vector<std::uint8_t> bytes;
        if (!m_Initialized)
            error = kNotAvailable;
        else if (!IsOpen(id))
            error = kNotOpen;
        else if ((error = TakeInjected(Operation::kRead)).empty())
            error = ReadFileBytes(PathOf(m_Open[id]), bytes);
        if (done)
            done(error, bytes);
    });
}

void Services::WriteSavedGame(SavedGameId id, const std::vector<std::uint8_t>& bytes, DoneCallback done)
{
    // The closure owns a copy of the bytes, so the caller may change or free its vector right
    // after the call.
    Answer([this, id, bytes, done = std::move(done)] {
        std::string error;
        if (!m_Initialized)
            error = kNotAvailable;
        else if (!IsOpen(id))
            error = kNotOpen;
        else if (bytes.size() > kMaxSavedGameBytes)
            error = "the saved game is larger than the kit writes";
        else if ((error = TakeInjected(Operation::kWrite)).empty())
            error = WriteFileAtomically(PathOf(m_Open[id]), bytes);
        if (done)
            done(error);
    });
}

void Services::DeleteSavedGame(const std::string& name, DoneCallback done)
{
    Answer([this, name, done = std::move(done)] {
        std::string error;
        if (!m_Initialized)
            error = kNotAvailable;
        else if (!IsValidSavedGameName(name))
            error = kBadName;
        else if ((error = TakeInjected(Operation::kDelete)).empty())
        {
            const std::string path = PathOf(name);
            if (::unlink(path.c_str()) != 0)
                error = errno == ENOENT ? "the saved game \"" + name + "\" does not exist" : ErrnoText("cannot delete", path);
            // Each id open under this name is closed, and erase returns the next iterator, so the
            // walk stays valid. An injected failure skips this block and leaves the ids open.
            for (auto it = m_Open.begin(); it != m_Open.end();)
                it = it->second == name ? m_Open.erase(it) : std::next(it);
        }
        if (done)
            done(error);
    });
}

void Services::SignIn(DoneCallback done)
{
    Answer([this, done = std::move(done)] {
        std::string error;
        if (!m_Initialized)
            error = kNotAvailable;
        else if ((error = TakeInjected(Operation::kSignIn)).empty() && !m_Config.signInSucceeds)
            error = kNotSignedIn;
        // Taken before m_SignedIn is set, so a repeated sign-in succeeds without notifying again.
        const bool newlySignedIn = error.empty() && !m_SignedIn;
        if (error.empty())
            m_SignedIn = true;
        if (done)
            done(error);
        if (newlySignedIn)
        {
            // Walks a copy, since a listener may add or remove listeners. One removed by an
            // earlier listener is still called this time.
            const auto listeners = m_SignedInListeners;
            for (const auto& [handle, listener] : listeners)
                if (listener)
                    listener();
        }
    });
}

std::int32_t Services::AddSignedInListener(std::function<void()> listener)
{
    const std::int32_t handle = m_NextHandle++;
    m_SignedInListeners.emplace_back(handle, std::move(listener));
    return handle;
}

bool Services::RemoveSignedInListener(std::int32_t handle)
{
    const auto it = std::find_if(m_SignedInListeners.begin(), m_SignedInListeners.end(),
                                 [&](const auto& entry) { return entry.first == handle; });
    if (it == m_SignedInListeners.end())
        return false;
    m_SignedInListeners.erase(it);
    return true;
}

void Services::ReportAchievement(const std::string& id, double percent, DoneCallback done)
{
    // The negated range test also refuses NaN, which fails both comparisons. A new id starts at 0,
    // and the larger value is kept.
    Answer([this, id, percent, done = std::move(done)] {
        std::string error;
        if (!m_Initialized)
            error = kNotAvailable;
        else if (!m_SignedIn)
            error = kNotSignedIn;
        else if (id.empty() || !(percent >= 0.0 && percent <= 100.0))
            error = "an achievement needs an identifier and a percentage from 0 to 100";
        else if ((error = TakeInjected(Operation::kReportAchievement)).empty())
            m_Achievements[id] = std::max(m_Achievements[id], percent);
        if (done)
            done(error);
    });
}

double Services::AchievementPercent(const std::string& id) const
{
    const auto it = m_Achievements.find(id);
    return it != m_Achievements.end() ? it->second : 0.0;
}

bool Services::ShowAchievements()
{
    if (!m_Initialized || !m_SignedIn)
        return false;
    ++m_ViewsShown;
    return true;
}

bool Services::RatingRulesMet() const
{
    return m_Initialized && !m_NeverAgain && m_Launches >= m_Config.rating.minimumLaunches &&
           m_SignificantEvents >= m_Config.rating.minimumSignificantEvents;
}

bool Services::RequestRating()
{
    if (!RatingRulesMet())
        return false;
    // This total is not reset with the counts below.
    ++m_PromptsShown;
    // One prompt per run of the rules: the counts start over.
    m_Launches = 0;
    m_SignificantEvents = 0;
    return true;
}
} // namespace mobileservices
