/* The floor for TomTom itinerary -> GPX: what a bare C program costs for the same work as the
 * converter (read the file, split each line at the bars, turn the two integers into floats as the reader does,
 * write each route point with an exact "%.6f" and its name escaped, one write at the end).
 * It knows one format, checks nothing beyond the bounds and keeps no itinerary: the converter
 * should come within a small factor of it, never below it.
 * Usage: itn_to_gpx_floor IN.itn OUT.gpx */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

/* "%.6f" of a float with a magnitude below 2^33 (coordinates are): the exact value times 10^6,
 * rounded half to even, as printf does. */
static char* fixed6(char* out, float value) {
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    const uint32_t biased = (bits >> 23) & 0xff;
    uint64_t mantissa = bits & 0x7fffff;
    int exponent = -149;
    if (biased != 0) {
        mantissa |= 0x800000;
        exponent = (int)biased - 150;
    }
    uint64_t scaled = 0;
    if (exponent >= 0) {
        scaled = (mantissa << exponent) * 1000000u;
    } else if (-exponent < 64) {
        const uint64_t product = mantissa * 1000000u;
        const int shift = -exponent;
        scaled = product >> shift;
        const uint64_t remainder = product - (scaled << shift), half = (uint64_t)1 << (shift - 1);
        if (remainder > half || (remainder == half && (scaled & 1))) ++scaled;
    }
    char digits[32];
    int n = 0;
    uint64_t fraction = scaled % 1000000u, whole = scaled / 1000000u;
    for (int i = 0; i < 6; ++i, fraction /= 10) digits[n++] = (char)('0' + fraction % 10);
    digits[n++] = '.';
    do {
        digits[n++] = (char)('0' + whole % 10);
        whole /= 10;
    } while (whole);
    if (bits >> 31) *out++ = '-';
    while (n) *out++ = digits[--n];
    return out;
}

static long field(const char** p, const char* end) {
    long sign = 1, value = 0;
    const char* s = *p;
    if (s < end && *s == '-') sign = -1, ++s;
    while (s < end && *s >= '0' && *s <= '9') value = value * 10 + (*s++ - '0');
    while (s < end && *s != '|' && *s != '\n') ++s;
    if (s < end && *s == '|') ++s;
    *p = s;
    return sign * value;
}

int main(int argc, char** argv) {
    if (argc != 3) return fprintf(stderr, "usage: itn_to_gpx_floor IN.itn OUT.gpx\n"), 2;
    const int in = open(argv[1], O_RDONLY);
    struct stat status;
    if (in < 0 || fstat(in, &status) != 0 || status.st_size == 0) return perror(argv[1]), 1;
    const size_t size = (size_t)status.st_size;
    const char* text = mmap(NULL, size, PROT_READ, MAP_PRIVATE, in, 0);
    if (text == MAP_FAILED) return perror("mmap"), 1;
    size_t lines = 0;
    for (const char* c = text; (c = memchr(c, '\n', size - (size_t)(c - text))) != NULL; ++c) ++lines;
    /* each point: at most 60 bytes of markup and numbers, and 5 a name byte (&amp;) */
    char* buffer = malloc(1024 + (lines + 1) * 64 + size * 5);
    if (!buffer) return perror("malloc"), 1;
    char* out = buffer;
    static const char head[] = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\r\n"
                               "<gpx version=\"1.0\" creator=\"floor\" xmlns=\"http://www.topografix.com/GPX/1/0\">\r\n"
                               "<rte>\r\n  <name>floor</name>\r\n";
    memcpy(out, head, sizeof head - 1);
    out += sizeof head - 1;
    const char* p = text;
    const char* const end = text + size;
    while (p < end) {
        const float longitude = (float)((double)field(&p, end) * (double)0.00001f);
        const float latitude = (float)((double)field(&p, end) * (double)0.00001f);
        const char* name = p;
        while (p < end && *p != '|' && *p != '\n') ++p;
        const char* nameEnd = p;
        while (p < end && *p != '\n') ++p;
        if (p < end) ++p;
        memcpy(out, "<rtept lat=\"", 12), out += 12;
        out = fixed6(out, latitude);
        memcpy(out, "\" lon=\"", 7), out += 7;
        out = fixed6(out, longitude);
        memcpy(out, "\"><name>", 8), out += 8;
        for (const char* c = name; c < nameEnd; ++c) {
            if (*c == '&') memcpy(out, "&amp;", 5), out += 5;
            else if (*c == '<') memcpy(out, "&lt;", 4), out += 4;
            else if (*c == '>') memcpy(out, "&gt;", 4), out += 4;
            else *out++ = *c;
        }
        memcpy(out, "</name></rtept>\r\n", 17), out += 17;
    }
    static const char tail[] = "</rte>\r\n</gpx>\r\n";
    memcpy(out, tail, sizeof tail - 1);
    out += sizeof tail - 1;
    const int target = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (target < 0) return perror(argv[2]), 1;
    for (const char* w = buffer; w < out;) {
        const ssize_t written = write(target, w, (size_t)(out - w));
        if (written <= 0) return perror("write"), 1;
        w += written;
    }
    return close(target) == 0 ? 0 : 1;
}
