// Tests of instruction emitters as the IR they emit: one compute program of one instruction (and
// EXIT) per case, its IR as text. The case record and the fixture that checks a table of cases.
#pragma once

#include <iostream>
#include <string>
#include <vector>

#include "tests/Kovrin.Graphics.Shader/Decoders/OperandFields.h"
#include "tests/Kovrin.Graphics.Shader/Translation/TranslationHarness.h"

namespace Kovrin::Graphics::Shader::Testing {

struct Case {
    const char* Name;
    uint64_t Word;
    const char* Ir;
};

class OneInstructionCases : public TranslationHarness {
protected:
    // The IR of `word` alone: between the first label and the final return.
    std::string Body(uint64_t word) {
        std::string text = EmitText({word, Exit()})[0];
        const std::string start = "MarkLabel L0\n";
        const std::string end = "Return\n";
        if (text.starts_with(start)) text = text.substr(start.size());
        if (text.ends_with(end)) text.resize(text.size() - end.size());
        return text;
    }

    void Check(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            const std::string ir = Body(c.Word);
            EXPECT_EQ(ir, c.Ir) << c.Name;
            if (ir != c.Ir) {
                std::string quoted;
                for (char ch : ir) quoted += ch == '\n' ? std::string("\\n") : std::string(1, ch);
                std::cout << "@@" << c.Name << "@@" << quoted << "\n";
            }
        }
    }
};

}  // namespace Kovrin::Graphics::Shader::Testing
