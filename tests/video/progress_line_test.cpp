// The progress line: rewritten in place on a terminal, never written elsewhere.
#include <gtest/gtest.h>

#include <sstream>

#include "progress_line.h"

namespace {

TEST(ProgressLine, OnATerminalOneLineIsRewrittenAndErased) {
    std::ostringstream out;
    host::ProgressLine progress(out, true);
    progress.show(1234, 12, 8);
    // The erase comes before the text, so a shorter line leaves no remains of a longer one. Frame
    // 1234 at 30 a second is 41.1 s, shown as 0:41.
    EXPECT_EQ(out.str(), "\r\x1b[Kframe 1234 (0:41), 12 pages, 8 voice requests");
    progress.clear();
    EXPECT_EQ(out.str().substr(out.str().size() - 4), "\r\x1b[K");
    EXPECT_EQ(out.str().find('\n'), std::string::npos);
}

TEST(ProgressLine, ElsewhereNothingIsWritten) {
    std::ostringstream out;
    host::ProgressLine progress(out, false);
    progress.show(1, 0, 0);
    progress.show(90000, 40, 30);
    // Clearing must stay silent too, or control characters would end up in a log.
    progress.clear();
    EXPECT_EQ(out.str(), "");
}

}  // namespace
