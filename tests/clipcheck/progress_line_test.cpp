/*
 * Drives ProgressLine over string streams and compares the exact bytes written: a line rewritten
 * and erased in terminal mode, nothing otherwise. The constructor's flag selects the mode, since
 * both streams are alike.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "progress_line.h"

namespace {

TEST(ProgressLine, OnATerminalOneLineRewrittenThenErased) {
    std::ostringstream terminal;
    clipcheck::ProgressLine line(terminal, true);
    line.show(1, 50000);
    line.show(2, 50000);  // within the interval: not written
    line.clear();
    EXPECT_EQ(terminal.str(), "\r\x1b[Kchecked 1 of 50000 clips\r\x1b[K");
}

TEST(ProgressLine, NothingWhenNoTerminal) {
    std::ostringstream pipe;
    clipcheck::ProgressLine line(pipe, false);
    line.show(1, 2);
    line.clear();
    EXPECT_EQ(pipe.str(), "");
}

}  // namespace
