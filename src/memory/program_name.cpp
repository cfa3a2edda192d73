// The program's name in its messages (program_name.h).
#include "memory/program_name.h"

const char* program_name = "velkarn";
