// Text rules shared by the XML formats: element content as each writer declares it, numbers
// read out of attributes and coordinate texts, and the zero-padded fields of dates.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mirovan {

// How the bytes 0x80 and above are written in a document's declared encoding.
enum class XmlEncoding {
    windows1252,  // as they are
    latin1,       // 0x80 to 0x9F, which ISO-8859-1 reads as controls, as character references
};

// Appends Windows-1252 text as element content: "&", "<" and ">" as entities, and line
// breaks and the other control characters (which XML cannot carry) as blanks, so that a name
// neither breaks its document nor the one-element-a-line layout of the writers.
void appendXmlText(std::string& out, std::string_view text, XmlEncoding encoding);
// Appends already cleaned text (the character table of the KML writer removed the markup) in
// UTF-8, control characters as blanks; for a CDATA section.
void appendCdataText(std::string& out, std::string_view text);


// A double read by atof, as the 32-bit float the itinerary stores; beyond the float range it
// becomes an infinity instead of undefined behaviour.
float narrowToFloat(double value);

// Two numbers separated by a comma at the start of a text, as sscanf("%f,%f") reads them;
// each is set only when it was read, and what follows the first number before the comma is
// passed over. The number of values read (0, 1 or 2).
int scanNumberPair(std::string_view text, float& first, float& second);

}  // namespace mirovan
