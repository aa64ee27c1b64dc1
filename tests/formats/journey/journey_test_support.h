// Helpers of the journey tests: compound files built from a list of elements, streams read
// back and journeys of a chosen document version.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace mirovan::test {

struct Element {
    Element(std::string elementName, std::string content, bool storage = false, std::optional<std::string> storageClassId = {})
        : name(std::move(elementName)), bytes(std::move(content)), isStorage(storage), classId(std::move(storageClassId)) {}
    std::string name;                    // "Sub/Inner" puts a stream into storage Sub
    std::string bytes;                   // ignored for a storage
    bool isStorage;
    std::optional<std::string> classId;  // 16 bytes, for a storage
};
// Writes a compound file of these top-level elements (storages listed before their streams),
// with `rootClassId` (16 bytes) on the root when given.
void writeCompoundFile(const std::string& path, const std::vector<Element>& elements,
                       const std::optional<std::string>& rootClassId = std::nullopt);
// The class id of the root ("" for the root) or of a top-level storage; "" when none.
std::string classIdOf(const std::string& path, const std::string& storage);
// Every stream of the file, storages walked, as "path" -> bytes ("Sub/Inner").
std::vector<std::pair<std::string, std::string>> allStreams(const std::string& path);

std::string streamOf(const std::string& path, const std::string& name);
// The itinerary's kept journey stream ("" when it has none) and its tag.
std::string sourceOf(const Itinerary& itinerary, int32_t* tag);
std::string embeddedTemplate();
// The journey property set of the embedded template with another document version.
std::string propertySetWithVersion(uint32_t version);
// The embedded template with its journey property set carrying `version` and its "Journey"
// stream replaced by `journey` (the template's own when empty).
void writeJourneyDocument(const std::string& path, uint32_t version, const std::string& journey = "");

std::string u32le(uint32_t value);
uint32_t u32At(const std::string& bytes, size_t offset);

}  // namespace mirovan::test
