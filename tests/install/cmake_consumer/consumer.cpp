// Converts a short text with the installed host library's C++ wrapper and
// prints the Big5 bytes in hexadecimal.
#include <cstdio>
#include <string>

#include "host/gi_host.hpp"

int main()
{
    gi_host::conversion cv("UCS-4LE", "BIG5");
    const std::string text("A\0\0\0\x00\x4e\0\0\xe9\0\0\0", 12);
    for (unsigned char c : cv.convert(text)) std::printf("%02x", c);
    std::printf("\n");
}
