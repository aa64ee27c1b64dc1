/* The floor of reading a GPX file: the whole file read, then one expat parse with empty
   handlers. Nothing is kept; the time is what expat itself costs. Usage: expat_floor FILE */
#include <expat.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

static void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    (void)data, (void)name, (void)attributes;
}
static void XMLCALL onEnd(void* data, const XML_Char* name) { (void)data, (void)name; }
static void XMLCALL onText(void* data, const XML_Char* text, int length) { (void)data, (void)text, (void)length; }

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    int file = open(argv[1], O_RDONLY);
    struct stat status;
    if (file < 0 || fstat(file, &status) != 0) return 1;
    char* bytes = malloc((size_t)status.st_size + 1);
    size_t filled = 0;
    ssize_t got;
    while (bytes && (got = read(file, bytes + filled, (size_t)status.st_size - filled)) > 0) filled += (size_t)got;
    close(file);
    XML_Parser parser = XML_ParserCreateNS(NULL, ' ');
    XML_SetElementHandler(parser, onStart, onEnd);
    XML_SetCharacterDataHandler(parser, onText);
    int ok = XML_Parse(parser, bytes, (int)filled, 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    free(bytes);
    return ok ? 0 : 1;
}
