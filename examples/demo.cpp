// Converts a short UCS-4LE text to Big5 with the host library's C++ wrapper
// and prints the bytes (those outside ASCII as \xHH). Built and run as the
// README shows.
#include <cstdio>
#include <string>

#include "host/gi_host.hpp"

int main()
{
    gi_host::conversion cv("UCS-4LE", "BIG5");      // throws std::system_error
    const std::string ucs4("A\0\0\0\x00\x4e\0\0", 8); // A 一
    for (const unsigned char b : cv.convert(ucs4)) // the whole text, ended
        std::printf(b < 0x80 ? "%c" : "\\x%02X", b);
    std::printf("\n");
}
