#ifndef KAVEL_REGULAR_FILE_HPP
#define KAVEL_REGULAR_FILE_HPP

#include <string>

// Opens path for reading only when it is a regular file, so that no read of it can
// wait for ever (a FIFO nobody writes to) or never end (a device such as
// /dev/zero). The kind is judged on the descriptor that was opened, so what is
// read is what was judged. Returns the descriptor (close-on-exec, blocking), or -1:
// with *refusal empty and errno saying why when the open itself failed, or with
// *refusal saying what the file is instead ("a FIFO, not a regular file").
int OpenRegularFile(const std::string& path, std::string* refusal);
// What a failure line adds for such a refusal: ": it is " and the refusal, or ""
// when there is none.
std::string RefusalClause(const std::string& refusal);

#endif
