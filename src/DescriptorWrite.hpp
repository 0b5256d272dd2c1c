#ifndef KAVEL_DESCRIPTOR_WRITE_HPP
#define KAVEL_DESCRIPTOR_WRITE_HPP

#include <cstddef>

// Writes all of the bytes to the descriptor, going on after a partial write and
// after an interrupted one. Uses nothing but write(2), so a signal handler may
// call it. On failure returns false with errno saying why (EIO when the
// descriptor takes no byte without saying why), and the bytes before the failure
// may have been written.
bool WriteAllToDescriptor(int fd, const char* data, size_t size);

#endif
