// http_get_string through libcurl, loaded when the first request is made: every other command
// (--status above all) starts without libcurl and the two dozen libraries it brings along.
#include "launcher/src/http.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <mutex>

namespace {

// The functions of libcurl this file calls, taken from the library on first use.
struct Curl {
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_url) url = nullptr;
    decltype(&::curl_url_set) url_set = nullptr;
    decltype(&::curl_url_get) url_get = nullptr;
    decltype(&::curl_url_cleanup) url_cleanup = nullptr;
    decltype(&::curl_free) free = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
    bool ok = false;
};

template <typename F>
bool take_symbol(void* lib, const char* name, F& f) {
    f = reinterpret_cast<F>(::dlsym(lib, name));
    return f != nullptr;
}

// libcurl, loaded and initialised once; `ok` is false when it cannot be loaded.
const Curl& curl() {
    static Curl c;
    static std::once_flag once;
    std::call_once(once, [] {
        void* lib = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return;
        c.ok = take_symbol(lib, "curl_global_init", c.global_init) && take_symbol(lib, "curl_url", c.url) &&
               take_symbol(lib, "curl_url_set", c.url_set) && take_symbol(lib, "curl_url_get", c.url_get) &&
               take_symbol(lib, "curl_url_cleanup", c.url_cleanup) && take_symbol(lib, "curl_free", c.free) &&
               take_symbol(lib, "curl_easy_init", c.easy_init) && take_symbol(lib, "curl_easy_setopt", c.easy_setopt) &&
               take_symbol(lib, "curl_easy_perform", c.easy_perform) &&
               take_symbol(lib, "curl_easy_getinfo", c.easy_getinfo) &&
               take_symbol(lib, "curl_easy_cleanup", c.easy_cleanup) &&
               take_symbol(lib, "curl_slist_append", c.slist_append) &&
               take_symbol(lib, "curl_slist_free_all", c.slist_free_all) &&
               c.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    });
    return c;
}

struct Body {
    std::string text;
    bool too_big = false;
};

size_t take(char* data, size_t size, size_t n, void* user) {
    Body& b = *static_cast<Body*>(user);
    const size_t len = size * n;
    if (b.text.size() + len > kHttpMaxBody) {
        b.too_big = true;
        return 0;  // ends the transfer with an error
    }
    b.text.append(data, len);
    return len;
}

// The parts of a URL that the request checks before it is made.
std::string url_part(const Curl& c, CURLU* u, CURLUPart part) {
    char* v = nullptr;
    if (c.url_get(u, part, &v, 0) != CURLUE_OK || !v) return std::string();
    std::string s = v;
    c.free(v);
    return s;
}

bool usable_url(const Curl& c, const std::string& url, bool allow_http, CURLU* u) {
    if (url.empty()) return false;
    for (unsigned char ch : url)
        if (ch <= 0x20 || ch >= 0x7F) return false;
    if (c.url_set(u, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
    const std::string scheme = url_part(c, u, CURLUPART_SCHEME);
    if (scheme != "https" && !(allow_http && scheme == "http")) return false;
    const std::string host = url_part(c, u, CURLUPART_HOST);
    if (host.empty() || host.size() > 255) return false;
    const std::string path = url_part(c, u, CURLUPART_PATH), query = url_part(c, u, CURLUPART_QUERY);
    if (path.size() + (query.empty() ? 0 : query.size() + 1) > 2047) return false;
    // No credentials travel, even when the address carries some.
    c.url_set(u, CURLUPART_USER, nullptr, 0);
    c.url_set(u, CURLUPART_PASSWORD, nullptr, 0);
    return true;
}

}  // namespace

HttpErr http_get_string(const std::string& url, std::string& out, bool allow_http) {
    const HttpErr failed{false, kHttpUnreachable};
    const Curl& c = curl();
    if (!c.ok) return failed;
    CURLU* u = c.url();
    if (!u) return failed;
    if (!usable_url(c, url, allow_http, u)) {
        c.url_cleanup(u);
        return failed;
    }
    CURL* h = c.easy_init();
    if (!h) {
        c.url_cleanup(u);
        return failed;
    }
    Body body;
    // An empty "Accept:" removes the header that libcurl would add on its own.
    curl_slist* headers = c.slist_append(nullptr, "Accept:");
    const char* protocols = allow_http ? "http,https" : "https";
    c.easy_setopt(h, CURLOPT_CURLU, u);
    c.easy_setopt(h, CURLOPT_PROTOCOLS_STR, protocols);
    c.easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    c.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    c.easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    c.easy_setopt(h, CURLOPT_USERAGENT, "fernwick-launcher");
    c.easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    c.easy_setopt(h, CURLOPT_HTTPGET, 1L);
    // Name resolution and connecting, 10 s each; then 20 s without a byte while sending or
    // receiving ends the request, and 60 s bound the whole.
    c.easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, 20000L);
    c.easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    c.easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 20L);
    c.easy_setopt(h, CURLOPT_TIMEOUT_MS, 60000L);
    c.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    c.easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    c.easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    c.easy_setopt(h, CURLOPT_NETRC, (long)CURL_NETRC_IGNORED);
    c.easy_setopt(h, CURLOPT_WRITEFUNCTION, take);
    c.easy_setopt(h, CURLOPT_WRITEDATA, &body);

    const CURLcode rc = c.easy_perform(h);
    long status = 0;
    c.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    c.easy_cleanup(h);
    c.slist_free_all(headers);
    c.url_cleanup(u);
    if (rc != CURLE_OK || status != 200 || body.too_big) return failed;
    out += body.text;
    return HttpErr{true, std::string()};
}
