// Text rules shared by the XML formats: element content as each writer declares it, numbers
// read out of attributes and coordinate texts, and the zero-padded fields of dates.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace mirovan {

// How the characters beyond ASCII are written in a document's declared encoding.
enum class XmlEncoding {
    windows1252,  // as 1252 bytes, "?" (reported) for what 1252 cannot hold
    latin1,       // U+0080 to U+00FF as bytes but 0x80 to 0x9F, which ISO-8859-1 reads as
                  // controls; those and every other character as character references
};

// Appends UTF-8 text as element content: "&", "<" and ">" as entities, and line breaks and
// the other control characters (which XML cannot carry) as blanks, so that a name neither
// breaks its document nor the one-element-a-line layout of the writers.
void appendXmlText(std::string& out, std::string_view text, XmlEncoding encoding);
// Appends UTF-8 text into a CDATA section as it is, control characters as blanks; a "]]>" in
// the text closes the section after its "]]" and opens another for the ">".
void appendCdataText(std::string& out, std::string_view text);
// Appends UTF-8 text as element content of a UTF-8 document: the markup characters as
// entities and the control characters as blanks, as appendXmlText does, the rest as it is
// (a byte that starts no valid sequence becomes U+FFFD).
void appendXmlTextUtf8(std::string& out, std::string_view text);

// "YYYY-MM-DDThh:mm:ssZ": a UTC time as xsd:dateTime.
void appendIsoUtcTime(std::string& out, const std::tm& utc);
// The same for milliseconds since 1970 (UTC), with ".mmm" before the "Z" when they are not a
// whole second.
void appendIsoUtcMilliseconds(std::string& out, int64_t milliseconds);
// The milliseconds since 1970 of an xsd:dateTime ("2012-01-04T00:00:42Z", with or without
// fractions of a second and a zone offset); false when the text is not one.
bool readXsdDateTime(std::string_view text, int64_t& milliseconds);

// A position within what the GPX 1.1 and TCX schemas accept: the latitude held to -90..90
// (0 for what is not a number), the longitude wrapped into -180 up to but not including 180
// (+180 becomes -180).
double schemaLatitude(float latitude);
double schemaLongitude(float longitude);


// A double read by atof, as the 32-bit float the itinerary stores; beyond the float range it
// becomes an infinity instead of undefined behaviour.
float narrowToFloat(double value);

// Two numbers separated by a comma at the start of a text, as sscanf("%f,%f") reads them;
// each is set only when it was read, and what follows the first number before the comma is
// passed over. The number of values read (0, 1 or 2).
int scanNumberPair(std::string_view text, float& first, float& second);

}  // namespace mirovan
