#include "formats/archive/zip_library.h"

#include "core/library_loader.h"

namespace mirovan {
namespace {

bool resolveZip(void* handle, ZipLibrary& table) {
    return resolveFunction(handle, "zip_error_init", table.errorInit) &&
           resolveFunction(handle, "zip_error_fini", table.errorFini) &&
           resolveFunction(handle, "zip_error_strerror", table.errorText) &&
           resolveFunction(handle, "zip_strerror", table.archiveErrorText) &&
           resolveFunction(handle, "zip_file_strerror", table.entryErrorText) &&
           resolveFunction(handle, "zip_source_buffer_create", table.sourceBufferCreate) &&
           resolveFunction(handle, "zip_source_buffer", table.sourceBuffer) &&
           resolveFunction(handle, "zip_source_keep", table.sourceKeep) &&
           resolveFunction(handle, "zip_source_free", table.sourceFree) &&
           resolveFunction(handle, "zip_source_stat", table.sourceStat) &&
           resolveFunction(handle, "zip_source_open", table.sourceOpen) &&
           resolveFunction(handle, "zip_source_read", table.sourceRead) &&
           resolveFunction(handle, "zip_source_close", table.sourceClose) &&
           resolveFunction(handle, "zip_open_from_source", table.openFromSource) &&
           resolveFunction(handle, "zip_close", table.close) &&
           resolveFunction(handle, "zip_discard", table.discard) &&
           resolveFunction(handle, "zip_get_num_entries", table.entryCount) &&
           resolveFunction(handle, "zip_get_name", table.entryName) &&
           resolveFunction(handle, "zip_stat_init", table.statInit) &&
           resolveFunction(handle, "zip_stat_index", table.statIndex) &&
           resolveFunction(handle, "zip_fopen_index", table.openEntry) &&
           resolveFunction(handle, "zip_fread", table.readEntry) &&
           resolveFunction(handle, "zip_fclose", table.closeEntry) &&
           resolveFunction(handle, "zip_file_add", table.addEntry) &&
           resolveFunction(handle, "zip_set_file_compression", table.setCompression) &&
           resolveFunction(handle, "zip_file_set_mtime", table.setModified);
}

LibraryOnFirstUse<ZipLibrary>& zip() {
    static LibraryOnFirstUse<ZipLibrary> library(MIROVAN_ZIP_SONAME, resolveZip);  // found at build time
    return library;
}

}  // namespace

const ZipLibrary* zipLibrary(std::string* failure) { return zip().get(failure); }

void useZipSonameForTesting(const char* soname) { zip().useSoname(soname); }

}  // namespace mirovan
