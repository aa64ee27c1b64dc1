// Builds MapSource files field by field, gdb files in the layout that MapSource and gpsbabel
// write and mps waypoint files in theirs, so that tests can say exactly which bytes a reader
// meets.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/byte_cursor.h"

namespace mirovan::test {

inline int32_t semicircles(double degrees) { return int32_t(std::lround(degrees * 2147483648.0 / 180.0)); }

struct GdbPosition {
    double latitude;
    double longitude;
    std::optional<double> altitude;
};

struct GdbRoutePoint {
    std::string name;
    std::vector<GdbPosition> road;  // the points to the next route point, this one first
    bool aviation = false;          // the block seen with airports
    std::string country = {};
};

// The records common to both kinds of file.
class MapSourceBytes {
public:
    void record(char type, const std::string& data) {
        putU32le(bytes_, uint32_t(data.size()));
        bytes_.push_back(type);
        bytes_ += data;
    }
    const std::string& bytes() const { return bytes_; }

protected:
    // The signature, the "D" record with its layout letter and the "A" record.
    void start(std::string_view signature, char layout) {
        bytes_ = std::string(signature.data(), signature.size());
        record('D', std::string(1, layout) + std::string(1, '\0'));
        record('A', std::string("\x5d\x02SQA\0Dec 27 2004\0" "17:40:51\0", 24));
    }
    std::string bytes_;
};

class GdbBuilder : public MapSourceBytes {
public:
    // version 1 to 3; the creator's name follows the "A" record.
    explicit GdbBuilder(int version = 1, std::string creator = "MapSource") : version_(version) {
        start(std::string_view("MsRcf\0", 6), char('k' + version - 1));
        bytes_ += creator;
        bytes_.push_back('\0');
    }

    static std::string position(const GdbPosition& p) {
        std::string out;
        putU32le(out, uint32_t(semicircles(p.latitude)));
        putU32le(out, uint32_t(semicircles(p.longitude)));
        out.push_back(p.altitude ? '\1' : '\0');
        if (p.altitude) putF64le(out, *p.altitude);
        return out;
    }

    void waypoint(const std::string& name, const GdbPosition& p, const std::string& comment, const std::string& country = "") {
        std::string data = name + '\0';
        putU32le(data, 0);                   // class
        data += country + '\0';              // country code
        data += std::string(4, '\0') + std::string(12, '\xff') + std::string(2, '\0') + std::string(4, '\xff');  // 22 bytes
        data += position(p);
        data += comment + '\0';
        data += std::string("\0\1\0\0\0\0\0\0\0\x12\0\0\0", 13);  // proximity, display, colour, icon ...
        record('W', data);
    }

    // bounds: the route's own bounds behind its name.
    void route(const std::string& name, const std::vector<GdbRoutePoint>& points, bool bounds = true,
               std::optional<GdbPosition> corner = std::nullopt) {
        std::string data = name + '\0';
        data.push_back('\0');  // display
        data.push_back(bounds ? '\0' : '\1');
        if (bounds) {
            data += position({89, 179, 1000.0});
            data += position(corner ? *corner : GdbPosition{-89, -179, std::nullopt});
        }
        putU32le(data, uint32_t(points.size()));
        for (const GdbRoutePoint& point : points) {
            data += point.name + '\0';
            putU32le(data, point.aviation ? 1 : 0);  // class
            data += point.country + '\0';
            data += std::string(22, '\0');
            data.push_back(point.aviation ? '\1' : '\0');
            if (point.aviation) data += std::string(version_ >= 3 ? 16 : 8, '\xaa');
            data += '\3' + std::string(17, '\0');
            putU32le(data, uint32_t(point.road.size()));
            for (const GdbPosition& p : point.road) data += position(p);
            const bool roadBounds = !point.road.empty();
            data.push_back(roadBounds ? '\0' : '\1');
            if (roadBounds) data += position({50, 10, std::nullopt}) + position({40, 0, 12.0});
            if (version_ >= 2) data += std::string(8, '\x55');
            if (version_ >= 3) data += std::string(2, '\x55');
        }
        data.push_back('\0');  // link text
        record('R', data);
    }

    void end() { record('V', std::string("\0\1", 2)); }

private:
    int version_;
};

// An mps file of waypoints: layout 3 (a 17-byte gap behind the country code) or 4 (22 bytes);
// 8 altitude bytes whatever the flag; texts in Windows-1252.
class MpsBuilder : public MapSourceBytes {
public:
    explicit MpsBuilder(int layout) : layout_(layout) { start(std::string_view("MsRcd\0", 6), layout == 3 ? 'd' : 'i'); }

    // Without a comment the record ends behind the altitude.
    void waypoint(const std::string& name, const GdbPosition& p, const std::optional<std::string>& comment) {
        std::string data = name + '\0';
        putU32le(data, 0);                                           // class
        data += std::string("FR\0", 3);                              // country code
        data += std::string(size_t(layout_ == 3 ? 17 : 22), '\xff');  // gap
        putU32le(data, uint32_t(semicircles(p.latitude)));
        putU32le(data, uint32_t(semicircles(p.longitude)));
        data.push_back(p.altitude ? '\1' : '\0');
        putF64le(data, p.altitude ? *p.altitude : 1e25);  // always there
        if (comment) data += *comment + std::string("\0\0\0\0\0\x12\0", 7);  // comment, then display and icon
        record('W', data);
    }

private:
    int layout_;
};

}  // namespace mirovan::test
