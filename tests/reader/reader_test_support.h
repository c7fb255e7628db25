#pragma once
// What the reader's tests share: BMF files built byte by byte from what a
// glyph means (rise above the baseline row, size) rather than from its stored
// bytes, and the comparison with the conversion tests' own reader.

#include <cstdint>
#include <vector>

namespace quillor_test {

class BmfBuilder {
public:
    explicit BmfBuilder(int ascent, int lineHeight = 0, int descent = 0)
        : m_ascent(ascent), m_lineHeight(lineHeight), m_descent(descent) {}

    // Pixels default to full coverage; every value is stored modulo 256, as
    // the converter stores it.
    void Add(int code, int advance, int left, int rise, int width, int rows, std::vector<std::uint8_t> pixels) {
        if (pixels.empty()) {
            pixels.assign(static_cast<std::size_t>(width) * rows, 255);
        }
        const int top = m_ascent - rise;
        m_records.insert(m_records.end(), {Low(code), Low(advance), Low(left), Low(top), Low(left + width),
                                           Low(top + rows)});
        m_blocks.push_back(Low(width));
        m_blocks.push_back(Low(rows));
        m_blocks.insert(m_blocks.end(), pixels.begin(), pixels.end());
        ++m_count;
    }

    std::vector<std::uint8_t> Bytes() const {
        std::vector<std::uint8_t> bytes = {'F', 'O', 'N', 'T', Low(m_count), Low(m_lineHeight), Low(m_ascent),
                                           Low(m_descent)};
        bytes.insert(bytes.end(), m_records.begin(), m_records.end());
        bytes.insert(bytes.end(), m_blocks.begin(), m_blocks.end());
        return bytes;
    }

private:
    static std::uint8_t Low(int value) { return static_cast<std::uint8_t>(value & 0xFF); }

    int m_ascent, m_lineHeight, m_descent;
    int m_count = 0;
    std::vector<std::uint8_t> m_records, m_blocks;
};

// Both readers reach the same verdict on bytes; on a valid file every field
// and pixel agrees.
void ExpectSameAsTestReader(const std::vector<std::uint8_t>& bytes);

}  // namespace quillor_test
