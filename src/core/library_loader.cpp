#include "core/library_loader.h"

#include <dlfcn.h>

namespace mirovan {
namespace {

std::string lastLoaderError(const char* fallback) {
    const char* reason = dlerror();
    return reason ? reason : fallback;
}

}  // namespace

bool loadLibrary(const char* soname, const std::function<bool(void* handle)>& resolveAll, std::string& failure) {
    dlerror();
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        failure = lastLoaderError(soname);
        return false;
    }
    if (!resolveAll(handle)) {
        failure = lastLoaderError(soname);
        dlclose(handle);
        return false;
    }
    return true;
}

void* libraryFunction(void* handle, const char* name) { return dlsym(handle, name); }

}  // namespace mirovan
