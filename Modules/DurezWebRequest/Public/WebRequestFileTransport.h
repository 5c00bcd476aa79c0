#pragma once
// The transport of "file:" addresses: the local file the address names ("file:///abs/path",
// "file://localhost/abs/path" or "file:/abs/path", percent escapes decoded) is read whole within
// Begin, so a file request is finished when Send returns (its completion still comes with the next
// web-request update). Only regular files are read: a named pipe, a device or a folder is refused
// before anything can block, and so is a file larger than a response may be (kMaxWebResponseBytes).
// Uploads are refused (a file address is read-only here). No status is reported (0).
//
// Threads: main thread (inside Send).

#include <string>

class WebRequestTransport;

WebRequestTransport& GetWebRequestFileTransport();

// The local path of a "file:" address; false for another scheme, a remote host, a relative path, an
// empty one or an escape that is not two hex digits or decodes to a NUL.
bool WebRequestFilePath(const std::string& url, std::string& path);
