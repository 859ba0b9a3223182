#pragma once

#include <cstddef>
#include <string_view>

// The comma-separated fields of a line, as views into it (no allocation). The first
// kStoredFields field positions are kept; a field beyond them is found again by scanning
// the text, so every index below size() is valid whatever the count.
class NmeaFields {
public:
    static constexpr std::size_t kStoredFields = 32;

    std::size_t size() const { return m_count; }
    // Field i, or an empty view when i >= size().
    std::u16string_view operator[](std::size_t i) const
    {
        return i < m_count && i < kStoredFields ? Stored(i) : Unstored(i);
    }
    // The last field, whatever the count.
    std::u16string_view Last() const { return {m_last.data, m_last.size}; }
    // Field i without the checks, for i below both size() and kStoredFields.
    std::u16string_view Stored(std::size_t i) const
    {
        return {m_text.data() + m_starts[i], m_starts[i + 1] - 1 - m_starts[i]};
    }

private:
    std::u16string_view Unstored(std::size_t i) const;

    friend void SplitFields(std::u16string_view text, char16_t separator, NmeaFields& fields);

    std::u16string_view m_text;
    char16_t m_separator = u',';
    std::size_t m_count = 0;
    // Where field k starts in the text: one past the separator before it (entry 0 is 0). Field k
    // ends one before entry k + 1; after the last field that entry is one past the text's end, as
    // if a separator followed. Only the entries up to the last stored field's end are ever set or
    // read, so a split touches no more of it than the line has fields, with one store a separator.
    // The eight entries after them are room for a split that stores eight at a time.
    std::size_t m_starts[kStoredFields + 1 + 8];
    struct Span {
        const char16_t* data;
        std::size_t size;
    };
    Span m_last;
};

// n separators give n+1 fields; empty fields stay in place and nothing is trimmed.
void SplitFields(std::u16string_view text, char16_t separator, NmeaFields& fields);
