// Runs a binary reader on every prefix of a file's bytes, for the readers that must stop at
// the last whole record and never read past their data.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "core/format_registry.h"
#include "core/itinerary.h"
#include "support/test_support.h"

namespace mirovan::test {

// Calls `check(prefixLength, result, itinerary)` for every prefix of `bytes` from one byte
// up to the whole, each read from a file of its own.
inline void readEveryPrefix(std::string_view bytes, test::RowReader reader, std::string_view extension,
                            const std::function<void(size_t, int32_t, const Itinerary&)>& check) {
    TemporaryFolder folder;
    const std::string path = folder.file("prefix." + std::string(extension));
    for (size_t length = 1; length <= bytes.size(); ++length) {
        writeBytes(path, bytes.substr(0, length));
        Itinerary itinerary;
        const int32_t result = reader(path, itinerary);
        SCOPED_TRACE("prefix of " + std::to_string(length) + " bytes");
        check(length, result, itinerary);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

}  // namespace mirovan::test
