/*
 * Decides whether an expression can move from its assignment to its readers without crossing a
 * write to something it reads. The constructor numbers the tree once, noting what each statement
 * or condition reads and where each class of memory is written. Blocks then places the readers
 * with Sites, has MakeWindow describe what may run in between, and searches that window for
 * writers and definitions. The numbers are not renewed when the tree changes, so each fold must be
 * followed by Moved, which hands the moved reads on to the readers.
 */
#include "Kovrin.Graphics.Shader/StructuredIr/FoldFence.h"

#include <algorithm>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstBlockVisitor.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperation.h"

namespace Kovrin::Graphics::Shader::StructuredIr {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::InstructionExtensions;
using IntermediateRepresentation::StorageKind;

namespace {

// Memory classes, one bit each; writers_ is indexed by bit number.
constexpr uint32_t kShared = 1;
constexpr uint32_t kStorage = 2;  // storage buffers and global memory, which may alias them
constexpr uint32_t kLocal = 4;
constexpr uint32_t kImage = 8;
constexpr uint32_t kOutput = 16;
// The five bits above together: 1 + 2 + 4 + 8 + 16.
constexpr uint32_t kAllMemory = 31;

uint32_t MemoryOf(StorageKind kind) {
    switch (kind) {
        case StorageKind::SharedMemory:
        case StorageKind::SharedMemory8:
        case StorageKind::SharedMemory16: return kShared;
        case StorageKind::StorageBuffer:
        case StorageKind::GlobalMemory:
        case StorageKind::GlobalMemoryS8:
        case StorageKind::GlobalMemoryS16:
        case StorageKind::GlobalMemoryU8:
        case StorageKind::GlobalMemoryU16: return kStorage;
        case StorageKind::LocalMemory: return kLocal;
        case StorageKind::Output:
        case StorageKind::OutputPerPatch: return kOutput;
        // Kinds without a class count as not written, so a Load from one of them does not hold
        // back a fold.
        default: return 0;
    }
}

uint32_t MemoryRead(const AstOperation* operation) {
    Instruction op = InstructionExtensions::Op(operation->Inst);
    if (op == Instruction::Load) {
        return MemoryOf(operation->StorageKind);
    }
    return op == Instruction::ImageLoad ? kImage : 0;
}

uint32_t MemoryWritten(const IAstNode* statement) {
    const AstOperation* operation = As<AstOperation>(statement);
    // For an assignment the operation to judge is its source: an atomic whose result is assigned
    // still writes memory.
    if (const AstAssignment* assignment = As<AstAssignment>(statement)) {
        operation = As<AstOperation>(assignment->Source());
    }
    if (operation == nullptr) {
        return 0;
    }
    Instruction op = InstructionExtensions::Op(operation->Inst);
    if (op == Instruction::Store || InstructionExtensions::IsAtomic(op)) {
        return MemoryOf(operation->StorageKind);
    }
    if (InstructionExtensions::IsImageStore(op)) {
        return kImage;
    }
    // What a called function writes is not looked into, so a call counts as writing everything. A
    // barrier does too, because writes of other invocations may become visible there.
    if (op == Instruction::Call || op == Instruction::Barrier || op == Instruction::MemoryBarrier ||
        op == Instruction::GroupMemoryBarrier) {
        return kAllMemory;
    }
    return 0;
}

}  // namespace

// The stretch between assignment and reader, excluding both ends, plus whole loop bodies that may
// run again in between.
struct FoldFence::Window {
    int From;
    int To;
    bool Wraps;  // the reader does not come after the assignment
    // Loops whose whole body counts: the outermost holding the assignment but not the reader, the
    // outermost holding the reader but not the assignment, and the innermost holding both when
    // the assignment is not a direct child of it.
    std::array<const AstBlock*, 3> Loops;
};

void FoldFence::Reads::Merge(const Reads& other) {
    Memory |= other.Memory;
    for (const AstOperand* local : other.Locals) {
        if (std::find(Locals.begin(), Locals.end(), local) == Locals.end()) {
            Locals.push_back(local);
        }
    }
}

FoldFence::FoldFence(AstBlock* mainBlock) { Number(mainBlock); }

// Statements and block starts get even positions, block ends odd ones. An If entered at counter 0
// begins at 0, its only assignment is at 2, it ends at 3, and the next statement is at 4. A
// condition tested at the end of a loop therefore has a place after the last statement and before
// whatever follows.
void FoldFence::Number(AstBlock* mainBlock) {
    int counter = 0;
    ranges_[mainBlock] = {-1, 0};
    AstBlockVisitor visitor(mainBlock);
    visitor.BlockEntered.push_back([&](AstBlockVisitor&, const BlockVisitationEventArgs& e) {
        // Relies on a parent being entered before its children, so that the parent's loop is
        // already known.
        const AstBlock* outer = LoopOf(e.Block->Parent());
        // The innermost DoWhile around the block, which is the block itself if it is one.
        loops_[e.Block] = e.Block->Type == AstBlockType::DoWhile ? e.Block : outer;
        ranges_[e.Block] = {2 * counter, 0};
        counter++;
        if (e.Block->Condition() != nullptr) {
            AddExpression(e.Block, e.Block->Condition());
        }
    });
    visitor.BlockLeft.push_back([&](AstBlockVisitor&, const BlockVisitationEventArgs& e) {
        // The counter has moved past the last thing inside, so one is taken off. The end is not a
        // step of its own and does not advance the counter.
        ranges_[e.Block].End = 2 * (counter - 1) + 1;
    });
    for (IAstNode* node : visitor.Visit()) {
        int position = 2 * counter++;
        ranges_[node] = {position, position};
        if (const AstAssignment* assignment = As<AstAssignment>(node)) {
            AddExpression(node, assignment->Source());
        } else if (As<AstOperation>(node) != nullptr) {
            AddExpression(node, node);
        }
        uint32_t written = MemoryWritten(node);
        for (int bit = 0; bit < static_cast<int>(writers_.size()); bit++) {
            if ((written >> bit) & 1) {
                // Positions only grow during the walk, so each list comes out sorted, as the
                // binary search in AnyIn requires.
                writers_[bit].push_back(position);
            }
        }
    }
    ranges_[mainBlock].End = 2 * counter + 1;
}

void FoldFence::AddExpression(const IAstNode* owner, const IAstNode* expression) {
    Reads& reads = reads_[owner];
    std::vector<const IAstNode*> stack{expression};
    while (!stack.empty()) {
        const IAstNode* node = stack.back();
        stack.pop_back();
        if (const AstOperand* operand = As<AstOperand>(node)) {
            // A local with a single definition is not recorded, so reading it does not hold back a
            // fold.
            if (operand->IsLocal() && operand->Defs.Count() > 1 &&
                std::find(reads.Locals.begin(), reads.Locals.end(), operand) == reads.Locals.end()) {
                reads.Locals.push_back(operand);
            }
        } else if (const AstOperation* operation = As<AstOperation>(node)) {
            // Operations nested in an expression have no position of their own. This leads from
            // them to the statement or block that evaluates them, and there can be several when a
            // condition is shared.
            owners_[operation].push_back(owner);
            reads.Memory |= MemoryRead(operation);
            // Outputs are skipped, since they are written, not read.
            for (int i = 0; i < operation->InputsCount(); i++) {
                stack.push_back(operation->GetSource(i));
            }
        }
    }
}

std::vector<FoldFence::Site> FoldFence::Sites(const IAstNode* node) const {
    std::vector<Site> sites;
    auto add = [&](const IAstNode* at) {
        if (const AstBlock* block = As<AstBlock>(at)) {
            auto range = ranges_.find(block);
            if (range != ranges_.end() && block->Attached()) {
                // A DoWhile tests its condition after the body, any other block before it.
                sites.push_back({block, block->Type == AstBlockType::DoWhile ? range->second.End : range->second.Begin});
            }
            return;
        }
        auto range = ranges_.find(at);
        if (range != ranges_.end() && at->Attached()) {
            sites.push_back({at, range->second.Begin});
        }
    };
    // A statement or block is placed directly; a nested operation is placed wherever its owners
    // are. The result is empty if none of them is numbered and attached.
    if (As<AstBlock>(node) != nullptr || node->Attached()) {
        add(node);
    } else if (auto owners = owners_.find(node); owners != owners_.end()) {
        for (const IAstNode* owner : owners->second) {
            add(owner);
        }
    }
    return sites;
}

const AstBlock* FoldFence::LoopOf(const AstBlock* block) const {
    if (block == nullptr) {
        return nullptr;
    }
    auto found = loops_.find(block);
    return found != loops_.end() ? found->second : nullptr;
}

// The start is excluded and the end included. A DoWhile therefore contains its own condition,
// while an If does not contain the condition tested before it.
bool FoldFence::Contains(const AstBlock* block, int position) const {
    const Range& range = ranges_.at(block);
    return range.Begin < position && position <= range.End;
}

FoldFence::Window FoldFence::MakeWindow(const AstAssignment* assignment, int assignmentPosition,
                                        const Site& reader) const {
    Window window{assignmentPosition, reader.Position, reader.Position <= assignmentPosition, {}};
    const AstBlock* readerBlock = As<AstBlock>(reader.Node);
    // A DoWhile's condition runs on each pass, so the reader counts as inside that loop. For other
    // readers the search starts at the enclosing block.
    const AstBlock* start = readerBlock != nullptr && readerBlock->Type == AstBlockType::DoWhile
                                ? readerBlock
                                : reader.Node->Parent();
    // Only do-whiles matter on the way up: the walks go from loop to enclosing loop.
    for (const AstBlock* loop = LoopOf(start); loop != nullptr && !Contains(loop, assignmentPosition);
         loop = LoopOf(loop->Parent())) {
        // Overwritten on each step up, which leaves the outermost such loop. Take x defined at 0,
        // t = x at 2, and a loop from 4 to 9 with y = t at 6 and x = x + 1 at 8. The write at 8 is
        // not between 2 and 6, but it runs before the second pass reads t, so the whole loop has
        // to count.
        window.Loops[1] = loop;
    }
    const AstBlock* loop = LoopOf(assignment->Parent());
    // Stops at the first loop that also holds the reader, so afterwards `loop` is the innermost
    // one around both, or null. The check below depends on that.
    for (; loop != nullptr && !Contains(loop, reader.Position); loop = LoopOf(loop->Parent())) {
        window.Loops[0] = loop;
    }
    // A pass of a loop that holds both runs the assignment before the reader only when the
    // assignment stands directly in the loop's body: nested in an if (the guards that goto
    // elimination adds), a later pass may skip it and still reach the reader.
    if (loop != nullptr && loop != assignment->Parent()) {
        window.Loops[2] = loop;
    }
    return window;
}

bool FoldFence::AnyIn(const std::vector<int>& positions, const Window& window) const {
    // Looks for a position greater than `after` and at most `upTo`; the list must be sorted.
    auto anyIn = [&positions](int after, int upTo) {
        auto it = std::upper_bound(positions.begin(), positions.end(), after);
        return it != positions.end() && *it <= upTo;
    };
    // The reader's own position is left out because a statement reads its inputs before it writes:
    // with t = x, folding into x = t + 1 is allowed. If the reader does not come after the
    // assignment, a writer anywhere in the function counts.
    if (window.Wraps ? !positions.empty() : anyIn(window.From, window.To - 1)) {
        return true;
    }
    for (const AstBlock* loop : window.Loops) {
        if (loop != nullptr && anyIn(ranges_.at(loop).Begin, ranges_.at(loop).End)) {
            return true;
        }
    }
    return false;
}

bool FoldFence::AnyWriter(uint32_t memory, const Window& window) const {
    // Bit n of `memory` belongs to writers_[n], the same numbering as in Number.
    for (int bit = 0; bit < static_cast<int>(writers_.size()); bit++) {
        if (((memory >> bit) & 1) != 0 && AnyIn(writers_[bit], window)) {
            return true;
        }
    }
    return false;
}

// Worked out when a local is first asked about and then kept, which is possible because positions
// do not change.
const std::vector<int>& FoldFence::DefinitionPositions(const AstOperand* local) {
    auto [it, added] = definitions_.try_emplace(local);
    if (added) {
        for (const IAstNode* definition : local->Defs) {
            // Goes through Sites because a definition may be an operation that writes the local as
            // an output from inside a statement; it then takes that statement's position.
            for (const Site& site : Sites(definition)) {
                it->second.push_back(site.Position);
            }
        }
        // Defs need not be in tree order, and AnyIn searches by halves.
        std::sort(it->second.begin(), it->second.end());
    }
    return it->second;
}

bool FoldFence::Blocks(const AstAssignment* assignment, const Kovrin::Common::OrderedSet<IAstNode*>& users) {
    auto found = reads_.find(assignment);
    // An expression that reads nothing changeable can move anywhere, so its readers need not be
    // placed.
    if (found == reads_.end() || (found->second.Memory == 0 && found->second.Locals.empty())) {
        return false;
    }
    const Reads& reads = found->second;
    int from = ranges_.at(assignment).Begin;
    for (const IAstNode* user : users) {
        std::vector<Site> readers = Sites(user);
        // A reader that cannot be placed has no window to check, so the fold is refused.
        if (readers.empty()) {
            return true;
        }
        for (const Site& reader : readers) {
            Window window = MakeWindow(assignment, from, reader);
            if (AnyWriter(reads.Memory, window)) {
                return true;
            }
            for (const AstOperand* local : reads.Locals) {
                if (AnyIn(DefinitionPositions(local), window)) {
                    return true;
                }
            }
        }
    }
    return false;
}

void FoldFence::Moved(const AstAssignment* assignment, const std::vector<IAstNode*>& users) {
    auto found = reads_.find(assignment);
    if (found == reads_.end()) {
        return;
    }
    // A copy, because reads_[site.Node] below may add an entry to the map that `found` points
    // into.
    Reads moved = found->second;
    for (const IAstNode* user : users) {
        for (const Site& site : Sites(user)) {
            // The reader now evaluates the moved expression. With t loaded from shared memory and
            // folded into u = t + 1, the assignment to u reads shared memory as well, so a later
            // fold of u across a shared store is refused.
            reads_[site.Node].Merge(moved);
        }
    }
}

}  // namespace Kovrin::Graphics::Shader::StructuredIr
