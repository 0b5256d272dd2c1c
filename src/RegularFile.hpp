#ifndef KAVEL_REGULAR_FILE_HPP
#define KAVEL_REGULAR_FILE_HPP

#include <fstream>
#include <string>

// Opens path for reading only when it is a regular file, so that no read of it can
// wait for ever (a FIFO nobody writes to) or never end (a device such as
// /dev/zero). The kind is judged on the descriptor that was opened, so what is
// read is what was judged; a terminal is not made the program's own, and the
// descriptor never takes the place of a closed standard one. Returns the
// descriptor (close-on-exec, blocking), or -1:
// with *refusal empty and errno saying why when the open itself failed, or with
// *refusal saying what the file is instead ("a FIFO, not a regular file").
// size, when given, receives the file's size.
int OpenRegularFile(const std::string& path, std::string* refusal, long long* size = nullptr);
// Why path could not be opened, error being the errno the open left: the system's
// reason, and what stands under the name where that says more, as in "No such
// device or address (it is a socket, not a regular file)" or "No such file or
// directory (it is a link to 'gone.txt', which leads to no file)".
std::string OpenFailureText(const std::string& path, int error);
// Why OpenRegularFile gave no descriptor, as the end of a sentence: "it is " and
// the refusal, or OpenFailureText with error.
std::string OpenRefusalText(const std::string& path, int error, const std::string& refusal);
// The same judgement for a file about to be written (a log): a plain open for
// writing waits for ever on a FIFO that nobody reads. Opens path for writing
// without waiting, creating it (0666 less the umask) when it is missing and
// changing nothing in it, and keeps the descriptor only when it is a regular file.
// Returns the descriptor (close-on-exec), or -1: with *refusal saying what the file
// is instead (a FIFO with or without a reader, a device, a folder), or with
// *refusal empty and errno saying why the open failed.
int OpenRegularFileForWriting(const std::string& path, std::string* refusal);
// Makes a descriptor of OpenRegularFileForWriting ready for a log's lines: emptied
// unless append is asked, blocking, and writing at the end of the file whoever
// else writes there. False with errno when it cannot be.
bool PrepareLogDescriptor(int fd, bool append);
// Makes stream write to the open descriptor, which it takes over: closing the
// stream closes it. So the stream writes to the very file that was judged; opening
// the name again could open whatever was put in its place meanwhile. False, with
// the descriptor closed, when the stream cannot take it.
bool AdoptDescriptor(std::ofstream& stream, int fd, bool append);

#endif
