#pragma once
// What the program was asked on its command line, read before any window exists: the help and
// the version need no display, and a wrong call is told so in Spanish instead of opening one.

#include <string>

namespace moravik::CommandLine {

enum class Action { OpenWindow, PrintAndExit };

struct Request {
    Action action = Action::OpenWindow;
    // With OpenWindow: a folder to scan, an exported analysis to open, "-" for standard input,
    // or empty. Bytes as given, made absolute; a file:// URI is turned into its path.
    std::string target;
    bool targetIsFolder = false;
    // Standard input or a pipe (`moravik <(ssh …)`): only this process can read it.
    bool targetIsStream = false;
    // With PrintAndExit: the text, and where it goes (standard output when the code is 0).
    std::string text;
    int exitCode = 0;
};

Request parse(int argc, char **argv);

// Whether a display can be reached as the environment names one. Checked before the toolkit
// starts, which otherwise ends the process with its own English message.
bool displayReachable(std::string &why);

} // namespace moravik::CommandLine
