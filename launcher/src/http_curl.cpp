// http_get_string through libcurl.
#include "launcher/src/http.h"

#include <curl/curl.h>

#include <mutex>

namespace {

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
std::string url_part(CURLU* u, CURLUPart part) {
    char* v = nullptr;
    if (curl_url_get(u, part, &v, 0) != CURLUE_OK || !v) return std::string();
    std::string s = v;
    curl_free(v);
    return s;
}

bool usable_url(const std::string& url, bool allow_http, CURLU* u) {
    if (url.empty()) return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c >= 0x7F) return false;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
    const std::string scheme = url_part(u, CURLUPART_SCHEME);
    if (scheme != "https" && !(allow_http && scheme == "http")) return false;
    const std::string host = url_part(u, CURLUPART_HOST);
    if (host.empty() || host.size() > 255) return false;
    const std::string path = url_part(u, CURLUPART_PATH), query = url_part(u, CURLUPART_QUERY);
    if (path.size() + (query.empty() ? 0 : query.size() + 1) > 2047) return false;
    // No credentials travel, even when the address carries some.
    curl_url_set(u, CURLUPART_USER, nullptr, 0);
    curl_url_set(u, CURLUPART_PASSWORD, nullptr, 0);
    return true;
}

}  // namespace

HttpErr http_get_string(const std::string& url, std::string& out, bool allow_http) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    const HttpErr failed{false, kHttpUnreachable};
    CURLU* u = curl_url();
    if (!u) return failed;
    if (!usable_url(url, allow_http, u)) {
        curl_url_cleanup(u);
        return failed;
    }
    CURL* h = curl_easy_init();
    if (!h) {
        curl_url_cleanup(u);
        return failed;
    }
    Body body;
    // An empty "Accept:" removes the header that libcurl would add on its own.
    curl_slist* headers = curl_slist_append(nullptr, "Accept:");
    const char* protocols = allow_http ? "http,https" : "https";
    curl_easy_setopt(h, CURLOPT_CURLU, u);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, "fernwick-launcher");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    // Name resolution and connecting, 10 s each; then 20 s without a byte while sending or
    // receiving ends the request, and 60 s bound the whole.
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, 20000L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 20L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, 60000L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_NETRC, (long)CURL_NETRC_IGNORED);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, take);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);

    const CURLcode rc = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(h);
    curl_slist_free_all(headers);
    curl_url_cleanup(u);
    if (rc != CURLE_OK || status != 200 || body.too_big) return failed;
    out += body.text;
    return HttpErr{true, std::string()};
}
