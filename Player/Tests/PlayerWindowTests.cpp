// The player's "--window". Under a virtual X server of its own (ctest "PlayerWindow", label "xvfb",
// reported skipped where Xvfb is not installed): the game played from its built data in a window,
// whose pixels read back through the server (xwd) equal the "menu" PNG the same run wrote; a click
// of the window system's pointer (xdotool) on the place the run printed for the main menu's Play
// entry opens the level select; closing the window (the window manager's close request) ends the run cleanly.
// Without a server: SDL's "dummy" driver opens no window (a failed start-up), and the test's own
// XWD reader refuses every header whose sizes pass the bytes left.
//
// Every wait is bounded by a deadline far beyond what the step takes; none measures speed.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PlatformDependent/Linux/QuartzCore/FrameSink.h"
#include "Player/Tests/PlayerTestData.h"
#include "Tests/ChildProcess.h"
#include "Tests/TemporaryDirectory.h"

extern char** environ;

namespace
{
const char* const kPlayer = VANTOREL_PATH;
const char* const kBuilder = PLAYER_DATA_BUILDER_PATH;
// Guards against a hang, far beyond what a step takes on a loaded machine.
constexpr double kStepDeadlineSeconds = 240.0;
constexpr int kToolDeadlineSeconds = 60;

double Now()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The program's path on PATH ("" when there is none).
std::string FindProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size())
    {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + "/" + name;
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return "";
}

// ---- The XWD reader ----

// A window read back by xwd: its pixels as RGB, rows top first.
struct XwdImage
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

constexpr size_t kXwdHeaderFields = 25;
constexpr size_t kXwdHeaderBytes = kXwdHeaderFields * 4;
constexpr size_t kXwdColorBytes = 12;
constexpr uint32_t kXwdVersion = 7;
constexpr uint32_t kZPixmap = 2;

uint32_t ReadCard32(const std::string& bytes, size_t at, bool bigEndian)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
    {
        const uint32_t byte = static_cast<uint8_t>(bytes[at + (bigEndian ? i : 3 - i)]);
        value = value << 8 | byte;
    }
    return value;
}

// The shift of a mask of eight contiguous bits; false for any other mask.
bool ByteShift(uint32_t mask, int& shift)
{
    for (shift = 0; shift <= 24; shift += 8)
        if (mask == 0xffu << shift)
            return true;
    return false;
}

// An XWD file (the X Window Dump format xwd writes): the header, the window's name, the colour
// entries, then the rows. Every count and size is checked against the bytes left before it is used;
// only the true-colour layouts of 24 and 32 bits a pixel, with 8-bit channel masks, are taken.
bool ReadXwd(const std::string& bytes, XwdImage& out, std::string& error)
{
    out = XwdImage();
    if (bytes.size() < kXwdHeaderBytes)
    {
        error = "the file is shorter than the header (" + std::to_string(bytes.size()) + " bytes)";
        return false;
    }
    // The header is written in the writer's byte order: the version tells which.
    bool bigEndian = true;
    if (ReadCard32(bytes, 4, true) != kXwdVersion)
    {
        bigEndian = false;
        if (ReadCard32(bytes, 4, false) != kXwdVersion)
        {
            error = "not an XWD file of version 7";
            return false;
        }
    }
    uint32_t h[kXwdHeaderFields];
    for (size_t i = 0; i < kXwdHeaderFields; ++i)
        h[i] = ReadCard32(bytes, i * 4, bigEndian);
    const uint64_t headerSize = h[0], format = h[2], width = h[4], height = h[5], byteOrder = h[7];
    const uint64_t bitsPerPixel = h[11], bytesPerLine = h[12], colorCount = h[19];
    if (headerSize < kXwdHeaderBytes || headerSize > bytes.size())
    {
        error = "the header size " + std::to_string(headerSize) + " is outside the file";
        return false;
    }
    if (format != kZPixmap || (bitsPerPixel != 24 && bitsPerPixel != 32) || byteOrder > 1)
    {
        error = "the pixel layout (format " + std::to_string(format) + ", " + std::to_string(bitsPerPixel) +
                " bits a pixel) is not a true-colour ZPixmap";
        return false;
    }
    if (width < 1 || height < 1 || width > uint64_t(kFrameSinkMaxSide) ||
        height > uint64_t(kFrameSinkMaxSide))
    {
        error = "the size " + std::to_string(width) + " x " + std::to_string(height) + " is outside 1.." +
                std::to_string(kFrameSinkMaxSide);
        return false;
    }
    const uint64_t pixelBytes = bitsPerPixel / 8;
    if (bytesPerLine < width * pixelBytes)
    {
        error = "a row of " + std::to_string(bytesPerLine) + " bytes is shorter than its pixels";
        return false;
    }
    const uint64_t left = bytes.size() - headerSize;
    if (colorCount > left / kXwdColorBytes)
    {
        error = std::to_string(colorCount) + " colour entries pass the end of the file";
        return false;
    }
    const uint64_t rowsAt = headerSize + colorCount * kXwdColorBytes;
    if (bytesPerLine > (bytes.size() - rowsAt) / height)
    {
        error = std::to_string(height) + " rows of " + std::to_string(bytesPerLine) +
                " bytes pass the end of the file";
        return false;
    }
    int shift[3];
    if (!ByteShift(h[14], shift[0]) || !ByteShift(h[15], shift[1]) || !ByteShift(h[16], shift[2]))
    {
        error = "the channel masks are not 8-bit ones";
        return false;
    }
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.rgb.resize(size_t(width) * size_t(height) * 3);
    for (uint64_t y = 0; y < height; ++y)
    {
        const size_t row = size_t(rowsAt + y * bytesPerLine);
        for (uint64_t x = 0; x < width; ++x)
        {
            const size_t at = row + size_t(x * pixelBytes);
            uint32_t pixel = 0;
            for (uint64_t i = 0; i < pixelBytes; ++i)
            {
                const uint32_t byte =
                    static_cast<uint8_t>(bytes[at + (byteOrder == 1 ? i : pixelBytes - 1 - i)]);
                pixel = pixel << 8 | byte;
            }
            uint8_t* rgb = out.rgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
            for (int c = 0; c < 3; ++c)
                rgb[c] = static_cast<uint8_t>(pixel >> shift[c]);
        }
    }
    return true;
}

// ---- Children read as they run ----

// A program started with its output (standard error joined to it) on a pipe, or into a file; the
// environment is the test's with `overrides` ("NAME=VALUE") put over it. The destructor ends a child
// still running (SIGTERM, then SIGKILL after a bound) and waits for it.
class LiveChild
{
public:
    LiveChild() = default;
    LiveChild(const LiveChild&) = delete;
    LiveChild& operator=(const LiveChild&) = delete;
    ~LiveChild() { Stop(); }

    bool Start(const std::string& program, const std::vector<std::string>& arguments,
               const std::vector<std::string>& overrides, const std::string& logFile = "")
    {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry)
        {
            const std::string text = *entry;
            bool replaced = false;
            for (const std::string& over : overrides)
                replaced = replaced || text.compare(0, over.find('=') + 1, over, 0, over.find('=') + 1) == 0;
            if (!replaced)
                environment.push_back(text);
        }
        environment.insert(environment.end(), overrides.begin(), overrides.end());
        std::vector<char*> envp, argv;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::vector<std::string> words = {program};
        words.insert(words.end(), arguments.begin(), arguments.end());
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        int fds[2] = {-1, -1};
        if (logFile.empty() && pipe(fds) != 0)
            return false;
        const int log = logFile.empty() ? -1 : open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        m_Pid = fork();
        if (m_Pid == 0)
        {
            const int devNull = open("/dev/null", O_RDONLY);
            if (devNull >= 0)
                dup2(devNull, STDIN_FILENO);
            const int target = logFile.empty() ? fds[1] : log;
            if (target >= 0)
            {
                dup2(target, STDOUT_FILENO);
                dup2(target, STDERR_FILENO);
            }
            execve(program.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        if (log >= 0)
            close(log);
        if (!logFile.empty())
            return m_Pid > 0;
        close(fds[1]);
        m_Out = fds[0];
        return m_Pid > 0;
    }

    // Reads until `text` has come after `from` (the offset past it is returned there); false when
    // the child closed its output or the deadline passed first.
    bool WaitFor(const std::string& text, size_t& from, double deadline)
    {
        for (;;)
        {
            const size_t at = m_Text.find(text, from);
            if (at != std::string::npos)
            {
                from = at + text.size();
                return true;
            }
            if (!ReadSome(deadline))
                return false;
        }
    }
    // Reads to the end of the output, then waits for the child's exit: its status (-1 when it did
    // not exit by itself before the deadline, when it is ended).
    int WaitForExit(double deadline)
    {
        while (m_Out >= 0 && ReadSome(deadline))
        {
        }
        while (m_Pid > 0 && Now() < deadline)
        {
            int status = 0;
            const pid_t done = waitpid(m_Pid, &status, WNOHANG);
            if (done == m_Pid)
            {
                m_Pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            usleep(10000);
        }
        Stop();
        return -1;
    }
    bool Exited()
    {
        int status = 0;
        if (m_Pid > 0 && waitpid(m_Pid, &status, WNOHANG) == m_Pid)
            m_Pid = -1;
        return m_Pid <= 0;
    }
    void Stop()
    {
        if (m_Pid > 0)
        {
            kill(m_Pid, SIGTERM);
            const double deadline = Now() + 20.0;
            int status = 0;
            while (waitpid(m_Pid, &status, WNOHANG) == 0 && Now() < deadline)
                usleep(10000);
            if (kill(m_Pid, 0) == 0)
            {
                kill(m_Pid, SIGKILL);
                waitpid(m_Pid, &status, 0);
            }
            m_Pid = -1;
        }
        if (m_Out >= 0)
            close(m_Out);
        m_Out = -1;
    }
    const std::string& Text() const { return m_Text; }

private:
    bool ReadSome(double deadline)
    {
        if (m_Out < 0)
            return false;
        const double left = deadline - Now();
        if (left <= 0)
            return false;
        pollfd readable{m_Out, POLLIN, 0};
        const int ready = poll(&readable, 1, static_cast<int>(std::min(left, 1.0) * 1000) + 1);
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready <= 0)
            return true;
        char buffer[4096];
        const ssize_t got = read(m_Out, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            return true;
        if (got <= 0)
        {
            close(m_Out);
            m_Out = -1;
            return false;
        }
        m_Text.append(buffer, static_cast<size_t>(got));
        return true;
    }

    pid_t m_Pid = -1;
    int m_Out = -1;
    std::string m_Text;
};

// ---- The virtual X server ----

std::string SocketPath(int display)
{
    return "/tmp/.X11-unix/X" + std::to_string(display);
}

// A connection to the server of display `display`; -1 when it does not accept one (yet).
int ConnectToDisplay(int display)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = SocketPath(display);
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
    {
        close(fd);
        return -1;
    }
    return fd;
}

// Xvfb on a display number no other server holds, ready once it accepts a connection (polled);
// ended with the object, whatever the test did.
class VirtualDisplay
{
public:
    bool Start(const std::string& xvfb, const std::string& logFolder, std::string& error)
    {
        const int first = 100 + static_cast<int>(getpid() % 500);
        for (int attempt = 0; attempt < 40; ++attempt)
        {
            const int display = first + attempt;
            struct stat info;
            if (stat(("/tmp/.X" + std::to_string(display) + "-lock").c_str(), &info) == 0 ||
                stat(SocketPath(display).c_str(), &info) == 0)
                continue;
            m_Server = std::make_unique<LiveChild>();
            if (!m_Server->Start(
                    xvfb, {":" + std::to_string(display), "-screen", "0", "800x1400x24", "-nolisten", "tcp"},
                    {}, logFolder + "/xvfb.log"))
            {
                error = "Xvfb could not be started";
                return false;
            }
            // Ready when it takes a connection; a server that ends first lost the number to another.
            const double deadline = Now() + kStepDeadlineSeconds;
            while (Now() < deadline && !m_Server->Exited())
            {
                const int fd = ConnectToDisplay(display);
                if (fd >= 0)
                {
                    close(fd);
                    m_Display = display;
                    return true;
                }
                usleep(20000);
            }
            m_Server.reset();
        }
        error = "no Xvfb display became ready (see xvfb.log)";
        return false;
    }
    int Number() const { return m_Display; }
    std::string Name() const { return ":" + std::to_string(m_Display); }

private:
    std::unique_ptr<LiveChild> m_Server;
    int m_Display = -1;
};

// ---- The window manager's close request, in the X protocol ----

bool WriteAll(int fd, const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

bool ReadAll(int fd, uint8_t* into, size_t count)
{
    size_t done = 0;
    while (done < count)
    {
        pollfd readable{fd, POLLIN, 0};
        if (poll(&readable, 1, kToolDeadlineSeconds * 1000) <= 0)
            return false;
        const ssize_t got = read(fd, into + done, count - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

void Put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    Put16(out, value & 0xffff);
    Put16(out, value >> 16);
}

// One reply of 32 bytes (no request here has more); false for an error or a broken connection.
bool ReadReply(int fd, uint8_t (&reply)[32])
{
    return ReadAll(fd, reply, sizeof(reply)) && reply[0] == 1;
}

bool InternAtom(int fd, const std::string& name, uint32_t& atom)
{
    std::vector<uint8_t> request = {16, 0}; // InternAtom, only if it exists: no
    const size_t padded = (name.size() + 3) / 4 * 4;
    Put16(request, static_cast<uint32_t>(2 + padded / 4));
    Put16(request, static_cast<uint32_t>(name.size()));
    Put16(request, 0);
    request.insert(request.end(), name.begin(), name.end());
    request.resize(8 + padded, 0);
    uint8_t reply[32];
    if (!WriteAll(fd, request) || !ReadReply(fd, reply))
        return false;
    atom =
        uint32_t(reply[8]) | uint32_t(reply[9]) << 8 | uint32_t(reply[10]) << 16 | uint32_t(reply[11]) << 24;
    return atom != 0;
}

// Sends the window what a window manager sends when its close button is pressed (a client message
// WM_PROTOCOLS / WM_DELETE_WINDOW to the window's owner), then waits for the server to have done it.
bool RequestWindowClose(int display, uint32_t window, std::string& error)
{
    const int fd = ConnectToDisplay(display);
    if (fd < 0)
    {
        error = "no connection to the display";
        return false;
    }
    // The connection set-up: little-endian, protocol 11.0, no authorisation (the server was started
    // without one).
    std::vector<uint8_t> setup = {'l', 0};
    Put16(setup, 11);
    Put16(setup, 0);
    Put16(setup, 0);
    Put16(setup, 0);
    Put16(setup, 0);
    uint8_t head[8];
    bool ok = WriteAll(fd, setup) && ReadAll(fd, head, sizeof(head)) && head[0] == 1;
    // The rest of the server's answer (its length in 4-byte units in head[6..7]) is read and dropped.
    size_t rest = ok ? (size_t(head[6]) | size_t(head[7]) << 8) * 4 : 0;
    while (ok && rest > 0)
    {
        uint8_t chunk[1024];
        const size_t part = std::min(rest, sizeof(chunk));
        ok = ReadAll(fd, chunk, part);
        rest -= part;
    }
    uint32_t protocols = 0, deleteWindow = 0;
    ok = ok && InternAtom(fd, "WM_PROTOCOLS", protocols) && InternAtom(fd, "WM_DELETE_WINDOW", deleteWindow);
    if (ok)
    {
        std::vector<uint8_t> send = {25, 0}; // SendEvent, no propagation
        Put16(send, 11);
        Put32(send, window);
        Put32(send, 0);     // no event mask: to the window's owner
        send.push_back(33); // ClientMessage
        send.push_back(32); // format
        Put16(send, 0);
        Put32(send, window);
        Put32(send, protocols);
        Put32(send, deleteWindow);
        Put32(send, 0); // the current time
        send.resize(44, 0);
        std::vector<uint8_t> sync = {43, 0}; // GetInputFocus: its reply comes after the event was sent
        Put16(sync, 1);
        uint8_t reply[32];
        ok = WriteAll(fd, send) && WriteAll(fd, sync) && ReadReply(fd, reply);
    }
    close(fd);
    if (!ok)
        error = "the X server refused the close request";
    return ok;
}

// The window's id and size from the player's line "window 0xID opened (W x H)".
bool ParseWindowLine(const std::string& out, uint32_t& id, int& width, int& height)
{
    const size_t at = out.find("vantorel: window 0x");
    unsigned long parsed = 0;
    return at != std::string::npos &&
           std::sscanf(out.c_str() + at, "vantorel: window 0x%lx opened (%d x %d)", &parsed, &width,
                       &height) == 3 &&
           (id = static_cast<uint32_t>(parsed)) != 0;
}

// The centre the run printed for `path`: screen pixels from the bottom left.
bool ParseCentre(const std::string& out, const std::string& path, double& x, double& y)
{
    const std::string prefix = "vantorel: '" + path + "' is centred at (";
    const size_t at = out.find(prefix);
    return at != std::string::npos && std::sscanf(out.c_str() + at + prefix.size(), "%lf, %lf)", &x, &y) == 2;
}

// The main menu's entries sit in a row of their own places; in the options its first place is Play.
constexpr const char* kPlayEntry = "Interface/MainMenu/Entries/PlayEntry";

class PlayerWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "xwd", "xdotool"})
            if ((tools[tool] = FindProgram(tool)).empty())
                GTEST_SKIP() << tool << " is not installed: the window's tests need a virtual X server";
        ASSERT_FALSE(folder.Path().empty());
        folder.UseAsUserFolders();
        const ChildProcessResult built = RunChildProcess(
            kBuilder, {GAME_DESCRIPTION, folder.Path() + "/game"}, kPlayerDataBuilderDeadlineSeconds);
        ASSERT_EQ(built.exitCode, 0) << built.err;
        std::string error;
        ASSERT_TRUE(display.Start(tools["Xvfb"], folder.Path(), error)) << error;
    }
    // The player on the game's data in a window of the test's display, with `arguments` after.
    bool StartPlayer(const std::vector<std::string>& arguments) { return StartPlayer(arguments, player); }
    bool StartPlayer(const std::vector<std::string>& arguments, LiveChild& run)
    {
        std::vector<std::string> all = {"--data-dir", folder.Path() + "/game/Data", "--window"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return run.Start(kPlayer, all,
                         {"DISPLAY=" + display.Name(), "SDL_VIDEODRIVER=x11", "LP_NUM_THREADS=2",
                          "LP_NATIVE_VECTOR_WIDTH=128"});
    }
    // A tool run against the test's display.
    ChildProcessResult Tool(const char* tool, std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), {"DISPLAY=" + display.Name(), tools[tool]});
        return RunChildProcess("/usr/bin/env", arguments, kToolDeadlineSeconds);
    }

    std::map<std::string, std::string> tools;
    TemporaryDirectory folder{"player-window"};
    VirtualDisplay display;
    LiveChild player;
    LiveChild otherPlayer;
};

// The window shows the frames pixel for pixel: read back through the server once the run has written
// its "menu" snapshot, it equals that PNG (the menu has settled: later frames are the same). The
// script has opened the options (menu state 1) and waits; a click at the place the run printed for
// the Play entry (flipped from the screen's bottom-left origin to the window's top-left one) is a
// touch there: Play opens the level select (menu state 0), which ends the script and the run.
TEST_F(PlayerWindow, ShowsTheFramesItWritesAndAClickOnPlayOpensTheLevelSelect)
{
    const std::string frames = folder.Path() + "/frames";
    std::filesystem::create_directories(frames);
    ASSERT_TRUE(
        StartPlayer({"--write-frames", frames, "--real-clock", "--input-script", GAME_WINDOW_SCRIPT}));
    const double deadline = Now() + kStepDeadlineSeconds;
    size_t from = 0;
    ASSERT_TRUE(player.WaitFor("vantorel: window 0x", from, deadline)) << player.Text();
    ASSERT_TRUE(player.WaitFor("\n", from, deadline)) << player.Text();
    uint32_t window = 0;
    int width = 0, height = 0;
    ASSERT_TRUE(ParseWindowLine(player.Text(), window, width, height)) << player.Text();
    EXPECT_EQ(width, 750);
    EXPECT_EQ(height, 1334);
    ASSERT_TRUE(player.WaitFor("vantorel: snapshot 'menu' written", from, deadline)) << player.Text();
    double centreX = 0, centreY = 0;
    ASSERT_TRUE(ParseCentre(player.Text(), kPlayEntry, centreX, centreY)) << player.Text();
    // Before the click the options are up, Play on offer: the level select's state comes only after.
    const size_t clickedFrom = player.Text().size();
    EXPECT_TRUE(
        InOrder(player.Text(), {"vantorel: menu machine in state 0\n", "vantorel: menu machine in state 1\n",
                                "vantorel: snapshot 'menu' written\n"}))
        << player.Text();

    const std::string dump = folder.Path() + "/window.xwd";
    char id[32];
    std::snprintf(id, sizeof(id), "0x%x", window);
    const ChildProcessResult read = Tool("xwd", {"-id", id, "-silent", "-out", dump});
    ASSERT_EQ(read.exitCode, 0) << read.err;
    XwdImage shown;
    std::string error;
    ASSERT_TRUE(ReadXwd(ReadFileBytes(dump), shown, error)) << error;
    FrameImage written;
    ASSERT_TRUE(ReadFramePNG((frames + "/menu.png").c_str(), written));
    ASSERT_EQ(shown.width, written.width);
    ASSERT_EQ(shown.height, written.height);
    int maxDifference = 0;
    size_t differing = 0;
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x)
        {
            const uint32_t rgba = written.PixelAt(x, y);
            const uint8_t* rgb = shown.rgb.data() + (size_t(y) * size_t(shown.width) + size_t(x)) * 3;
            int worst = 0;
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(int(rgb[c]) - int((rgba >> (24 - 8 * c)) & 0xff)));
            differing += worst != 0 ? 1 : 0;
            maxDifference = std::max(maxDifference, worst);
        }
    std::printf(
        "PlayerWindow: window %s against menu.png: max difference %d over %d x %d (%zu pixels differ)\n", id,
        maxDifference, shown.width, shown.height, differing);
    EXPECT_EQ(maxDifference, 0) << differing << " pixels differ";

    const long clickX = std::lround(centreX);
    const long clickY = height - std::lround(centreY);
    const ChildProcessResult click = Tool("xdotool", {"mousemove", "--window", id, std::to_string(clickX),
                                                      std::to_string(clickY), "click", "1"});
    ASSERT_EQ(click.exitCode, 0) << click.err;
    const int status = player.WaitForExit(Now() + kStepDeadlineSeconds);
    const std::string& out = player.Text();
    EXPECT_EQ(status, 0) << out;
    EXPECT_TRUE(InOrder(out.substr(clickedFrom),
                        {"vantorel: menu machine in state 0\n", "vantorel: the input script ended after ",
                         "vantorel: shut down cleanly\n"}))
        << out;
    EXPECT_EQ(out.find("vantorel: scene 'Level' loaded\n", clickedFrom), std::string::npos) << out;
}

// Played by the pointer alone: a click on the options' Play entry (the level select is back), a click
// on the first level's entry (the level is entered), then a drag with the button held, down and to
// the right along the board's row as drawn: the ball moves east, the first card's two cells, from
// the start to cell (3, 1). Each place is the one the run printed, flipped from the screen's
// bottom-left origin to the window's top-left one.
TEST_F(PlayerWindow, AClickOnPlayAndOnTheFirstLevelThenADragMoveTheBall)
{
    ASSERT_TRUE(StartPlayer({"--real-clock", "--input-script", GAME_WINDOW_PLAY_SCRIPT}));
    const double deadline = Now() + kStepDeadlineSeconds;
    size_t from = 0;
    ASSERT_TRUE(player.WaitFor("vantorel: window 0x", from, deadline)) << player.Text();
    ASSERT_TRUE(player.WaitFor("\n", from, deadline)) << player.Text();
    uint32_t window = 0;
    int width = 0, height = 0;
    ASSERT_TRUE(ParseWindowLine(player.Text(), window, width, height)) << player.Text();
    char id[32];
    std::snprintf(id, sizeof(id), "0x%x", window);
    const auto clickAt = [&](const std::string& path)
    {
        const std::string line = "vantorel: '" + path + "' is centred at (";
        ASSERT_TRUE(player.WaitFor(line, from, deadline)) << player.Text();
        ASSERT_TRUE(player.WaitFor("\n", from, deadline)) << player.Text();
        double x = 0, y = 0;
        ASSERT_TRUE(ParseCentre(player.Text(), path, x, y)) << player.Text();
        const ChildProcessResult click =
            Tool("xdotool", {"mousemove", "--window", id, std::to_string(std::lround(x)),
                             std::to_string(height - std::lround(y)), "click", "1"});
        ASSERT_EQ(click.exitCode, 0) << click.err;
    };
    clickAt(kPlayEntry);
    clickAt("Interface/LevelSelect/Pages/PageContent/Page(Clone)/Grid/First");
    const std::string cue = "vantorel: 'Interface/Hud/Menu/MenuButton' is centred at (";
    ASSERT_TRUE(player.WaitFor(cue, from, deadline)) << player.Text();
    const size_t dragFrom = player.Text().size();
    // From (500, 500) to (580, 420) on the screen, in steps, the button held between. The player
    // reads the pointer's state once a frame, so each part of the drag is held until the player has
    // run frames after it (two of its progress lines, 60 frames apart, after the part was sent): a
    // press and a release sent within one frame would be no drag at all, and on a loaded machine a
    // frame takes longer than any fixed pause.
    const auto send = [&](const std::vector<std::string>& words)
    {
        const ChildProcessResult sent = Tool("xdotool", words);
        ASSERT_EQ(sent.exitCode, 0) << sent.err;
        size_t after = player.Text().size();
        for (int line = 0; line < 2; ++line)
            ASSERT_TRUE(player.WaitFor("vantorel: frame ", after, deadline)) << player.Text();
    };
    send({"mousemove", "--window", id, "500", std::to_string(height - 500), "mousedown", "1"});
    if (HasFatalFailure())
        return;
    std::vector<std::string> moves;
    for (int step = 1; step <= 4; ++step)
        for (const std::string& word :
             {std::string("sleep"), std::string("0.05"), std::string("mousemove"), std::string("--window"),
              std::string(id), std::to_string(500 + 20 * step), std::to_string(height - (500 - 20 * step))})
            moves.push_back(word);
    send(moves);
    if (HasFatalFailure())
        return;
    const ChildProcessResult released = Tool("xdotool", {"mouseup", "1"});
    ASSERT_EQ(released.exitCode, 0) << released.err;
    const int status = player.WaitForExit(Now() + kStepDeadlineSeconds);
    const std::string& out = player.Text();
    EXPECT_EQ(status, 0) << out;
    EXPECT_TRUE(InOrder(out, {"vantorel: menu machine in state 1\n", "vantorel: menu machine in state 0\n",
                              "vantorel: scene 'Level' loaded\n"}))
        << out;
    EXPECT_TRUE(InOrder(out.substr(dragFrom),
                        {"vantorel: move machine in state 122\n",
                         "vantorel: move East from cell (1, 1) to cell (3, 1)",
                         "vantorel: the input script ended after ", "vantorel: shut down cleanly\n"}))
        << out;
}

// A run that has no end of its own ends cleanly when its window goes: asked to close by the window
// manager's close request, or destroyed by another client (the window system takes it away; its
// failed drawing requests must not end the process).
TEST_F(PlayerWindow, ClosingTheWindowMidRunEndsTheRunCleanly)
{
    for (const bool destroyed : {false, true})
    {
        SCOPED_TRACE(destroyed ? "destroyed" : "asked to close");
        LiveChild& run = destroyed ? otherPlayer : player;
        ASSERT_TRUE(StartPlayer({"--frames", "0"}, run));
        const double deadline = Now() + kStepDeadlineSeconds;
        size_t from = 0;
        ASSERT_TRUE(run.WaitFor("vantorel: the first scene is active after", from, deadline)) << run.Text();
        uint32_t window = 0;
        int width = 0, height = 0;
        ASSERT_TRUE(ParseWindowLine(run.Text(), window, width, height)) << run.Text();
        if (destroyed)
        {
            char id[32];
            std::snprintf(id, sizeof(id), "0x%x", window);
            const ChildProcessResult close = Tool("xdotool", {"windowclose", id});
            ASSERT_EQ(close.exitCode, 0) << close.err;
        }
        else
        {
            std::string error;
            ASSERT_TRUE(RequestWindowClose(display.Number(), window, error)) << error;
        }
        const int status = run.WaitForExit(Now() + kStepDeadlineSeconds);
        const std::string& out = run.Text();
        EXPECT_EQ(status, 0) << out;
        EXPECT_TRUE(
            InOrder(out, {"vantorel: the window was closed after ", "vantorel: shut down cleanly\n"}));
        EXPECT_EQ(out.find("X Error"), std::string::npos) << out;
    }
}

// SDL's dummy driver has no window system behind it: "--window" fails the start-up there, before the
// engine starts, and says why.
TEST(PlayerWindowStartUp, TheDummyDriverOpensNoWindow)
{
    const ChildProcessResult run =
        RunChildProcess("/usr/bin/env", {"SDL_VIDEODRIVER=dummy", kPlayer, "--window", "--frames", "1"}, 120);
    ASSERT_TRUE(run.started) << run.error;
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_NE((run.out + run.err).find("vantorel: the 'dummy' video driver opens no window"),
              std::string::npos)
        << run.out << run.err;
    EXPECT_EQ(run.out.find("runtime started"), std::string::npos) << "the engine does not start";

    const ChildProcessResult help = RunChildProcess(kPlayer, {"--help"}, 60);
    EXPECT_NE(help.out.find("  --window "), std::string::npos) << help.out;
}

// ---- The reader against headers whose sizes do not fit ----

// An XWD file of a `width` x `height` window of 32-bit pixels (red in the high byte), each pixel
// (x, y) coloured (x, y, x + y), with a window name and `colours` colour entries.
std::string WriteXwd(int width, int height, uint32_t colours, const std::string& name)
{
    const uint32_t headerSize = uint32_t(kXwdHeaderBytes + name.size());
    // Header size, version, ZPixmap, depth 24, the size, no offset, LSBFirst pixels, 32-bit units,
    // 32 bits a pixel, the row bytes, true colour with 8-bit masks, the colour count, the window.
    const uint32_t fields[kXwdHeaderFields] = {headerSize,
                                               kXwdVersion,
                                               kZPixmap,
                                               24,
                                               uint32_t(width),
                                               uint32_t(height),
                                               0,
                                               0,
                                               32,
                                               0,
                                               32,
                                               32,
                                               uint32_t(width) * 4,
                                               5,
                                               0xff0000,
                                               0xff00,
                                               0xff,
                                               8,
                                               256,
                                               colours,
                                               uint32_t(width),
                                               uint32_t(height),
                                               0,
                                               0,
                                               0};
    std::string out;
    for (uint32_t field : fields)
        for (int i = 3; i >= 0; --i)
            out.push_back(static_cast<char>(field >> (8 * i)));
    out += name;
    out.append(size_t(colours) * kXwdColorBytes, '\0');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const uint32_t pixel =
                uint32_t(x & 0xff) << 16 | uint32_t(y & 0xff) << 8 | uint32_t((x + y) & 0xff);
            for (int i = 0; i < 4; ++i) // LSBFirst pixels
                out.push_back(static_cast<char>(pixel >> (8 * i)));
        }
    return out;
}

// Puts a header field (big-endian, as written) into the file.
std::string WithField(std::string file, size_t field, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        file[field * 4 + size_t(i)] = static_cast<char>(value >> (8 * (3 - i)));
    return file;
}

TEST(PlayerWindowXwd, ReadsTheRowsOfATrueColourDump)
{
    XwdImage image;
    std::string error;
    ASSERT_TRUE(ReadXwd(WriteXwd(5, 3, 2, "Vantorel"), image, error)) << error;
    ASSERT_EQ(image.width, 5);
    ASSERT_EQ(image.height, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
        {
            const uint8_t* rgb = image.rgb.data() + (size_t(y) * 5 + size_t(x)) * 3;
            EXPECT_EQ(rgb[0], x);
            EXPECT_EQ(rgb[1], y);
            EXPECT_EQ(rgb[2], x + y);
        }
}

TEST(PlayerWindowXwd, RefusesEveryHeaderWhoseSizesPassTheBytesLeft)
{
    const std::string good = WriteXwd(4, 4, 3, "w");
    const struct
    {
        const char* what;
        std::string file;
        const char* error;
    } kCases[] = {
        {"empty", "", "the file is shorter than the header"},
        {"cut in the header", good.substr(0, kXwdHeaderBytes - 1), "the file is shorter than the header"},
        {"another version", WithField(good, 1, 6), "not an XWD file of version 7"},
        {"header past the end", WithField(good, 0, uint32_t(good.size()) + 1), "the header size"},
        {"header shorter than its fields", WithField(good, 0, 99), "the header size"},
        {"an XY pixmap", WithField(good, 2, 1), "the pixel layout"},
        {"16 bits a pixel", WithField(good, 11, 16), "the pixel layout"},
        {"no width", WithField(good, 4, 0), "the size 0 x 4"},
        {"a huge height", WithField(good, 5, 0x7fffffff), "the size 4 x 2147483647"},
        {"rows shorter than their pixels", WithField(good, 12, 15), "a row of 15 bytes"},
        {"colour entries past the end", WithField(good, 19, 0xffffffff), "4294967295 colour entries"},
        {"rows past the end", WithField(good, 12, 0x40000000), "4 rows of 1073741824 bytes"},
        {"cut in the rows", good.substr(0, good.size() - 1), "4 rows of 16 bytes"},
        {"a 5-bit mask", WithField(good, 14, 0xf800), "the channel masks"},
    };
    for (const auto& c : kCases)
    {
        XwdImage image;
        std::string error;
        EXPECT_FALSE(ReadXwd(c.file, image, error)) << c.what;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.what << ": " << error;
        EXPECT_TRUE(image.rgb.empty()) << c.what;
    }
}
} // namespace
