// The status report: everything the launcher knows, as one JSON object for an outside frontend.
#include "launcher/src/json.h"
#include "launcher/src/library.h"
#include "launcher/src/manifest.h"
#include "launcher/src/relocate.h"
#include "launcher/src/version.h"

// Assembles the JSON text by hand from the fields the last refresh left in each game; it refreshes
// nothing itself, so a caller that wants the disk's present state calls refresh first.
std::string Library::status_json() {
    const std::string data_folder = portable_data_dir();
    const std::string base = default_launcher_home();
    // Two empty paths would compare equal, so the emptiness test keeps that case false.
    const bool portable = !portable_data_dir().empty() && portable_data_dir() == default_launcher_home();
    std::string out = "{\"version\": " + json_quote(launcher_version()) + ", \"home\": " + json_quote(home_) +
                      ", \"data_folder\": " + json_quote(data_folder) + ", \"base\": " + json_quote(base) +
                      ", \"portable\": " + (portable ? "true" : "false") + ", \"note\": " + json_quote(base_note()) +
                      ", \"games\": [";
    bool first = true;
    for (const Game& g : games_) {
        // The separator goes before each entry, so no comma trails the last; without games the
        // array is just a line break.
        out += first ? "\n" : ",\n";
        first = false;
        // A game without a manifest shows its id as its name. Both build fields are empty when the
        // settings dump failed.
        out += "  {\"id\": " + json_quote(g.id) + ", \"name\": " + json_quote(g.manifest ? g.manifest->name : g.id) +
               ", \"state\": " + json_quote(game_state_name(g.state)) + ", \"detail\": " + json_quote(g.detail) +
               ", \"copy\": " + json_quote(g.copy) + ", \"build\": " + json_quote(g.build_dir) +
               ", \"build_version\": " + json_quote(g.build_version) + ", \"build_game\": " + json_quote(g.build_game) +
               "}";
    }
    out += "\n]}";
    return out;
}
