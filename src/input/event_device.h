// The kernel event device "/dev/input/event0": records taken one at a time,
// read from the device only when it has signalled that records wait.
#pragma once
#include <linux/input.h>

extern int event_fd;
// Read calls made on the device so far.
extern unsigned long input_device_reads;

void input_open();
// Opens the device at path instead (tests); it is looked for there again
// while it is missing.
void input_open_at(const char* path);
// Opens another descriptor's records instead (tests).
void input_use_fd(int fd);
// Once per frame and per pause step: the device is read at the next poll
// even if it has not signalled; a device opened by path that is missing is
// looked for again if a second has passed since it last was.
void input_frame_tick();
// The next record into record: 1 for a record with a code, 0 for none.
int input_read_event(struct input_event* record);
// Takes at most one record and applies it to the joypad and the keys.
int input_poll();
