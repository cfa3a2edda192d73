// The plain schedule's switch (plain_schedule.h).
#include "memory/plain_schedule.h"

uint8_t plain_schedule;
