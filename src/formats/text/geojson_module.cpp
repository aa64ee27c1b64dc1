#include "formats/text/geojson_module.h"

#include <dlfcn.h>

#include <mutex>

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

geojson::WalkFunction load(const char* fileName, std::string& failure) {
    dlerror();
    void* handle = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        failure = reason ? reason : fileName;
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
