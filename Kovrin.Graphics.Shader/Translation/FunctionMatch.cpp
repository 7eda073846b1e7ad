/*
 * Recognises a few known shader functions by the shape of their data flow and marks them with a
 * function kind. TreeBuilder links each instruction of a function to the ones that defined its
 * sources, and instructions whose results go unused become the top level. MatchesNode compares
 * that tree with the fixed patterns held by PatternTrees. RunPass works in two steps that cannot
 * be swapped: it first finds the address routine, because the registers that routine writes are
 * the captures the begin and end patterns refer to.
 */
#include "Kovrin.Graphics.Shader/Translation/FunctionMatch.h"

#include "Kovrin.Common/EnumFlags.h"
#include "Kovrin.Graphics.Shader/Decoders/InstRecords.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"

#include <memory>
#include <string>
#include <unordered_map>

namespace Kovrin::Graphics::Shader::Translation {

using namespace Decoders;
using Kovrin::Common::HasFlag;

namespace {

using Node = FunctionMatch::IPatternTreeNode;
using Use = FunctionMatch::PatternTreeNodeUse;

// The five pattern trees and the builders of their nodes. Nodes live as long as the program.
class PatternTrees {
public:
    // The uses of a node must be listed in the order TreeBuilder::AddOp pushes them: guard
    // predicate, source predicate, Ra, Rb, Rc, branch label. A leading None() therefore means an
    // instruction guarded by PT. The top-level entries must follow program order.
    PatternTrees() {
        // RunPass reads destination registers from the first four entries by position, so the
        // order here and the indices there must change together. With 3 and 5 as the Lop32i
        // results, the first entry adds ((3 << 8) + 5) << 2 = 3092 to a constant-buffer value. The
        // carry into Iadd is not a use in the tree; only the WriteCC and X flags tested by the
        // makers show it.
        FsiGetAddress = {
            Iscadd(true, 2, 0, 404)->With({None(), Of(Iscadd(false, 8)->With({None(), Of(Lop32i(0, 0xFF)->With({None(), Of(S2r(28)->With({None()}))})),
                                                                          Of(Lop32i(0, 0xFF)->With({None(), Of(S2r(15)->With({None()}))}))}))}),
            ShrU32W(16)->With({None(), Of(S2r(15)->With({None()}))}),
            Iadd32i(0x200)->With({None(), Of(Lop32i(0, 0xFE00)->With({None(), Of(S2r(15)->With({None()}))}))}),
            Iadd(true, 0, 405)->With({None(), None()}),
            Ret()->With({None()}),
        };

        // Builds the same four results with Bfi in place of the inner Iscadd, and in another
        // order, which is why RunPass has a second set of indices.
        FsiGetAddressV2 = {
            ShrU32W(16)->With({None(), Of(S2r(15)->With({None()}))}),
            Iadd32i(0x200)->With({None(), Of(Lop32i(0, 0xFE00)->With({None(), Of(S2r(15)->With({None()}))}))}),
            Iscadd(true, 2, 0, 404)->With({None(), Of(Bfi(0x808)->With({None(), Of(S2r(28)->With({None()})),
                                                                          Of(Lop32i(0, 0xFF)->With({None(), Of(S2r(15)->With({None()}))}))}))}),
            Iadd(true, 0, 405)->With({None(), None()}),
            Ret()->With({None()}),
        };

        // The first entry must stay the Isetp, since MatchesFsi reads its predicate destination
        // into capture 0. The index 1 on Vote and Lop selects their register result, as both also
        // have a predicate destination.
        FsiIsLastWarpThread = {
            IsetpU32(2)->With(
                {None(), None(),
                 Of(FloU32()->With(
                     {None(), Of(Vote(1)->With({None(), Of(IsetpU32(5)->With({None(), None(),
                                                                                Of(Lop(true, 3)->With({None(), None(), Of(S2r(19)->With({None()}))}), 1),
                                                                                None()}))}),
                                 1)})),
                 Of(S2r(0)->With({None()}))}),
            Ret()->With({None()}),
        };

        // The same label node is both a top-level entry and the target of the Bra. It is the first
        // label, so it has order 0; the load before it has order 0 too, and the load inside the
        // loop has order 1.
        const Node* loop = Label();
        // Returns early if the predicate set by the called function is false, returns if the high
        // half already matches, and otherwise loads again in a loop until it does.
        FsiBegin = {
            Cal(),
            Ret()->With({In(0, true)}),
            Ret()->With({Of(HighU16Equals(LdgE(1, 4, 0)->With({None(), In(1)})))}),
            loop,
            Bra()->With({Of(HighU16Equals(LdgE(1, 4, 1)->With({None(), In(1)})), 0, true), Of(loop)}),
            Ret()->With({None()}),
        };

        // Each call makes new nodes. Several pattern nodes may still match one and the same
        // instruction, because matching compares shapes and not identity.
        auto voteAll = [this] { return Vote(0)->With({None(), None()}); };
        auto popc = [&] { return Popc()->With({None(), Of(voteAll(), 1)}); };
        // The three Xmads together multiply the register of capture 2 by the Popc result in 16-bit
        // parts. Red takes that product as its operand, at the address in capture 1, guarded by
        // the Isetp result.
        FsiEnd = {
            Cal(),
            Ret()->With({In(0, true)}),
            Membar(3)->With({None()}),
            Ret()->With({Of(IsetpU32(5)->With({None(), None(), Of(S2r(19)->With({None()})), None()}))}),
            RedE(0, 0, 0)->With(
                {Of(IsetpU32(2)->With({None(), None(), Of(FloU32()->With({None(), Of(voteAll(), 1)})),
                                       Of(S2r(0)->With({None()}))})),
                 In(1),
                 Of(Xmad(4, true, false, true, true)
                        ->With({None(), In(2),
                                Of(Xmad(0, false, true, false, true)->With({None(), In(2), Of(popc()), None()})),
                                Of(Xmad(0, false, false, false, false)->With({None(), In(2), Of(popc()), None()}))}))}),
            Ret()->With({None()}),
        };
    }

    FunctionMatch::Pattern FsiGetAddress;
    FunctionMatch::Pattern FsiGetAddressV2;
    FunctionMatch::Pattern FsiIsLastWarpThread;
    FunctionMatch::Pattern FsiBegin;
    FunctionMatch::Pattern FsiEnd;

private:
    // A node under construction; `With` sets its uses.
    class Builder {
    public:
        explicit Builder(Node* node) : node_(node) {}
        // Returning itself lets `->With` be written directly on the temporary a maker returns.
        Builder* operator->() { return this; }
        // Replaces the uses. A node on which this is not called has none and matches just an
        // instruction without uses, as Cal() does.
        const Node* With(std::initializer_list<Use> uses) {
            node_->Uses.assign(uses.begin(), uses.end());
            return node_;
        }
        // Lets a builder without `With` be placed straight into a pattern or a use.
        operator const Node*() const { return node_; }

    private:
        Node* node_;
    };

    // `isImm` must say whether the instruction has the Ib property, and `order` must equal the
    // order the tree gives it, because MatchesNode compares both.
    template <typename Record>
    Builder Make(InstName name, std::function<bool(const Record&)> match, bool isImm = false, uint8_t order = 0) {
        auto node = std::make_unique<FunctionMatch::PatternTreeNode<Record>>(name, std::move(match));
        node->IsImm = isImm;
        node->Order = order;
        nodes_.push_back(std::move(node));
        return Builder(nodes_.back().get());
    }

    // Index -1 stands for RZ or PT, a source with no definition and no input register.
    static Use None() { return {nullptr, -1, false}; }
    // `k` is a slot in the captures, not a register number. The offset of 2 keeps slot 0 clear of
    // the -1 used by None().
    static Use In(int k, bool inverted = false) { return {nullptr, -(k + 2), inverted}; }
    static Use Of(const Node* node, int index = 0, bool inverted = false) { return {node, index, inverted}; }

    // Compares the top 16 bits of `x` with capture 3, which RunPass takes from the ShrU32W(16) of
    // the address routine, so both sides are upper halves.
    const Node* HighU16Equals(const Node* x) {
        return IsetpU32(2)->With({None(), None(), Of(ShrU32W(16)->With({None(), Of(x)})), In(3)});
    }

    // The makers test modifiers and immediates and leave registers to the uses, so a different
    // register allocation still matches. Their lambdas capture by value because the node keeps
    // them after the maker has returned.
    Builder Bfi(uint32_t imm) {
        return Make<InstBfiI>(InstName::Bfi, [=](const InstBfiI& i) { return !i.WriteCC() && i.Imm20() == imm; }, true);
    }
    Builder Bra() {
        return Make<InstBra>(InstName::Bra, [](const InstBra& i) { return i.Condition() == 15 && !i.Bit5(); });
    }
    Builder Cal() { return Make<InstCal>(InstName::Cal, [](const InstCal& i) { return !i.Bit5() && i.Bit6(); }); }
    Builder FloU32() {
        return Make<InstFloR>(InstName::Flo, [](const InstFloR& i) {
            return !i.Signed() && !i.Sh() && !i.NegB() && !i.WriteCC();
        });
    }
    Builder Iadd(bool x, uint32_t slot, uint32_t offset) {
        return Make<InstIaddC>(InstName::Iadd, [=](const InstIaddC& i) {
            return !i.Sat() && !i.WriteCC() && i.X() == x && i.AddMode() == 0 && i.CbufSlot() == slot &&
                   i.CbufOffset() == offset;
        });
    }
    Builder Iadd32i(uint32_t imm) {
        return Make<InstIadd32i>(InstName::Iadd32i, [=](const InstIadd32i& i) {
            return !i.Sat() && !i.WriteCC() && !i.X() && i.AddMode() == 0 && i.Imm32() == imm;
        });
    }
    Builder Iscadd(bool cc, uint32_t shift) {
        return Make<InstIscaddR>(InstName::Iscadd, [=](const InstIscaddR& i) {
            return i.WriteCC() == cc && i.AddMode() == 0 && i.Shift() == shift;
        });
    }
    Builder Iscadd(bool cc, uint32_t shift, uint32_t slot, uint32_t offset) {
        return Make<InstIscaddC>(InstName::Iscadd, [=](const InstIscaddC& i) {
            return i.WriteCC() == cc && i.AddMode() == 0 && i.Shift() == shift && i.CbufSlot() == slot &&
                   i.CbufOffset() == offset;
        });
    }
    Builder IsetpU32(uint32_t comp) {
        return Make<InstIsetpR>(InstName::Isetp, [=](const InstIsetpR& i) {
            return !i.Signed() && static_cast<uint32_t>(i.IComp()) == comp && i.LogicalOp() == 0;
        });
    }
    // MatchesNode calls Matches on labels too, so the test accepts anything. The type is set on
    // nodes_.back(), which must still be the node just made.
    Builder Label() {
        Builder label = Make<InstBra>(InstName::Invalid, [](const InstBra&) { return true; });
        nodes_.back()->Type = FunctionMatch::TreeNodeType::Label;
        return label;
    }
    Builder Lop(bool negB, uint32_t op) {
        return Make<InstLopR>(InstName::Lop, [=](const InstLopR& i) {
            return !i.NegA() && i.NegB() == negB && !i.WriteCC() && !i.X() && i.BitwiseOp() == op && i.PredOp() == 0;
        });
    }
    Builder Lop32i(uint32_t op, uint32_t imm) {
        return Make<InstLop32i>(InstName::Lop32i, [=](const InstLop32i& i) {
            return !i.NegA() && !i.NegB() && !i.X() && !i.WriteCC() && i.BitwiseOp() == op && i.Imm32() == imm;
        });
    }
    Builder Membar(uint32_t level) {
        return Make<InstMembar>(InstName::Membar, [=](const InstMembar& i) { return i.Level() == level; });
    }
    Builder Popc() { return Make<InstPopcR>(InstName::Popc, [](const InstPopcR& i) { return !i.NegB(); }); }
    Builder Ret() { return Make<InstRet>(InstName::Ret, [](const InstRet& i) { return i.Condition() == 15; }); }
    Builder S2r(uint32_t reg) {
        return Make<InstS2r>(InstName::S2r, [=](const InstS2r& i) { return i.SpecialReg() == reg; });
    }
    Builder ShrU32W(uint32_t imm) {
        return Make<InstShrI>(
            InstName::Shr,
            [=](const InstShrI& i) { return !i.Signed() && !i.Brev() && i.M() && i.XMode() == 0 && i.Imm20() == imm; },
            true);
    }
    Builder LdgE(uint32_t cache, uint32_t size, uint8_t order) {
        return Make<InstLdg>(
            InstName::Ldg,
            [=](const InstLdg& i) { return i.E() && i.CacheMode() == cache && static_cast<uint32_t>(i.Size()) == size; },
            false, order);
    }
    // Red is not in IsOrderDependant, so its tree nodes have order 0 and another value here would
    // match nothing.
    Builder RedE(uint32_t op, uint32_t size, uint8_t order) {
        return Make<InstRed>(
            InstName::Red,
            [=](const InstRed& i) {
                return i.E() && static_cast<uint32_t>(i.Op()) == op && static_cast<uint32_t>(i.Size()) == size;
            },
            false, order);
    }
    Builder Vote(uint32_t mode) {
        return Make<InstVote>(InstName::Vote,
                              [=](const InstVote& i) { return static_cast<uint32_t>(i.VoteMode()) == mode; });
    }
    Builder Xmad(uint32_t cop, bool psl, bool mrg, bool hiloA, bool hiloB) {
        return Make<InstXmadR>(InstName::Xmad, [=](const InstXmadR& i) {
            return static_cast<uint32_t>(i.Cop()) == cop && i.Psl() == psl && i.Mrg() == mrg && i.HiloA() == hiloA &&
                   i.HiloB() == hiloB;
        });
    }

    // Owns the nodes that patterns and uses refer to by raw pointer. Holding them through
    // unique_ptr keeps their addresses fixed while the vector grows.
    std::vector<std::unique_ptr<Node>> nodes_;
};

// The trees are built on the first call. C++ runs the initialiser of a local static once, even
// with several threads arriving together, and afterwards the trees are only read.
const PatternTrees& Trees() {
    static const PatternTrees trees;
    return trees;
}

// Builds the tree of one function (see BuildTree).
class TreeBuilder {
public:
    explicit TreeBuilder(FunctionMatch::Tree& tree) : tree_(tree) {}

    void Add(const Block& block) {
        // A block with more than one predecessor, such as a loop head reached from above and from
        // its own Bra, gets a label ahead of its instructions.
        if (block.Predecessors.size() > 1) {
            FunctionMatch::TreeNode& label = NewNode(FunctionMatch::TreeNodeType::Label, labelCount_, InstOp{});
            labels_[block.Address] = &label;
            labelCount_++;
        }
        for (const InstOp& op : block.Ops) AddOp(op);
    }

private:
    // Pointers to nodes are kept while more are added, so tree_.Nodes must not move its elements
    // on emplace_back.
    FunctionMatch::TreeNode& NewNode(FunctionMatch::TreeNodeType type, uint8_t order, const InstOp& op) {
        FunctionMatch::TreeNode& node = tree_.Nodes.emplace_back();
        node.Type = type;
        node.Order = order;
        node.Op = op;
        if (type == FunctionMatch::TreeNodeType::Label) Append(node);
        return node;
    }

    void Append(FunctionMatch::TreeNode& node) {
        topLevel_.push_back(&node);
        onTop_[&node] = true;
    }

    void AddOp(const InstOp& op) {
        // For these instructions the order is the number of labels passed so far, which tells a
        // load before a loop from the same load inside it.
        const uint8_t order = FunctionMatch::IsOrderDependant(op.Name) ? labelCount_ : 0;
        FunctionMatch::TreeNode& node = NewNode(FunctionMatch::TreeNodeType::Op, order, op);
        const uint64_t word = op.RawWord;
        auto bits = [word](int lo, int count) { return static_cast<uint32_t>((word >> lo) & ((1u << count) - 1)); };

        if (!HasFlag(op.Props, InstProps::NoPred)) node.Uses.push_back(PredicateUse(bits(16, 3), bits(19, 1) != 0));
        if (HasFlag(op.Props, InstProps::Ps)) node.Uses.push_back(PredicateUse(bits(39, 3), bits(42, 1) != 0));
        if (HasFlag(op.Props, InstProps::Ra)) node.Uses.push_back(RegisterUse(bits(8, 8)));
        // Rb2 is tested first, so an instruction with that property takes its second register from
        // the low bits and not from bit 20.
        if (HasFlag(op.Props, InstProps::Rb2)) {
            node.Uses.push_back(RegisterUse(bits(0, 8)));
        } else if (HasFlag(op.Props, InstProps::Rb)) {
            node.Uses.push_back(RegisterUse(bits(20, 8)));
        }
        if (HasFlag(op.Props, InstProps::Rc)) node.Uses.push_back(RegisterUse(bits(39, 8)));
        if (op.Name == InstName::Bra) {
            // Labels are known only for blocks already added, so in practice a backward branch
            // gets this extra use and a forward one does not.
            auto label = labels_.find(op.GetAbsoluteAddress());
            if (label != labels_.end()) node.Uses.push_back({label->second, 0, false});
        }

        // Destinations are recorded after the sources have been read, so an instruction that reads
        // and writes r0 refers to the earlier definition and not to itself. The code indexes
        // kPdLow, whose entry 0 is a filler, as code 0 means no predicate destination.
        const uint32_t pdCode = static_cast<uint32_t>(op.Props & InstProps::PdMask) >> 7;
        static constexpr int kPdLow[] = {-1, 3, 48, 30, 51, 45};
        if (pdCode >= 6) {
            throw InvalidOperationException("Table has unknown predicate destination " +
                                            std::to_string(static_cast<uint32_t>(op.Props & InstProps::PdMask)) + ".");
        }
        if (pdCode != 0) {
            const uint32_t pred = bits(kPdLow[pdCode], 3);
            // Predicate 7 is PT. Writes to it are dropped, so predicates_ needs just entries 0 to
            // 6.
            if (pred != 7) predicates_[pred] = {&node, 0, false};
        }
        if (HasFlag(op.Props, InstProps::Rd) && bits(0, 8) != 255) {
            // The register is result 1 if the instruction form has a predicate destination, even
            // when that predicate is PT.
            registers_[bits(0, 8)] = {&node, pdCode != 0 ? 1 : 0, false};
        }
        Append(node);
    }

    FunctionMatch::TreeNodeUse PredicateUse(uint32_t pred, bool inverted) {
        if (pred == 7) return {nullptr, -1, false};
        FunctionMatch::TreeNodeUse use = Defined(predicates_[pred], pred);
        use.Inverted = inverted != use.Inverted;
        return use;
    }

    FunctionMatch::TreeNodeUse RegisterUse(uint32_t reg) {
        if (reg == 255) return {nullptr, -1, false};
        return Defined(registers_[reg], reg);
    }

    // The last definition, which now hangs below this use, or an input read before any definition.
    FunctionMatch::TreeNodeUse Defined(const FunctionMatch::TreeNodeUse& definition, uint32_t index) {
        // Register 4 read before any write gives -6, since -1 is reserved for no source.
        // Predicates use the same numbers, and the position among the uses tells them apart.
        if (definition.Node == nullptr) return {nullptr, -static_cast<int32_t>(index + 2), false};
        onTop_[definition.Node] = false;
        return definition;
    }

public:
    // Has to run after the last block, because a later use can still take a node off the top
    // level. Program order is kept.
    void Finish() {
        for (FunctionMatch::TreeNode* node : topLevel_) {
            if (onTop_[node]) tree_.TopLevel.push_back(node);
        }
    }

private:
    FunctionMatch::Tree& tree_;
    std::vector<FunctionMatch::TreeNode*> topLevel_;
    std::unordered_map<const FunctionMatch::TreeNode*, bool> onTop_;
    std::unordered_map<uint64_t, FunctionMatch::TreeNode*> labels_;
    // Last writer of each predicate and register. This is not reset between blocks, so definitions
    // carry over in the order the blocks are added.
    FunctionMatch::TreeNodeUse predicates_[7];
    FunctionMatch::TreeNodeUse registers_[255];
    uint8_t labelCount_ = 0;
};

bool MatchesNode(const FunctionMatch::IPatternTreeNode& pattern, const FunctionMatch::TreeNode& node,
                 const FunctionMatch::Captures* captures) {
    // Order is part of the test, so a load on the wrong side of a label fails even if its operands
    // match.
    if (!pattern.Matches(node.Op) || pattern.Type != node.Type || pattern.Order != node.Order ||
        pattern.IsImm != HasFlag(node.Op.Props, InstProps::Ib)) {
        return false;
    }
    // Stopping at labels is enough, as they have no uses to compare.
    if (pattern.Type == FunctionMatch::TreeNodeType::Label) return true;
    if (pattern.Uses.size() != node.Uses.size()) return false;
    for (size_t i = 0; i < pattern.Uses.size(); i++) {
        const FunctionMatch::PatternTreeNodeUse& p = pattern.Uses[i];
        const FunctionMatch::TreeNodeUse& t = node.Uses[i];
        if (p.Index <= -2) {
            // A pattern that refers to captures cannot match when none are given.
            if (captures == nullptr) return false;
            const int k = -p.Index - 2;
            // In(1) has index -3, so k is 1; with register 4 captured there, the tree must hold
            // -6.
            if (t.Index != -((*captures)[k] + 2)) return false;
        } else if (p.Index != t.Index) {
            // Also rejects an input register or another result where the pattern has None().
            return false;
        }
        if (p.Inverted != t.Inverted || (p.Node == nullptr) != (t.Node == nullptr)) return false;
        if (p.Node != nullptr && !MatchesNode(*p.Node, *t.Node, captures)) return false;
    }
    return true;
}

// The same low eight bits that AddOp reads as the destination register; 255 is RZ.
uint8_t Destination(const FunctionMatch::TreeNode* node) { return static_cast<uint8_t>(node->Op.RawWord & 0xFF); }

}  // namespace

FunctionMatch::Tree FunctionMatch::BuildTree(std::span<Block* const> blocks) {
    Tree tree;
    TreeBuilder builder(tree);
    for (const Block* block : blocks) builder.Add(*block);
    builder.Finish();
    return tree;
}

bool FunctionMatch::Matches(const Pattern& pattern, std::span<TreeNode* const> tree, const Captures* captures) {
    // The counts must agree, so one additional instruction with an unused result is enough to
    // reject a function.
    if (pattern.size() != tree.size()) return false;
    for (size_t i = 0; i < pattern.size(); i++) {
        if (!MatchesNode(*pattern[i], *tree[i], captures)) return false;
    }
    return true;
}

const FunctionMatch::Pattern& FunctionMatch::GetFsiGetAddress() { return Trees().FsiGetAddress; }
const FunctionMatch::Pattern& FunctionMatch::GetFsiGetAddressV2() { return Trees().FsiGetAddressV2; }
const FunctionMatch::Pattern& FunctionMatch::GetFsiIsLastWarpThread() { return Trees().FsiIsLastWarpThread; }
const FunctionMatch::Pattern& FunctionMatch::GetFsiBeginPattern() { return Trees().FsiBegin; }
const FunctionMatch::Pattern& FunctionMatch::GetFsiEndPattern() { return Trees().FsiEnd; }

// Instructions listed here read memory or images, so their value depends on when they run.
// Data-flow links alone do not show that, hence the label count.
bool FunctionMatch::IsOrderDependant(InstName name) {
    switch (name) {
        case InstName::Atom:
        case InstName::AtomCas:
        case InstName::Atoms:
        case InstName::AtomsCas:
        case InstName::Ld:
        case InstName::Ldg:
        case InstName::Ldl:
        case InstName::Lds:
        case InstName::SuatomB:
        case InstName::Suatom:
        case InstName::SuatomB2:
        case InstName::SuatomCasB:
        case InstName::SuatomCas:
        case InstName::SuldDB:
        case InstName::SuldD:
        case InstName::SuldB:
        case InstName::Suld:
            return true;
        default:
            return false;
    }
}

void FunctionMatch::RunPass(DecodedProgram& program) {
    // Slot 0 is the predicate set by the called function, slot 1 the low address register, slot 2
    // the Iadd32i(0x200) result and slot 3 the ShrU32W(16) result.
    Captures captures{};

    // The lock-address routine: its result registers are captured for the other patterns.
    bool found = false;
    for (DecodedFunction* function : program) {
        if (function == program.MainFunction) continue;
        const Tree tree = BuildTree(function->Blocks());
        int high = 0;
        if (Matches(GetFsiGetAddress(), tree.TopLevel)) {
            captures[1] = Destination(tree.TopLevel[0]);
            captures[3] = Destination(tree.TopLevel[1]);
            captures[2] = Destination(tree.TopLevel[2]);
            high = Destination(tree.TopLevel[3]);
        } else if (Matches(GetFsiGetAddressV2(), tree.TopLevel)) {
            // The second pattern lists shift, add, address, so the indices differ from those
            // above; the high word is at position 3 in both.
            captures[1] = Destination(tree.TopLevel[2]);
            captures[2] = Destination(tree.TopLevel[1]);
            captures[3] = Destination(tree.TopLevel[0]);
            high = Destination(tree.TopLevel[3]);
        } else {
            continue;
        }
        const int low = captures[1];
        // The address must be a register pair, and the other two results must lie outside it and
        // differ from each other. Registers 4 and 5 with 6 and 7 pass; capture 2 in register 5
        // fails. No separate test for low being 255 is needed, as high cannot be 256.
        const bool accepted = captures[1] != captures[2] && captures[1] != captures[3] && captures[2] != captures[3] &&
                              low + 1 != captures[2] && low + 1 != captures[3] && high == low + 1 &&
                              captures[2] != 255 && captures[3] != 255 && high != 255;
        if (accepted) {
            function->Kind = FunctionKind::NotEmitted;
            found = true;
            break;
        }
    }
    // Without the address routine the captures mean nothing, so no function is marked.
    if (!found) return;

    for (DecodedFunction* function : program) {
        // Skips the main function and the address routine, whose kind was changed just above.
        if (function->Kind != FunctionKind::Ordinary || function == program.MainFunction) continue;
        const Tree tree = BuildTree(function->Blocks());
        // The end pattern is tried only if the begin pattern fails, so a function gets at most one
        // of the two kinds.
        if (MatchesFsi(GetFsiBeginPattern(), program, *function, tree, captures)) {
            function->Kind = FunctionKind::FSIBegin;
        } else if (MatchesFsi(GetFsiEndPattern(), program, *function, tree, captures)) {
            function->Kind = FunctionKind::FSIEnd;
        }
    }
}

// Checks the called function first, since capture 0 comes from it, and then the function itself.
// The slot may be left changed after a failure, but each call sets it again before comparing the
// pattern.
bool FunctionMatch::MatchesFsi(const Pattern& pattern, const DecodedProgram& program, DecodedFunction& function,
                               const Tree& tree, Captures& captures) {
    if (function.Blocks().empty()) return false;
    const InstOp call = function.Blocks()[0]->GetLastOp();
    if (call.Name != InstName::Cal) return false;
    DecodedFunction* callee = program.GetFunctionByAddress(call.GetAbsoluteAddress());
    if (callee == nullptr) return false;
    const Tree calleeTree = BuildTree(callee->Blocks());
    // Needs no captures, as this pattern contains no In().
    if (!Matches(GetFsiIsLastWarpThread(), calleeTree.TopLevel)) return false;
    // The first entry is the Isetp. If it writes predicate 0, the early Ret in the caller must
    // have a guard of index -2, inverted.
    captures[0] = static_cast<uint8_t>(calleeTree.TopLevel[0]->GetPd());
    if (!Matches(pattern, tree.TopLevel, &captures)) return false;
    // Done last, so that a function that fails to match stays registered as a caller.
    callee->RemoveCaller(&function);
    return true;
}

}  // namespace Kovrin::Graphics::Shader::Translation
