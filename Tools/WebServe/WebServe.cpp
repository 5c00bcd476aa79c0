// web-serve: a folder served over HTTP on 127.0.0.1 at an ephemeral port, for samples and their
// tests that need a server of their own.
//
//   web-serve ROOT [--tls] [--url-file FILE] [--requests N]
//
// Prints "web-serve: serving ROOT at URL" (and writes URL to FILE, whole, once it listens), then
// answers, one connection at a time:
//   - /echo (any method): 200 with the request's body and its Content-Type;
//   - /redirect/N/PATH: 302 to /redirect/N-1/PATH, or to /PATH when N is 1 (N from 1 to 32);
//   - any other path: the file of that path under ROOT (a regular file of at most 16 MiB), 404
//     when there is none; a path with a ".." or "." segment, a backslash or a NUL is refused (400).
// Each answered request is logged on stderr as "web-serve: METHOD TARGET STATUS". It stops after N
// requests, or on SIGTERM or SIGINT, and exits 0; bad arguments exit 2 with a message.
// Requests are bounded as the loopback server bounds them (Tests/LoopbackHttpServer.h).
#include <signal.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "Tests/LoopbackHttpServer.h"

namespace
{
constexpr int kMaxRedirects = 32;
constexpr long long kMaxFileBytes = 16LL << 20;

int Usage(const char* message)
{
    std::fprintf(stderr, "web-serve: %s\nusage: web-serve ROOT [--tls] [--url-file FILE] [--requests N]\n", message);
    return 2;
}

// A decimal in [low, high] and nothing else; false otherwise.
bool ParseBounded(const std::string& text, long long low, long long high, long long& value)
{
    if (text.empty() || text.size() > 18)
        return false;
    value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return value >= low && value <= high;
}

// Whether every segment of the path is a plain name (no "", ".", ".." and no backslash or NUL).
bool IsPlainPath(const std::string& path)
{
    if (path.size() < 2 || path[0] != '/' || path.find('\\') != std::string::npos ||
        path.find('\0') != std::string::npos)
        return false;
    size_t start = 1;
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string segment = path.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..")
            return false;
        start = end + 1;
    }
    return true;
}

const char* ContentType(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : path.substr(dot);
    if (extension == ".png")
        return "image/png";
    if (extension == ".jpg" || extension == ".jpeg")
        return "image/jpeg";
    if (extension == ".json")
        return "application/json";
    if (extension == ".txt")
        return "text/plain";
    if (extension == ".html")
        return "text/html";
    return "application/octet-stream";
}

LoopbackHttpResponse Text(int status, const std::string& text)
{
    LoopbackHttpResponse response;
    response.status = status;
    response.headers.emplace_back("Content-Type", "text/plain");
    response.body = text + "\n";
    return response;
}

LoopbackHttpResponse Answer(const std::string& root, const LoopbackHttpRequest& request)
{
    const std::string path = request.target.substr(0, request.target.find('?'));
    if (path == "/echo")
    {
        LoopbackHttpResponse response;
        const std::string type = request.Header("Content-Type");
        response.headers.emplace_back("Content-Type", type.empty() ? "application/octet-stream" : type);
        response.body = request.body;
        return response;
    }
    if (request.method != "GET" && request.method != "HEAD")
        return Text(400, "only GET and HEAD read files");
    static const std::string kRedirect = "/redirect/";
    if (path.compare(0, kRedirect.size(), kRedirect) == 0)
    {
        const size_t slash = path.find('/', kRedirect.size());
        long long count = 0;
        if (slash == std::string::npos ||
            !ParseBounded(path.substr(kRedirect.size(), slash - kRedirect.size()), 1, kMaxRedirects, count) ||
            !IsPlainPath(path.substr(slash)))
            return Text(400, "a redirect is /redirect/N/PATH with N from 1 to 32");
        LoopbackHttpResponse response;
        response.status = 302;
        response.headers.emplace_back(
            "Location", count == 1 ? path.substr(slash) : kRedirect + std::to_string(count - 1) + path.substr(slash));
        return response;
    }
    if (!IsPlainPath(path))
        return Text(400, "the path is not a plain path under the served folder");
    const std::string file = root + path;
    struct stat info{};
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return Text(404, "no such file");
    if (info.st_size > kMaxFileBytes)
        return Text(403, "the file is larger than 16 MiB");
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in.good() && !in.eof())
        return Text(404, "the file could not be read");
    LoopbackHttpResponse response;
    response.headers.emplace_back("Content-Type", ContentType(path));
    response.body = bytes.str();
    if (request.method == "HEAD")
    {
        response.headers.emplace_back("Content-Length", std::to_string(response.body.size()));
        response.body.clear();
    }
    return response;
}
} // namespace

int main(int argc, char** argv)
{
    std::string root;
    std::string urlFile;
    long long requests = 0;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--tls")
            return Usage("--tls: this build of web-serve serves plain HTTP only");
        if (argument == "--url-file" || argument == "--requests")
        {
            if (i + 1 >= argc)
                return Usage((argument + " needs a value").c_str());
            const std::string value = argv[++i];
            if (argument == "--url-file")
                urlFile = value;
            else if (!ParseBounded(value, 1, INT_MAX, requests))
                return Usage("--requests needs a whole number from 1");
        }
        else if (!argument.empty() && argument[0] == '-')
            return Usage(("unknown option " + argument).c_str());
        else if (!root.empty())
            return Usage("one ROOT only");
        else
            root = argument;
    }
    if (root.empty())
        return Usage("no ROOT given");
    struct stat info{};
    if (::stat(root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return Usage((root + " is not a folder").c_str());
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();

    // The server's thread inherits the mask, so the signals wait for the main thread's sigtimedwait.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    LoopbackHttpServer server(
        [&root](const LoopbackHttpRequest& request) {
            LoopbackHttpResponse response = Answer(root, request);
            std::fprintf(stderr, "web-serve: %s %s %d\n", request.method.c_str(), request.target.c_str(),
                         response.status);
            return response;
        },
        requests > 0 ? static_cast<int>(requests) : INT_MAX);
    if (!server.IsListening())
    {
        std::fprintf(stderr, "web-serve: cannot listen on 127.0.0.1: %s\n", std::strerror(errno));
        return 1;
    }
    const std::string url = server.Url("");
    if (!urlFile.empty())
    {
        // Written beside and renamed, so a reader never sees half of it.
        const std::string partial = urlFile + ".partial";
        {
            std::ofstream out(partial, std::ios::binary | std::ios::trunc);
            out << url << "\n";
            if (!out.good())
                return Usage(("cannot write " + urlFile).c_str());
        }
        if (std::rename(partial.c_str(), urlFile.c_str()) != 0)
            return Usage(("cannot write " + urlFile).c_str());
    }
    std::printf("web-serve: serving %s at %s\n", root.c_str(), url.c_str());
    std::fflush(stdout);

    for (;;)
    {
        const timespec wait{0, 50 * 1000 * 1000};
        const int signal = sigtimedwait(&stopSignals, nullptr, &wait);
        if (signal == SIGTERM || signal == SIGINT)
            break;
        if (requests > 0 && server.WaitForRequests(static_cast<size_t>(requests), 0))
            break;
    }
    server.Stop();
    return 0;
}
