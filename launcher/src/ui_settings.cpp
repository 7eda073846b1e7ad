// The Settings tab's data: the chosen game's settings dump, read and changed through the game
// program.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "launcher/src/library.h"
#include "launcher/src/ui.h"

using namespace art;

namespace {

// The member `key` of an object; the last one when the key occurs more than once. Null when absent.
Json* last_member(Json& obj, const char* key) {
    if (obj.type != Json::Object) return nullptr;
    for (size_t i = obj.keys.size(); i-- > 0;)
        if (obj.keys[i] == key) return &obj.arr[i];
    return nullptr;
}

bool locked(const Json& row) { return !row["unavailable"].is_null() || row["set_by_env"].truthy(); }

// The numbers of a range row: its value (as atof reads the text), step (1 when missing), min and
// max (0 when missing). False when stepping cannot work: a step of 0 or below, or any of them not
// finite (a "nan" must never reach the game program).
bool range_numbers(const Json& row, double* v, double* st, double* lo, double* hi) {
    *v = std::atof(row["value"].s().c_str());
    *st = row["step"].type == Json::Number ? row["step"].num : 1;
    *lo = row["min"].n(0);
    *hi = row["max"].n(0);
    return *st > 0 && std::isfinite(*v) && std::isfinite(*st) && std::isfinite(*lo) && std::isfinite(*hi);
}

// The value rounded to the nearest multiple of `st` (halves away from zero) and held within
// lo..hi, as "%g" text; false when it is not finite.
bool range_text(double nv, double st, double lo, double hi, double* out, std::string* value) {
    nv = std::round(nv / st) * st;
    if (nv < lo) nv = lo;
    if (nv > hi) nv = hi;
    if (!std::isfinite(nv)) return false;
    *out = nv;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", nv);
    if (value) *value = buf;
    return true;
}

}  // namespace

bool setting_step_value(const Json& row, int dir, std::string* value) {
    if (locked(row)) return false;
    const std::string current = row["value"].s();
    if (row["type"].s() == "range") {
        double v, st, lo, hi, nv;
        if (!range_numbers(row, &v, &st, &lo, &hi)) return false;
        std::string text;
        if (!range_text(v + dir * st, st, lo, hi, &nv, &text) || nv == v) return false;
        if (value) *value = text;
        return true;
    }
    const Json& options = row["options"];
    const int n = (int)options.size();
    if (n == 0) return false;
    int cur = 0;
    for (int i = 0; i < n; ++i)
        if (options.arr[(size_t)i]["value"].s() == current) cur = i;
    for (int k = 1; k < n; ++k) {
        const Json& cand = options.arr[(size_t)(((cur + dir * k) % n + n) % n)];
        if (!cand["unavailable"].is_null()) continue;
        if (cand["value"].s() == current) return false;
        if (value) *value = cand["value"].s();
        return true;
    }
    return false;
}

bool setting_bar_value(const Json& row, double f, std::string* value) {
    double v, st, lo, hi, nv;
    if (locked(row) || !range_numbers(row, &v, &st, &lo, &hi)) return false;
    return range_text(lo + f * (hi - lo), st, lo, hi, &nv, value);
}

void Ui::select_settings_game(const std::string& id) {
    settings_game_ = id;
    load_settings();
}

void Ui::load_settings() {
    dump_ = Json();
    settings_err_.clear();
    lib_.refresh();
    Game* g = lib_.find(settings_game_);
    if (!g || g->exe.empty()) {
        g = nullptr;
        for (Game& c : lib_.games())
            if (!c.exe.empty()) {
                g = &c;
                break;
            }
    }
    if (!g) {
        settings_game_.clear();
        return;
    }
    settings_game_ = g->id;
    if (!lib_.settings_dump(*g, dump_, &settings_err_)) dump_ = Json();
    if (group_ >= (int)dump_["groups"].size()) group_ = 0;
}

bool Ui::set_setting(const std::string& key, const std::string& value) {
    Game* g = lib_.find(settings_game_);
    if (!g) return false;
    Json answer;
    std::string err;
    if (!lib_.settings_set(*g, {key + "=" + value}, answer, &err)) {
        toast(err, kBad);
        return false;
    }
    if (!answer["ok"].truthy()) {
        const Json& first = answer["errors"][(size_t)0];
        toast(first.type == Json::String ? first.str : "The game refused that value.", kBad);
        return false;
    }
    if (answer["restart"].truthy()) toast("Saved. It applies the next time the game starts.", kInfo);
    std::string now = value;
    const Json& changed = answer["changed"];
    if (changed.type == Json::Array && changed.size() > 0 && changed[(size_t)0]["value"].type == Json::String)
        now = changed[(size_t)0]["value"].str;

    Json* groups = last_member(dump_, "groups");
    if (!groups || groups->type != Json::Array) return true;
    for (Json& group : groups->arr) {
        Json* rows = last_member(group, "rows");
        if (!rows || rows->type != Json::Array) continue;
        for (Json& row : rows->arr) {
            if (row["key"].s() != key) continue;
            if (Json* v = last_member(row, "value")) {
                *v = Json();
                v->type = Json::String;
                v->str = now;
                return true;
            }
        }
    }
    return true;
}

bool Ui::step_setting(const Json& row, int dir) {
    std::string value;
    if (!setting_step_value(row, dir, &value)) return false;
    return set_setting(row["key"].s(), value);
}
