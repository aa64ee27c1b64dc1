/* The floor of converting a TomTom itinerary into a GPX route: the file mapped, split at bars
   and line feeds, each coordinate written with the C library's exact "%.6f" into one buffer,
   and one write. It writes the same per-point lines as the GPX writer, without its header
   details. Usage: itn_to_gpx_floor IN.itn OUT.gpx */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    int in = open(argv[1], O_RDONLY);
    struct stat status;
    if (in < 0 || fstat(in, &status) != 0 || status.st_size == 0) return 1;
    size_t size = (size_t)status.st_size;
    const char* text = mmap(NULL, size, PROT_READ, MAP_PRIVATE, in, 0);
    if (text == MAP_FAILED) return 1;
    size_t capacity = size * 3 + 4096, used = 0;
    char* out = malloc(capacity);
    if (!out) return 1;
    used += (size_t)sprintf(out, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<gpx version=\"1.0\">\r\n<rte>\r\n");
    const char* end = text + size;
    for (const char* line = text; line < end;) {
        const char* next = memchr(line, '\n', (size_t)(end - line));
        if (!next) next = end;
        const char* bar1 = memchr(line, '|', (size_t)(next - line));
        const char* bar2 = bar1 ? memchr(bar1 + 1, '|', (size_t)(next - bar1 - 1)) : NULL;
        const char* bar3 = bar2 ? memchr(bar2 + 1, '|', (size_t)(next - bar2 - 1)) : NULL;
        if (bar3) {
            float longitude = (float)(atoi(line) / 100000.0), latitude = (float)(atoi(bar1 + 1) / 100000.0);
            if (capacity - used < (size_t)(bar3 - bar2) + 128) {
                capacity *= 2;
                out = realloc(out, capacity);
                if (!out) return 1;
            }
            used += (size_t)sprintf(out + used, "<rtept lat=\"%.6f\" lon=\"%.6f\"><name>", (double)latitude, (double)longitude);
            memcpy(out + used, bar2 + 1, (size_t)(bar3 - bar2 - 1));
            used += (size_t)(bar3 - bar2 - 1);
            memcpy(out + used, "</name></rtept>\r\n", 17);
            used += 17;
        }
        line = next + 1;
    }
    used += (size_t)sprintf(out + used, "</rte>\r\n</gpx>\r\n");
    int target = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (target < 0 || write(target, out, used) != (ssize_t)used) return 1;
    close(target);
    return 0;
}
