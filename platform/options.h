// Command-line options: every argument that begins with "--" is an option, checked against the
// platform's table and the program's own and removed before the program reads its switches;
// programs ask for the values afterwards. Unknown or malformed arguments end the program.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace platform {

// What an option's value must be.
enum class OptionKind {
    Flag,         // "--name" alone
    Number,       // "--name=N", a decimal number within [min, max]
    Text,         // "--name=TEXT", not empty
    TimeAndFile,  // "--name=MS:FILE", a time in milliseconds and a file name
};

// One "--name" option of the platform or of a program.
struct OptionSpec {
    const char* name;       // without the leading "--"
    OptionKind kind;        // what its value must be
    long min, max;          // the range of a Number
    const char* valueName;  // how the help writes the value ("N", "FILE")
    const char* help;       // one line for --help
};

// A program's own switch that is one whole argument, such as "-s".
struct SwitchSpec {
    const char* text;  // the argument exactly ("-s")
    const char* help;  // one line for --help
};

// What a program tells the platform about its command line.
struct ProgramOptions {
    const char* name;            // the program's name in messages and the help
    const char* summary;         // one line for --help: what the program is
    const SwitchSpec* switches;  // the program's switches, switchCount of them
    int switchCount;             // entries of switches
    const char* switchNote;      // one line for --help about the switches (or nullptr)
    const OptionSpec* options;   // the program's own "--" options, optionCount of them
    int optionCount;             // entries of options
    bool wordsAllowed;           // arguments that do not begin with '-' are accepted
    const char* title;           // the window's title (nullptr: the name)
    const char* details;         // paragraphs for --help after the summary, blank-line separated (or nullptr)
    const char* examples;        // lines of examples for --help, one command a line (or nullptr)
    const char* words;           // what the usage line shows after the options ("[FILE.png]"), or nullptr
};

// Takes the "--" options out of argv (argc updated) after checking every argument against the
// platform's options and the program's; answers --help and --version; starts the platform:
// clock mode, display backend, input script, logs. Call first in main.
void StartPlatform(int* argc, char** argv, const ProgramOptions& program);
// The same for a program with no options of its own: every argument that does not begin with
// "--" is left to it.
void StartPlatform(int* argc, char** argv);
// True when "--name" or "--name=..." was given.
bool HasOption(const char* name);
// The value of the last "--name=value", or nullptr.
const char* OptionValue(const char* name);
// The value of the last "--name=N" as a number (checked at start-up), or fallback.
long OptionNumber(const char* name, long fallback);
// True when running headless (virtual time, no window).
bool Headless();
// Program argument i (0 is the program name), or nullptr beyond the end.
const char* ProgramArg(int i);
// The version of the programs, as --version prints it.
const char* ProgramVersion();
// Starts the platform headless for a program run in-process (a tool, a test, a fuzz target)
// under the program name name, with one more platform option when option is given.
void StartPlatformHeadless(const char* name, const char* option = nullptr);
// The window's title: the program table's title, else its name.
const char* ProgramTitle();

// What a tool that reads its own arguments says for --help: the usage lines (each begins with
// the name, one a line), one line of what it does, paragraphs and lists, and examples.
struct ToolHelp {
    const char* name;      // the tool's name
    const char* usage;     // the usage lines without "usage: ", newline-separated
    const char* summary;   // one line: what the tool does
    const char* details;   // paragraphs and "Heading:" lists, blank-line separated (or nullptr)
    const char* examples;  // one command a line (or nullptr)
};
// Answers --help (or -h) and --version when one of them is among the arguments, ending the
// program with status 0; returns otherwise.
void AnswerHelpAndVersion(int argc, char** argv, const ToolHelp& tool);

}  // namespace platform
