// PLACEHOLDER: MBC3 and its clock come with their issue.
#include "memory/mbc.h"

void mbc3_install(bool) {}
void mbc3_clear_state() {}
