// The program's start and its failures: what it does before a game is played.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "TorvaneProgram.hpp"

namespace torvane_test {
namespace {

TEST_F(TorvaneProgramTest, WithoutTheCitiesFileTheGameReportsAndClosesWithCodeZero) {
  TorvaneRun run;
  ASSERT_TRUE(run.Prepare(true));
  std::remove(run.Path("Data/Cities.txt").c_str());
  run.Start();
  EXPECT_EQ(run.WaitForExit(60), 0) << run.Output();
  const std::string log = run.Log();
  EXPECT_TRUE(InOrder(
      log, {"KAVEL ERROR    : Could not open game setup file (Data/Cities.txt)!\n",
            "KAVEL ERROR    : Game encountered an exception and needs to close.\n", "KAVEL INFO     : Game closed.\n"}))
      << log;
  EXPECT_EQ(log.find("Game successfully created."), std::string::npos);
}

// A setting that a game's start could not use stops the program at its start,
// with a line that names it, and not when its difficulty is chosen.
TEST_F(TorvaneProgramTest, ASettingAGameCannotStartWithStopsTheProgramAtItsStart) {
  TorvaneRun run;
  ASSERT_TRUE(run.Prepare(true));
  ASSERT_TRUE(run.WriteConfig("[AI]\nplayer_launcher_string_easy = 4\n"));
  run.Start();
  EXPECT_EQ(run.WaitForExit(60), 0) << run.Output();
  const std::string log = run.Log();
  EXPECT_TRUE(InOrder(log, {"KAVEL ERROR    : GameConfig::ReadStoredConfig - Data/Config.txt: key "
                            "'player_launcher_string_easy' of difficulty easy has the value '4', which is not a "
                            "spread of 1, 3, 5 or 7 missiles\n",
                            "KAVEL ERROR    : Failed to load config!\n",
                            "KAVEL ERROR    : Game encountered an exception and needs to close.\n",
                            "KAVEL INFO     : Game closed.\n"}))
      << log;
  EXPECT_EQ(log.find("Game successfully created."), std::string::npos);
}

TEST_F(TorvaneProgramTest, WithoutTheFontTheGameWarnsAndCloseFromTheMenuEndsIt) {
  TorvaneRun run;
  ASSERT_TRUE(run.Prepare(false));
  ASSERT_NO_FATAL_FAILURE(Launch(run));
  EXPECT_TRUE(InOrder(run.Log(), {"KAVEL WARN     : Failed to load Verdana.ttf!\n", "Game successfully created."}));
  RequestClose(x, window);
  EXPECT_EQ(run.WaitForExit(30), 0) << run.Output();
  EXPECT_NE(run.Log().find("KAVEL INFO     : Game closed.\n"), std::string::npos);
}

// A failure before the game is built is not caught: the process stops at once and
// reports it by its code.
TEST_F(TorvaneProgramTest, WithoutADisplayTheStartFailsWithoutClosingWords) {
  TorvaneRun run;
  ASSERT_TRUE(run.Prepare(true));
  run.Start(false);
  const int code = run.WaitForExit(60);
  EXPECT_NE(code, 0);
  EXPECT_NE(code, -1) << "the program did not end";
  const std::string log = run.Log();
  EXPECT_NE(log.find("Failed to create valid window!"), std::string::npos) << log;
  EXPECT_EQ(log.find("Game closed."), std::string::npos);
}

// Even as root a log path that is a folder cannot be opened as a file.
TEST_F(TorvaneProgramTest, ALogFileThatCannotBeOpenedIsReportedOnStandardOutput) {
  TorvaneRun run;
  ASSERT_TRUE(run.Prepare(true));
  ASSERT_EQ(mkdir(run.Path("TorvaneLog.txt").c_str(), 0755), 0);
  std::remove(run.Path("Data/Cities.txt").c_str());
  run.Start();
  EXPECT_EQ(run.WaitForExit(60), 0);
  const std::string output = run.Output();
  EXPECT_TRUE(InOrder(output, {"Failed to open TorvaneLog.txt!\n", "KAVEL INFO     : Game closed.\n"})) << output;
}

}  // namespace
}  // namespace torvane_test
