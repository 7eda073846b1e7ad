// The release query: the latest release's record, its package and the package's SHA-256.
#include <cmath>
#include <limits>

#include "launcher/src/http.h"
#include "launcher/src/json.h"
#include "launcher/src/update.h"
#include "launcher/src/version.h"

namespace {

bool ends_with(const std::string& s, const char* suffix) {
    const std::string_view x(suffix);
    return s.size() >= x.size() && s.compare(s.size() - x.size(), x.size(), x) == 0;
}

// A number of the release record as a signed 64-bit count, truncated toward zero; 0 for anything
// that is not a finite number, and the nearest end of the range for one beyond it.
std::int64_t count_of(const Json& v) {
    if (v.type != Json::Number || !std::isfinite(v.num)) return 0;
    const double t = std::trunc(v.num);
    if (t >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    if (t <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(t);
}

UpdateInfo failed(UpdateInfo i, const char* sentence, std::string* err_out) {
    i.available = false;
    i.err = sentence;
    if (err_out) *err_out = sentence;
    return i;
}

}  // namespace

std::string lowercase(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string sha_from_sums(const std::string& sums, const std::string& name) {
    std::size_t at = 0;
    while (at < sums.size()) {
        std::size_t nl = sums.find('\n', at);
        if (nl == std::string::npos) nl = sums.size();
        const std::string_view line(sums.data() + at, nl - at);
        at = nl + 1;
        const std::size_t blank = line.find_first_of(" \t");
        if (blank != 64) continue;
        std::size_t p = 64;
        while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
        if (p == line.size()) continue;
        std::string_view file = line.substr(p);
        if (file.substr(0, 1) == "*")
            file.remove_prefix(1);
        else if (file.substr(0, 2) == "./")
            file.remove_prefix(2);
        if (file == name || (file.substr(0, 2) == "./" && file.substr(2) == name))
            return lowercase(std::string(line.substr(0, 64)));
    }
    return std::string();
}

UpdateInfo update_check(const std::string& home, std::string* err_out) {
    UpdateInfo i;
    i.current = launcher_version();

    const std::string api = update_api_url(home);
    // Plain http only for an endpoint that is itself an http address (a local test server);
    // the release's own addresses then follow the same rule.
    const bool allow_http = api.rfind("http://", 0) == 0;
    std::string body;
    if (!http_get_string(api, body, allow_http).ok) return failed(i, kHttpUnreachable, err_out);

    Json release;
    if (!json_parse(body, release) || release["tag_name"].type != Json::String) return failed(i, kUpdateUnexpected, err_out);
    i.version = release["tag_name"].str;
    if (!i.version.empty() && (i.version[0] == 'v' || i.version[0] == 'V')) i.version.erase(0, 1);
    i.title = release["name"].s();
    i.notes = release["body"].s();

    // The package: the first file whose name ends with the package suffix (a checksum file named
    // after the package, listed before it, is not the package).
    const Json& assets = release["assets"];
    const Json* package = nullptr;
    const Json* sums = nullptr;
    if (assets.type == Json::Array) {
        for (const Json& a : assets.arr) {
            const std::string& name = a["name"].type == Json::String ? a["name"].str : std::string();
            if (!package && ends_with(name, kPackageSuffix)) package = &a;
            if (name == "SHA256SUMS") sums = &a;
        }
    }
    if (!package) return failed(i, kUpdateNoPackage, err_out);
    i.asset_name = (*package)["name"].s();
    i.asset_url = (*package)["browser_download_url"].s();
    if (i.asset_url.empty()) i.asset_url = (*package)["url"].s();
    i.asset_size = count_of((*package)["size"]);

    const std::string digest = (*package)["digest"].s();
    if (digest.size() == 71 && digest.rfind("sha256:", 0) == 0) {
        i.sha256 = lowercase(digest.substr(7));
        i.sha256_from = "release digest";
    } else {
        std::string text;
        std::string sha;
        if (sums && http_get_string((*sums)["browser_download_url"].s(), text, allow_http).ok)
            sha = sha_from_sums(text, i.asset_name);
        if (sha.empty()) return failed(i, kUpdateNoSha, err_out);
        i.sha256 = sha;
        i.sha256_from = "SHA256SUMS";
    }
    i.available = !i.version.empty() && version_compare(i.version, i.current) > 0;
    return i;
}
