// The launcher's one kind of network request: a GET of a small text resource for the release
// check, over HTTPS with certificate checks.
//
// The request sends the user agent "fernwick-launcher" and no credentials, token or Accept
// header; it waits at most 10 s for the name and 10 s for the connection, fails when no byte
// moves for 20 s while sending or receiving, and gives up after 60 s in all. Redirections are
// followed (at most 10) and only the final answer counts; it must have the status 200. The body
// may hold at most kHttpMaxBody bytes. The platform's proxy settings (https_proxy, no_proxy) apply.
#pragma once

#include <cstddef>
#include <string>

// The outcome of one GET: ok, or the one sentence the release check reports for every failure.
struct HttpErr {
    bool ok = false;
    std::string err;  // kHttpUnreachable when !ok, else empty
};

inline constexpr char kHttpUnreachable[] = "the update server could not be reached";
inline constexpr std::size_t kHttpMaxBody = 16u << 20;

// GETs `url` (printable ASCII only; host at most 255 and path at most 2047 characters) and, on
// success, appends the body to `out`; on failure `out` is left as it was. Only https is spoken,
// for the address and for every redirection, unless `allow_http`, which also admits plain http
// (for a release endpoint that the player or a test configured as an http address).
HttpErr http_get_string(const std::string& url, std::string& out, bool allow_http = false);
