// libgsf-1, loaded when the first compound file is opened rather than when the program starts.
// Linked directly, libgsf drags GLib, GObject, GIO, libxml2, ICU and compression libraries into
// every start of the command line, and their loading is most of the start-up time of a small
// conversion; loaded on first use, it costs only the conversions of journey documents.
//
// The headers still give the types and the signatures; every call goes through the table,
// including the GObject type checks that the header macros (GSF_IS_INFILE, GSF_INFILE) would
// make through libgobject.
#pragma once

#include <string>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>

namespace mirovan {

// The functions of libgsf and of the GLib libraries it loads that the compound-file layer calls.
struct GsfLibrary {
    decltype(&g_object_unref) objectUnref;
    decltype(&g_error_free) errorFree;
    decltype(&g_type_check_instance_is_a) instanceIsA;

    decltype(&gsf_infile_get_type) infileType;
    decltype(&gsf_infile_num_children) infileNumChildren;
    decltype(&gsf_infile_name_by_index) infileNameByIndex;
    decltype(&gsf_infile_child_by_index) infileChildByIndex;
    decltype(&gsf_infile_msole_get_type) infileMsoleType;
    decltype(&gsf_infile_msole_new) infileMsoleNew;
    decltype(&gsf_infile_msole_get_class_id) infileMsoleGetClassId;
    decltype(&gsf_input_memory_new) inputMemoryNew;
    decltype(&gsf_input_size) inputSize;
    decltype(&gsf_input_read) inputRead;

    decltype(&gsf_outfile_new_child) outfileNewChild;
    decltype(&gsf_outfile_msole_new_full) outfileMsoleNewFull;
    decltype(&gsf_outfile_msole_set_class_id) outfileMsoleSetClassId;
    decltype(&gsf_output_memory_new) outputMemoryNew;
    decltype(&gsf_output_memory_get_bytes) outputMemoryGetBytes;
    decltype(&gsf_output_write) outputWrite;
    decltype(&gsf_output_close) outputClose;
    decltype(&gsf_output_size) outputSize;
};

// The library, loaded and resolved on the first call and kept for the life of the process.
// Null when it cannot be loaded or lacks a function; then `failure`, when given, receives the
// loader's reason (dlerror), and the next call tries again.
const GsfLibrary* gsfLibrary(std::string* failure = nullptr);

// For tests: the library is looked for under `soname` instead of the one found at build time
// (nullptr returns to that one), and the next gsfLibrary call loads it afresh. Not to be used
// while another thread works on compound files.
void useGsfSonameForTesting(const char* soname);

}  // namespace mirovan
