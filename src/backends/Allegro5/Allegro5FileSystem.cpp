/*
 * Reads the disk through Allegro's file-system entries and turns what it finds into the core's
 * FSInfo, File and Folder objects. Each lookup makes a temporary entry for a path and checks that
 * it exists. It then reads the entry's name, mode bits, times and size into an FSInfo and releases
 * the entry through EntryHandle. ReadFolder builds the folder first and then lists it with
 * ReadDirectoryContents, which files each child as a File or a sub-folder by its converted mode.
 */
#include "Allegro5FileSystem.hpp"

#include <allegro5/allegro.h>

#include "File.hpp"
#include "Folder.hpp"
#include "KavelException.hpp"
#include "KavelLogger.hpp"
#include "StringUtils.hpp"

namespace {

struct EntryDeleter {
  void operator()(ALLEGRO_FS_ENTRY* entry) const { al_destroy_fs_entry(entry); }
};

// Entries are released on every path, the throwing ones included: building a
// FilePath from an entry's name can throw.
using EntryHandle = std::unique_ptr<ALLEGRO_FS_ENTRY, EntryDeleter>;

// The handle is empty when Allegro cannot make an entry for the path.
EntryHandle CreateEntry(const std::string& path) { return EntryHandle(al_create_fs_entry(path.c_str())); }

bool EntryExists(ALLEGRO_FS_ENTRY* entry) { return entry && al_fs_entry_exists(entry); }

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

Allegro5FileSystem::Allegro5FileSystem() = default;

Allegro5FileSystem::~Allegro5FileSystem() = default;

FileSystem* CreateAllegro5FileSystem() { return new Allegro5FileSystem; }

int ConvertFileMode(uint32_t allegro_mode) {
  // Worked example: READ|ISDIR keeps only the read bit and marks a directory, while READ|ISFILE
  // keeps the read bit and gains FS_MODE_FILE.
  int mode = static_cast<int>(allegro_mode & (ALLEGRO_FILEMODE_READ | ALLEGRO_FILEMODE_WRITE |
                                              ALLEGRO_FILEMODE_EXECUTE | ALLEGRO_FILEMODE_HIDDEN));
  if (!(allegro_mode & ALLEGRO_FILEMODE_ISDIR)) mode |= FS_MODE_FILE;
  return mode;
}

FSInfo ReadFileInfo(ALLEGRO_FS_ENTRY* entry) {
  if (!entry) throw KavelException("ReadFileInfo - entry is NULL!\n");
  const char* name = al_get_fs_entry_name(entry);
  if (!name) throw KavelException("ReadFileInfo - Allegro cannot name the entry!\n");
  const FilePath path{std::string(name)};
  const int mode = ConvertFileMode(al_get_fs_entry_mode(entry));
  // The casts narrow Allegro's times to 32 bits and widen the size to 64.
  const int32_t creation_time = static_cast<int32_t>(al_get_fs_entry_ctime(entry));
  const int32_t modification_time = static_cast<int32_t>(al_get_fs_entry_mtime(entry));
  const int32_t access_time = static_cast<int32_t>(al_get_fs_entry_atime(entry));
  const int64_t size = static_cast<int64_t>(al_get_fs_entry_size(entry));
  return FSInfo(path, true, mode, creation_time, modification_time, access_time, size);
}

std::shared_ptr<Folder> CreateFolderFromEntry(ALLEGRO_FS_ENTRY* entry) {
  if (!EntryExists(entry)) return nullptr;
  return std::make_shared<Folder>(ReadFileInfo(entry));
}

std::shared_ptr<File> CreateFileFromEntry(ALLEGRO_FS_ENTRY* entry) {
  if (!EntryExists(entry)) return nullptr;
  return std::make_shared<File>(ReadFileInfo(entry));
}

void Allegro5FileSystem::ReadDirectoryContents(Folder* folder) {
  if (!folder) throw KavelException("Allegro5FileSystem::ReadDirectory - folder is NULL!\n");
  const std::string text = folder->info.path.Path();
  if (folder->info.mode & FS_MODE_FILE) {
    throw KavelException(StringPrintF(
        "Allegro5FileSystem::ReadDirectoryContents - folder entry '%s' is not a directory!\n", text.c_str()));
  }
  EntryHandle entry = CreateEntry(text);
  if (!entry) {
    throw KavelException(
        StringPrintF("Allegro5FileSystem::ReadDirectoryContents - failed to read folder path '%s'\n", text.c_str()));
  }
  // A directory Allegro cannot open adds nothing and raises nothing.
  if (!al_open_directory(entry.get())) return;
  // Each child handle is released at the end of its pass, whether the pass ends normally, by
  // continue or by a throw from ReadFileInfo.
  while (EntryHandle child{al_read_directory(entry.get())}) {
    // A child Allegro cannot name has no path to key it by.
    if (!al_get_fs_entry_name(child.get())) continue;
    const FSInfo info = ReadFileInfo(child.get());
    if (info.mode & FS_MODE_FILE) {
      AddFile(folder, new File(info));
    } else {
      AddSubFolder(folder, new Folder(info));
    }
  }
}

std::string Allegro5FileSystem::GetFileName(std::string path) {
  size_t start = path.size();
  while (start > 0 && !IsSeparator(path[start - 1])) --start;
  return path.substr(start);
}

std::string Allegro5FileSystem::GetFileExt(std::string path) {
  // Worked example: "dir.v2/file" gives "v2/file", because the dot need not lie in the last name.
  const size_t dot = path.rfind('.');
  return dot == std::string::npos ? path : path.substr(dot + 1);
}

FSInfo Allegro5FileSystem::GetFileInfo(FilePath path) {
  const std::string text = path.Path();
  EntryHandle entry = CreateEntry(text);
  // A missing entry leaves an FSInfo that holds only the path.
  FSInfo info{FilePath(text)};
  if (EntryExists(entry.get())) info = ReadFileInfo(entry.get());
  return info;
}

std::shared_ptr<Folder> Allegro5FileSystem::ReadFolder(FilePath path) {
  const std::string text = path.Path();
  // The temporary entry lives until the end of this full expression, after ReadFileInfo has copied
  // its name.
  std::shared_ptr<Folder> folder = CreateFolderFromEntry(CreateEntry(text).get());
  if (!folder) {
    KavelWarn() << StringPrintF("Failed to read directory '%s' from filesystem.\n", text.c_str()) << std::flush;
    return nullptr;
  }
  ReadDirectoryContents(folder.get());
  return folder;
}

std::shared_ptr<File> Allegro5FileSystem::ReadFile(FilePath path) {
  const std::string text = path.Path();
  std::shared_ptr<File> file = CreateFileFromEntry(CreateEntry(text).get());
  if (!file) KavelWarn() << StringPrintF("Failed to read file '%s' from filesystem.\n", text.c_str()) << std::flush;
  return file;
}

char Allegro5FileSystem::NativePathSeparator() { return '/'; }

// Gives Allegro's success flag unchanged.
bool Allegro5FileSystem::ChangeFSDirectory(std::string path) { return al_change_directory(path.c_str()); }

std::string Allegro5FileSystem::CurrentFSDirectory() {
  char* current = al_get_current_directory();
  if (!current) {
    throw KavelException(StringPrintF("Allegro5FileSystem::CurrentFSDirectory - cannot read the current directory "
                                      "(Allegro errno %d)\n",
                                      al_get_errno()));
  }
  std::string text(current);
  // Allegro allocated the buffer, so it is copied and then handed back with al_free.
  al_free(current);
  return text;
}
