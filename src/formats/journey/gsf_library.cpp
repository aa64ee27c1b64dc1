#include "formats/journey/gsf_library.h"

#include "core/library_loader.h"

namespace mirovan {
namespace {

// The GLib functions are found through libgsf's handle, which searches the libraries it
// depends on.
bool resolveGsf(void* handle, GsfLibrary& table) {
    return resolveFunction(handle, "g_object_unref", table.objectUnref) &&
           resolveFunction(handle, "g_error_free", table.errorFree) &&
           resolveFunction(handle, "g_type_check_instance_is_a", table.instanceIsA) &&
           resolveFunction(handle, "gsf_infile_get_type", table.infileType) &&
           resolveFunction(handle, "gsf_infile_num_children", table.infileNumChildren) &&
           resolveFunction(handle, "gsf_infile_name_by_index", table.infileNameByIndex) &&
           resolveFunction(handle, "gsf_infile_child_by_index", table.infileChildByIndex) &&
           resolveFunction(handle, "gsf_infile_msole_get_type", table.infileMsoleType) &&
           resolveFunction(handle, "gsf_infile_msole_new", table.infileMsoleNew) &&
           resolveFunction(handle, "gsf_infile_msole_get_class_id", table.infileMsoleGetClassId) &&
           resolveFunction(handle, "gsf_input_memory_new", table.inputMemoryNew) &&
           resolveFunction(handle, "gsf_input_size", table.inputSize) &&
           resolveFunction(handle, "gsf_input_read", table.inputRead) &&
           resolveFunction(handle, "gsf_outfile_new_child", table.outfileNewChild) &&
           resolveFunction(handle, "gsf_outfile_msole_new_full", table.outfileMsoleNewFull) &&
           resolveFunction(handle, "gsf_outfile_msole_set_class_id", table.outfileMsoleSetClassId) &&
           resolveFunction(handle, "gsf_output_memory_new", table.outputMemoryNew) &&
           resolveFunction(handle, "gsf_output_memory_get_bytes", table.outputMemoryGetBytes) &&
           resolveFunction(handle, "gsf_output_write", table.outputWrite) &&
           resolveFunction(handle, "gsf_output_close", table.outputClose) &&
           resolveFunction(handle, "gsf_output_size", table.outputSize);
}

LibraryOnFirstUse<GsfLibrary>& gsf() {
    static LibraryOnFirstUse<GsfLibrary> library(MIROVAN_GSF_SONAME, resolveGsf);  // found at build time
    return library;
}

}  // namespace

const GsfLibrary* gsfLibrary(std::string* failure) { return gsf().get(failure); }

void useGsfSonameForTesting(const char* soname) { gsf().useSoname(soname); }

}  // namespace mirovan
