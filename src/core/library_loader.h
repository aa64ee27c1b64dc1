// Shared libraries loaded on first use rather than at every start: the library of the soname
// found at build time is opened with dlopen when a format first needs it, and a table of its
// functions is resolved with dlsym. The program then takes the library's headers for the types
// and signatures, not its link line, so a conversion that never needs it never loads it.
#pragma once

#include <functional>
#include <mutex>
#include <string>

namespace mirovan {

// Opens `soname` and lets `resolveAll` fill a table from its handle; false with the loader's
// reason (dlerror) otherwise, the handle then closed. A loaded library stays for the process.
bool loadLibrary(const char* soname, const std::function<bool(void* handle)>& resolveAll, std::string& failure);

// The address of the function `name` of the library; null when it has none.
void* libraryFunction(void* handle, const char* name);

template <typename Function>
bool resolveFunction(void* handle, const char* name, Function& slot) {
    void* address = libraryFunction(handle, name);
    slot = reinterpret_cast<Function>(address);
    return address != nullptr;
}

// One library and its table of functions, loaded on the first call of get. A loaded library is
// process-wide by nature: one handle and one table serve every conversion and every thread.
template <typename Table>
class LibraryOnFirstUse {
public:
    using Resolve = bool (*)(void* handle, Table& table);
    LibraryOnFirstUse(const char* soname, Resolve resolve) : builtSoname_(soname), soname_(soname), resolve_(resolve) {}
    LibraryOnFirstUse(const LibraryOnFirstUse&) = delete;
    LibraryOnFirstUse& operator=(const LibraryOnFirstUse&) = delete;

    // The table, null when the library cannot be loaded or lacks a function; then `failure`,
    // when given, receives the loader's reason, and the next call tries again.
    const Table* get(std::string* failure) {
        const std::lock_guard<std::mutex> guard(lock_);
        if (loaded_) return &table_;
        std::string reason;
        loaded_ = loadLibrary(soname_, [this](void* handle) { return resolve_(handle, table_); }, reason);
        if (!loaded_ && failure) *failure = std::move(reason);
        return loaded_ ? &table_ : nullptr;
    }

    // For tests: looks for the library under `soname` (nullptr: the one found at build time)
    // and loads it afresh on the next get.
    void useSoname(const char* soname) {
        const std::lock_guard<std::mutex> guard(lock_);
        soname_ = soname ? soname : builtSoname_;
        loaded_ = false;
    }

private:
    std::mutex lock_;
    const char* const builtSoname_;
    const char* soname_;
    const Resolve resolve_;
    bool loaded_ = false;
    Table table_{};
};

}  // namespace mirovan
