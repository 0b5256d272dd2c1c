#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "BoundSocket.hpp"
#include "FakeFileSystem.hpp"
#include "KavelException.hpp"
#include "LogCapture.hpp"
#include "MemFile.hpp"
#include "PrivateFullDevice.hpp"
#include "Watchdog.hpp"

namespace {

using namespace std::string_literals;

class MemFileTest : public ::testing::Test {
 protected:
  void SetUp() override { fs.SetCurrentDirectory(dir.Path()); }

  std::string Contents(MemFile& file) { return file.Begin() ? std::string(file.Begin(), file.End()) : "(none)"; }

  std::string Thrown(MemFile& file, bool (MemFile::*operation)()) {
    try {
      (file.*operation)();
    } catch (const KavelException& e) {
      return e.what();
    }
    return "(nothing thrown)";
  }

  FakeFileSystem& fs = FakeFileSystem::Install();
  TempDirectory dir;
};

}  // namespace

TEST_F(MemFileTest, ReadsTheWholeFileByteForByte) {
  const std::string bytes = "a\r\nb\0c\rd\n"s;
  WriteBytes(dir / "data.bin", bytes);
  MemFile file(GetFileInfo("data.bin"));
  EXPECT_EQ(file.name, "data.bin");
  EXPECT_EQ(file.ext, "bin");
  ASSERT_TRUE(file.ReadFileIntoMemory());
  EXPECT_EQ(Contents(file), bytes);
}

TEST_F(MemFileTest, AnEmptyFileReadsAsNoBytes) {
  WriteBytes(dir / "empty.txt", "");
  MemFile file(GetFileInfo("empty.txt"));
  ASSERT_TRUE(file.ReadFileIntoMemory());
  EXPECT_EQ(file.Begin(), nullptr);
  EXPECT_EQ(file.End(), nullptr);
}

// The size is the opened file's: the file the path named when the information was
// taken may have grown, shrunk or been replaced by a rename since (as a save
// replaces a settings file), and its old size would cut the new one short.
TEST_F(MemFileTest, ReadsTheWholeFileItOpensWhateverTheRecordedSize) {
  struct Case {
    const char* what;
    std::string before;
    std::string after;
    bool renamed;  // replaced by a rename rather than written over
  };
  const Case cases[] = {
      {"grown", "abc", "abcdef", false},
      {"shrunk", "abcdef", "ab", false},
      {"emptied", "abcdef", "", false},
      {"replaced by a longer file", "short text", "a longer text than that one", true},
      {"replaced by a shorter file", "a longer text than that one", "short text", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir / "file.txt", c.before);
    MemFile file(GetFileInfo("file.txt"));
    ASSERT_EQ(file.info.size, static_cast<int64_t>(c.before.size()));
    if (c.renamed) {
      WriteBytes(dir / "new.txt", c.after);
      ASSERT_EQ(std::rename((dir / "new.txt").c_str(), (dir / "file.txt").c_str()), 0);
    } else {
      WriteBytes(dir / "file.txt", c.after);
    }
    LogCapture log;
    ASSERT_TRUE(file.ReadFileIntoMemory());
    EXPECT_EQ(Contents(file), c.after.empty() ? "(none)" : c.after);
    EXPECT_EQ(file.info.size, static_cast<int64_t>(c.after.size())) << "the information records what was read";
    EXPECT_FALSE(log.Contains("ERROR")) << log.Text();
  }
}

// A bound on the size is judged on the opened file too: a small file replaced by a
// large one is refused, and the information tells its size.
TEST_F(MemFileTest, ABoundOnTheSizeIsJudgedOnTheFileThatIsOpened) {
  WriteBytes(dir / "file.txt", "small");
  MemFile file(GetFileInfo("file.txt"));
  WriteBytes(dir / "large.txt", std::string(100, 'x'));
  ASSERT_EQ(std::rename((dir / "large.txt").c_str(), (dir / "file.txt").c_str()), 0);
  file.bytes = {'o', 'l', 'd'};
  bool too_large = false;
  LogCapture log;
  EXPECT_FALSE(file.ReadFileIntoMemory(99, &too_large));
  EXPECT_TRUE(too_large);
  EXPECT_EQ(file.info.size, 100);
  EXPECT_EQ(Contents(file), "old") << "nothing was read";
  EXPECT_EQ(log.Text(), "") << "the caller says what it refuses";

  EXPECT_TRUE(file.ReadFileIntoMemory(100, &too_large));
  EXPECT_FALSE(too_large);
  EXPECT_EQ(Contents(file), std::string(100, 'x'));
}

// A FIFO nobody writes to would hold the read for ever, and a device such as
// /dev/zero never ends: neither is opened for its bytes. Each line says why the
// file was not read, in the system's words where it has them.
TEST_F(MemFileTest, AFileThatCannotBeOpenedOrIsNoRegularFileLogsItsAbsolutePathAndWhyAndKeepsTheBytes) {
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  ASSERT_EQ(symlink("gone.txt", (dir / "dangling").c_str()), 0);
  ASSERT_EQ(symlink("loop-b", (dir / "loop-a").c_str()), 0);
  ASSERT_EQ(symlink("loop-a", (dir / "loop-b").c_str()), 0);
  const int socket_fd = BoundSocket(dir / "socket");
  ASSERT_GE(socket_fd, 0);
  struct Case {
    std::string path;
    std::string after;  // what follows the path in the ERROR line
  };
  const Case cases[] = {
      {dir / "missing.txt", "' for reading: No such file or directory\n"},
      {dir / "folder", "' for reading: it is a folder, not a file\n"},
      {dir / "fifo", "' for reading: it is a FIFO, not a regular file\n"},
      {"/dev/zero", "' for reading: it is a device, not a regular file\n"},
      {dir / "dangling", "' for reading: No such file or directory (it is a link to 'gone.txt', which leads to no file)\n"},
      {dir / "loop-a", "' for reading: Too many levels of symbolic links\n"},
      {dir / "socket", "' for reading: No such device or address (it is a socket, not a regular file)\n"},
  };
  Watchdog watchdog(60, "reading files that are no regular files");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    MemFile file(GetFileInfo(c.path));
    // As a size the file system might report for a device.
    if (c.path == "/dev/zero") file.info.size = 4096;
    file.bytes = {'o', 'l', 'd'};
    LogCapture log;
    EXPECT_FALSE(file.ReadFileIntoMemory());
    EXPECT_EQ(log.Text(), "KAVEL ERROR    : MemFile::ReadFileIntoMemory - failed to open file '" + c.path + c.after);
    EXPECT_EQ(Contents(file), "old");
  }
  close(socket_fd);
}

// A file that says it holds nothing yet cannot even be read is no empty file.
TEST_F(MemFileTest, AnEmptyFileThatCannotBeReadIsRefusedWithTheSystemsReason) {
  MemFile file(GetFileInfo("/proc/self/mem"));
  ASSERT_EQ(file.info.size, 0);
  file.bytes = {'o', 'l', 'd'};
  LogCapture log;
  EXPECT_FALSE(file.ReadFileIntoMemory());
  EXPECT_EQ(log.Text(), "KAVEL ERROR    : MemFile::ReadFileIntoMemory - failed to read file '/proc/self/mem': "
                        "Input/output error\n");
  EXPECT_EQ(Contents(file), "old");
}

TEST_F(MemFileTest, WritesItsBytesReplacingTheFile) {
  WriteBytes(dir / "out.txt", "a much longer earlier content");
  MemFile file(GetFileInfo("out.txt"));
  file.bytes = {'x', '\r', '\n', 'y'};
  EXPECT_TRUE(file.WriteFileToDisk());
  EXPECT_EQ(ReadBytes(dir / "out.txt"), "x\r\ny");

  MemFile fresh(GetFileInfo("new.txt"));
  EXPECT_TRUE(fresh.WriteFileToDisk());
  struct stat status;
  EXPECT_EQ(stat((dir / "new.txt").c_str(), &status), 0);
  EXPECT_EQ(status.st_size, 0);
}

TEST_F(MemFileTest, AFailedWriteThrows) {
  MemFile nowhere(GetFileInfo("no/such/folder/out.txt"));
  EXPECT_EQ(Thrown(nowhere, &MemFile::WriteFileToDisk),
            "File::WriteFileToDisk - failed to open file '" + (dir / "no/such/folder/out.txt") + "' for writing!\n");

  // The bytes fit the stream's buffer; the full device refuses them at the flush.
  // A device of the test's own: a write that replaced its file would otherwise
  // replace the machine's /dev/full.
  const std::string device = MakePrivateFullDevice(dir.Path());
  if (device.empty()) GTEST_SKIP() << "no device of the test's own can be made here";
  MemFile full(GetFileInfo(device));
  full.bytes.assign(16, 'z');
  EXPECT_EQ(Thrown(full, &MemFile::WriteFileToDisk),
            "File::WriteFileToDisk - failed to write entire buffer to file.\n");
  struct stat status;
  ASSERT_EQ(lstat(device.c_str(), &status), 0);
  EXPECT_TRUE(S_ISCHR(status.st_mode)) << "the device was replaced";
}
