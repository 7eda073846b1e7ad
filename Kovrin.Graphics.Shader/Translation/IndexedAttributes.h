#pragma once

#include <span>
#include <utility>
#include <vector>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Kovrin.Graphics.Shader/Translation/AttributeUsage.h"
#include "Kovrin.Graphics.Shader/Translation/ShaderDefinitions.h"

namespace Kovrin::Graphics::Shader::Translation {

// The user attribute accesses of a graphics program through a register address, whose array
// length is decided only once the program is folded: an address the translation knows is an
// address the program names, as at a constant address, and the array then reaches what a side's
// named attributes let it reach (AttributeUsage::IndexedUserAttributeCount).
//
// At emission such an access is bounded by kOpenBound: its location is checked with
// CompareLessU32(location, kOpenBound) and clamped with MinimumU32(location, kOpenBound), so that
// a location folding to a constant keeps its own value below 32 and folds to kOpenBound (and out
// of range) past the user attributes. Settle then turns those bounds into the array's.
class IndexedAttributes {
public:
    static constexpr int kOpenBound = AttributeUsage::kUserAttributeCount;

    struct Access {
        IntermediateRepresentation::Operation* InRange;  // CompareLessU32(location, kOpenBound)
        IntermediateRepresentation::Operation* Last;     // MinimumU32(location, kOpenBound)
        IntermediateRepresentation::Operation* Target;   // the Load or Store of UserDefined
        int LocationSource;                              // Target's source holding the location
        bool IsOutput;
    };

    std::vector<Access> Accesses;
    // The initial stores (store, location) of the outputs past location 15 that a store through a
    // register address may reach: those past the array's final length are dropped.
    std::vector<std::pair<IntermediateRepresentation::Operation*, int>> InitialStores;

    // Over every block of the program, after the optimiser: records the user attribute each access
    // folded to a constant location names in `usage` (as its constant-address twin's is recorded),
    // removes the stores that folded past the user attributes (they write nothing), drops the
    // initial stores past the final array, and gives the accesses left to run time the array's
    // length as their bound.
    void Settle(std::span<const std::vector<IntermediateRepresentation::BasicBlock*>> functions,
                AttributeUsage& usage, const ShaderDefinitions& definitions);
};

}  // namespace Kovrin::Graphics::Shader::Translation
