// The Wine tests' own helpers: Run() keeps its time limit whatever the program does with its
// output, and still gives all of the output of a program that ends in time.
#include <windows.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

#include "wine_util.h"

namespace {

const std::string kHolder = wine_util::WinPath(HOLD_OUTPUT_EXE);

// The number after "word " in the output; 0 when there is none.
DWORD NumberAfter(const std::string& text, const std::string& word) {
    size_t at = text.find(word + " ");
    return at == std::string::npos ? 0 : DWORD(std::stoul(text.substr(at + word.size() + 1)));
}

bool Running(DWORD pid) {
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!h) return false;
    bool running = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
    CloseHandle(h);
    return running;
}

void EndProcess(DWORD pid) {
    if (HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid)) {
        TerminateProcess(h, 1);
        WaitForSingleObject(h, 5000);
        CloseHandle(h);
    }
}

}  // namespace

TEST(Run, AProgramStillRunningAtTheLimitIsEndedThere) {
    wine_util::Output out{};
    DWORD start = GetTickCount();
    EXPECT_NONFATAL_FAILURE(out = wine_util::Run(kHolder, "hold 60000", 2000), "did not end within 2000 ms");
    DWORD spent = GetTickCount() - start;
    EXPECT_GE(spent, 2000u);
    EXPECT_LT(spent, 5000u) << "the limit was 2000 ms";
    EXPECT_EQ(out.exitCode, DWORD(STILL_ACTIVE));
    DWORD pid = NumberAfter(out.text, "pid");
    ASSERT_NE(pid, 0u) << "what it wrote before the limit is kept; got \"" << out.text << "\"";
    EXPECT_FALSE(Running(pid)) << "the program is ended at the limit";
}

TEST(Run, AProgramWhoseChildKeepsItsOutputOpenReturnsAtTheLimit) {
    wine_util::Output out{};
    DWORD start = GetTickCount();
    EXPECT_NONFATAL_FAILURE(out = wine_util::Run(kHolder, "leave 60000", 2000), "output stayed open past 2000 ms");
    DWORD spent = GetTickCount() - start;
    DWORD child = NumberAfter(out.text, "child");
    if (child) EndProcess(child);
    EXPECT_GE(spent, 2000u);
    EXPECT_LT(spent, 5000u) << "the limit was 2000 ms";
    EXPECT_EQ(out.exitCode, 3u) << "the program itself ended";
    EXPECT_NE(child, 0u) << "got \"" << out.text << "\"";
}

TEST(Run, AProgramThatEndsInTimeGivesAllItsOutputAndItsExitCode) {
    // More than a pipe holds: the program can only end once the output has been read.
    for (unsigned size : {0u, 1u, 4096u, 300000u}) {
        SCOPED_TRACE(size);
        wine_util::Output out = wine_util::Run(kHolder, "write " + std::to_string(size), 30000);
        EXPECT_EQ(out.exitCode, 7u);
        ASSERT_EQ(out.text.size(), size);
        for (size_t i = 0; i < size; i += 100) ASSERT_EQ(out.text[i], char('0' + i / 100 % 10)) << "at " << i;
    }
}

TEST(Run, AProgramThatCannotStartIsAFailure) {
    wine_util::Output out{};
    EXPECT_NONFATAL_FAILURE(out = wine_util::Run("C:\\no such folder\\none.exe", ""), "cannot start");
    EXPECT_EQ(out.exitCode, DWORD(STILL_ACTIVE));
    EXPECT_EQ(out.text, "");
}
