#include "formats/text/geojson_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace mirovan {
namespace {

// One handle and one entry point serve every thread, as the loaded module is process-wide.
struct Loader {
    std::mutex lock;
    const char* fileName = geojson::moduleFileName;
    geojson::WalkFunction walk = nullptr;
};

Loader& loader() {
    static Loader instance;
    return instance;
}

// The folders the dynamic loader searches for the libraries of the program itself (its
// LD_LIBRARY_PATH, its own run path with $ORIGIN resolved, the system's), in its order. The
// module is looked for there by hand rather than by dlopen of its bare name: dlopen searches the
// run path of the object that calls it, and under a sanitizer or any library that wraps dlopen
// that object is the wrapper, not the program.
std::vector<std::string> programSearchPath() {
    std::vector<std::string> folders;
    void* program = dlopen(nullptr, RTLD_LAZY);
    if (!program) return folders;
    Dl_serinfo size{};
    if (dlinfo(program, RTLD_DI_SERINFOSIZE, &size) != 0) {
        dlclose(program);
        return folders;
    }
    std::vector<std::max_align_t> buffer(size.dls_size / sizeof(std::max_align_t) + 1);
    auto* info = reinterpret_cast<Dl_serinfo*>(buffer.data());
    *info = size;
    if (dlinfo(program, RTLD_DI_SERINFO, info) == 0)
        for (unsigned i = 0; i < info->dls_cnt; ++i) folders.emplace_back(info->dls_serpath[i].dls_name);
    dlclose(program);
    return folders;
}

geojson::WalkFunction load(const char* fileName, std::string& failure) {
    std::string path;
    for (const std::string& folder : programSearchPath()) {
        std::string candidate = folder + "/" + fileName;
        if (::access(candidate.c_str(), F_OK) == 0) {
            path = std::move(candidate);
            break;
        }
    }
    if (path.empty()) {
        failure = std::string(fileName) + ": " + std::strerror(ENOENT);
        return nullptr;
    }
    dlerror();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        failure = reason ? reason : path;
        return nullptr;
    }
    void* entry = dlsym(handle, geojson::walkSymbol);
    if (!entry) {
        const char* reason = dlerror();
        failure = reason ? reason : geojson::walkSymbol;
        dlclose(handle);
        return nullptr;
    }
    return reinterpret_cast<geojson::WalkFunction>(entry);
}

}  // namespace

geojson::WalkFunction geoJsonWalk(std::string* failure) {
    Loader& state = loader();
    const std::lock_guard<std::mutex> guard(state.lock);
    if (state.walk) return state.walk;
    std::string reason;
    state.walk = load(state.fileName, reason);
    if (!state.walk && failure) *failure = std::move(reason);
    return state.walk;
}

void useGeoJsonModuleForTesting(const char* fileName) {
    Loader& state = loader();
    const std::lock_guard<std::mutex> guard(state.lock);
    state.fileName = fileName ? fileName : geojson::moduleFileName;
    state.walk = nullptr;
}

}  // namespace mirovan
