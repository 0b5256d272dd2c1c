/*
 * One constructor records an absent entry with every field zero; the other takes each field as the
 * file system reports it.
 */
#include "FSInfo.hpp"

FSInfo::FSInfo(const FilePath& p)
    : path(p), exists(false), mode(0), creation_time(0), modification_time(0), access_time(0), size(0) {}

FSInfo::FSInfo(const FilePath& p, bool e, int m, int32_t ctime, int32_t mtime, int32_t atime, int64_t sz)
    : path(p), exists(e), mode(m), creation_time(ctime), modification_time(mtime), access_time(atime), size(sz) {}
