/*
 * Builds compound files for the journey tests and takes them apart again. Writing a file from a
 * list of elements, listing its streams and reading class ids go straight to libgsf, while single
 * streams are read and replaced through readCompoundStream and replaceCompoundStream. Journey
 * documents start as a copy of the embedded template on disk, whose property set and journey
 * stream are then swapped. Failures inside the helpers are reported as gtest failures of the
 * calling test or show up as empty results.
 */
#include "formats/journey/journey_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <span>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>

#include "formats/journey/compound_file.h"
#include "formats/journey/journey_reader.h"
#include "formats/journey/journey_template.h"

namespace mirovan::test {
namespace {

// Gives null both when the file cannot be opened and when it is no compound file. The infile holds
// its own reference to the input, so the local one is dropped here; the caller must unref the
// result.
GsfInfile* openInfile(const std::string& path) {
    GsfInput* input = gsf_input_stdio_new(path.c_str(), nullptr);
    if (!input) return nullptr;
    GsfInfile* infile = gsf_infile_msole_new(input, nullptr);
    g_object_unref(input);
    return infile;
}

// Goes depth first. libgsf reports -1 children for a stream and 0 or more for a storage, so an
// empty storage is entered but adds nothing to `out`.
void walk(GsfInfile* storage, const std::string& prefix, std::vector<std::pair<std::string, std::string>>& out) {
    for (int i = 0; i < gsf_infile_num_children(storage); ++i) {
        GsfInput* child = gsf_infile_child_by_index(storage, i);
        const std::string name = prefix + gsf_infile_name_by_index(storage, i);
        if (gsf_infile_num_children(GSF_INFILE(child)) >= 0) {
            walk(GSF_INFILE(child), name + "/", out);
        } else {
            std::string bytes(size_t(gsf_input_size(child)), '\0');
            // An empty stream skips the read but still gets its entry.
            if (!bytes.empty()) gsf_input_read(child, bytes.size(), reinterpret_cast<guint8*>(bytes.data()));
            out.emplace_back(name, bytes);
        }
        g_object_unref(child);
    }
}

}  // namespace

void writeCompoundFile(const std::string& path, const std::vector<Element>& elements,
                       const std::optional<std::string>& rootClassId) {
    GsfOutput* sink = gsf_output_stdio_new(path.c_str(), nullptr);
    ASSERT_NE(sink, nullptr);
    GsfOutfile* root = gsf_outfile_msole_new(sink);
    g_object_unref(sink);
    if (rootClassId)
        gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(root), reinterpret_cast<const guint8*>(rootClassId->data()));
    std::map<std::string, GsfOutput*> storages;
    for (const Element& element : elements) {
        GsfOutfile* parent = root;
        std::string name = element.name;
        if (size_t slash = name.find('/'); slash != std::string::npos) {
            // `at` throws when the storage has not been listed yet, which is why storages must
            // come before their streams.
            parent = GSF_OUTFILE(storages.at(name.substr(0, slash)));
            name = name.substr(slash + 1);
        }
        GsfOutput* child = gsf_outfile_new_child(parent, name.c_str(), element.isStorage);
        if (element.isStorage) {
            if (element.classId)
                gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(child),
                                               reinterpret_cast<const guint8*>(element.classId->data()));
            // The storage stays open, because later elements may still add streams to it.
            storages[name] = child;
            continue;
        }
        gsf_output_write(child, element.bytes.size(), reinterpret_cast<const guint8*>(element.bytes.data()));
        gsf_output_close(child);
        g_object_unref(child);
    }
    // Closing goes from the inside out: streams in the loop above, then storages, and the root
    // last.
    for (auto& [name, storage] : storages) {
        gsf_output_close(storage);
        g_object_unref(storage);
    }
    gsf_output_close(GSF_OUTPUT(root));
    g_object_unref(root);
}

std::string classIdOf(const std::string& path, const std::string& storage) {
    GsfInfile* root = openInfile(path);
    if (!root) return "";
    // The extra reference on the root lets both branches own `target`, so it can be unreferenced
    // the same way below.
    GsfInput* target = storage.empty() ? GSF_INPUT(g_object_ref(root)) : gsf_infile_child_by_name(root, storage.c_str());
    guint8 classId[16];
    std::string result;
    // The length is given because a class id may contain zero bytes.
    if (target && gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(target), classId))
        result.assign(reinterpret_cast<const char*>(classId), 16);
    if (target) g_object_unref(target);
    g_object_unref(root);
    return result;
}

std::vector<std::pair<std::string, std::string>> allStreams(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> out;
    GsfInfile* root = openInfile(path);
    if (!root) return out;
    walk(root, "", out);
    g_object_unref(root);
    return out;
}

std::string streamOf(const std::string& path, const std::string& name) {
    std::vector<uint8_t> bytes;
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(readCompoundStream(path, name, bytes), 0) << name << " in " << path;
    return std::string(bytes.begin(), bytes.end());
}

std::string sourceOf(const Itinerary& itinerary, int32_t* tag) {
    uint32_t size = 0;
    const uint8_t* source = itinerary.getSource(&size, tag);
    return source ? std::string(reinterpret_cast<const char*>(source), size) : std::string();
}

std::string embeddedTemplate() {
    std::span<const uint8_t> bytes = embeddedJourneyTemplate();
    return std::string(bytes.begin(), bytes.end());
}

// Lowest byte first on any host: 0x60002 becomes 02 00 06 00.
std::string u32le(uint32_t value) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[size_t(i)] = char(value >> (8 * i));
    return out;
}

// Starts at the highest byte and shifts down to the lowest. `at` throws when fewer than four bytes
// are left at `offset`.
uint32_t u32At(const std::string& bytes, size_t offset) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | uint8_t(bytes.at(offset + size_t(i)));
    return value;
}

std::string propertySetWithVersion(uint32_t version) {
    TemporaryFolder folder;
    const std::string path = folder.file("template.axe");
    writeBytes(path, embeddedTemplate());
    std::string set = streamOf(path, journeyPropertySetName);
    // Find the pair of property 0x60002 and patch the value behind its type field.
    const size_t section = u32At(set, 44);
    for (uint32_t i = 0; i < u32At(set, section + 4); ++i) {
        const size_t pair = section + 8 + 8 * i;
        if (u32At(set, pair) == 0x60002) {
            // Value offsets count from the section start, and the 4 skips the type. Four bytes
            // replace four, so the other offsets stay valid.
            set.replace(section + u32At(set, pair + 4) + 4, 4, u32le(version));
        }
    }
    return set;
}

void writeJourneyDocument(const std::string& path, uint32_t version, const std::string& journey) {
    // The template must be on disk first, because the two replacements below change streams of an
    // existing file.
    writeBytes(path, embeddedTemplate());
    const std::string set = propertySetWithVersion(version);
    ASSERT_EQ(replaceCompoundStream(path, journeyPropertySetName,
                                    {reinterpret_cast<const uint8_t*>(set.data()), set.size()}),
              0);
    if (journey.empty()) return;
    ASSERT_EQ(replaceCompoundStream(path, journeyStreamName,
                                    {reinterpret_cast<const uint8_t*>(journey.data()), journey.size()}),
              0);
}

}  // namespace mirovan::test
