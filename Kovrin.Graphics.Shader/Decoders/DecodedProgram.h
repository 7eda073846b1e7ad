#pragma once

#include "Kovrin.Common/OrderedMap.h"
#include "Kovrin.Graphics.Shader/Decoders/DecodedFunction.h"
#include "Kovrin.Graphics.Shader/Translation/AttributeUsage.h"
#include "Kovrin.Graphics.Shader/Translation/FeatureFlags.h"
#include "Kovrin.Graphics.Shader/Translation/IoUsage.h"

#include <cstdint>
#include <vector>

namespace Kovrin::Graphics::Shader::Decoders {

// The guest functions of one shader, as Decoder::Decode gives them back, with what decoding learnt
// about the program. The functions and blocks live in the translation's arena; this value only
// refers to them. Enumerating it yields the functions in order of discovery (the entry first).
struct DecodedProgram {
    using FunctionMap = Kovrin::Common::OrderedMap<uint64_t, DecodedFunction*>;

    DecodedProgram(DecodedFunction* mainFunction, FunctionMap functionsByAddress,
                   Translation::AttributeUsage attributeUsage, Translation::FeatureFlags usedFeatures,
                   int32_t cb1DataSize, uint8_t clipDistancesWritten)
        : MainFunction(mainFunction),
          FunctionsByAddress(std::move(functionsByAddress)),
          AttributeUsage(std::move(attributeUsage)),
          UsedFeatures(usedFeatures),
          Cb1DataSize(cb1DataSize),
          ClipDistancesWritten(clipDistancesWritten) {}

    // The function at address 0.
    DecodedFunction* MainFunction;
    // Every decoded function by entry address, in order of discovery.
    FunctionMap FunctionsByAddress;
    // Empty after decoding; the translation driver appends each function it emits and gives it that
    // index as its `Id`.
    std::vector<DecodedFunction*> FunctionsWithId;
    Translation::AttributeUsage AttributeUsage;
    Translation::FeatureFlags UsedFeatures;
    // Bytes of constant buffer 1 that jump tables read (highest entry offset + 4), 0 when none.
    int32_t Cb1DataSize;
    // Bit i: clip distance i is written.
    uint8_t ClipDistancesWritten;

    // The function with entry `address`, or null.
    DecodedFunction* GetFunctionByAddress(uint64_t address) const;

    // The optional outputs that decoding found: features, clip distances and the user outputs,
    // those that fixed-function outputs travel in among them.
    Translation::IoUsage GetIoUsage() const;

    class Iterator {
    public:
        using Inner = decltype(std::declval<const FunctionMap&>().begin());
        explicit Iterator(Inner inner) : inner_(inner) {}
        DecodedFunction* operator*() const { return inner_->Value; }
        Iterator& operator++() {
            ++inner_;
            return *this;
        }
        bool operator==(const Iterator& other) const { return inner_ == other.inner_; }
        bool operator!=(const Iterator& other) const { return inner_ != other.inner_; }

    private:
        Inner inner_;
    };
    Iterator begin() const { return Iterator(FunctionsByAddress.begin()); }
    Iterator end() const { return Iterator(FunctionsByAddress.end()); }
};

}  // namespace Kovrin::Graphics::Shader::Decoders
