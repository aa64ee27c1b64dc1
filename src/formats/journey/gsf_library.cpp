#include "formats/journey/gsf_library.h"

#include <dlfcn.h>

#include <mutex>

namespace mirovan {
namespace {

// A loaded library is process-wide by nature: one handle and one table serve every conversion
// and every thread, so they live here rather than with a caller.
struct Loader {
    std::mutex lock;
    const char* soname = MIROVAN_GSF_SONAME;  // the soname of the libgsf-1 found at build time
    bool loaded = false;
    GsfLibrary table{};
};

Loader& loader() {
    static Loader instance;
    return instance;
}

template <typename Function>
bool resolve(void* handle, const char* name, Function& slot) {
    void* address = dlsym(handle, name);
    slot = reinterpret_cast<Function>(address);
    return address != nullptr;
}

std::string lastLoaderError(const char* fallback) {
    const char* reason = dlerror();
    return reason ? reason : fallback;
}

// Opens the library and fills the table; false with the loader's reason otherwise. The GLib
// functions are found through libgsf's handle, which searches the libraries it depends on.
bool load(const char* soname, GsfLibrary& table, std::string& failure) {
    dlerror();
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        failure = lastLoaderError(soname);
        return false;
    }
    const bool resolved = resolve(handle, "g_object_unref", table.objectUnref) &&
                          resolve(handle, "g_error_free", table.errorFree) &&
                          resolve(handle, "g_type_check_instance_is_a", table.instanceIsA) &&
                          resolve(handle, "gsf_infile_get_type", table.infileType) &&
                          resolve(handle, "gsf_infile_num_children", table.infileNumChildren) &&
                          resolve(handle, "gsf_infile_name_by_index", table.infileNameByIndex) &&
                          resolve(handle, "gsf_infile_child_by_index", table.infileChildByIndex) &&
                          resolve(handle, "gsf_infile_msole_get_type", table.infileMsoleType) &&
                          resolve(handle, "gsf_infile_msole_new", table.infileMsoleNew) &&
                          resolve(handle, "gsf_infile_msole_get_class_id", table.infileMsoleGetClassId) &&
                          resolve(handle, "gsf_input_memory_new", table.inputMemoryNew) &&
                          resolve(handle, "gsf_input_size", table.inputSize) &&
                          resolve(handle, "gsf_input_read", table.inputRead) &&
                          resolve(handle, "gsf_outfile_new_child", table.outfileNewChild) &&
                          resolve(handle, "gsf_outfile_msole_new_full", table.outfileMsoleNewFull) &&
                          resolve(handle, "gsf_outfile_msole_set_class_id", table.outfileMsoleSetClassId) &&
                          resolve(handle, "gsf_output_memory_new", table.outputMemoryNew) &&
                          resolve(handle, "gsf_output_memory_get_bytes", table.outputMemoryGetBytes) &&
                          resolve(handle, "gsf_output_write", table.outputWrite) &&
                          resolve(handle, "gsf_output_close", table.outputClose) &&
                          resolve(handle, "gsf_output_size", table.outputSize);
    if (!resolved) {
        failure = lastLoaderError(soname);
        dlclose(handle);
        return false;
    }
    return true;
}

}  // namespace

const GsfLibrary* gsfLibrary(std::string* failure) {
    Loader& state = loader();
    const std::lock_guard<std::mutex> guard(state.lock);
    if (state.loaded) return &state.table;
    std::string reason;
    state.loaded = load(state.soname, state.table, reason);
    if (!state.loaded && failure) *failure = std::move(reason);
    return state.loaded ? &state.table : nullptr;
}

void useGsfSonameForTesting(const char* soname) {
    Loader& state = loader();
    const std::lock_guard<std::mutex> guard(state.lock);
    state.soname = soname ? soname : MIROVAN_GSF_SONAME;
    state.loaded = false;
}

}  // namespace mirovan
