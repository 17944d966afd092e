// Writes demo.prn, a print file for the tiny firmware (ui/tinyfw.asm): a
// house with a red roof. Each byte: bit 7 pen down, bits 6-5 direction
// (0 right, 1 down, 2 left, 3 up), bits 4-0 a count of 4-pixel steps.
#include <cstdio>
#include <vector>

namespace {

enum { Right = 0x00, Down = 0x20, Left = 0x40, Up = 0x60, Pen = 0x80 };

}  // namespace

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "demo.prn";
    const std::vector<unsigned char> bytes = {
        Right | 31, Down | 5,                   // pen up to the house's corner (164, 60)
        Pen | Right | 25, Pen | Down | 20,      // top and right wall
        Pen | Left | 25, Pen | Up | 20,         // floor and left wall
        Right | 5, Down | 10,                   // the door
        Pen | Down | 10, Pen | Right | 5, Pen | Up | 10, Pen | Left | 5,
        Up | 10, Left | 31, Left | 31,          // into the pen changer: the red pen
        Right | 31, Right | 10,
        Pen | Up | 5, Pen | Right | 25, Pen | Down | 5,  // a red roof
        Right | 0,                              // pen up
    };
    std::FILE* f = std::fopen(path, "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
        std::perror(path);
        return 1;
    }
    return 0;
}
