/*
 * Boots the player on a data folder in two stages, so that a caller's hook can run between
 * graphics and the first scene, then steps it by a fixed time. Start comes before Frame, and both
 * work on the same start-up object, which Stop shuts down.
 */
#include "Tools/HeadlessEngine/HeadlessEngine.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

#include "Runtime/Jobs/JobQueue.h"

namespace tools
{
HeadlessEngine::~HeadlessEngine()
{
    Stop();
}

std::string HeadlessEngine::Start(const std::string& dataFolder, const char* program, int workers,
                                  void (*beforeFirstScene)())
{
    struct stat info;
    if (stat(dataFolder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return "the data folder '" + dataFolder + "' is not a folder";
    m_Argv.assign(1, program);
    // These pointers borrow the strings in m_Arguments, so replacing that vector leaves them
    // dangling until Start rebuilds the list.
    for (const std::string& argument : m_Arguments)
        m_Argv.push_back(argument.c_str());
    m_Argv.push_back(nullptr);
    PlayerStartOptions options = PlayerStartOptionsForFolder(dataFolder.c_str(), m_Argv.data(), &m_Clock);
    // Leaves out the closing null: a program name and two arguments make four entries, argc 3.
    options.argc = static_cast<int>(m_Argv.size() - 1);
    options.jobWorkers = workers;
    options.firstScene = PlayerFirstScene::kSynchronous;
    PlayerStartStep step = m_StartUp.Start(options, PlayerStartStep::kGraphics);
    if (step == PlayerStartStep::kStarted)
    {
        if (beforeFirstScene != nullptr)
            beforeFirstScene();
        step = m_StartUp.Continue();
    }
    return PlayerStartFailureText(step);
}

void HeadlessEngine::Frame()
{
    m_StartUp.RunFrame(kHeadlessFrameStep);
}

void HeadlessEngine::Stop()
{
    // Lets the destructor follow an explicit Stop without a second shutdown.
    if (m_StartUp.IsRunning())
        m_StartUp.Stop();
}

std::string ReadWorkersOption(const char* value, int& workers)
{
    const std::string text = value != nullptr ? value : "";
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    // "4x" fails because end stops at the x; workers keeps its old value on failure.
    if (text.empty() || errno != 0 || *end != '\0' || parsed < 1 || parsed > kJobMaxWorkerThreads)
        return "\"--workers\" needs a number from 1 to " + std::to_string(kJobMaxWorkerThreads) + ", not '" +
               text + "'";
    workers = static_cast<int>(parsed);
    return "";
}
} // namespace tools
