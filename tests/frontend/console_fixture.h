#pragma once
// A fresh front end for command tests: tables built once, a new game, the flag word cleared,
// and a private working directory for the files commands write.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "frontend/board.h"
#include "frontend/commands.h"
#include "frontend/engine.h"
#include "frontend/pgn_writer.h"
#include "frontend/startup.h"

namespace frontend {

class ConsoleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitBoardTables();
    InstallCommandInterpreter();
  }

  void SetUp() override {
    char pattern[] = "/tmp/tarvik-console-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
    old_directory_ = std::filesystem::current_path();
    std::filesystem::current_path(directory_);
    // Lines for the adapter go to a pipe the test can read.
    ASSERT_EQ(pipe(to_adapter), 0);
    fcntl(to_adapter[0], F_SETFL, O_NONBLOCK);
    Reset();
  }

  // A new game with every setting back at its start value.
  static void Reset() {
    log_stream = stdout;
    flags = 0;
    StartNewGame();
    ResetGameState();
    flags = 0;
    interpreter().position_refused = false;
    ResetUserSettings();
    interpreter().replay_mode = 0;
    channel().auto_go = 0;
  }

  void TearDown() override {
    close(to_adapter[0]);
    close(to_adapter[1]);
    to_adapter[0] = to_adapter[1] = -1;
    std::filesystem::current_path(old_directory_);
    std::filesystem::remove_all(directory_);
  }

  // Interprets one typed line; returns what it leaves for the adapter.
  static std::string Run(const std::string& line) {
    std::snprintf(channel().inputstr, BUF_SIZE, "%s\n", line.c_str());
    parse_input();
    return channel().command_for_adapter;
  }

  // Interprets one line and returns what it printed.
  static std::string Printed(const std::string& line) {
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    Run(line);
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
  }

  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  static void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
  }

  std::filesystem::path directory_;
  std::filesystem::path old_directory_;
};

}  // namespace frontend
