// A whole regular file mapped read-only. An empty file cannot be mapped and is refused, as
// are folders and anything that cannot be opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mirovan {

class MappedFile {
public:
    MappedFile() = default;
    explicit MappedFile(const std::string& path) { open(path); }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile() { close(); }

    // true when the file is mapped; false (and nothing mapped) otherwise.
    bool open(const std::string& path);
    void close();

    bool isOpen() const { return data_ != nullptr; }
    const char* data() const { return static_cast<const char*>(data_); }
    const uint8_t* bytes() const { return static_cast<const uint8_t*>(data_); }
    size_t size() const { return size_; }
    std::string_view view() const { return {data(), size_}; }

private:
    void* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace mirovan
