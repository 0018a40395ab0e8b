// placeholder until the real format lands
#include "race/real48.h"
Real48::Real48(Extended x) : value_(double(x)) {}
Real48 Real48::fromInt(int32_t v) { return Real48(Extended(v)); }
Extended Real48::ext() const { return Extended(value_); }
void Real48::toBytes(uint8_t out[6]) const { for (int i = 0; i < 6; ++i) out[i] = 0; }
int32_t roundToPixel(Extended x) { return int32_t(x); }
int32_t truncateToInt(Extended x) { return int32_t(x); }
