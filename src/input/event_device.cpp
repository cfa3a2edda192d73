// PLACEHOLDER: the event device comes with its issue.
#include "input/event_device.h"

int event_fd = -1;

void input_open() {}
void input_use_fd(int fd) { event_fd = fd; }
int input_read_event(struct input_event*) { return 0; }
int input_poll() { return 0; }
