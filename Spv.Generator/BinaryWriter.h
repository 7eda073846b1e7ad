#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace Spv::Generator {

// Appends little-endian values and ASCII text to a growable byte buffer owned by the caller.
class BinaryWriter {
public:
    explicit BinaryWriter(std::vector<uint8_t>& buffer) : _buffer(buffer) {}

    void Write(uint16_t value) { Put(value, 2); }
    void Write(uint32_t value) { Put(value, 4); }
    void Write(uint64_t value) { Put(value, 8); }

    // One byte per character, as given (no terminator).
    void WriteChars(std::string_view text) { _buffer.insert(_buffer.end(), text.begin(), text.end()); }

    void WriteZeros(size_t count) { _buffer.insert(_buffer.end(), count, uint8_t{0}); }

    size_t Position() const { return _buffer.size(); }

private:
    void Put(uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            _buffer.push_back(static_cast<uint8_t>(value >> (8 * i)));
        }
    }

    std::vector<uint8_t>& _buffer;
};

}  // namespace Spv::Generator
