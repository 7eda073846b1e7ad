#pragma once

#include <cstdint>
#include <initializer_list>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/StorageKind.h"
#include "Kovrin.Graphics.Shader/Translation/TransformContext.h"

namespace Kovrin::Graphics::Shader::Translation::Transforms {

// What the vertex and geometry stages run as compute share: a maker of operations inserted right
// before one node, the loads both stages read (global id, local memory words, the vertex-info
// buffer) and the rewrite of output loads and stores into words of the local vertex data.
class VtgInserter {
public:
    using INode = IntermediateRepresentation::INode;
    using Instruction = IntermediateRepresentation::Instruction;
    using Operand = IntermediateRepresentation::Operand;
    using Operation = IntermediateRepresentation::Operation;
    using StorageKind = IntermediateRepresentation::StorageKind;

    VtgInserter(const TransformContext& context, INode* node) : context_(context), node_(node) {}

    // The last operation inserted; null while none was.
    Operation* Last() const { return last_; }

    // Inserts `inst` (with `kind`) writing `dest` (a new local when null; none when `noDest`) from
    // `sources`; gives back the destination.
    Operand* Emit(Instruction inst, std::initializer_list<Operand*> sources, Operand* dest = nullptr,
                  StorageKind kind = StorageKind::None);
    void EmitNoDest(Instruction inst, StorageKind kind, std::initializer_list<Operand*> sources);
    Operation* Insert(Operation* operation);

    Operand* Const(int32_t value) const;
    // Component `component` of the global invocation id.
    Operand* GlobalIdLoad(int32_t component, Operand* dest = nullptr);
    // Word `word` (none: the memory's only word) of local memory `memoryId`.
    Operand* LocalLoad(int32_t memoryId, Operand* dest = nullptr);
    // Component `component` of field `field` of the vertex-info buffer.
    Operand* VertexInfoLoad(int32_t field, int32_t component, Operand* dest = nullptr);
    // Component `component` of element `element` of array field `field` of the vertex-info buffer.
    Operand* VertexInfoElementLoad(int32_t field, int32_t element, int32_t component);

private:
    const TransformContext& context_;
    INode* node_;
    Operation* last_ = nullptr;
};

struct VtgAsComputeSupport {
    using INode = IntermediateRepresentation::INode;
    using Operand = IntermediateRepresentation::Operand;
    using Operation = IntermediateRepresentation::Operation;

    // The indices of a load or store of a user attribute, in the order the attribute emitters
    // build them: an input of the geometry stage names its vertex, first when the program indexes
    // its inputs through registers (the sources are then vertex, location, component), else
    // between location and component; no other access names a vertex (location, component).
    struct UserAttributeIndices {
        Operand* Vertex;  // null when the access names none
        Operand* Location;
        Operand* Component;
    };
    static UserAttributeIndices GetUserAttributeIndices(const TransformContext& context, const Operation* operation);

    // The word offset of the variable `operation` loads or stores, in the offset map of
    // `storageKind`: the variable is source 0; the last index is the last source of a Load and the
    // second last of a Store. UserDefined takes its location and component from
    // GetUserAttributeIndices, ClipDistance and Position their component from the last index.
    // False when the map has no such word, or when the location or component is not a constant.
    static bool TryGetOffset(const TransformContext& context, const Operation* operation,
                             IntermediateRepresentation::StorageKind storageKind, int32_t& offset);

    // The word of the offset map of `storageKind` that `operation` loads or stores, as operations
    // inserted through `at` when a user attribute's location or component is only known at run
    // time. `Present` is null when the word is known to exist; otherwise it holds the run-time
    // condition that it does, and `Word` is 0 (the position's x, which every vertex has) when it
    // does not, so that an access stays within the vertex. A user attribute that the map cannot
    // hold at all (a constant location without words, or a map without user attributes) gives
    // `Word` null. False when a variable other than a user attribute has no word.
    struct VertexWord {
        Operand* Word;
        Operand* Present;
    };
    static bool TryGetWord(const TransformContext& context, VtgInserter& at, const Operation* operation,
                           IntermediateRepresentation::StorageKind storageKind, VertexWord& word);

    // What a load of `operation`'s variable reads where no stage wrote it, as an attribute never
    // written reads: 1.0 for the fourth component of a user attribute, else 0.
    static Operand* UnwrittenValue(VtgInserter& at, const TransformContext& context, const Operation* operation);

    // dest = `value` (a load of the word TryGetWord gave) where the run-time condition `present`
    // holds, else UnwrittenValue.
    static void SelectPresent(VtgInserter& at, const TransformContext& context, const Operation* operation,
                              Operand* present, Operand* value, Operand* dest);

    // GlobalId and the subgroup masks and lane id: inputs that stay as they are.
    static bool IsComputeInput(IntermediateRepresentation::IoVariable variable);

    // Rewrites a Load or Store of Output into a load or store of its word of the local vertex
    // data, deleting `node`; gives back the last inserted operation. A load of a variable without
    // a word reads UnwrittenValue and a store's value goes to an unread local ("Invalid output"
    // logged); a user attribute that turns out at run time to have no word reads UnwrittenValue
    // too, and a store to it changes nothing.
    static INode* RewriteOutputAccess(const TransformContext& context, INode* node, Operation* operation);

    // An input load the stage has no translation for: the inputs a compute program has itself stay
    // (`node` is given back); any other reads UnwrittenValue, with "Invalid input" logged, since a
    // compute module has no such input (gives back the inserted operation).
    static INode* ReadMissingInput(const TransformContext& context, INode* node, Operation* operation);

    // Deletes `node` (holding `operation`), which `at` replaced; gives back the last operation `at`
    // inserted.
    static INode* Replace(INode* node, Operation* operation, const VtgInserter& at);

    // Logs "Invalid input" (or "Invalid output") for the variable of `operation`.
    static void LogInvalid(const TransformContext& context, const char* what, const Operation* operation);
};

}  // namespace Kovrin::Graphics::Shader::Translation::Transforms
