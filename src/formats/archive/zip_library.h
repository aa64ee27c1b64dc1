// libzip, loaded when the first zip archive is opened or built rather than when the program
// starts: linked directly, libzip brings libcrypto, libbz2 and its other compression libraries
// into every start of the command line, for the few conversions that read or write a KMZ.
// zip.h still gives the types and the signatures; every call goes through the table.
#pragma once

#include <string>

#include <zip.h>

namespace mirovan {

// The functions of libzip that the zip layer calls.
struct ZipLibrary {
    decltype(&zip_error_init) errorInit;
    decltype(&zip_error_fini) errorFini;
    decltype(&zip_error_strerror) errorText;
    decltype(&zip_strerror) archiveErrorText;
    decltype(&zip_file_strerror) entryErrorText;

    decltype(&zip_source_buffer_create) sourceBufferCreate;
    decltype(&zip_source_buffer) sourceBuffer;
    decltype(&zip_source_keep) sourceKeep;
    decltype(&zip_source_free) sourceFree;
    decltype(&zip_source_stat) sourceStat;
    decltype(&zip_source_open) sourceOpen;
    decltype(&zip_source_read) sourceRead;
    decltype(&zip_source_close) sourceClose;

    decltype(&zip_open_from_source) openFromSource;
    decltype(&zip_close) close;
    decltype(&zip_discard) discard;
    decltype(&zip_get_num_entries) entryCount;
    decltype(&zip_get_name) entryName;
    decltype(&zip_stat_init) statInit;
    decltype(&zip_stat_index) statIndex;
    decltype(&zip_fopen_index) openEntry;
    decltype(&zip_fread) readEntry;
    decltype(&zip_fclose) closeEntry;

    decltype(&zip_file_add) addEntry;
    decltype(&zip_set_file_compression) setCompression;
    decltype(&zip_file_set_mtime) setModified;
};

// The library, loaded and resolved on the first call and kept for the life of the process.
// Null when it cannot be loaded or lacks a function; then `failure`, when given, receives the
// loader's reason (dlerror), and the next call tries again.
const ZipLibrary* zipLibrary(std::string* failure = nullptr);

// For tests: the library is looked for under `soname` instead of the one found at build time
// (nullptr returns to that one), and the next zipLibrary call loads it afresh. Not to be used
// while another thread works on zip archives.
void useZipSonameForTesting(const char* soname);

}  // namespace mirovan
