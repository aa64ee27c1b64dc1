// GPSBabel, the converter that tests read Mirovan's files with and take files from: where it is
// and its unicsv output parsed into records.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace mirovan::test {

using Record = std::map<std::string, std::string>;

// GPSBabel's unicsv output: a header line, then quoted or bare fields ("" inside quotes).
inline std::vector<Record> parseUnicsv(std::string_view text) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') field.push_back(text[++i]);
            else if (c == '"') quoted = false;
            else field.push_back(c);
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row.push_back(std::move(field));
            field.clear();
        } else if (c == '\n') {
            row.push_back(std::move(field));
            field.clear();
            rows.push_back(std::move(row));
            row.clear();
        } else if (c != '\r') {
            field.push_back(c);
        }
    }
    std::vector<Record> records;
    for (size_t r = 1; r < rows.size(); ++r) {
        Record record;
        for (size_t f = 0; f < rows[0].size() && f < rows[r].size(); ++f) record[rows[0][f]] = rows[r][f];
        records.push_back(std::move(record));
    }
    return records;
}

// The route points (kindFlag "-r") or waypoints ("-w") of `path` as GPSBabel reads them in
// `format`; its output goes to `scratch`.
inline std::vector<Record> asGpsbabelReadsIt(const std::string& kindFlag, const std::string& format,
                                             const std::string& path, const std::string& scratch) {
    ProcessResult run = runProgram(gpsbabelPath(), {kindFlag, "-i", format, "-f", path, "-o", "unicsv", "-F", scratch});
    EXPECT_EQ(run.status, 0) << run.errors;
    return parseUnicsv(readBytes(scratch));
}

}  // namespace mirovan::test
