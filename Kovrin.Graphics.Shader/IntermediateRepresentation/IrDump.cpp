/*
 * Turns blocks or a flat operation list into text by walking them in the given order and appending
 * to one string. Each top-level call makes its own Printer, whose two maps give locals and labels
 * their numbers as they are first printed, so numbering restarts with each dump but runs on across
 * the blocks within it. Since numbers follow print order, changing the order in which operands are
 * named changes the dump. InstructionText and Attributes keep no state and can be used without a
 * Printer.
 */
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/IrDump.h"

#include <cstdio>

#include "Kovrin.Common/OrderedMap.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/CommentNode.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/TextureOperation.h"

namespace Kovrin::Graphics::Shader::IntermediateRepresentation {

namespace {

using Decoders::RegisterType;

// The cast makes negative values print as their 32-bit pattern: -1 gives "0xFFFFFFFF". That is the
// longest result, ten characters and the terminator, so 16 bytes are enough.
std::string Hex(int32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%X", static_cast<uint32_t>(value));
    return buffer;
}

class Printer {
public:
    std::string Text;

    // Writes the header line, then one indented line per node. Blocks are shown by their Index, so
    // the references are meaningful only if the indices are distinct within the dump.
    void Block(const BasicBlock* block) {
        Text += "B" + std::to_string(block->Index) + " preds(";
        for (size_t i = 0; i < block->Predecessors.size(); i++) {
            Text += (i > 0 ? " B" : "B") + std::to_string(block->Predecessors[i]->Index);
        }
        Text += ")";
        if (block->Next() != nullptr) {
            Text += " next(B" + std::to_string(block->Next()->Index) + ")";
        }
        if (block->Branch() != nullptr) {
            Text += " branch(B" + std::to_string(block->Branch()->Index) + ")";
        }
        Text += "\n";
        for (const INode* node : block->Nodes) {
            Text += "  ";
            Node(node);
        }
    }

    void Node(const INode* node) {
        // A phi is handled first because it is not an Operation. The remaining node kinds are all
        // accepted by Operation::Is, so the cast further down yields a non-null pointer for a
        // non-null node.
        if (const auto* phi = As<PhiNode>(node)) {
            // The destination is named before the sources, so a new local here gets a lower number
            // than locals first seen in its sources, even when a source comes from a loop's later
            // block.
            Text += Name(phi->Dest) + " = Phi";
            for (size_t i = 0; i < phi->Sources.size(); i++) {
                Text += i > 0 ? ", [B" : " [B";
                Text += std::to_string(phi->Sources[i].Block->Index) + ": " +
                        Name(phi->Sources[i].Operand) + "]";
            }
            Text += "\n";
            return;
        }
        const auto* op = As<Operation>(node);
        Instruction inst = op->Inst;
        // These four operations keep their label in a destination slot though they do not compute
        // it. Printing it after the name gives "BranchIfTrue L0, %1" instead of "L0 = BranchIfTrue
        // %1".
        bool labelInDest = inst == Instruction::Branch || inst == Instruction::BranchIfFalse ||
                           inst == Instruction::BranchIfTrue || inst == Instruction::MarkLabel;
        if (!labelInDest && !op->Dests().empty()) {
            List(op->Dests());
            Text += " = ";
        }
        Text += IrDump::InstructionText(inst);
        Attributes(op);
        if (const auto* comment = As<CommentNode>(node)) {
            Text += " \"" + comment->Comment + "\"";
        }
        // Tracks whether an operand has been written after the name, so the sources start with a
        // space when they come first and with a comma when they follow a label.
        bool first = true;
        if (labelInDest) {
            for (Operand* dest : op->Dests()) {
                Text += first ? " " : ", ";
                Text += Name(dest);
                first = false;
            }
        }
        if (!op->Sources().empty()) {
            Text += first ? " " : ", ";
            List(op->Sources());
        }
        Text += "\n";
    }

private:
    void List(std::span<Operand* const> operands) {
        for (size_t i = 0; i < operands.size(); i++) {
            if (i > 0) {
                Text += ", ";
            }
            Text += Name(operands[i]);
        }
    }

    // Gathers the texture fields when the operation is a TextureOperation; otherwise a null
    // pointer tells IrDump::Attributes to leave that group out.
    void Attributes(const Operation* op) {
        const auto* tex = As<TextureOperation>(op);
        IrDump::TextureFields fields{};
        if (tex != nullptr) {
            fields = {static_cast<int32_t>(tex->Type), static_cast<int32_t>(tex->Format),
                      static_cast<int32_t>(tex->Flags), tex->Set, tex->Binding, tex->SamplerSet,
                      tex->SamplerBinding};
        }
        Text += IrDump::Attributes(op->StorageKind, op->Index, op->ForcePrecise,
                                   tex != nullptr ? &fields : nullptr);
    }

    // Naming has a side effect: a local or label not seen before takes the next number. Call it
    // once per printed position and in reading order.
    std::string Name(const Operand* operand) {
        if (operand == nullptr) {
            return "_";
        }
        switch (operand->Type) {
            case OperandType::LocalVariable: return "%" + Number(locals_, operand);
            case OperandType::Label: return "L" + Number(labels_, operand);
            case OperandType::Constant: return std::to_string(operand->Value);
            case OperandType::Argument: return "arg" + std::to_string(operand->Value);
            case OperandType::Undefined: return "undef";
            case OperandType::ConstantBuffer:
                // The unsigned cast keeps slots 16 to 31 from being sign-extended. Slot 17, word 4
                // is stored as 0x88000004; the unsigned shift gives 17, a signed one would give
                // -15. The mask then leaves word 4.
                return "cb" + std::to_string(static_cast<uint32_t>(operand->Value) >> 27) + "[" +
                       std::to_string(operand->Value & 0x7FFFFFF) + "]";
            case OperandType::Register: {
                Decoders::Register reg = operand->GetRegister();
                switch (reg.Type) {
                    case RegisterType::Gpr: return "R" + std::to_string(reg.Index);
                    case RegisterType::Predicate: return "P" + std::to_string(reg.Index);
                    // Flag indices 0 to 3 pick a letter from "ZNCV", so index 2 prints "C"; others
                    // print as "F" and the number, which keeps the string index in bounds.
                    case RegisterType::Flag:
                        return reg.Index >= 0 && reg.Index < 4
                                   ? std::string(1, "ZNCV"[reg.Index])
                                   : "F" + std::to_string(reg.Index);
                }
                // Reached when the type bits match none of the three register types; the raw value
                // is shown so that the dump still tells such operands apart.
                return "reg" + Hex(operand->Value);
            }
        }
        return "?" + std::to_string(static_cast<int32_t>(operand->Type));
    }

    static std::string Number(Kovrin::Common::OrderedMap<const Operand*, int>& numbers,
                              const Operand* operand) {
        // The count before insertion is the candidate number, and TryAdd leaves an existing entry
        // alone. The first two operands get 0 and 1; when the first returns, 2 is proposed but 0
        // is kept.
        int next = numbers.Count();
        numbers.TryAdd(operand, next);
        return std::to_string(*numbers.Find(operand));
    }

    // Keyed by operand address, as operands are compared by identity. Locals and labels count
    // separately, so %0 and L0 can both occur.
    Kovrin::Common::OrderedMap<const Operand*, int> locals_;
    Kovrin::Common::OrderedMap<const Operand*, int> labels_;
};

}  // namespace

// Masks before the lookup because GetName knows only bare operations. Add | FP32 gives "Add.FP32".
std::string IrDump::InstructionText(Instruction inst) {
    std::string text = GetName(inst & Instruction::Mask);
    if ((inst & Instruction::FP32) != static_cast<Instruction>(0)) {
        text += ".FP32";
    }
    if ((inst & Instruction::FP64) != static_cast<Instruction>(0)) {
        text += ".FP64";
    }
    return text;
}

std::string IrDump::Attributes(StorageKind storageKind, int32_t index, bool forcePrecise,
                               const TextureFields* texture) {
    std::string attrs;
    auto add = [&attrs](const std::string& attr) { attrs += attrs.empty() ? attr : ", " + attr; };
    if (storageKind != StorageKind::None) {
        add("storage=" + GetName(storageKind));
    }
    // Index 0 is treated as unset and omitted, so a dump cannot show whether it was assigned
    // explicitly.
    if (index != 0) {
        add("index=" + std::to_string(index));
    }
    if (forcePrecise) {
        add("precise");
    }
    if (texture != nullptr) {
        add("type=" + Hex(texture->Type));
        add("format=" + std::to_string(texture->Format));
        add("flags=" + Hex(texture->Flags));
        add("set=" + std::to_string(texture->Set));
        add("binding=" + std::to_string(texture->Binding));
        // Shown when either half differs from -1, and then both are printed: set -1 with binding 3
        // gives "sampler=-1/3".
        if (texture->SamplerSet != -1 || texture->SamplerBinding != -1) {
            add("sampler=" + std::to_string(texture->SamplerSet) + "/" + std::to_string(texture->SamplerBinding));
        }
    }
    return attrs.empty() ? attrs : "{" + attrs + "}";
}

std::string IrDump::Blocks(std::span<BasicBlock* const> blocks) {
    Printer printer;
    for (const BasicBlock* block : blocks) {
        printer.Block(block);
    }
    return printer.Text;
}

std::string IrDump::Operations(std::span<Operation* const> operations) {
    Printer printer;
    for (const Operation* op : operations) {
        printer.Node(op);
    }
    return printer.Text;
}

}  // namespace Kovrin::Graphics::Shader::IntermediateRepresentation
