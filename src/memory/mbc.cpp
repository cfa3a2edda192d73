// PLACEHOLDER: the type table and MBC1/MBC2/MBC5 come with their issue.
#include "memory/mbc.h"

void mbc_install(uint8_t) {}
