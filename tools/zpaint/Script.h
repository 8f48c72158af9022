// A whole script: its lines split into tokens and checked before anything
// runs, then run statement by statement against a host.
#ifndef ZPAINT_SCRIPT_H
#define ZPAINT_SCRIPT_H

#include "Lexer.h"

#include <string>
#include <vector>

class Host;

struct ScriptLine {
    int number;
    std::vector<Token> tokens;
};

struct Script {
    std::string name;
    std::vector<ScriptLine> lines;
    bool saves = false; // some line saves a picture
};

// Splits and checks every line, and every file the lines name (found in
// scriptDir). Each error reads "name:line: message".
bool LoadScript(const std::string &text, const std::string &name, const std::string &defaultPicture,
                const std::string &scriptDir, Script &script, std::vector<std::string> &errors);

// Runs the checked script; when no line saves, the target is saved to
// defaultPicture at the end. false with error set at the first failure.
bool RunScript(const Script &script, Host &host, const std::string &defaultPicture, std::string &error);

// The built-in demo (demo.zp, embedded at build time).
extern const char *const kDemoScript;

#endif
