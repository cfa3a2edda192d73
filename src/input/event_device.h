// The kernel event device "/dev/input/event0", read one record at a time.
#pragma once
#include <linux/input.h>

extern int event_fd;

void input_open();
// Opens the device at path instead (tests).
void input_open_at(const char* path);
// Opens another descriptor's records instead (tests).
void input_use_fd(int fd);
int input_read_event(struct input_event* record);
int input_poll();
