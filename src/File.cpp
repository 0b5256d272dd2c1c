#include "File.hpp"

#include "FileSystem.hpp"

// Name and extension come through the registered file system, which is created on first use here,
// or throws if none is registered.
File::File(const FSInfo& i) : info(i), name(GetFileName(i.path.Path())), ext(GetExtension(name)) {}
