/*
 * Expands the opcode rows into the lookup array during compilation; constinit rejects a build that
 * would defer this to startup, so a too-short pattern stops compilation.
 */
#include "Kovrin.Graphics.Shader/Decoders/InstTable.h"

#include "Kovrin.Graphics.Shader/Decoders/InstTableRows.h"

namespace Kovrin::Graphics::Shader::Decoders {

namespace {

constexpr InstTable::Entries BuildEntries() {
    InstTable::Entries entries{};
    for (const InstTableRow& row : InstTableRows) {
        InstTable::Add(entries, row.Pattern, row.Name, row.Emitter, row.Props);
    }
    return entries;
}

}  // namespace

constinit const InstTable::Entries InstTable::s_entries = BuildEntries();

}  // namespace Kovrin::Graphics::Shader::Decoders
