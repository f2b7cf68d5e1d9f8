// The one program runner: argument vectors without a shell, exit and signal status,
// captured output, fed input, detached runs.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include <sdk/internal/toolkit.h>

namespace {

using Argv = std::vector<std::string>;

// options is taken by value, so the collecting callback is set on a copy and the caller's options
// are left alone. The callback returns true to keep reading, and the full result is stored only
// when the caller asks for it.
std::vector<std::string> output_lines(const Argv &argv, slib::RunOptions options = {},
                                      slib::RunResult *result = nullptr)
{
    std::vector<std::string> lines;
    options.on_output_line = [&](std::string_view line) {
        lines.emplace_back(line);
        return true;
    };
    const slib::RunResult ran = slib::run_program(argv, options);
    if (result != nullptr)
        *result = ran;
    return lines;
}

TEST(RunProgram, StatusAsTheShellReportsIt)
{
    struct Case {
        Argv argv;
        bool succeeded;
        // The status the shell would report: the exit code, 128 plus the signal for a killed
        // program, and 127 when the program cannot be run.
        int shell_status;
    } cases[] = {
        {{"/bin/true"}, true, 0},
        {{"/bin/false"}, false, 1},
        {{"/bin/sh", "-c", "exit 42"}, false, 42},
        {{"/bin/sh", "-c", "kill -TERM $$"}, false, 128 + SIGTERM},
        {{"/no/such/program"}, false, 127},
        {{"true"}, false, 127},  // no search path: a bare name is not found
    };
    slib::RunOptions quiet;
    quiet.quiet = true;
    for (const Case &c : cases) {
        const slib::RunResult ran = slib::run_program(c.argv, quiet);
        EXPECT_EQ(ran.succeeded(), c.succeeded) << slib::command_text(c.argv);
        EXPECT_EQ(ran.shell_status(), c.shell_status) << slib::command_text(c.argv);
    }
    // An empty argument vector is never started.
    EXPECT_FALSE(slib::run_program(Argv{}).started());
}

TEST(RunProgram, ArgumentsReachTheProgramUnchanged)
{
    // No shell splits or expands these arguments, so a blank, "$HOME", ";rm -rf /" and the empty
    // string all reach sh literally. "$@" prints each one followed by '|', and the empty last
    // argument gives the final "||".
    const Argv argv = {"/bin/sh", "-c", "printf '%s|' \"$@\"", "sh", "a b", "$HOME", ";rm -rf /", ""};
    EXPECT_EQ(output_lines(argv), std::vector<std::string>{"a b|$HOME|;rm -rf /||"});
}

TEST(RunProgram, OutputComesLineByLine)
{
    slib::RunResult ran;
    // Each line keeps its '\n', and the unterminated "last" is delivered as it is once output
    // ends.
    EXPECT_EQ(output_lines({"/bin/sh", "-c", "printf 'one\\ntwo\\nlast'"}, {}, &ran),
              (std::vector<std::string>{"one\n", "two\n", "last"}));
    EXPECT_TRUE(ran.succeeded());
}

TEST(RunProgram, ReaderThatStopsEndsTheRun)
{
    int seen = 0;
    slib::RunOptions options;
    // The callback returns false on the third line, which ends the run. The program started but
    // does not count as succeeded.
    options.on_output_line = [&](std::string_view) { return ++seen < 3; };
    const slib::RunResult ran = slib::run_program({"/bin/sh", "-c", "while :; do echo y; done"}, options);
    EXPECT_EQ(seen, 3);
    EXPECT_TRUE(ran.started());
    EXPECT_FALSE(ran.succeeded());
}

TEST(RunProgram, InputIsFedWhileOutputIsRead)
{
    // Larger than a pipe holds in both directions, so feeding and reading must interleave.
    std::string input;
    for (int i = 0; i < 100000; ++i)
        input += "line " + std::to_string(i) + "\n";
    slib::RunOptions options;
    options.input = &input;
    std::string echoed;
    options.on_output_line = [&](std::string_view line) {
        echoed.append(line);
        return true;
    };
    EXPECT_TRUE(slib::run_program({"/bin/cat"}, options).succeeded());
    EXPECT_EQ(echoed, input);
}

TEST(RunProgram, ProgramThatIgnoresItsInputDoesNotStopTheCaller)
{
    // A program that never reads 1 MiB of input must still let the run end, and its own success is
    // reported.
    const std::string input(1 << 20, 'x');
    slib::RunOptions options;
    options.input = &input;
    EXPECT_TRUE(slib::run_program({"/bin/true"}, options).succeeded());
}

TEST(RunProgram, DetachedRunsInRootWithEmptyEnvironmentAndOwnSession)
{
    slib::RunOptions options;
    options.detached = true;
    // The script prints its working directory, then $HOME in brackets, then "leader" when field 6
    // of /proc/$$/stat, the session id, equals its own pid.
    const char *script = "pwd; echo \"[$HOME]\"; [ \"$(cut -d' ' -f6 /proc/$$/stat)\" = $$ ] && echo leader";
    EXPECT_EQ(output_lines({"/bin/sh", "-c", script}, options),
              (std::vector<std::string>{"/\n", "[]\n", "leader\n"}));
}

TEST(RunProgram, ExecFailureIsToldApartFromTheProgramsOwnStatus)
{
    slib::RunOptions options;
    // A program that cannot be run is reported with status 255 here. exec_failed and executed()
    // tell it apart from a program that exits with 255 itself.
    options.exec_failure_status = 255;
    const slib::RunResult missing = slib::run_program({"/no/such/program"}, options);
    EXPECT_EQ(missing.shell_status(), 255);
    EXPECT_TRUE(missing.exec_failed);
    EXPECT_FALSE(missing.executed());
    const slib::RunResult own = slib::run_program({"/bin/sh", "-c", "exit 255"}, options);
    EXPECT_EQ(own.shell_status(), 255);
    EXPECT_TRUE(own.executed());
}

TEST(CommandText, JoinsWithBlanks)
{
    // Words are joined with single blanks and no quoting. "if=a b" therefore reads the same as two
    // words, and an empty vector gives "".
    EXPECT_EQ(slib::command_text({"/bin/dd", "if=a b", "bs=1"}), "/bin/dd if=a b bs=1");
    EXPECT_EQ(slib::command_text({}), "");
}

} // namespace
