// placeholder until the surface lands
#include "platform/graphics.h"
GraphicsSurface surface;
const uint32_t vgaPalette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
void initgraph(int& driver, int& mode, const char*) { driver = 9; mode = VGAHI; surface.open = true; }
void setgraphmode(int) {}
void closegraph() { surface.open = false; }
void setcolor(int) {}
void line(int, int, int, int) {}
void setfillstyle(int, int) {}
void bar(int, int, int, int) {}
void settextstyle(int, int, int) {}
void outtextxy(int, int, std::string_view) {}
uint16_t getpixel(int, int) { return 0; }
void putpixel(int, int, int) {}
