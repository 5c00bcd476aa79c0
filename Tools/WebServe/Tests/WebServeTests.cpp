// web-serve run as a process over a folder of the test's own: the files, the redirect chain, the
// echo, the refused paths and arguments, and its two ways of stopping (after N requests, on SIGTERM).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Tests/ChildProcess.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
// Runs the web-serve binary as a child process and speaks raw HTTP to it over loopback sockets, so
// status, headers and body bytes are compared just as they arrive. Exchange sends one request per
// connection and splits the answer into a Reply; WaitForPort learns the port from the URL file the
// server writes. The first test needs a second thread, because RunChildProcess returns only with
// the finished process's result while the requests have to be sent meanwhile. The server's request
// limit equals the number of cases, so each case must be sent for it to stop by itself.
struct Reply
{
    int status = 0;
    std::string head;
    std::string body;
    // Matches the name with its exact case and only right after a CRLF, so the status line or the
    // middle of another header cannot match. With "\r\nContent-Type: image/png\r\n" in head the
    // result is "image/png"; a missing header and an empty one both give "".
    std::string Header(const std::string& name) const
    {
        const std::string key = "\r\n" + name + ": ";
        const size_t at = head.find(key);
        if (at == std::string::npos)
            return "";
        const size_t from = at + key.size();
        return head.substr(from, head.find("\r\n", from) - from);
    }
};

// One exchange with the server at 127.0.0.1:port; status 0 when it could not be made.
Reply Exchange(int port, const std::string& request)
{
    Reply reply;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return reply;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    std::string all;
    // MSG_NOSIGNAL makes a send to a closed connection fail with an error instead of raising
    // SIGPIPE, which would end the whole test program. A partial send counts as a failure and
    // skips the reading.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size()))
    {
        char buffer[4096];
        for (;;)
        {
            // Content-Length is not looked at: the reply is complete when the server closes the
            // connection and recv returns 0. After 30 s of silence the loop gives up and whatever
            // came so far is parsed.
            pollfd ready{fd, POLLIN, 0};
            if (::poll(&ready, 1, 30000) <= 0)
                break;
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            all.append(buffer, static_cast<size_t>(got));
        }
    }
    ::close(fd);
    const size_t end = all.find("\r\n\r\n");
    if (all.compare(0, 9, "HTTP/1.1 ") != 0 || end == std::string::npos)
        return reply;
    // "HTTP/1.1 " is nine characters, so atoi starts at the code and stops at the blank after it.
    reply.status = std::atoi(all.c_str() + 9);
    // Keeps the CRLF that ends the last header, which Header needs to find the end of that value.
    reply.head = all.substr(0, end + 2);
    reply.body = all.substr(end + 4);
    return reply;
}

std::string Get(const std::string& target)
{
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

// A PNG-like blob with every byte value, so a text-mode read or a cut at a NUL shows.
std::string Blob()
{
    std::string bytes = "\x89PNG\r\n\x1a\n";
    // 7 and 256 share no factor, so the first 256 steps already give 256 different values; 600
    // steps go round more than twice.
    for (int i = 0; i < 600; ++i)
        bytes.push_back(static_cast<char>(i * 7 % 256));
    return bytes;
}

// Waits (bounded) for web-serve's URL file and answers its port, 0 when it never came.
int WaitForPort(const std::string& urlFile)
{
    // 3000 tries with 20 ms between them bound the wait to about a minute.
    for (int tries = 0; tries < 3000; ++tries)
    {
        std::ifstream in(urlFile);
        std::string url;
        if (in >> url)
        {
            // The last colon is the one before the port; the first belongs to "http:".
            const size_t colon = url.rfind(':');
            return colon == std::string::npos ? 0 : std::atoi(url.c_str() + colon + 1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

struct Case
{
    const char* what;
    std::string request;
    int status;
    const char* header; // a header the reply must have, "" for none
    std::string value;
    bool bodyIsBlob;
    std::string body; // checked unless bodyIsBlob or the status is an error
};

TEST(WebServe, ServesFilesRedirectsAndEchoesThenStopsAfterItsRequests)
{
    TemporaryDirectory root("web-serve-root");
    ASSERT_FALSE(root.Path().empty());
    ASSERT_EQ(::mkdir((root.Path() + "/img").c_str(), 0755), 0);
    root.Write("img/probe.png", Blob());
    root.Write("settings.json", "{\"a\":1}");
    TemporaryDirectory work("web-serve-work");
    // Plants a real file beside the served folder, which relies on both temporary folders having
    // the same parent. Because the target exists, the 400 expected below shows that the path was
    // refused, not that the file was missing.
    root.Write("../" + work.Path().substr(work.Path().rfind('/') + 1) + "/secret.txt", "secret");
    const std::string outside = "/../" + work.Path().substr(work.Path().rfind('/') + 1) + "/secret.txt";

    // The limits sit at their edges: 0 and 33 surround the accepted 1 to 32, and the twenty-digit
    // count is longer than the parser's 18 digits, so it is refused before any arithmetic could
    // overflow.
    const std::vector<Case> cases = {
        {"file", Get("/img/probe.png"), 200, "Content-Type", "image/png", true, ""},
        {"json", Get("/settings.json?x=1"), 200, "Content-Type", "application/json", false, "{\"a\":1}"},
        {"head", "HEAD /img/probe.png HTTP/1.1\r\nHost: x\r\n\r\n", 200, "Content-Length",
         std::to_string(Blob().size()), false, ""},
        {"redirect 2", Get("/redirect/2/img/probe.png"), 302, "Location", "/redirect/1/img/probe.png", false, ""},
        {"redirect 1", Get("/redirect/1/img/probe.png"), 302, "Location", "/img/probe.png", false, ""},
        {"echo", "POST /echo HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: 13\r\n\r\n{\"b\":[1,2,3]}",
         200, "Content-Type", "application/json", false, "{\"b\":[1,2,3]}"},
        {"missing", Get("/img/none.png"), 404, "", "", false, ""},
        {"folder", Get("/img"), 404, "", "", false, ""},
        {"outside", Get(outside), 400, "", "", false, ""},
        {"dot", Get("/./settings.json"), 400, "", "", false, ""},
        {"empty segment", Get("//settings.json"), 400, "", "", false, ""},
        {"redirect 0", Get("/redirect/0/img/probe.png"), 400, "", "", false, ""},
        {"redirect 33", Get("/redirect/33/img/probe.png"), 400, "", "", false, ""},
        {"redirect word", Get("/redirect/two/img/probe.png"), 400, "", "", false, ""},
        {"redirect huge", Get("/redirect/99999999999999999999/a"), 400, "", "", false, ""},
        {"redirect outside", Get("/redirect/1/../x"), 400, "", "", false, ""},
        {"post file", "POST /settings.json HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 400, "", "", false, ""},
    };

    const std::string urlFile = work.Path() + "/url";
    ChildProcessResult run;
    // The thread writes run, so run may be read only after the join below.
    std::thread server([&] {
        run = RunChildProcess(WEB_SERVE_PATH,
                              {root.Path(), "--url-file", urlFile, "--requests", std::to_string(cases.size())}, 120);
    });
    const int port = WaitForPort(urlFile);
    EXPECT_NE(port, 0);
    for (const Case& c : cases)
    {
        if (port == 0)
            break;
        const Reply reply = Exchange(port, c.request);
        EXPECT_EQ(reply.status, c.status) << c.what;
        if (*c.header)
        {
            EXPECT_EQ(reply.Header(c.header), c.value) << c.what;
        }
        // HEAD and the redirects take the second branch with an empty body, while the HEAD case
        // still expects the blob's full size in Content-Length.
        if (c.bodyIsBlob)
        {
            EXPECT_EQ(reply.body, Blob()) << c.what;
        }
        else if (c.status < 400)
        {
            EXPECT_EQ(reply.body, c.body) << c.what;
        }
    }
    server.join();
    EXPECT_TRUE(run.started) << run.error;
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::ifstream in(urlFile);
    std::string url;
    in >> url;
    // Compared whole, so any additional line on standard output fails the test.
    EXPECT_EQ(run.out, "web-serve: serving " + root.Path() + " at " + url + "\n");
    EXPECT_EQ(url, "http://127.0.0.1:" + std::to_string(port));
    EXPECT_NE(run.err.find("web-serve: GET /redirect/2/img/probe.png 302\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("web-serve: POST /echo 200\n"), std::string::npos) << run.err;
}

// No request limit is given, so only the signal can end the server. The URL file lies inside the
// served folder, which makes "/url" a file that is sure to exist once the port is known.
TEST(WebServe, StopsOnSigterm)
{
    TemporaryDirectory root("web-serve-root");
    const std::string urlFile = root.Path() + "/url";
    bool answered = false;
    const ChildProcessResult run = RunChildProcessUntil(WEB_SERVE_PATH, {root.Path(), "--url-file", urlFile}, 120, [&] {
        const int port = WaitForPort(urlFile);
        answered = port != 0 && Exchange(port, Get("/url")).status == 200;
        return true;
    });
    EXPECT_TRUE(answered);
    EXPECT_FALSE(run.timedOut);
    // No terminating signal together with exit code 0 means the server took SIGTERM itself and
    // returned from main, instead of being killed by it.
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitCode, 0) << run.err;
}

// Standard output must stay empty in each case, since the "serving" line is printed only after the
// arguments are accepted and the URL file is written. "-3" is consumed as the value of --requests,
// so it gets the range message and not the one for an unknown option.
TEST(WebServe, RefusesBadArguments)
{
    TemporaryDirectory root("web-serve-root");
    const std::string file = root.Write("file.txt", "x");
    const struct
    {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{}, "web-serve: no ROOT given"},
        {{root.Path() + "/none"}, "is not a folder"},
        {{file}, "is not a folder"},
        {{root.Path(), root.Path()}, "web-serve: one ROOT only"},
        {{root.Path(), "--requests", "0"}, "--requests needs a whole number from 1"},
        {{root.Path(), "--requests", "-3"}, "--requests needs a whole number from 1"},
        {{root.Path(), "--requests", "99999999999"}, "--requests needs a whole number from 1"},
        {{root.Path(), "--requests"}, "--requests needs a value"},
        {{root.Path(), "--url-file", root.Path() + "/no/such/url"}, "cannot write"},
        {{root.Path(), "--port", "80"}, "unknown option --port"},
        {{root.Path(), "--tls"}, "plain HTTP only"},
    };
    for (const auto& c : cases)
    {
        const ChildProcessResult run = RunChildProcess(WEB_SERVE_PATH, c.arguments, 60);
        EXPECT_EQ(run.exitCode, 2) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "") << c.message;
    }
}
} // namespace
