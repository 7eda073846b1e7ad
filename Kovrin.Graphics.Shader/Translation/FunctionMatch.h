#pragma once

#include "Kovrin.Graphics.Shader/Decoders/Block.h"
#include "Kovrin.Graphics.Shader/Decoders/DecodedProgram.h"
#include "Kovrin.Graphics.Shader/Decoders/InstName.h"
#include "Kovrin.Graphics.Shader/Decoders/InstOp.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <vector>

namespace Kovrin::Graphics::Shader::Translation {

// Recognises the guest routines of a fragment-shader-interlock section (the lock-address routine in
// two variants, the last-warp-thread test, and the begin and end routines) by comparing expression
// trees of the decoded functions with fixed pattern trees, and marks them so that calls to them
// become the IR's own interlock operations instead of translated code.
class FunctionMatch {
public:
    enum class TreeNodeType : uint8_t { Op = 0, Label = 1 };

    struct TreeNode;

    // An operand of a tree node. `Index`: 0 or more, the producing node's destination number (a
    // register result is number 1 when its instruction also names a predicate destination, which is
    // number 0); -1, no register (PT or RZ); -(r + 2), register or predicate r read before anything in
    // the function wrote it.
    struct TreeNodeUse {
        TreeNode* Node = nullptr;
        int32_t Index = -1;
        bool Inverted = false;
    };

    // One instruction, or the start of a block with more than one predecessor (a label). `Order`
    // counts the labels before a label or an order-dependent instruction (memory reads and atomics),
    // so that such instructions only match in the same position relative to the labels.
    struct TreeNode {
        std::vector<TreeNodeUse> Uses;
        TreeNodeType Type = TreeNodeType::Op;
        uint8_t Order = 0;
        Decoders::InstOp Op;

        // The predicate destination of an `Isetp` (bits 3-5).
        uint32_t GetPd() const { return static_cast<uint32_t>((Op.RawWord >> 3) & 7); }
    };

    // The expression tree of one function: its nodes, and the ones that nothing in the function reads
    // (plus labels and instructions without destinations), in program order.
    struct Tree {
        std::deque<TreeNode> Nodes;
        std::vector<TreeNode*> TopLevel;
    };

    class IPatternTreeNode;

    // An operand of a pattern node; as `TreeNodeUse`, except that an index of -(k + 2) stands for the
    // register or predicate captured in entry k of the capture array.
    struct PatternTreeNodeUse {
        const IPatternTreeNode* Node = nullptr;
        int32_t Index = -1;
        bool Inverted = false;
    };

    class IPatternTreeNode {
    public:
        virtual ~IPatternTreeNode() = default;

        std::vector<PatternTreeNodeUse> Uses;
        TreeNodeType Type = TreeNodeType::Op;
        uint8_t Order = 0;
        // The instruction's operand B must be an immediate.
        bool IsImm = false;

        // The op has the node's instruction name and its fields pass the node's test.
        virtual bool Matches(const Decoders::InstOp& op) const = 0;
    };

    // A pattern node testing the fields of one instruction record type (`InstIaddC`, ...).
    template <typename Record>
    class PatternTreeNode final : public IPatternTreeNode {
    public:
        PatternTreeNode(Decoders::InstName name, std::function<bool(const Record&)> match)
            : Name(name), Match(std::move(match)) {}

        bool Matches(const Decoders::InstOp& op) const override { return op.Name == Name && Match(Record{op.RawWord}); }

    private:
        Decoders::InstName Name;
        std::function<bool(const Record&)> Match;
    };

    using Pattern = std::vector<const IPatternTreeNode*>;
    using Captures = std::array<uint8_t, 4>;

    // Marks the interlock routines of `program`: the lock-address routine `NotEmitted`, the begin and
    // end routines `FSIBegin` and `FSIEnd`; the last-warp-thread routine loses those two as callers.
    // Only runs the second search when an address routine was accepted. The main function is never
    // examined.
    static void RunPass(Decoders::DecodedProgram& program);

    // The expression tree of a function with these blocks (in address order). Definitions carry over
    // from block to block in array order, whatever the control flow. Raises InvalidOperationException
    // for an instruction row with an unknown predicate-destination code.
    static Tree BuildTree(std::span<Decoders::Block* const> blocks);

    // Whether each pattern node matches the tree node at the same position (same count). `captures`
    // may be null for patterns that read no captured inputs; such a pattern then never matches one that
    // does.
    static bool Matches(const Pattern& pattern, std::span<TreeNode* const> tree, const Captures* captures = nullptr);

    // The five fixed patterns, built once on first use.
    static const Pattern& GetFsiGetAddress();
    static const Pattern& GetFsiGetAddressV2();
    static const Pattern& GetFsiIsLastWarpThread();
    static const Pattern& GetFsiBeginPattern();
    static const Pattern& GetFsiEndPattern();

    // Memory reads and atomics: their position relative to labels matters.
    static bool IsOrderDependant(Decoders::InstName name);

private:
    static bool MatchesFsi(const Pattern& pattern, const Decoders::DecodedProgram& program,
                           Decoders::DecodedFunction& function, const Tree& tree, Captures& captures);
};

}  // namespace Kovrin::Graphics::Shader::Translation
