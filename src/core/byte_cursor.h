// Little-endian bytes, the byte order of every binary format here: integers assembled and
// taken apart at a place in memory (callers check the bounds), a read-only walk that checks
// them itself, and appends to a buffer being built by a writer.
//
// The walk: every read checks the bounds first; a read that does not fit fails, consumes
// nothing and leaves the cursor failed, so a record can be read field by field and checked
// once at its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace mirovan {

inline uint16_t u16le(const uint8_t* at) { return uint16_t(at[0] | at[1] << 8); }

inline uint32_t u32le(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

inline uint64_t u64le(const uint8_t* at) { return uint64_t(u32le(at)) | uint64_t(u32le(at + 4)) << 32; }

inline void storeU32le(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}

class ByteCursor {
public:
    ByteCursor() = default;
    ByteCursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    explicit ByteCursor(std::string_view bytes)
        : data_(reinterpret_cast<const uint8_t*>(bytes.data())), size_(bytes.size()) {}

    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    // The offset of the next read from the start of the data.
    size_t position() const { return at_; }
    // Whether `length` bytes from `offset` lie inside the data.
    bool has(size_t offset, size_t length) const { return offset <= size_ && length <= size_ - offset; }
    // A cursor of the same data that reads from `offset` on (failed when it lies beyond the end).
    ByteCursor from(size_t offset) const {
        ByteCursor moved(data_, size_);
        moved.skip(offset);
        return moved;
    }

    size_t remaining() const { return size_ - at_; }
    bool atEnd() const { return at_ >= size_; }
    // false once any read or skip did not fit.
    bool ok() const { return ok_; }
    const uint8_t* here() const { return data_ + at_; }

    bool skip(size_t count) {
        if (!ok_ || count > remaining()) return fail();
        at_ += count;
        return true;
    }
    // The next `count` bytes as a cursor of their own; this cursor moves past them.
    bool take(size_t count, ByteCursor& part) {
        if (!ok_ || count > remaining()) return fail();
        part = ByteCursor(data_ + at_, count);
        at_ += count;
        return true;
    }
    bool u8(uint8_t& value) {
        if (!ok_ || remaining() < 1) return fail();
        value = data_[at_++];
        return true;
    }
    bool u32le(uint32_t& value) {
        if (!ok_ || remaining() < 4) return fail();
        value = mirovan::u32le(data_ + at_);
        at_ += 4;
        return true;
    }
    bool i32le(int32_t& value) {
        uint32_t bits = 0;
        if (!u32le(bits)) return false;
        value = int32_t(bits);
        return true;
    }
    bool f64le(double& value) {
        if (!ok_ || remaining() < 8) return fail();
        const uint64_t bits = u64le(data_ + at_);
        std::memcpy(&value, &bits, sizeof value);
        at_ += 8;
        return true;
    }
    // A text ended by a zero byte; the text excludes the zero, the cursor moves past it.
    bool bytesz(std::string_view& text) {
        if (!ok_) return false;
        const void* zero = std::memchr(data_ + at_, 0, remaining());
        if (!zero) return fail();
        size_t length = size_t(static_cast<const uint8_t*>(zero) - (data_ + at_));
        text = std::string_view(reinterpret_cast<const char*>(data_ + at_), length);
        at_ += length + 1;
        return true;
    }
    // A UTF-16LE text ended by a zero code unit, the cursor moves past the zero.
    bool utf16z(std::u16string& text) {
        if (!ok_) return false;
        size_t units = 0;
        const size_t available = remaining() / 2;
        while (units < available && u16le(data_ + at_ + 2 * units) != 0) ++units;
        if (units == available) return fail();
        text.resize(units);
        for (size_t i = 0; i < units; ++i)
            text[i] = char16_t(u16le(data_ + at_ + 2 * i));
        at_ += 2 * (units + 1);
        return true;
    }
    // Passes over a zero-terminated UTF-16LE text without converting it.
    bool skipUtf16z() {
        if (!ok_) return false;
        for (size_t p = at_; p + 1 < size_; p += 2) {
            if ((data_[p] | data_[p + 1]) == 0) {
                at_ = p + 2;
                return true;
            }
        }
        return fail();
    }

private:
    bool fail() {
        ok_ = false;
        return false;
    }

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t at_ = 0;
    bool ok_ = true;
};

// Little-endian bytes appended to a buffer being built by a writer.
inline void putU32le(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(char(value >> (8 * i) & 0xFF));
}
inline void putF64le(std::string& out, double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i) out.push_back(char(bits >> (8 * i) & 0xFF));
}
inline void putUtf16z(std::string& out, std::u16string_view text) {
    for (char16_t unit : text) {
        out.push_back(char(unit & 0xFF));
        out.push_back(char(unit >> 8));
    }
    out.append(2, '\0');
}

}  // namespace mirovan
