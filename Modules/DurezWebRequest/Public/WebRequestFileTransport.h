#pragma once
// The transport of "file:" addresses: the local file the address names ("file:///abs/path",
// "file://localhost/abs/path", "file://127.0.0.1/abs/path" or "file:/abs/path", the scheme in any
// case, percent escapes decoded) is read within Begin, in 32768-byte pieces, so a file request is
// finished when Send returns (its completion still comes with the next web-request update). It
// answers as a server would: status 200 with the file, 404 (an HTTP error) for a missing one. Only
// regular files are read: a named pipe, a device or a folder is refused before anything can block
// ("Unable to read data"), and so is a file larger than a response may be (kMaxWebResponseBytes) or
// one that ends before its size. Only GET is served: another method or an upload is refused with
// "Invalid HTTP Method" (a file address is read-only here). "file:////x" and "file://server/x" name
// no local file and are refused as malformed.
//
// Threads: main thread (inside Send).

#include <string>

class WebRequestTransport;

WebRequestTransport& GetWebRequestFileTransport();

// The local path of a "file:" address; false for another scheme, a remote host, a relative path, an
// empty one or an escape that is not two hex digits or decodes to a NUL.
bool WebRequestFilePath(const std::string& url, std::string& path);
